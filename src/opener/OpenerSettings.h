#pragma once
// The opener's entry of the plugin-settings map: JSON object text whose
// member "open" is true, false or a pattern text. No entry, or no member,
// leaves the setting absent.

#include <map>
#include <string>

#include "base/Result.h"
#include "opener/OpenValidator.h"

namespace lockvale::opener {

inline constexpr const char* kOpenerSettingsKey = "opener";

// Fails when the entry is not a JSON object or "open" has another type.
Result<OpenerOpenSetting> readOpenerOpenSetting(const std::map<std::string, std::string>& pluginSettings);

}  // namespace lockvale::opener
