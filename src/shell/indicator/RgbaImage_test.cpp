/*
 * Checks the PNG encoding of tray images by decoding the encoder's output with GdkPixbuf's PNG
 * loader and comparing it with the input. gradientImage builds inputs whose bytes depend on their
 * position, and decode turns encoder output back into a pixbuf the caller owns. The tests cover a
 * square round trip checked byte by byte, a non-square size, and images whose pixel data length
 * does not match their dimensions.
 */
#include "shell/indicator/RgbaImage.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace lockvale::shell {
namespace {

// A 32x32 image in which every pixel differs, with alpha varying too, so a
// channel swap, a premultiplication or a row mix-up shows in the round trip.
RgbaImage gradientImage(int width, int height) {
  // Pixels start empty and are appended in row-major order, four bytes each, so the vector ends at
  // exactly width × height × 4 bytes; at 32×32 the largest values are x*8 = 248 and 64 + 62*2 =
  // 188, so no channel wraps.
  RgbaImage image{{}, width, height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<std::uint8_t>(x * 8));
      image.pixels.push_back(static_cast<std::uint8_t>(y * 8));
      image.pixels.push_back(static_cast<std::uint8_t>(255 - x * 4));
      image.pixels.push_back(static_cast<std::uint8_t>(64 + (x + y) * 2));
    }
  }
  return image;
}

GdkPixbuf* decode(const std::vector<std::uint8_t>& png) {
  // g_autoptr frees the loader at the end of this function, and the pixbuf the loader holds would
  // go with it.
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  if (!gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr)) return nullptr;
  if (!gdk_pixbuf_loader_close(loader, nullptr)) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // The extra reference keeps the pixbuf alive once the loader is freed; the caller's g_autoptr
  // drops it.
  return pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

TEST(PngEncoder, WritesAn8BitRgbaPngThatDecodesToTheSamePixels) {
  RgbaImage image = gradientImage(32, 32);
  Result<std::vector<std::uint8_t>> png = encodePng(image);
  ASSERT_TRUE(png.ok()) << png.error().text;

  // The header itself says 8 bits per sample, colour type 6 (RGBA).
  ASSERT_GT(png->size(), 26u);
  EXPECT_EQ((*png)[24], 8) << "bit depth";
  EXPECT_EQ((*png)[25], 6) << "colour type";

  g_autoptr(GdkPixbuf) decoded = decode(*png);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(decoded), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(decoded), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(decoded));
  EXPECT_EQ(gdk_pixbuf_get_bits_per_sample(decoded), 8);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(decoded), 4);

  const guchar* pixels = gdk_pixbuf_read_pixels(decoded);
  // Decoded rows may be padded, so the decoded side is indexed by rowstride while the input has
  // none: pixel x=2, y=1 is at stride + 8 in the pixbuf and at (32 + 2) * 4 = 136 in the input.
  int stride = gdk_pixbuf_get_rowstride(decoded);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(pixels[y * stride + x * 4 + c], image.pixels[(y * 32 + x) * 4 + c])
            << "x=" << x << " y=" << y << " channel=" << c;
      }
    }
  }
}

TEST(PngEncoder, KeepsWidthAndHeightApartForNonSquareImages) {
  // 3×5 and 5×3 both hold 15 pixels, so a swap of width and height would pass a length check and
  // shows only in the decoded size.
  Result<std::vector<std::uint8_t>> png = encodePng(gradientImage(3, 5));
  ASSERT_TRUE(png.ok()) << png.error().text;
  g_autoptr(GdkPixbuf) decoded = decode(*png);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(decoded), 3);
  EXPECT_EQ(gdk_pixbuf_get_height(decoded), 5);
}

TEST(PngEncoder, RefusesImagesWhosePixelDataDoesNotMatchTheirSize) {
  struct Case {
    const char* name;
    RgbaImage image;
  };
  RgbaImage shortByOne = gradientImage(32, 32);
  shortByOne.pixels.pop_back();
  RgbaImage longByOnePixel = gradientImage(32, 32);
  // Four zero bytes add one whole pixel, so the length stays a multiple of 4 and only the width ×
  // height comparison can reject it.
  longByOnePixel.pixels.insert(longByOnePixel.pixels.end(), 4, 0);
  const Case cases[] = {
      {"one byte short", shortByOne},
      {"one pixel too many", longByOnePixel},
      {"zero width", RgbaImage{{}, 0, 32}},
      {"zero height", RgbaImage{{}, 32, 0}},
      {"negative size", RgbaImage{std::vector<std::uint8_t>(16), -2, -2}},
      {"RGB instead of RGBA", RgbaImage{std::vector<std::uint8_t>(32 * 32 * 3), 32, 32}},
  };
  for (const Case& c : cases) {
    Result<std::vector<std::uint8_t>> png = encodePng(c.image);
    EXPECT_FALSE(png.ok()) << c.name;
  }
}

}  // namespace
}  // namespace lockvale::shell
