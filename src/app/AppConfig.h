#pragma once
// The program's whole configuration, compiled in and built once at startup.
// Almost every optional feature of the window shell is off; what the program
// does with windows, the tray and navigation is done in code.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/SemanticVersion.h"
#include "base/Result.h"
#include "permissions/PagePermissionSet.h"
#include "shell/PackageInfo.h"
#include "url/Url.h"

namespace lockvale {

struct WebOrigin {
  url::Url frontendLocation;  // VaultUrl + "/": the origin that counts as local for page commands
  url::Url developmentUrl;    // the same text, parsed on its own; read by development builds only
};

struct SecuritySettings {
  bool contentSecurityPolicy = false;  // none, also for development
  bool extraResponseHeaders = false;   // none
  bool freezePrototype = false;
  bool isolationLayer = false;  // pages talk to the bridge directly
  bool assetProtocol = false;
  std::vector<std::string> assetProtocolScope;  // empty
  bool capabilitiesInConfiguration = false;
  bool dangerousDisableAssetPolicyRewrite = false;
};

struct PlatformSwitches {
  bool applicationIdFromIdentifier = false;  // the GTK application gets no id
  bool macOsPrivateApi = false;
};

struct PackagingMetadata {
  bool active = true;
  std::string formats = "all";
  std::vector<std::string> iconFiles;  // in order
};

struct AppConfig {
  shell::PackageInfo package;  // from the build settings
  SemanticVersion version;     // package.version, parsed
  std::string applicationIdentifier;
  std::string vaultHost;
  std::string vaultUrl;  // "https://" + vaultHost, no port, no path
  WebOrigin webOrigin;
  std::vector<std::string> windows;  // declared windows: none
  SecuritySettings security;
  bool pageApiGlobal = false;                         // no page-side API object
  bool trayEntry = false;                             // the tray is built in code
  std::map<std::string, std::string> pluginSettings;  // empty
  PlatformSwitches platform;
  std::vector<std::string> embeddedAssets;  // none
  PackagingMetadata packaging;
  // Which page may use which command; built with the rest, never changed.
  std::shared_ptr<const permissions::PagePermissionSet> pagePermissions;
};

// Builds the configuration from the build settings' product facts and the
// given vault host and application identifier. Fails when a URL or the version does not parse.
Result<AppConfig> buildAppConfig(std::string_view vaultHost, std::string_view applicationIdentifier);

// Parses URL text of the configuration (the main window parses VaultUrl
// again when it loads it).
Result<url::Url> parseAbsoluteUrl(std::string_view text);

}  // namespace lockvale
