// image/*: images as resources. Pages make them from RGBA pixels, from
// encoded bytes (whatever gdk-pixbuf decodes, PNG among them) or from an
// image file, and read back their pixels and size.

#include "shell/Shell.h"
#include "bridge/Arguments.h"
#include "commands/image/ImageArguments.h"
#include "commands/image/ImageFile.h"
#include "commands/CommandFamilies.h"
#include "commands/image/ImageResource.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

// Straight RGBA out of any pixbuf (RGB without alpha gets an opaque alpha).
Result<shell::RgbaImage> pixelsOf(GdkPixbuf* decoded) {
  auto rgba = GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) return Error{"unsupported image layout"};
  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  Result<std::size_t> size = rgbaByteCount(width, height);
  if (!size) return size.error();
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

// Decodes with the loaders gdk-pixbuf has. The loader's own error text is not
// passed on: for a file that is no image it may quote the file's content.
Result<shell::RgbaImage> decode(const std::uint8_t* data, std::size_t size, const std::string& what) {
  auto loader = GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  const Error notAnImage{what + " is not an image this program can decode"};
  if (!gdk_pixbuf_loader_write(loader.get(), data, size, nullptr)) {
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return notAnImage;
  }
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr)) return notAnImage;
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded) return notAnImage;
  return pixelsOf(decoded);
}

json addImage(shell::Shell& shell, shell::RgbaImage image) {
  return shell.bridge().resources().add(std::make_shared<ImageResource>(std::move(image)));
}

Result<json> newImage(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<RgbaPixels> pixels = readNewImageArguments(call.args, call.command);
  if (!pixels) return pixels.error();
  return addImage(shell, shell::RgbaImage{std::move(pixels->bytes), pixels->width, pixels->height});
}

Result<json> imageFromBytes(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::vector<std::uint8_t>> bytes = requiredByteArray(call.args, "bytes", call.command);
  if (!bytes) return bytes.error();
  Result<shell::RgbaImage> image = decode(bytes->data(), bytes->size(), "the data");
  if (!image) return image.error();
  return addImage(shell, std::move(*image));
}

// A file that is there but holds no image answers as a missing one does:
// the page learns nothing about the user's files but whether an image came
// back.
Result<json> imageFromPath(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::string> path = bridge::requiredCString(call.args, "path", call.command);
  if (!path) return path.error();
  Result<std::vector<std::uint8_t>> bytes = readImageFile(*path);
  if (!bytes) return bytes.error();
  Result<shell::RgbaImage> image = decode(bytes->data(), bytes->size(), "the file");
  if (!image) return imageFileError(*path);
  return addImage(shell, std::move(*image));
}

Result<const shell::RgbaImage*> imageOfCall(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::int64_t> rid = bridge::requiredInteger(call.args, "rid", call.command);
  if (!rid) return rid.error();
  return imageById(shell, *rid);
}

}  // namespace

Result<const shell::RgbaImage*> imageById(shell::Shell& shell, long long rid) {
  auto image = shell.bridge().resources().get<ImageResource>(rid);
  if (!image) return Error{"resource id " + std::to_string(rid) + " is not an open image"};
  return &image->image;
}

GObjectRef<GdkPixbuf> pixbufOf(const shell::RgbaImage& image) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  return GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

bridge::CommandFamily imageCommands(shell::Shell& shell) {
  bridge::CommandFamily family{"image", {}};
  family.add("new", [&shell](const bridge::CommandCall& call) { return newImage(shell, call); });
  family.add("from_bytes", [&shell](const bridge::CommandCall& call) { return imageFromBytes(shell, call); });
  family.add("from_path", [&shell](const bridge::CommandCall& call) { return imageFromPath(shell, call); });
  family.add("rgba", [&shell](const bridge::CommandCall& call) -> Result<json> {
    Result<const shell::RgbaImage*> image = imageOfCall(shell, call);
    if (!image) return image.error();
    return json((*image)->pixels);
  });
  family.add("size", [&shell](const bridge::CommandCall& call) -> Result<json> {
    Result<const shell::RgbaImage*> image = imageOfCall(shell, call);
    if (!image) return image.error();
    return json{{"width", (*image)->width}, {"height", (*image)->height}};
  });
  return family;
}

}  // namespace lockvale::commands
