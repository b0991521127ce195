#pragma once
// Where a window of a given logical size goes so that it sits in the middle
// of a monitor's work area. Pure arithmetic, no GTK.

#include <optional>

namespace lockvale::shell {

struct WorkArea {
  int x = 0;  // logical pixels
  int y = 0;
  int width = 0;
  int height = 0;
  int scaleFactor = 1;  // integer device pixels per logical pixel
};

// The window manager's frame around a window's content, in device pixels
// (as _NET_FRAME_EXTENTS gives it); none without a window manager.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

struct Position {
  int x = 0;
  int y = 0;
  bool operator==(const Position&) const = default;
};

// The logical position of a window of innerWidth by innerHeight logical
// pixels, framed by `frame`, whose frame sits in the middle of `area`: the
// frame's top left corner, the point a window manager places at a requested
// position. The sums are done in device pixels with signed division
// truncating towards zero, so a window larger than the work area lands left
// of or above its origin. No monitor: no position.
std::optional<Position> centredPosition(const std::optional<WorkArea>& area, int innerWidth, int innerHeight,
                                        const FrameExtents& frame = {});

}  // namespace lockvale::shell
