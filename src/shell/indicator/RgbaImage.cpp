#include "shell/indicator/PngEncoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <limits>

namespace lockvale::shell {
namespace {

bool hasConsistentSize(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  if (image.width > std::numeric_limits<int>::max() / 4) return false;  // row stride is an int
  std::size_t expected = static_cast<std::size_t>(image.width) *
                         static_cast<std::size_t>(image.height) * 4;
  return image.pixels.size() == expected;
}

}  // namespace

Result<std::vector<std::uint8_t>> encodePng(const RgbaImage& image) {
  if (!hasConsistentSize(image)) {
    return Error{"The tray icon image is not width x height RGBA pixels"};
  }
  // The pixbuf borrows the pixels (no destroy function): it dies before
  // `image` does.
  g_autoptr(GdkPixbuf) pixbuf =
      gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                               image.height, image.width * 4, nullptr, nullptr);
  if (!pixbuf) return Error{"Failed to wrap the tray icon image"};

  g_autofree gchar* buffer = nullptr;
  gsize size = 0;
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
    return Error{std::string("Failed to encode the tray icon as PNG: ") +
                 (error ? error->message : "unknown error")};
  }
  auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

}  // namespace lockvale::shell
