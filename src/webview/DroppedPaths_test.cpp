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
    testing::Values(
        UriCase{"file:///home/ana/notes.txt", "/home/ana/notes.txt"},
        UriCase{"file:///home/ana/My%20Vault%20Export.csv", "/home/ana/My Vault Export.csv"},
        // Escaped UTF-8 is decoded to the characters it spells.
        UriCase{"file:///tmp/caf%C3%A9/%E2%82%AC.txt", "/tmp/caf\xC3\xA9/\xE2\x82\xAC.txt"},
        UriCase{"file:///tmp/%2541", "/tmp/%41"},  // decoded once only
        UriCase{"file:///tmp/a%2Fb", "/tmp/a/b"},
        UriCase{"file:///tmp/lower%c3%a9", "/tmp/lower\xC3\xA9"},
        // A "%" without two hex digits stays as it is.
        UriCase{"file:///tmp/100%", "/tmp/100%"},
        UriCase{"file:///tmp/%zz%4", "/tmp/%zz%4"},
        // Bytes that are not UTF-8 become U+FFFD, one per broken sequence.
        UriCase{"file:///tmp/%FF.txt", "/tmp/\xEF\xBF\xBD.txt"},
        UriCase{"file:///tmp/%C3", "/tmp/\xEF\xBF\xBD"},
        UriCase{"file:///tmp/%E2%82x", "/tmp/\xEF\xBF\xBDx"},
        UriCase{"file:///tmp/%C0%AF", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
        UriCase{"file:///tmp/%ED%A0%80", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        // Only the leading "file://" goes: a host stays in front of the path,
        // other schemes and plain paths are kept whole.
        UriCase{"file://server/share/a.txt", "server/share/a.txt"},
        UriCase{"FILE:///tmp/a", "FILE:///tmp/a"},
        UriCase{"https://example.com/a%20b", "https://example.com/a b"},
        UriCase{"/tmp/file:///x", "/tmp/file:///x"},
        UriCase{"file://", ""},
        UriCase{"", ""}));

TEST(PathsFromUris, KeepsTheOrderOfTheList) {
  EXPECT_EQ(pathsFromUris({"file:///b%20two", "file:///a"}), (std::vector<std::string>{"/b two", "/a"}));
  EXPECT_TRUE(pathsFromUris({}).empty());
}

}  // namespace
}  // namespace lockvale::webview
