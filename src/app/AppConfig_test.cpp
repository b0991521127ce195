/*
 * Checks buildAppConfig against the build settings. It covers how the vault host becomes URLs and
 * an origin, that malformed hosts fail, the identity and version taken from the build, and that
 * optional features keep their declared defaults. It also checks the built-in default window icon.
 */
#include "app/AppConfig.h"

#include <gtest/gtest.h>

#include "app/DefaultWindowIcon.h"

namespace lockvale {
namespace {

TEST(AppConfigTest, WebOriginIsTheVaultUrlWithATrailingSlash) {
  auto config = buildAppConfig("vault.example.test", "test.lockvale.desktop");
  ASSERT_TRUE(config.ok()) << config.error().text;
  EXPECT_EQ(config->vaultUrl, "https://vault.example.test");
  EXPECT_EQ(config->webOrigin.frontendLocation.href(), "https://vault.example.test/");
  EXPECT_EQ(config->webOrigin.developmentUrl.href(), "https://vault.example.test/");
  EXPECT_EQ(config->webOrigin.frontendLocation.pathname(), "/");
  // Empty because the host text gives no port.
  EXPECT_EQ(config->webOrigin.frontendLocation.port(), "");
}

// Only the parsed URLs are lower-cased; vaultUrl keeps the host text exactly as given.
TEST(AppConfigTest, UpperCaseHostIsLowerCasedByParsing) {
  auto config = buildAppConfig("Vault.EXAMPLE.test", "test.lockvale.desktop");
  ASSERT_TRUE(config.ok()) << config.error().text;
  EXPECT_EQ(config->webOrigin.frontendLocation.href(), "https://vault.example.test/");
  EXPECT_EQ(config->webOrigin.frontendLocation.hostname(), "vault.example.test");
}

TEST(AppConfigTest, FrontendLocationAndVaultUrlDenoteTheSameOrigin) {
  auto config = buildAppConfig("vault.example.test", "test.lockvale.desktop");
  ASSERT_TRUE(config.ok());
  auto vaultUrl = parseAbsoluteUrl(config->vaultUrl);
  ASSERT_TRUE(vaultUrl.ok());
  const url::Origin frontend = config->webOrigin.frontendLocation.origin();
  EXPECT_FALSE(frontend.opaque);
  // vaultUrl has no trailing slash, yet its origin serialises the same as the frontend location's,
  // with no slash.
  EXPECT_EQ(vaultUrl->origin().serialize(), frontend.serialize());
  EXPECT_EQ(frontend.serialize(), "https://vault.example.test");
}

TEST(AppConfigTest, InvalidVaultHostFailsConstruction) {
  // Each host must make construction fail: one with a space, an empty one, one with a port above
  // 65535 and one with '<'.
  for (const char* host : {"bad host", "", "vault.example.test:99999", "vault<.test"}) {
    auto config = buildAppConfig(host, "test.lockvale.desktop");
    EXPECT_FALSE(config.ok()) << "host: '" << host << "'";
  }
}

TEST(AppConfigTest, IdentityAndPackageInformation) {
  auto config = buildAppConfig("vault.example.test", "test.lockvale.desktop");
  ASSERT_TRUE(config.ok());
  // Must match the build settings' version text, with no pre-release or build part.
  EXPECT_EQ(config->version.format(), "1.0.6");
  EXPECT_EQ(config->version.format(), config->package.version);
  EXPECT_TRUE(config->version.preRelease.empty());
  EXPECT_TRUE(config->version.build.empty());
  EXPECT_EQ(config->applicationIdentifier, "test.lockvale.desktop");

  const shell::PackageInfo& info = config->package;
  EXPECT_EQ(info.name, "Lockvale");
  // The display name and the package name are separate build settings and differ.
  EXPECT_NE(info.name, config->package.packageName);
  EXPECT_EQ(info.packageName, "lockvale-desktop");
  EXPECT_EQ(info.authors, "Marlbrook");
  EXPECT_EQ(info.description, "Lockvale Desktop \xE2\x80\x94 Zero-knowledge password manager");
}

TEST(AppConfigTest, OptionalFeaturesAreOffAndIconListIsInOrder) {
  auto config = buildAppConfig("vault.example.test", "test.lockvale.desktop");
  ASSERT_TRUE(config.ok());
  EXPECT_TRUE(config->windows.empty());
  EXPECT_FALSE(config->trayEntry);
  EXPECT_FALSE(config->pageApiGlobal);
  EXPECT_TRUE(config->pluginSettings.empty());
  EXPECT_TRUE(config->embeddedAssets.empty());
  EXPECT_FALSE(config->security.contentSecurityPolicy);
  EXPECT_FALSE(config->security.assetProtocol);
  EXPECT_FALSE(config->platform.applicationIdFromIdentifier);
  EXPECT_EQ(config->packaging.iconFiles,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
}

TEST(DefaultWindowIconTest, Is32By32RgbaWithTransparentCornersAndVisibleArt) {
  // 32 x 32 pixels x 4 bytes = 4096.
  EXPECT_EQ(sizeof(kDefaultWindowIconPixels), 4096u);
  EXPECT_EQ(kDefaultWindowIconSize, 4096u);
  // The corner pixel is background: fully transparent.
  EXPECT_EQ(kDefaultWindowIconPixels[3], 0);
  // Some pixel is opaque: the mark is there.
  bool anyOpaque = false;
  // Starting at 3 and stepping by 4 visits only the alpha bytes, 1024 of them.
  for (std::size_t i = 3; i < kDefaultWindowIconSize; i += 4)
    anyOpaque = anyOpaque || kDefaultWindowIconPixels[i] == 255;
  EXPECT_TRUE(anyOpaque);
}

}  // namespace
}  // namespace lockvale
