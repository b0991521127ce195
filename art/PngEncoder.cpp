/*
 * Encodes straight-alpha 8-bit RGBA pixels as a PNG byte stream. encodePng checks the dimensions
 * and buffer length, Sub-filters every row, compresses the filtered rows with zlib, and wraps the
 * result in the signature plus IHDR, IDAT and IEND chunks. Each chunk carries a big-endian length
 * and a CRC-32 over its type and data; the whole compressed stream goes into a single IDAT chunk.
 */
#include "PngEncoder.h"

#include <zlib.h>

#include <array>
#include <string_view>

namespace lockvale::art {
namespace {

// The fixed eight-byte signature the PNG standard requires at the start of every file.
constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG stores every multi-byte integer big-endian.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// A chunk is length, type, data, and a CRC over type and data.
void putChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  putU32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length, so its range starts where the type is
  // appended.
  std::size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // Calling crc32 with no data yields zlib's starting CRC value.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
  putU32(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> header(int width, int height) {
  std::vector<std::uint8_t> ihdr;
  // Width, height and the five one-byte fields below make the 13-byte IHDR body.
  putU32(ihdr, static_cast<std::uint32_t>(width));
  putU32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.push_back(8);  // bits per channel
  ihdr.push_back(6);  // colour type: RGB with alpha
  ihdr.push_back(0);  // deflate
  ihdr.push_back(0);  // adaptive filtering
  ihdr.push_back(0);  // not interlaced
  return ihdr;
}

// Each scanline is stored with the "Sub" filter (each byte minus the byte
// four to its left), which suits smooth icon art far better than no filter.
std::vector<std::uint8_t> filteredRows(int width, int height, const std::vector<std::uint8_t>& rgba) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> raw;
  // Each row is one filter-type byte plus four bytes per pixel: width 32 gives 129 bytes per row.
  raw.reserve((stride + 1) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba.data() + stride * y;
    // Filter type 1 marks the row as Sub-filtered.
    raw.push_back(1);
    for (std::size_t i = 0; i < stride; ++i) {
      // The first pixel has no left neighbour and is stored unchanged; the subtraction wraps
      // modulo 256, so 0x10 minus 0x20 gives 0xf0.
      std::uint8_t left = i >= 4 ? row[i - 4] : 0;
      raw.push_back(static_cast<std::uint8_t>(row[i] - left));
    }
  }
  return raw;
}

Result<std::vector<std::uint8_t>> deflate(const std::vector<std::uint8_t>& raw) {
  // compressBound is the worst-case output size, so one compress2 call always has room; size then
  // holds the actual length used to trim at the resize.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  // compress2 writes a zlib stream with its header and checksum, the form IDAT data takes.
  int rc = compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  if (rc != Z_OK) {
    return Error{"zlib could not compress the image data"};
  }
  packed.resize(size);
  return packed;
}

}  // namespace

Result<std::vector<std::uint8_t>> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width < 1 || height < 1) {
    return Error{"a PNG image needs a positive width and height"};
  }
  // Checked before filtering, since filteredRows reads height rows of width * 4 bytes with no
  // bounds check.
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    return Error{"the pixel buffer does not match the image size"};
  }
  auto packed = deflate(filteredRows(width, height, rgba));
  if (!packed) {
    return packed.error();
  }
  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  putChunk(out, "IHDR", header(width, height));
  putChunk(out, "IDAT", *packed);
  // IEND has no data: it is a zero length, its type and its CRC.
  putChunk(out, "IEND", {});
  return out;
}

}  // namespace lockvale::art
