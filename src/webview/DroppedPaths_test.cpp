#include "webview/DroppedPaths.h"

#include <gtest/gtest.h>

namespace lockvale::webview {
namespace {

struct UriCase {
  const char* uri;
  std::string path;
};

class PathFromUri : public testing::TestWithParam<UriCase> {};

TEST_P(PathFromUri, GivesThePath) { EXPECT_EQ(pathFromUri(GetParam().uri), GetParam().path); }

INSTANTIATE_TEST_SUITE_P(
    Uris, PathFromUri,
    testing::Values(UriCase{"file:///home/ana/notes.txt", "/home/ana/notes.txt"},
                    UriCase{"file:///home/ana/My%20Vault%20Export.csv", "/home/ana/My Vault Export.csv"},
                    // Escaped UTF-8 is decoded to the characters it spells.
                    UriCase{"file:///tmp/caf%C3%A9/%E2%82%AC.txt", "/tmp/caf\xC3\xA9/\xE2\x82\xAC.txt"},
                    UriCase{"file:///tmp/%2541", "/tmp/%41"},  // decoded once only
                    UriCase{"file:///tmp/a%2Fb", "/tmp/a/b"}, UriCase{"file:///tmp/lower%c3%a9", "/tmp/lower\xC3\xA9"},
                    // A "%" without two hex digits stays as it is.
                    UriCase{"file:///tmp/100%", "/tmp/100%"}, UriCase{"file:///tmp/%zz%4", "/tmp/%zz%4"},
                    // Bytes that are not UTF-8 become U+FFFD, one per broken sequence.
                    UriCase{"file:///tmp/%FF.txt", "/tmp/\xEF\xBF\xBD.txt"},
                    UriCase{"file:///tmp/%C3", "/tmp/\xEF\xBF\xBD"},
                    UriCase{"file:///tmp/%E2%82x", "/tmp/\xEF\xBF\xBDx"},
                    UriCase{"file:///tmp/%C0%AF", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong "/"
                    UriCase{"file:///tmp/%ED%A0%80", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
                    // The scheme in any case and an authority go: GLib reads such URIs as
                    // files of this machine, so their paths are the ones the engine would use.
                    UriCase{"FILE:///tmp/a", "/tmp/a"}, UriCase{"File:/tmp/single%20slash", "/tmp/single slash"},
                    UriCase{"file://localhost/tmp/a", "/tmp/a"}, UriCase{"file://server/share/a.txt", "/share/a.txt"},
                    UriCase{"file://server", ""}, UriCase{"file://", ""}, UriCase{"file:", ""}));

struct ListCase {
  const char* label;
  std::vector<std::string> uris;
  std::vector<std::string> paths;
};

class FilePathsFromUris : public testing::TestWithParam<ListCase> {};

TEST_P(FilePathsFromUris, KeepsTheFilesInOrderAndLeavesAddressesOut) {
  EXPECT_EQ(filePathsFromUris(GetParam().uris), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FilePathsFromUris,
    testing::Values(
        ListCase{"files", {"file:///b%20two", "file:///a"}, {"/b two", "/a"}}, ListCase{"empty", {}, {}},
        // A link dragged within the page, or an address from a browser: no file at all.
        ListCase{"webAddress", {"https://vault.lockvale.test/items?id=4"}, {}},
        ListCase{"otherSchemes", {"http://x.test/a%20b", "mailto:ana@x.test", "data:text/plain,file:///x"}, {}},
        // "file:" only counts as the scheme, not inside another URI or a plain path.
        ListCase{"fileLater", {"/tmp/file:///x", "https://x.test/?u=file:///etc/passwd", " file:///x"}, {}},
        ListCase{"mixed", {"https://x.test/", "file:///tmp/a", "FILE://localhost/tmp/b"}, {"/tmp/a", "/tmp/b"}}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.label; });

TEST(IsFileUri, ReadsTheSchemeInAnyCase) {
  for (const char* uri : {"file:///a", "FILE:///a", "fIlE:/a", "file:"}) EXPECT_TRUE(isFileUri(uri)) << uri;
  for (const char* uri : {"", "file", "files:///a", "/file:///a", "https://file/", "fil:///a"}) {
    EXPECT_FALSE(isFileUri(uri)) << uri;
  }
}

}  // namespace
}  // namespace lockvale::webview
