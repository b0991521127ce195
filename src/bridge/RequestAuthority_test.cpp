/*
 * Checks judgeAuthority against a DocumentKeys store whose keys come from a counter as "doc1",
 * "doc2" and so on, an origin rule with an https frontend and two custom schemes, and a fixed
 * remote key. The cases take each kind of key across both channels and a range of Origin headers.
 * They assert the kind, locality, document and whether the key is revoked.
 */
#include "bridge/RequestAuthority.h"

#include <gtest/gtest.h>

namespace lockvale::bridge {
namespace {

using Kind = RequestAuthority::Kind;
using permissions::RequestOrigin;

constexpr const char* kRemoteKey = "remote-key";
constexpr ViewId kView = 7;
constexpr ViewId kOtherView = 8;

permissions::OriginRule vaultRule() {
  permissions::OriginRule rule;
  // The frontend location the Origin header must match exactly, after parsing, for a document key
  // to count as local.
  rule.frontendLocation = *url::parse("https://vault.lockvale.test/");
  rule.assetScheme = "lvasset";
  rule.customSchemes = {"lvasset", "lvipc"};
  return rule;
}

// A view with one document key, and a second view with one of its own.
class RequestAuthorityTest : public ::testing::Test {
 protected:
  RequestAuthorityTest() {
    // Issued in this order, so documentKey_ is "doc1" and otherViewKey_ is "doc2"; "doc99" below
    // is never issued.
    documentKey_ = keys_.issue(kView);
    otherViewKey_ = keys_.issue(kOtherView);
  }

  RequestAuthority judge(const std::string& key, RequestChannel channel,
                         std::optional<std::string> origin = std::nullopt, ViewId view = kView) {
    return judgeAuthority(RequestFacts{key, view, channel, std::move(origin)}, keys_, kRemoteKey, rule_);
  }

  int made_ = 0;
  // The generator the store calls for each new key; made_ counts the calls.
  DocumentKeys keys_{[this] { return "doc" + std::to_string(++made_); }};
  permissions::OriginRule rule_ = vaultRule();
  std::string documentKey_;
  std::string otherViewKey_;
};

TEST_F(RequestAuthorityTest, ADocumentKeyIsLocalOnTheMessageChannelWhateverTheViewShows) {
  const RequestAuthority authority = judge(documentKey_, RequestChannel::Message);
  EXPECT_EQ(authority.kind, Kind::Judge);
  EXPECT_TRUE(authority.origin.isLocal());
  EXPECT_FALSE(authority.revokeKey);
  EXPECT_EQ(authority.document, keys_.owner(documentKey_)->document) << "the request names its document";
}

TEST_F(RequestAuthorityTest, ADocumentKeyOnTheSchemeNeedsExactlyTheVaultOrigin) {
  struct Case {
    const char* origin;
    bool local;
  };
  // The default port and a change of host case still match the vault origin; another port, http, a
  // subdomain and the custom schemes do not.
  for (const Case& c : {Case{"https://vault.lockvale.test", true}, Case{"https://vault.lockvale.test:443", true},
                        Case{"https://VAULT.lockvale.test", true}, Case{"https://vault.lockvale.test:8443", false},
                        Case{"http://vault.lockvale.test", false}, Case{"https://app.vault.lockvale.test", false},
                        Case{"lvipc://localhost", false}, Case{"lvasset://localhost", false}}) {
    RequestAuthority authority = judge(documentKey_, RequestChannel::Scheme, std::string(c.origin));
    EXPECT_EQ(authority.kind, Kind::Judge) << c.origin;
    EXPECT_EQ(authority.origin.isLocal(), c.local) << c.origin;
    EXPECT_EQ(authority.revokeKey, !c.local) << c.origin << ": a key seen elsewhere is never good again";
    // A document id is set only on local results.
    EXPECT_EQ(authority.document != 0, c.local) << c.origin;
  }
}

TEST_F(RequestAuthorityTest, ADocumentKeyWithAnUnusableOriginHeaderIsRejectedAndRevoked) {
  struct Case {
    std::optional<std::string> origin;
    const char* error;
  };
  // Each unusable header gives its own error text, and the key is revoked in every case.
  for (const Case& c :
       {Case{std::nullopt, "missing Origin header"}, Case{std::string("null"), "Origin header is not a valid URL"},
        Case{std::string("\xff"), "Origin header value must be a string"}}) {
    RequestAuthority authority = judge(documentKey_, RequestChannel::Scheme, c.origin);
    EXPECT_EQ(authority.kind, Kind::Reject);
    EXPECT_EQ(authority.errorText, c.error);
    EXPECT_TRUE(authority.revokeKey);
  }
}

TEST_F(RequestAuthorityTest, TheRemoteKeyIsNeverLocal) {
  const RequestAuthority byMessage = judge(kRemoteKey, RequestChannel::Message);
  EXPECT_EQ(byMessage.kind, Kind::Judge);
  EXPECT_FALSE(byMessage.origin.isLocal());
  EXPECT_EQ(byMessage.document, 0u);
  // Even with the vault origin in the header: the document that sent it was
  // not a vault document when its privileged half started.
  const RequestAuthority byScheme = judge(kRemoteKey, RequestChannel::Scheme, "https://vault.lockvale.test");
  EXPECT_EQ(byScheme.kind, Kind::Judge);
  EXPECT_FALSE(byScheme.origin.isLocal());
  // The address is the href of the parsed header, hence the trailing slash.
  EXPECT_EQ(byScheme.origin.address, "https://vault.lockvale.test/");
  EXPECT_EQ(judge(kRemoteKey, RequestChannel::Scheme).errorText, "missing Origin header");
}

TEST_F(RequestAuthorityTest, UnknownKeysAreDropped) {
  // Near misses of the remote key, such as a trailing space or another case, are dropped, so
  // matching is exact.
  for (const std::string key : {"", "0000", "doc99", "remote-key ", "REMOTE-KEY"}) {
    for (RequestChannel channel : {RequestChannel::Message, RequestChannel::Scheme}) {
      RequestAuthority authority = judge(key, channel, "https://vault.lockvale.test");
      EXPECT_EQ(authority.kind, Kind::Drop) << key;
      // Unknown keys are never revoked, unlike another view's key.
      EXPECT_FALSE(authority.revokeKey) << key;
    }
  }
}

TEST_F(RequestAuthorityTest, AnotherViewsKeyIsDroppedAndRevoked) {
  const RequestAuthority authority = judge(otherViewKey_, RequestChannel::Message, std::nullopt, kView);
  EXPECT_EQ(authority.kind, Kind::Drop);
  EXPECT_TRUE(authority.revokeKey);
}

TEST_F(RequestAuthorityTest, ARevokedKeyIsDroppedFromThenOn) {
  keys_.revoke(documentKey_);
  // After revoke the store no longer names an owner, so the request falls to the Drop branch on
  // either channel.
  EXPECT_EQ(judge(documentKey_, RequestChannel::Message).kind, Kind::Drop);
  EXPECT_EQ(judge(documentKey_, RequestChannel::Scheme, "https://vault.lockvale.test").kind, Kind::Drop);
}

}  // namespace
}  // namespace lockvale::bridge
