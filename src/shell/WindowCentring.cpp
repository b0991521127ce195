/*
 * Computes the logical top-left position that centres a framed window in a work area. It does the
 * sums in device pixels and converts back by integer division.
 */
#include "shell/WindowCentring.h"

#include <cmath>

namespace lockvale::shell {
namespace {

int toDevicePixels(int logical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

int centredOffset(int areaOrigin, int areaLength, int windowLength, int frameLength, int scale) {
  const int origin = toDevicePixels(areaOrigin, scale);
  const int length = toDevicePixels(areaLength, scale);
  const int window = toDevicePixels(windowLength, scale) + frameLength;
  // C++ integer division truncates towards zero, as the placement requires.
  return origin + (length - window) / 2;
}

}  // namespace

std::optional<Position> centredPosition(const std::optional<WorkArea>& area, int innerWidth, int innerHeight,
                                        const FrameExtents& frame) {
  if (!area) return std::nullopt;
  // A non-positive scale factor counts as 1, so the final divisions never divide by zero.
  const int scale = area->scaleFactor > 0 ? area->scaleFactor : 1;
  const int x = centredOffset(area->x, area->width, innerWidth, frame.left + frame.right, scale);
  const int y = centredOffset(area->y, area->height, innerHeight, frame.top + frame.bottom, scale);
  // Converting back truncates: at scale 2, an offset of 1 device pixel becomes 0 logical pixels.
  return Position{x / scale, y / scale};
}

}  // namespace lockvale::shell
