#pragma once
// Decoding encoded images (PNG, JPEG and whatever else gdk-pixbuf's loaders
// read) into straight RGBA. An image's header may declare any size, and its
// data may be a few bytes that would decode to gigabytes, so the declared
// size is judged as soon as the loader has read it, before it makes room for
// the pixels; an image too large is refused there. Runs on any thread (no
// GTK): the image commands decode on worker threads.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Result.h"
#include "shell/indicator/RgbaImage.h"

namespace lockvale::commands {

// `what` names the data in the error ("the data"): "<what> is not an image
// this program can decode", or rgbaByteCount's "image size ... is too
// large" for an image larger than kMaxImageSide a side, whether declared
// or decoded.
Result<shell::RgbaImage> decodeImage(const std::uint8_t* data, std::size_t size, const std::string& what);

}  // namespace lockvale::commands
