// image/*: images as resources. Pages make them from RGBA pixels, from
// encoded bytes (whatever gdk-pixbuf decodes, PNG among them) or from an
// image file, and read back their pixels and size.

#include "shell/Application.h"
#include "shell/bridge/Arguments.h"
#include "shell/bridge/ImageArguments.h"
#include "shell/bridge/ImageFile.h"
#include "shell/commands/CommandFamilies.h"
#include "shell/commands/ImageResource.h"

namespace lockvale::shell {
namespace {

using nlohmann::json;

// Straight RGBA out of any pixbuf (RGB without alpha gets an opaque alpha).
Result<RgbaImage> pixelsOf(GdkPixbuf* decoded) {
  auto rgba = GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) return Error{"unsupported image layout"};
  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  Result<std::size_t> size = bridge::rgbaByteCount(width, height);
  if (!size) return size.error();
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* bytes = gdk_pixbuf_read_pixels(rgba.get());
  RgbaImage image;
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
Result<RgbaImage> decode(const std::uint8_t* data, std::size_t size, const std::string& what) {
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

json addImage(Application& application, RgbaImage image) {
  return application.bridge().resources().add(std::make_shared<ImageResource>(std::move(image)));
}

Result<json> newImage(Application& application, const CommandCall& call) {
  Result<bridge::RgbaPixels> pixels = bridge::readNewImageArguments(call.args, call.command);
  if (!pixels) return pixels.error();
  return addImage(application, RgbaImage{std::move(pixels->bytes), pixels->width, pixels->height});
}

Result<json> imageFromBytes(Application& application, const CommandCall& call) {
  Result<std::vector<std::uint8_t>> bytes = bridge::requiredByteArray(call.args, "bytes", call.command);
  if (!bytes) return bytes.error();
  Result<RgbaImage> image = decode(bytes->data(), bytes->size(), "the data");
  if (!image) return image.error();
  return addImage(application, std::move(*image));
}

// A file that is there but holds no image answers as a missing one does:
// the page learns nothing about the user's files but whether an image came
// back.
Result<json> imageFromPath(Application& application, const CommandCall& call) {
  Result<std::string> path = bridge::requiredCString(call.args, "path", call.command);
  if (!path) return path.error();
  Result<std::vector<std::uint8_t>> bytes = bridge::readImageFile(*path);
  if (!bytes) return bytes.error();
  Result<RgbaImage> image = decode(bytes->data(), bytes->size(), "the file");
  if (!image) return bridge::imageFileError(*path);
  return addImage(application, std::move(*image));
}

Result<const RgbaImage*> imageOfCall(Application& application, const CommandCall& call) {
  Result<std::int64_t> rid = bridge::requiredInteger(call.args, "rid", call.command);
  if (!rid) return rid.error();
  return imageById(application, *rid);
}

}  // namespace

Result<const RgbaImage*> imageById(Application& application, long long rid) {
  auto image = application.bridge().resources().get<ImageResource>(rid);
  if (!image) return Error{"resource id " + std::to_string(rid) + " is not an open image"};
  return &image->image;
}

GObjectRef<GdkPixbuf> pixbufOf(const RgbaImage& image) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  return GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

CommandFamily imageCommands(Application& application) {
  CommandFamily family{"image", {}};
  family.add("new", [&application](const CommandCall& call) { return newImage(application, call); });
  family.add("from_bytes", [&application](const CommandCall& call) { return imageFromBytes(application, call); });
  family.add("from_path", [&application](const CommandCall& call) { return imageFromPath(application, call); });
  family.add("rgba", [&application](const CommandCall& call) -> Result<json> {
    Result<const RgbaImage*> image = imageOfCall(application, call);
    if (!image) return image.error();
    return json((*image)->pixels);
  });
  family.add("size", [&application](const CommandCall& call) -> Result<json> {
    Result<const RgbaImage*> image = imageOfCall(application, call);
    if (!image) return image.error();
    return json{{"width", (*image)->width}, {"height", (*image)->height}};
  });
  return family;
}

}  // namespace lockvale::shell
