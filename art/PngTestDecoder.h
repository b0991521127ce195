/*
 * Decodes PNG bytes back into width, height and RGBA pixels for the tests, accepting only 8-bit
 * RGBA without interlacing. decodePng first asks pngDimensions for the header size, then walks the
 * chunks and checks each one's CRC with zlib. It joins the IDAT payloads, inflates them in one
 * uncompress call and undoes each row's filter, using paeth for filter type 4. Any structural, CRC
 * or format failure returns nullopt, never a partial image.
 */
#pragma once
// Test helper: an independent PNG reader for the subset the encoder writes
// (8-bit RGBA, not interlaced), checking every chunk CRC on the way.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lockvale::art::testing {

struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

inline std::uint32_t readU32be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline std::uint32_t readU32le(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Reads only the IHDR width and height; nullopt when the signature or the
// header chunk is wrong.
inline std::optional<std::pair<int, int>> pngDimensions(const std::vector<std::uint8_t>& png) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes is the 8-byte signature plus a whole IHDR chunk: 4 length, 4 type, 13 data and 4 CRC
  // bytes. That puts the type at offset 12 and the width and height at 16 and 20.
  if (png.size() < 33 || !std::equal(sig, sig + 8, png.begin())) {
    return std::nullopt;
  }
  if (std::string(png.begin() + 12, png.begin() + 16) != "IHDR") {
    return std::nullopt;
  }
  return std::make_pair(static_cast<int>(readU32be(&png[16])), static_cast<int>(readU32be(&png[20])));
}

// Returns whichever of left, up and upper-left is nearest to a + b - c, with ties going to a and
// then to b. For example, a=10, b=20, c=15 gives p=15 and distances 5, 5 and 0, so the result is
// c.
inline std::uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Full decode; nullopt on any structural error, bad CRC or unsupported format.
inline std::optional<DecodedPng> decodePng(const std::vector<std::uint8_t>& png) {
  auto dims = pngDimensions(png);
  if (!dims) return std::nullopt;
  DecodedPng out;
  out.width = dims->first;
  out.height = dims->second;
  std::vector<std::uint8_t> idat;
  bool sawEnd = false;
  std::size_t pos = 8;
  // Each chunk is a length, a type, the data and a CRC, so it has 12 bytes of framing around len
  // data bytes.
  while (pos + 12 <= png.size()) {
    std::uint32_t len = readU32be(&png[pos]);
    if (pos + 12 + len > png.size()) return std::nullopt;
    std::string type(png.begin() + pos + 4, png.begin() + pos + 8);
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC covers the type and the data but not the length field.
    crc = crc32(crc, &png[pos + 4], len + 4);
    if (readU32be(&png[pos + 8 + len]) != crc) return std::nullopt;
    const std::uint8_t* data = &png[pos + 8];
    if (type == "IHDR") {
      // In the IHDR data, byte 8 is the bit depth, byte 9 the colour type and byte 12 the
      // interlace method. Chunk types other than these three are skipped once their CRC has
      // passed.
      if (len != 13 || data[8] != 8 || data[9] != 6 || data[12] != 0) return std::nullopt;
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + len);
    } else if (type == "IEND") {
      sawEnd = true;
      pos += 12 + len;
      break;
    }
    pos += 12 + len;
  }
  // Input fails if it has no IEND or has any bytes after it.
  if (!sawEnd || pos != png.size()) return std::nullopt;

  const std::size_t stride = static_cast<std::size_t>(out.width) * 4;
  // Each row is led by one filter-type byte, so a 2x3 image must inflate to exactly (8 + 1) * 3 =
  // 27 bytes; any other size fails.
  std::vector<std::uint8_t> raw((stride + 1) * out.height);
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK || rawSize != raw.size()) {
    return std::nullopt;
  }
  out.rgba.assign(stride * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &out.rgba[y * stride];
    const std::uint8_t* up = y > 0 ? &out.rgba[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // a, b and c are the same channel one pixel to the left, above and above-left, or 0 outside
      // the image. Sums wrap modulo 256 at the cast below.
      int a = i >= 4 ? row[i - 4] : 0;
      int b = up ? up[i] : 0;
      int c = (up && i >= 4) ? up[i - 4] : 0;
      int v;
      switch (filter) {
        case 0: v = in[i]; break;
        case 1: v = in[i] + a; break;
        case 2: v = in[i] + b; break;
        case 3: v = in[i] + (a + b) / 2; break;
        case 4: v = in[i] + paeth(a, b, c); break;
        default: return std::nullopt;
      }
      row[i] = static_cast<std::uint8_t>(v);
    }
  }
  return out;
}

}  // namespace lockvale::art::testing
