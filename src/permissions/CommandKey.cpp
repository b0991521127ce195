#include "permissions/CommandKey.h"

namespace lockvale::permissions {

CommandKey splitCommandKey(std::string_view key) {
  const std::size_t marker = key.find('/');
  if (marker == std::string_view::npos || marker == 0) return CommandKey{{}, std::string(key)};
  return CommandKey{std::string(key.substr(0, marker)), std::string(key.substr(marker + 1))};
}

}  // namespace lockvale::permissions
