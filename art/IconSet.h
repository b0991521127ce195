#pragma once
// Everything the build produces from the mark: the packaging icon files and
// the C++ source that embeds the window icons in the program: the 32x32 one
// as pixels, and the larger sizes of the packaging icons as PNG files.

#include <cstdint>
#include <string>
#include <vector>

#include "LockvaleMark.h"
#include "base/Result.h"

namespace lockvale::art {

struct IconFile {
  std::string name;  // path relative to the output directory, e.g. "icons/32x32.png"
  std::vector<std::uint8_t> bytes;
};

// The packaging icons named in the build settings (LOCKVALE_PACKAGING_ICONS),
// in that order.
Result<std::vector<IconFile>> buildPackagingIcons();

// The edges, in pixels, of the PNG packaging icons ("NxN.png" is N, "NxN@2x.png"
// 2N), ascending, each once.
std::vector<int> packagedIconSizes();

// A C++ translation unit defining lockvale::kDefaultWindowIconPixels from a
// 32x32 rendering of the mark, and lockvale::kLargerWindowIcons with each of
// `larger` encoded as PNG, in the order given.
Result<std::string> windowIconSource(const Image& icon, const std::vector<Image>& larger = {});

}  // namespace lockvale::art
