#pragma once
// Encodes straight-alpha RGBA pixels as a PNG file (colour type 6, 8 bits).

#include <cstdint>
#include <vector>

#include "base/Result.h"

namespace lockvale::art {

// `rgba` must hold width * height * 4 bytes, rows top to bottom.
Result<std::vector<std::uint8_t>> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace lockvale::art
