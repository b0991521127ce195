#pragma once
// The Lockvale mark: a padlock with a keyhole, drawn from signed-distance
// shapes so that one drawing renders cleanly at every icon size.

#include <cstdint>
#include <vector>

namespace lockvale::art {

// A square image, straight-alpha RGBA, 8 bits per channel, rows top to bottom.
struct Image {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

// Renders the mark at size x size pixels on a transparent background.
// Sizes below 1 give an empty image.
Image renderMark(int size);

}  // namespace lockvale::art
