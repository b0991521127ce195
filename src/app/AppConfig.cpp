/*
 * Builds the AppConfig from compiled-in build settings plus the caller's vault host and
 * application identifier. The host becomes vaultUrl and, with a slash added, is parsed into both
 * WebOrigin fields. Next the version text and then the page permission set are parsed. The first
 * failure returns an Error naming that step, so a returned config always holds parsed URLs, a
 * parsed version and a permission table.
 */
#include "app/AppConfig.h"

#include <iterator>

#include "base/BuildSettings.h"

namespace lockvale {
namespace {

// The program and its packages say the same: both take these from CMake.
shell::PackageInfo packageInfo() {
  return shell::PackageInfo{std::string(build::kProductName), std::string(build::kVersionText),
                            std::string(build::kVendor), std::string(build::kDescription),
                            std::string(build::kPackageName)};
}

PackagingMetadata makePackaging() {
  PackagingMetadata packaging;
  packaging.iconFiles.assign(std::begin(build::kPackagingIconFiles), std::end(build::kPackagingIconFiles));
  return packaging;
}

}  // namespace

Result<url::Url> parseAbsoluteUrl(std::string_view text) { return url::parse(text); }

Result<AppConfig> buildAppConfig(std::string_view vaultHost, std::string_view applicationIdentifier) {
  AppConfig config;
  config.package = packageInfo();
  config.applicationIdentifier = applicationIdentifier;
  config.vaultHost = vaultHost;
  // Has no trailing slash; the slash added below gives the parsed URLs the path "/".
  config.vaultUrl = "https://" + config.vaultHost;

  const std::string frontendText = config.vaultUrl + "/";
  // The development URL is parsed first, so a bad host is reported as an invalid development URL.
  Result<url::Url> development = parseAbsoluteUrl(frontendText);
  if (!development) return Error{"invalid development URL `" + frontendText + "`: " + development.error().text};
  Result<url::Url> frontend = parseAbsoluteUrl(frontendText);
  if (!frontend) return Error{"invalid frontend location `" + frontendText + "`: " + frontend.error().text};
  config.webOrigin = WebOrigin{std::move(*frontend), std::move(*development)};

  config.packaging = makePackaging();
  // Security, windows, tray, plugin settings and platform switches keep the
  // values their records are declared with.

  Result<SemanticVersion> version = parseSemanticVersion(config.package.version);
  if (!version) return Error{"invalid version `" + config.package.version + "`: " + version.error().text};
  config.version = std::move(*version);

  Result<permissions::PagePermissionSet> pagePermissions = permissions::buildPagePermissionSet();
  if (!pagePermissions) return Error{"invalid permission set: " + pagePermissions.error().text};
  // A shared pointer to const lets every copy of the config share one table that cannot change.
  config.pagePermissions = std::make_shared<const permissions::PagePermissionSet>(std::move(*pagePermissions));
  return config;
}

}  // namespace lockvale
