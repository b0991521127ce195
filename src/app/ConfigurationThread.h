#pragma once
// Builds the configuration on a thread of its own with an 8 MiB stack while
// the calling thread waits for it.

#include <memory>
#include <string_view>

#include "app/AppConfig.h"

namespace lockvale {

inline constexpr std::size_t kConfigurationThreadStack = 8 * 1024 * 1024;

// Returns the finished configuration for the given build-time settings.
// Fatal stop (status 101) when the thread cannot be created or building
// fails; nothing partial is ever returned.
std::shared_ptr<const AppConfig> buildConfigurationOnThread(std::string_view vaultHost,
                                                            std::string_view applicationIdentifier);

}  // namespace lockvale
