#pragma once
// The product icon, 32 by 32 straight-alpha RGBA pixels, rows top to bottom
// with no padding. The pixels are generated at build time from the same
// drawing as the packaging icons and live in the program image.

#include <cstddef>
#include <cstdint>

namespace lockvale {

inline constexpr int kDefaultWindowIconWidth = 32;
inline constexpr int kDefaultWindowIconHeight = 32;
inline constexpr std::size_t kDefaultWindowIconSize =
    kDefaultWindowIconWidth * kDefaultWindowIconHeight * 4;

extern const std::uint8_t kDefaultWindowIconPixels[kDefaultWindowIconSize];

}  // namespace lockvale
