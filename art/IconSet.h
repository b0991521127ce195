#pragma once
// Everything the build produces from the mark: the packaging icon files and
// the C++ source that embeds the 32x32 window icon in the program.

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

// A C++ translation unit defining lockvale::kDefaultWindowIconPixels from a
// 32x32 rendering of the mark.
Result<std::string> windowIconSource(const Image& icon);

}  // namespace lockvale::art
