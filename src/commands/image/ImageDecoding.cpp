#include "commands/image/ImageDecoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/GObjectRef.h"
#include "commands/image/ImageArguments.h"

namespace lockvale::commands {
namespace {

// The loader is given the data in pieces this large, so that it stops
// within one piece of the header that declares too large a size.
constexpr std::size_t kWriteChunk = 4096;

// What the loader's header said, when it was too large.
struct DeclaredSize {
  std::optional<Error> refusal;
};

// A size of 0 × 0 makes every loader stop before it makes room for the
// pixels (that is how gdk-pixbuf itself only reads an image's size).
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* declared = static_cast<DeclaredSize*>(data);
  Result<std::size_t> size = rgbaByteCount(width, height);
  if (size) return;
  declared->refusal = size.error();
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Straight RGBA out of any pixbuf (RGB without alpha gets an opaque alpha).
Result<shell::RgbaImage> pixelsOf(GdkPixbuf* decoded) {
  Result<std::size_t> size = rgbaByteCount(gdk_pixbuf_get_width(decoded), gdk_pixbuf_get_height(decoded));
  if (!size) return size.error();
  auto rgba = GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) return Error{"unsupported image layout"};
  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* bytes = gdk_pixbuf_read_pixels(rgba.get());
  shell::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.reserve(*size);
  for (int y = 0; y < height; ++y) {
    const guint8* row = bytes + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    image.pixels.insert(image.pixels.end(), row, row + static_cast<std::size_t>(width) * 4);
  }
  return image;
}

// XPM's loader cannot read in pieces: it keeps the data and decodes it whole
// at close, making room for the declared size before it tells it, so an XPM
// cannot be judged before it is decoded and is not taken at all.
// The loader picks its format from the data's content type or, failing that,
// from the format's signature, and only once it has 128 bytes or is closed,
// so short data is told apart here, the way the loader would, before it gets
// any; longer data also by the format the loader picked.
bool isXpm(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view kSignature = "/* XPM */";
  if (std::string_view(reinterpret_cast<const char*>(data), std::min(size, kSignature.size())) == kSignature) {
    return true;
  }
  g_autofree gchar* type = g_content_type_guess(nullptr, data, size, nullptr);
  g_autofree gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  return g_strcmp0(mime, "image/x-xpixmap") == 0;
}

bool decodesOnlyWhole(GdkPixbufLoader* loader) {
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  if (!format) return false;
  g_autofree gchar* name = gdk_pixbuf_format_get_name(format);
  return g_strcmp0(name, "xpm") == 0;
}

}  // namespace

// The loader's own error text is not passed on: for a file that is no image
// it may quote the file's content.
Result<shell::RgbaImage> decodeImage(const std::uint8_t* data, std::size_t size, const std::string& what) {
  auto loader = GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  DeclaredSize declared;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &declared);
  const Error notAnImage{what + " is not an image this program can decode"};
  if (isXpm(data, size)) return notAnImage;
  bool written = true;
  bool wholeOnly = false;
  for (std::size_t offset = 0; offset < size && written && !wholeOnly && !declared.refusal; offset += kWriteChunk) {
    written = gdk_pixbuf_loader_write(loader.get(), data + offset, std::min(kWriteChunk, size - offset), nullptr);
    wholeOnly = decodesOnlyWhole(loader.get());
  }
  if (wholeOnly) {
    // Closing would decode what was written; the loader is dropped unclosed.
    g_signal_handlers_disconnect_by_data(loader.get(), &declared);
    return notAnImage;
  }
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  g_signal_handlers_disconnect_by_data(loader.get(), &declared);
  if (declared.refusal) return *declared.refusal;
  if (!written || !closed) return notAnImage;
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded) return notAnImage;
  return pixelsOf(decoded);
}

}  // namespace lockvale::commands
