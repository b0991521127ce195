#include "app/AppConfig.h"

#include "app/BuildSettings.h"

namespace lockvale {
namespace {

constexpr std::string_view kProductName = "Lockvale";
// One version for the program and its packages: the project's, from CMake.
constexpr std::string_view kVersionText = build::kVersionText;
constexpr std::string_view kPackageName = "lockvale-desktop";
constexpr std::string_view kAuthors = "Marlbrook";
constexpr std::string_view kDescription = "Lockvale Desktop \u2014 Zero-knowledge password manager";

Identity makeIdentity(std::string_view applicationIdentifier) {
  Identity identity;
  identity.productName = kProductName;
  identity.versionText = kVersionText;
  identity.applicationIdentifier = applicationIdentifier;
  identity.packageName = kPackageName;
  identity.authors = kAuthors;
  identity.description = kDescription;
  return identity;
}

PackagingMetadata makePackaging() {
  PackagingMetadata packaging;
  packaging.iconFiles.assign(kPackagingIconFiles.begin(), kPackagingIconFiles.end());
  return packaging;
}

}  // namespace

Result<url::Url> parseAbsoluteUrl(std::string_view text) { return url::parse(text); }

PackageInformation AppConfig::packageInformation() const {
  return PackageInformation{identity.productName, identity.version, identity.authors, identity.description,
                            identity.packageName};
}

Result<AppConfig> buildAppConfig(std::string_view vaultHost, std::string_view applicationIdentifier) {
  AppConfig config;
  config.identity = makeIdentity(applicationIdentifier);
  config.vaultHost = vaultHost;
  config.vaultUrl = "https://" + config.vaultHost;

  const std::string frontendText = config.vaultUrl + "/";
  Result<url::Url> development = parseAbsoluteUrl(frontendText);
  if (!development) return Error{"invalid development URL `" + frontendText + "`: " + development.error().text};
  Result<url::Url> frontend = parseAbsoluteUrl(frontendText);
  if (!frontend) return Error{"invalid frontend location `" + frontendText + "`: " + frontend.error().text};
  config.webOrigin = WebOrigin{std::move(*frontend), std::move(*development)};

  config.packaging = makePackaging();
  // Security, windows, tray, plugin settings and platform switches keep the
  // values their records are declared with.

  Result<SemanticVersion> version = parseSemanticVersion(config.identity.versionText);
  if (!version) return Error{"invalid version `" + config.identity.versionText + "`: " + version.error().text};
  config.identity.version = std::move(*version);

  Result<permissions::PagePermissionSet> pagePermissions = permissions::buildPagePermissionSet();
  if (!pagePermissions) return Error{"invalid permission set: " + pagePermissions.error().text};
  config.pagePermissions = std::make_shared<const permissions::PagePermissionSet>(std::move(*pagePermissions));
  return config;
}

}  // namespace lockvale
