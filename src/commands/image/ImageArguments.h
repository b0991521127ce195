#pragma once
// The image family's pure half: pixel-buffer arithmetic and the reading of
// byte arrays and image/new's arguments. No GTK.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Result.h"

namespace lockvale::commands {

// The largest pixel buffer a page may hand over or have decoded: GdkPixbuf
// keeps sizes and row strides in ints, so nothing larger is usable anyway.
inline constexpr std::size_t kMaxRgbaBytes = 0x7fffffff;

// width × height × 4 for positive dimensions, or an error when either is not
// positive or the product overflows or passes kMaxRgbaBytes.
Result<std::size_t> rgbaByteCount(std::int64_t width, std::int64_t height);

// A JSON array of integers 0..255 (a JS number[] of bytes); the first other
// element is named, with its index, in the error.
Result<std::vector<std::uint8_t>> requiredByteArray(const nlohmann::json& args, std::string_view name,
                                                    std::string_view command);

// Straight RGBA pixels whose length has been checked against the dimensions.
struct RgbaPixels {
  std::vector<std::uint8_t> bytes;
  int width = 0;
  int height = 0;
};

// image/new's {rgba, width, height}.
Result<RgbaPixels> readNewImageArguments(const nlohmann::json& args, std::string_view command);

}  // namespace lockvale::commands
