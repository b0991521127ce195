/*
 * Builds Windows ICO and Apple ICNS container bytes around images that are already PNG-encoded.
 * buildIco writes a six-byte little-endian header, then one sixteen-byte directory entry per image
 * giving its edge, length and absolute offset, then every PNG payload in the same order. buildIcns
 * writes a big-endian header whose length covers the whole file, followed by each element as type,
 * length and payload. Both check their input first and return an Error instead of partial output.
 */
#include "IconContainers.h"

#include <limits>

namespace lockvale::art {
namespace {

// Only the low 16 bits of v reach the output; the casts drop anything higher.
void putU16le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Writes the low half first, so 0x11223344 becomes 44 33 22 11.
void putU32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  putU16le(out, v & 0xffff);
  putU16le(out, v >> 16);
}

// ICNS lengths are big-endian, most significant byte first.
void putU32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

constexpr std::size_t kIcoHeaderSize = 6;
constexpr std::size_t kIcoDirEntrySize = 16;
constexpr std::size_t kIcnsHeaderSize = 8;

}  // namespace

Result<std::vector<std::uint8_t>> buildIco(const std::vector<IcoEntry>& entries) {
  if (entries.empty() || entries.size() > 0xffff) {
    return Error{"an icon file holds between 1 and 65535 images"};
  }
  std::vector<std::uint8_t> out;
  putU16le(out, 0);  // reserved
  putU16le(out, 1);  // resource type: icon
  putU16le(out, static_cast<std::uint32_t>(entries.size()));
  // The first payload starts right after the directory: with seven entries that is 6 + 16 * 7 =
  // 118.
  std::size_t offset = kIcoHeaderSize + kIcoDirEntrySize * entries.size();
  for (const IcoEntry& e : entries) {
    if (e.size < 1 || e.size > 256) {
      return Error{"icon images must be between 1 and 256 pixels wide"};
    }
    // Checked before the casts below so that both this image's offset and its end fit the 32-bit
    // directory fields.
    if (offset + e.png.size() > std::numeric_limits<std::uint32_t>::max()) {
      return Error{"the icon file would exceed 4 GiB"};
    }
    // A width or height byte of 0 stands for 256.
    std::uint8_t edge = static_cast<std::uint8_t>(e.size == 256 ? 0 : e.size);
    out.push_back(edge);
    out.push_back(edge);
    out.push_back(0);   // no palette
    out.push_back(0);   // reserved
    putU16le(out, 1);   // colour planes
    putU16le(out, 32);  // bits per pixel
    putU32le(out, static_cast<std::uint32_t>(e.png.size()));
    putU32le(out, static_cast<std::uint32_t>(offset));
    // Each entry points just past the previous payload: payloads of 10 and 3 bytes starting at 118
    // put the second at 128.
    offset += e.png.size();
  }
  // Payloads go out in directory order, so the offsets computed above land on them.
  for (const IcoEntry& e : entries) {
    out.insert(out.end(), e.png.begin(), e.png.end());
  }
  return out;
}

Result<std::vector<std::uint8_t>> buildIcns(const std::vector<IcnsEntry>& entries) {
  if (entries.empty()) {
    return Error{"an icns file needs at least one image"};
  }
  // The total counts the file header plus an eight-byte header and the payload per element: one
  // 100-byte PNG gives 8 + 8 + 100 = 116.
  std::size_t total = kIcnsHeaderSize;
  for (const IcnsEntry& e : entries) {
    if (e.type.size() != 4) {
      return Error{"icns element types are four characters long"};
    }
    total += kIcnsHeaderSize + e.png.size();
  }
  // Every size is checked before anything is written, so an oversized set yields no bytes at all.
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    return Error{"the icns file would exceed 4 GiB"};
  }
  std::vector<std::uint8_t> out;
  out.reserve(total);
  out.insert(out.end(), {'i', 'c', 'n', 's'});
  // The file length includes the eight-byte file header itself.
  putU32be(out, static_cast<std::uint32_t>(total));
  for (const IcnsEntry& e : entries) {
    out.insert(out.end(), e.type.begin(), e.type.end());
    // Element lengths include their own eight-byte header.
    putU32be(out, static_cast<std::uint32_t>(kIcnsHeaderSize + e.png.size()));
    out.insert(out.end(), e.png.begin(), e.png.end());
  }
  return out;
}

}  // namespace lockvale::art
