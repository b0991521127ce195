#pragma once
// The image family's pure half: pixel-buffer arithmetic and the reading of
// byte arrays and image/new's arguments. No GTK.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace lockvale::commands {

// Pages make images for tray icons and menu items, which are drawn at 16 to
// 64 pixels (three times that on a HiDPI screen); 256 pixels a side is the
// largest icon size there is. An image that large is 256 KiB of pixels, and
// its bytes go to and from the page as a JSON array: anything larger would
// take the window's thread too long to read or write.
inline constexpr std::int64_t kMaxImageSide = 256;
// Encoded image data (image/from_bytes, image/from_path): room for a
// 256 × 256 image stored without compression in any format, and for an
// icon file with all its sizes.
inline constexpr std::size_t kMaxEncodedImageBytes = 512 * 1024;
// The pixels of the largest image.
inline constexpr std::size_t kMaxRgbaBytes = kMaxImageSide * kMaxImageSide * 4;

// width × height × 4 for positive dimensions of at most kMaxImageSide, or
// the error: "image size <W>x<H> is not positive", or "image size <W>x<H>
// is too large: an image may be at most 256x256 pixels".
Result<std::size_t> rgbaByteCount(std::int64_t width, std::int64_t height);

// A JSON array of at most `maxBytes` integers 0..255 (a JS number[] of
// bytes); the first other element is named, with its index, in the error.
// A longer array is refused before any element is read.
Result<std::vector<std::uint8_t>> requiredByteArray(const nlohmann::json& args, std::string_view name,
                                                    std::string_view command, std::size_t maxBytes);

// Straight RGBA pixels whose length has been checked against the dimensions.
struct RgbaPixels {
  std::vector<std::uint8_t> bytes;
  int width = 0;
  int height = 0;
};

// image/new's {rgba, width, height}.
Result<RgbaPixels> readNewImageArguments(const nlohmann::json& args, std::string_view command);

}  // namespace lockvale::commands
