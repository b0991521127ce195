/*
 * Tests the save rules against one fixed vault host. It covers a table of downloads judged after
 * one top document and at most one frame, the life of WindowDocuments across commits, the answer
 * fate table, the saveable context menu addresses and the names used in the log.
 */
#include "downloads/SaveOrigin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lockvale::downloads {
namespace {

// Every address in these tests is built on this host. Subdomains such as app. and img. fall inside
// the vault domain but outside the vault origin.
const std::string kVaultHost = "vault.lockvale.test";
const char* kVaultPage = "https://vault.lockvale.test/items";
const char* kVaultBlob = "blob:https://vault.lockvale.test/6f1c2a3b-0000-4000-8000-000000000001";

// Only for addresses known to parse: the result is unwrapped without a check.
url::Url parsed(const char* address) { return url::parse(address).value(); }

// One row of the download table. top is committed with no foreign frame carried over, frame (when
// set) goes through frameLoading, then address and referrer are judged. A referrer on another
// port, or one that does not parse, refuses even an address inside the vault domain.
struct DownloadCase {
  const char* what;
  const char* top;      // the top document
  const char* frame;    // a frame document loaded in it, or null
  const char* address;  // the download
  std::optional<std::string> referrer;
  bool saved;
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.what; }

class JudgeDownloadTable : public ::testing::TestWithParam<DownloadCase> {};

// Each row builds a fresh WindowDocuments, so no row depends on another. Besides the decision
// itself, a refusal must carry a reason and a save must carry none.
TEST_P(JudgeDownloadTable, SavesOnlyWhatAVaultDocumentStarted) {
  const DownloadCase& c = GetParam();
  WindowDocuments documents(kVaultHost);
  documents.topCommitted(parsed(c.top));
  if (c.frame) documents.frameLoading(parsed(c.frame));
  const SaveDecision decision = judgeDownload(DownloadRequest{c.address, c.referrer}, documents);
  EXPECT_EQ(decision.save, c.saved) << decision.refusal;
  EXPECT_EQ(decision.refusal.empty(), c.saved);
}

// Rows are grouped by what decides them. Under a vault top document with no frame, blob, data and
// https all pass, https even to a subdomain or with no Referer. A top document that is not the
// exact vault origin refuses everything: subdomain, port 8443, http, data: or about:blank; a vault
// blob as the top document counts as the vault. A foreign frame refuses data and Referer-less
// https, yet a vault Referer or a vault blob still saves beside it. The address must fit too: a
// look-alike host, http, file: or a blob of another origin is refused.
INSTANTIATE_TEST_SUITE_P(
    Downloads, JudgeDownloadTable,
    ::testing::Values(
        DownloadCase{"vault blob", kVaultPage, nullptr, kVaultBlob, std::nullopt, true},
        DownloadCase{"vault data", kVaultPage, nullptr, "data:text/plain,x", std::nullopt, true},
        DownloadCase{"vault https", kVaultPage, nullptr, "https://vault.lockvale.test/export",
                     "https://vault.lockvale.test/", true},
        DownloadCase{"vault https to a subdomain", kVaultPage, nullptr, "https://files.vault.lockvale.test/a",
                     "https://vault.lockvale.test/", true},
        DownloadCase{"vault https without referrer", kVaultPage, nullptr, "https://vault.lockvale.test/a", std::nullopt,
                     true},
        DownloadCase{"vault frame of the vault origin", kVaultPage, "https://vault.lockvale.test/frame", "data:,x",
                     std::nullopt, true},
        DownloadCase{"about:blank frame counts as its maker", kVaultPage, "about:blank", "data:,x", std::nullopt, true},
        // The top document is not the vault's.
        DownloadCase{"subdomain page, data", "https://app.vault.lockvale.test/", nullptr, "data:,x", std::nullopt,
                     false},
        DownloadCase{"subdomain page, its blob", "https://app.vault.lockvale.test/", nullptr,
                     "blob:https://app.vault.lockvale.test/1", std::nullopt, false},
        DownloadCase{"subdomain page, https", "https://app.vault.lockvale.test/", nullptr,
                     "https://vault.lockvale.test/a", "https://app.vault.lockvale.test/", false},
        DownloadCase{"vault host on another port", "https://vault.lockvale.test:8443/", nullptr, "data:,x",
                     std::nullopt, false},
        DownloadCase{"vault host over http", "http://vault.lockvale.test/", nullptr, "data:,x", std::nullopt, false},
        DownloadCase{"top document is a vault blob, of the vault origin", kVaultBlob, nullptr, "data:,x", std::nullopt,
                     true},
        DownloadCase{"top document is a data: address", "data:text/html,x", nullptr, "data:,x", std::nullopt, false},
        DownloadCase{"top document is about:blank", "about:blank", nullptr, "data:,x", std::nullopt, false},
        // A frame of another origin may have started it.
        DownloadCase{"subdomain frame, data", kVaultPage, "https://app.vault.lockvale.test/f", "data:,x", std::nullopt,
                     false},
        DownloadCase{"subdomain frame, https without referrer", kVaultPage, "https://app.vault.lockvale.test/f",
                     "https://vault.lockvale.test/a", std::nullopt, false},
        DownloadCase{"subdomain frame, https it started", kVaultPage, "https://app.vault.lockvale.test/f",
                     "https://vault.lockvale.test/a", "https://app.vault.lockvale.test/f", false},
        DownloadCase{"other port frame, data", kVaultPage, "https://vault.lockvale.test:8443/f", "data:,x",
                     std::nullopt, false},
        DownloadCase{"subdomain frame's blob", kVaultPage, "https://app.vault.lockvale.test/f",
                     "blob:https://app.vault.lockvale.test/1", std::nullopt, false},
        // The referrer and the blob's origin name the document that started it.
        DownloadCase{"vault https the vault started beside a foreign frame", kVaultPage,
                     "https://app.vault.lockvale.test/f", "https://vault.lockvale.test/a",
                     "https://vault.lockvale.test/items", true},
        DownloadCase{"vault blob beside a foreign frame", kVaultPage, "https://app.vault.lockvale.test/f", kVaultBlob,
                     std::nullopt, true},
        DownloadCase{"referrer of another port", kVaultPage, nullptr, "https://vault.lockvale.test/a",
                     "https://vault.lockvale.test:8443/", false},
        DownloadCase{"referrer that does not parse", kVaultPage, nullptr, "https://vault.lockvale.test/a", "not a url",
                     false},
        // The address itself.
        DownloadCase{"https outside the vault domain", kVaultPage, nullptr, "https://elsewhere.test/a",
                     "https://vault.lockvale.test/", false},
        DownloadCase{"look-alike host", kVaultPage, nullptr, "https://xvault.lockvale.test/a",
                     "https://vault.lockvale.test/", false},
        DownloadCase{"http on the vault host", kVaultPage, nullptr, "http://vault.lockvale.test/a",
                     "https://vault.lockvale.test/", false},
        DownloadCase{"file address", kVaultPage, nullptr, "file:///etc/passwd", std::nullopt, false},
        DownloadCase{"blob of a subdomain", kVaultPage, nullptr, "blob:https://app.vault.lockvale.test/1", std::nullopt,
                     false},
        DownloadCase{"blob of another port", kVaultPage, nullptr, "blob:https://vault.lockvale.test:8443/1",
                     std::nullopt, false},
        DownloadCase{"blob of nothing", kVaultPage, nullptr, "blob:null/1", std::nullopt, false}));

// Walks one WindowDocuments through three commits. A foreign frame set under the first vault page
// is cleared by the second vault commit, and a subdomain top document turns topIsVault off. Before
// any commit topIsVault is false, so a download judged that early is refused.
TEST(WindowDocuments, ANewTopDocumentStartsWithoutForeignFrames) {
  WindowDocuments documents(kVaultHost);
  EXPECT_FALSE(documents.topIsVault()) << "before the first commit nothing is the vault's";
  documents.topCommitted(parsed(kVaultPage));
  documents.frameLoading(parsed("https://elsewhere.test/frame"));
  EXPECT_TRUE(documents.foreignFrame());
  documents.topCommitted(parsed("https://vault.lockvale.test/next"));
  EXPECT_TRUE(documents.topIsVault());
  EXPECT_FALSE(documents.foreignFrame());
  documents.topCommitted(parsed("https://app.vault.lockvale.test/"));
  EXPECT_FALSE(documents.topIsVault());
}

// A top commit with hadForeignFrame true starts with the flag set, as for a page restored with its
// frames. A data: download is therefore refused without any frameLoading call.
TEST(WindowDocuments, ADocumentBackFromTheCacheKeepsItsForeignFrame) {
  WindowDocuments documents(kVaultHost);
  documents.topCommitted(parsed(kVaultPage), true);
  EXPECT_TRUE(documents.topIsVault());
  EXPECT_TRUE(documents.foreignFrame());
  EXPECT_FALSE(judgeDownload(DownloadRequest{"data:,x", std::nullopt}, documents).save);
}

struct FateCase {
  const char* scheme;
  bool topFrame, attachment, typeShown;
  ResponseFate fate;
};

// Each row gives the scheme, whether the frame is the top one, whether it is an attachment, and
// whether the type is shown. The last row shows that data: in a subframe is refused even as an
// attachment of an unshowable type, because blob and data are judged before the other two flags.
TEST(ResponseFate, AttachmentsAndUnshownTypesAreSavedBlobAndDataNeverShown) {
  const FateCase cases[] = {
      {"https", true, false, true, ResponseFate::Show},   {"https", false, false, true, ResponseFate::Show},
      {"https", true, true, true, ResponseFate::Save},    {"https", false, true, true, ResponseFate::Save},
      {"https", true, false, false, ResponseFate::Save},  {"blob", true, false, true, ResponseFate::Save},
      {"data", true, false, true, ResponseFate::Save},    {"blob", false, false, true, ResponseFate::Refuse},
      {"data", false, true, false, ResponseFate::Refuse},
  };
  for (const FateCase& c : cases) {
    EXPECT_EQ(responseFate(c.scheme, c.topFrame, c.attachment, c.typeShown), c.fate)
        << c.scheme << " top=" << c.topFrame << " attachment=" << c.attachment << " shown=" << c.typeShown;
  }
}

// https is saveable on the vault host and its subdomains, a blob only with the exact vault origin,
// and data: in every case; http on the vault host and file: are not.
TEST(SaveableAddress, VaultDomainHttpsVaultBlobsAndDataOnly) {
  EXPECT_TRUE(isSaveableAddress(parsed("https://vault.lockvale.test/a.png"), kVaultHost));
  EXPECT_TRUE(isSaveableAddress(parsed("https://img.vault.lockvale.test/a.png"), kVaultHost));
  EXPECT_TRUE(isSaveableAddress(parsed(kVaultBlob), kVaultHost));
  EXPECT_TRUE(isSaveableAddress(parsed("data:image/png;base64,AAAA"), kVaultHost));
  EXPECT_FALSE(isSaveableAddress(parsed("https://elsewhere.test/a.png"), kVaultHost));
  EXPECT_FALSE(isSaveableAddress(parsed("http://vault.lockvale.test/a.png"), kVaultHost));
  EXPECT_FALSE(isSaveableAddress(parsed("blob:https://elsewhere.test/1"), kVaultHost));
  EXPECT_FALSE(isSaveableAddress(parsed("file:///etc/passwd"), kVaultHost));
}

// The query, the data payload and the blob's identifier are all dropped, and an https address ends
// with a slash after the host.
TEST(DescribeAddress, NamesSchemeAndHostNeverContent) {
  EXPECT_EQ(describeAddress("https://vault.lockvale.test/export?id=7"), "https://vault.lockvale.test/");
  EXPECT_EQ(describeAddress("data:text/plain,secret"), "a data: address");
  EXPECT_EQ(describeAddress(kVaultBlob), "a blob: of https://vault.lockvale.test");
}

}  // namespace
}  // namespace lockvale::downloads
