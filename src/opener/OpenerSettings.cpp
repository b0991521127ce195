/*
 * Reads the opener's entry from the plugin-settings map into an OpenerOpenSetting, parsing the
 * entry as JSON with exceptions turned off.
 */
#include "opener/OpenerSettings.h"

#include <nlohmann/json.hpp>

namespace lockvale::opener {

Result<OpenerOpenSetting> readOpenerOpenSetting(const std::map<std::string, std::string>& pluginSettings) {
  const auto entry = pluginSettings.find(kOpenerSettingsKey);
  if (entry == pluginSettings.end()) return OpenerOpenSetting::absent();
  // With exceptions off, text that does not parse yields a discarded value; that value is not an
  // object, so it takes the error below.
  const nlohmann::json settings = nlohmann::json::parse(entry->second, nullptr, false);
  if (!settings.is_object()) return Error{"the opener settings are not a JSON object: " + entry->second};
  const auto open = settings.find("open");
  // An explicit null counts the same as a missing member.
  if (open == settings.end() || open->is_null()) return OpenerOpenSetting::absent();
  if (open->is_boolean()) return OpenerOpenSetting::truthValue(open->get<bool>());
  if (open->is_string()) return OpenerOpenSetting::patternText(open->get<std::string>());
  return Error{"the opener setting `open` must be true, false or a pattern, not " + open->dump()};
}

}  // namespace lockvale::opener
