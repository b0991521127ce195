#pragma once
// Windows .ico and Apple .icns containers holding PNG-encoded images.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Result.h"

namespace lockvale::art {

struct IcoEntry {
  int size;                       // square edge in pixels, 1..256
  std::vector<std::uint8_t> png;  // the encoded image
};

struct IcnsEntry {
  std::string type;  // four-character element type, e.g. "ic07"
  std::vector<std::uint8_t> png;
};

Result<std::vector<std::uint8_t>> buildIco(const std::vector<IcoEntry>& entries);
Result<std::vector<std::uint8_t>> buildIcns(const std::vector<IcnsEntry>& entries);

}  // namespace lockvale::art
