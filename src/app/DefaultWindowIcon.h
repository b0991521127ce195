#pragma once
// The product icon, 32 by 32 straight-alpha RGBA pixels, rows top to bottom
// with no padding, and its larger sizes. They are generated at build time
// from the same drawing as the packaging icons and live in the program image.

#include <cstddef>
#include <cstdint>

namespace lockvale {

inline constexpr int kDefaultWindowIconWidth = 32;
inline constexpr int kDefaultWindowIconHeight = 32;
inline constexpr std::size_t kDefaultWindowIconSize = kDefaultWindowIconWidth * kDefaultWindowIconHeight * 4;

extern const std::uint8_t kDefaultWindowIconPixels[kDefaultWindowIconSize];

// The same drawing at the larger sizes the packages carry, as PNG files, for
// the window to offer beside the 32 by 32 pixels.
struct EncodedWindowIcon {
  int size = 0;  // edge in pixels
  const std::uint8_t* png = nullptr;
  std::size_t length = 0;
};
extern const EncodedWindowIcon kLargerWindowIcons[];
extern const std::size_t kLargerWindowIconCount;

}  // namespace lockvale
