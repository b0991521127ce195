#include "shell/indicator/RgbaImage.h"

#include "art/PngEncoder.h"

namespace lockvale::shell {

// The build renders the packaging icons with the same encoder.
Result<std::vector<std::uint8_t>> encodePng(const RgbaImage& image) {
  return art::encodePng(image.width, image.height, image.pixels);
}

}  // namespace lockvale::shell
