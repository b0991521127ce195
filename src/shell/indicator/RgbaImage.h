#pragma once
// The image of a tray icon, and its encoding as the 8-bit RGBA PNG that the
// indicator host reads the icon from.

#include <cstdint>
#include <vector>

#include "base/Result.h"

namespace lockvale::shell {

// Straight (not premultiplied) RGBA, 4 bytes per pixel, rows top to bottom
// with no padding.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// Fails for an empty image or one whose pixel data is not width × height × 4
// bytes long, and when the encoder fails.
Result<std::vector<std::uint8_t>> encodePng(const RgbaImage& image);

}  // namespace lockvale::shell
