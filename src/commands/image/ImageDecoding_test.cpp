/*
 * Tests decodeImage on images built in memory. A PNG writer uses zlib for compression and chunk
 * CRCs, and BMP, GIF, SVG and PNM headers declare 16000 × 16000 over a few bytes. Such images must
 * get the bound error from the declared size. The 256x256 edge must decode to the expected pixels,
 * and one pixel more must be refused. XPM must be refused at any size, and text must be refused
 * with its `what` in the message.
 */
#include "commands/image/ImageDecoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace lockvale::commands {
namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG stores its integers big-endian; 256 becomes 00 00 01 00.
void putBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk is its data length, its four-letter type, the data, then a CRC over the type and the
// data together.
void putChunk(Bytes& out, const char* type, const Bytes& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  // The CRC is zlib's crc32, started from 0.
  putBigEndian(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// An 8-bit RGBA PNG of one colour. Rows of one colour compress about a
// thousand to one, so the file is small whatever size it declares.
Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t red = 10) {
  // The fixed eight-byte PNG signature that every PNG file begins with.
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  putBigEndian(header, width);
  putBigEndian(header, height);
  // Bit depth 8 and colour type 6 (RGBA), followed by the compression, filter and interlace
  // methods, all 0.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  putChunk(out, "IHDR", header);
  // Each row is a filter-type byte of 0 followed by 4 bytes per pixel; width 2 gives 9 bytes.
  Bytes row(1 + std::size_t{width} * 4, 0);
  // Red goes at offset 1 + x·4 and alpha at 4 + x·4; green and blue stay 0.
  for (std::size_t x = 0; x < width; ++x) row[1 + x * 4] = red, row[4 + x * 4] = 255;
  z_stream stream{};
  deflateInit(&stream, 9);
  // A 1 MiB output buffer is reused on each deflate call, and only its filled part is appended to
  // idat.
  Bytes compressed(1 << 20);
  Bytes idat;
  for (std::uint32_t y = 0; y < height; ++y) {
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    do {
      stream.next_out = compressed.data();
      stream.avail_out = static_cast<uInt>(compressed.size());
      // Z_FINISH is sent only with the last row, so the stream is ended exactly once.
      deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
      idat.insert(idat.end(), compressed.data(), compressed.data() + (compressed.size() - stream.avail_out));
    } while (stream.avail_out == 0 || (y + 1 == height && stream.avail_in != 0));
  }
  deflateEnd(&stream);
  putChunk(out, "IDAT", idat);
  putChunk(out, "IEND", {});
  return out;
}

// The string's bytes are used without a terminator.
Bytes text(const std::string& content) { return Bytes(content.begin(), content.end()); }

// Headers of other formats, each declaring 16000 × 16000 and followed by
// far fewer bytes than that.
Bytes bmp(std::int32_t width, std::int32_t height) {
  // BMP fields are little-endian: a file header giving the pixel data at offset 54, a 40-byte info
  // header, and 32 bits per pixel.
  Bytes out{'B', 'M'};
  auto put32 = [&out](std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  auto put16 = [&out](std::uint16_t v) { out.push_back(v & 0xff), out.push_back(static_cast<std::uint8_t>(v >> 8)); };
  put32(0), put16(0), put16(0), put32(54);
  put32(40), put32(static_cast<std::uint32_t>(width)), put32(static_cast<std::uint32_t>(height)), put16(1), put16(32);
  put32(0), put32(0), put32(2835), put32(2835), put32(0), put32(0);
  // 30000 zero bytes of pixel data, far fewer than the declared size would need.
  out.resize(out.size() + 30000, 0);
  return out;
}

// GIF sizes are little-endian 16-bit, declared twice: once for the screen and once in the ','
// image descriptor, followed by a few bytes of image data and the ';' trailer.
Bytes gif(std::uint16_t width, std::uint16_t height) {
  Bytes out = text("GIF89a");
  auto put16 = [&out](std::uint16_t v) { out.push_back(v & 0xff), out.push_back(static_cast<std::uint8_t>(v >> 8)); };
  put16(width), put16(height), out.insert(out.end(), {0, 0, 0, ','});
  put16(0), put16(0), put16(width), put16(height);
  out.insert(out.end(), {0, 2, 2, 0x44, 1, 0, ';'});
  return out;
}

const std::string kTooLarge = "image size 16000x16000 is too large: an image may be at most 256x256 pixels";

struct RefusedCase {
  const char* name;
  Bytes data;
};

// gtest prints the case's name instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class DeclaredTooLarge : public testing::TestWithParam<RefusedCase> {};

// Decoding any of these whole would take a gigabyte (16000 × 16000 × 4);
// each is refused with the bound, whichever loader reads it. (That no room
// is made for the pixels first is measured end to end: the program's peak
// memory.)
TEST_P(DeclaredTooLarge, IsRefusedBeforeItsPixelsAreMade) {
  // Every format must give exactly the same text, so the refusal comes from rgbaByteCount and not
  // from the loader.
  Result<shell::RgbaImage> image = decodeImage(GetParam().data.data(), GetParam().data.size(), "the data");
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().text, kTooLarge);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DeclaredTooLarge,
    testing::Values(RefusedCase{"png", png(16000, 16000)}, RefusedCase{"bmp", bmp(16000, 16000)},
                    RefusedCase{"gif", gif(16000, 16000)},
                    RefusedCase{"svg",
                                text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16000\" height=\"16000\">"
                                     "<rect width=\"16000\" height=\"16000\" fill=\"red\"/></svg>")},
                    RefusedCase{"pnm",
                                [] {
                                  // A binary P6 header declaring the size in text, followed by
                                  // 30000 zero bytes.
                                  Bytes out = text("P6\n16000 16000\n255\n");
                                  out.resize(out.size() + 30000, 0);
                                  return out;
                                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeImage, TheLargestImageIsDecoded) {
  // A red of 200 makes the first pixel byte recognisable; the alpha, checked at pixels[3] and at
  // the last byte, must be 255.
  const Bytes data = png(256, 256, 200);
  Result<shell::RgbaImage> image = decodeImage(data.data(), data.size(), "the data");
  ASSERT_TRUE(image.ok()) << image.error().text;
  EXPECT_EQ(image->width, 256);
  EXPECT_EQ(image->height, 256);
  ASSERT_EQ(image->pixels.size(), 256u * 256u * 4u);
  EXPECT_EQ(image->pixels[0], 200);
  EXPECT_EQ(image->pixels[3], 255);
  EXPECT_EQ(image->pixels.back(), 255);
}

TEST(DecodeImage, OnePixelMoreIsRefused) {
  // Both orientations are tried, so each side is checked against the bound on its own.
  for (auto [width, height] : {std::pair{257u, 1u}, std::pair{1u, 257u}}) {
    const Bytes data = png(width, height);
    Result<shell::RgbaImage> image = decodeImage(data.data(), data.size(), "the data");
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error().text, "image size " + std::to_string(width) + "x" + std::to_string(height) +
                                      " is too large: an image may be at most 256x256 pixels");
  }
}

// An XPM is decoded whole before its size is told, so none is taken: not a
// small one, and not one that declares a size that would take gigabytes.
TEST(DecodeImage, XpmIsNotTakenWhateverItsSize) {
  // The quoted values give width, height, number of colours and characters per pixel: 2x1 is tiny,
  // 60000² is huge, and both must be refused.
  for (const char* header : {"\"2 1 1 1\",", "\"60000 60000 1 1\","}) {
    const Bytes data =
        text(std::string("/* XPM */\nstatic char * icon[] = {\n") + header + "\n\"a c #FF0000\",\n\"aa\"};\n");
    Result<shell::RgbaImage> image = decodeImage(data.data(), data.size(), "the data");
    ASSERT_FALSE(image.ok()) << header;
    EXPECT_EQ(image.error().text, "the data is not an image this program can decode") << header;
  }
}

TEST(DecodeImage, DataThatIsNoImageNamesWhatItWas) {
  const Bytes data = text("plain text, not an image");
  // The `what` given here, "the file", must appear as given in the error.
  Result<shell::RgbaImage> image = decodeImage(data.data(), data.size(), "the file");
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().text, "the file is not an image this program can decode");
}

}  // namespace
}  // namespace lockvale::commands
