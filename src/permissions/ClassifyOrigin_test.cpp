#include "permissions/ClassifyOrigin.h"

#include <gtest/gtest.h>

#include "permissions/TestOrigins_test.h"

namespace lockvale::permissions {
namespace {

using testing::parsedUrl;
using testing::vaultRule;

struct OriginCase {
  const char* address;
  bool local;
  const char* remoteAddress;  // serialisation carried by a remote origin
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.address; }

class ClassifyOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(ClassifyOriginTest, ClassifiesAddressAgainstTheVaultRule) {
  const OriginCase& c = GetParam();
  const RequestOrigin origin = classifyOrigin(parsedUrl(c.address), vaultRule());
  EXPECT_EQ(origin.isLocal(), c.local) << c.address;
  if (c.local) {
    EXPECT_EQ(origin.kind, RequestOrigin::Kind::Local);
    EXPECT_TRUE(origin.address.empty());
  } else {
    EXPECT_EQ(origin.kind, RequestOrigin::Kind::Remote);
    EXPECT_EQ(origin.address, c.remoteAddress);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ClassifyOriginTest,
    ::testing::Values(
        // The vault origin, with any path, query or fragment.
        OriginCase{"https://vault.lockvale.test", true, ""}, OriginCase{"https://vault.lockvale.test/", true, ""},
        OriginCase{"https://vault.lockvale.test/#/vault?item=1", true, ""},
        OriginCase{"https://vault.lockvale.test/app/login?next=/x", true, ""},
        OriginCase{"HTTPS://VAULT.Lockvale.TEST/Upper", true, ""},
        OriginCase{"https://vault.lockvale.test:443/", true, ""},
        OriginCase{"https://user:secret@vault.lockvale.test/", true, ""},
        // Same host, other scheme or port.
        OriginCase{"http://vault.lockvale.test/", false, "http://vault.lockvale.test/"},
        OriginCase{"http://vault.lockvale.test:443/", false, "http://vault.lockvale.test:443/"},
        OriginCase{"https://vault.lockvale.test:8443/", false, "https://vault.lockvale.test:8443/"},
        OriginCase{"wss://vault.lockvale.test/", false, "wss://vault.lockvale.test/"},
        // Subdomains and look-alike hosts.
        OriginCase{"https://sub.vault.lockvale.test/", false, "https://sub.vault.lockvale.test/"},
        OriginCase{"https://lockvale.test/", false, "https://lockvale.test/"},
        OriginCase{"https://vault.lockvale.test.evil.example/", false, "https://vault.lockvale.test.evil.example/"},
        OriginCase{"https://evil.example/https://vault.lockvale.test/", false,
                   "https://evil.example/https://vault.lockvale.test/"},
        OriginCase{"https://vault.lockvale.test./", false, "https://vault.lockvale.test./"},
        // The shell's own schemes, whatever the host.
        OriginCase{"lvipc://localhost/", true, ""}, OriginCase{"lvasset://localhost/index.html", true, ""},
        OriginCase{"lvasset://elsewhere/index.html", true, ""},
        // Addresses without a host.
        OriginCase{"about:blank", false, "about:blank"}, OriginCase{"data:text/html,hi", false, "data:text/html,hi"},
        OriginCase{"file:///home/user/vault.html", false, "file:///home/user/vault.html"}));

// Without the custom-scheme rule, the asset rule alone admits only the asset
// scheme's "localhost" address.
TEST(ClassifyOriginAssetRule, AssetSchemeCountsOnlyWithLocalhost) {
  OriginRule rule = vaultRule();
  rule.customSchemes.clear();
  EXPECT_TRUE(classifyOrigin(parsedUrl("lvasset://localhost/x"), rule).isLocal());
  // Hosts of non-special schemes are opaque and keep their case.
  EXPECT_FALSE(classifyOrigin(parsedUrl("lvasset://LOCALHOST/x"), rule).isLocal());
  const RequestOrigin other = classifyOrigin(parsedUrl("lvasset://elsewhere/x"), rule);
  EXPECT_FALSE(other.isLocal());
  EXPECT_EQ(other.address, "lvasset://elsewhere/x");
  EXPECT_FALSE(classifyOrigin(parsedUrl("lvasset:localhost"), rule).isLocal());
  EXPECT_FALSE(classifyOrigin(parsedUrl("lvipc://localhost/"), rule).isLocal());
}

// An empty asset scheme must not turn hostless "localhost" look-alikes local.
TEST(ClassifyOriginAssetRule, EmptyAssetSchemeAdmitsNothing) {
  const OriginRule rule{parsedUrl("https://vault.lockvale.test/"), "", {}};
  EXPECT_FALSE(classifyOrigin(parsedUrl("http://localhost/"), rule).isLocal());
  EXPECT_FALSE(classifyOrigin(parsedUrl("lvasset://localhost/"), rule).isLocal());
}

// The frontend location's path plays no part: the configured text ends with
// "/", the window's address may not.
TEST(ClassifyOriginFrontend, FrontendPathDoesNotNarrowTheOrigin) {
  OriginRule rule = vaultRule();
  rule.frontendLocation = parsedUrl("https://vault.lockvale.test/app/");
  EXPECT_TRUE(classifyOrigin(parsedUrl("https://vault.lockvale.test/other"), rule).isLocal());
  rule.frontendLocation = parsedUrl("https://vault.lockvale.test:8443/");
  EXPECT_TRUE(classifyOrigin(parsedUrl("https://vault.lockvale.test:8443/x"), rule).isLocal());
  EXPECT_FALSE(classifyOrigin(parsedUrl("https://vault.lockvale.test/x"), rule).isLocal());
}

}  // namespace
}  // namespace lockvale::permissions
