/*
 * Tests buildIco and buildIcns by reading their output back byte by byte with little- and
 * big-endian readers. Each test checks the header fields, then each directory entry or element,
 * and follows the recorded lengths and offsets to confirm they lead exactly to the payloads given.
 * The error tests check only that the Result is not ok.
 */
#include "IconContainers.h"

#include <gtest/gtest.h>

#include <string>

#include "PngTestDecoder.h"

namespace lockvale::art {
namespace {

using testing::readU32be;
using testing::readU32le;

// The bytes are promoted to int before shifting, so the high byte moves up eight bits without
// losing bits.
std::uint16_t readU16le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Distinct payloads of different lengths so that a wrong offset or length
// reads the wrong bytes.
std::vector<std::uint8_t> payload(int seed, std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    // The value wraps modulo 256: seed 1 starts at 37, seed 2 at 74, each then rising by one per
    // byte.
    bytes[i] = static_cast<std::uint8_t>(seed * 37 + i);
  }
  return bytes;
}

TEST(Ico, DirectoryDescribesEveryImageAndPointsAtItsBytes) {
  // Edges 255 and 256 sit either side of the byte limit: 255 is stored as is, 256 as 0.
  const std::vector<IcoEntry> entries = {
      {16, payload(1, 10)}, {48, payload(2, 3)}, {255, payload(3, 7)}, {256, payload(4, 21)}};
  auto ico = buildIco(entries);
  ASSERT_TRUE(ico.ok()) << ico.error().text;
  const auto& f = *ico;
  ASSERT_GE(f.size(), 6u);
  EXPECT_EQ(readU16le(&f[0]), 0);
  EXPECT_EQ(readU16le(&f[2]), 1);
  ASSERT_EQ(readU16le(&f[4]), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    // Entry i's directory record starts after the six-byte header at 6 + 16 * i.
    const std::uint8_t* d = &f[6 + 16 * i];
    const int expectedEdge = entries[i].size == 256 ? 0 : entries[i].size;
    EXPECT_EQ(d[0], expectedEdge);
    EXPECT_EQ(d[1], expectedEdge);
    EXPECT_EQ(readU16le(d + 4), 1);
    EXPECT_EQ(readU16le(d + 6), 32);
    const std::uint32_t length = readU32le(d + 8);
    const std::uint32_t offset = readU32le(d + 12);
    ASSERT_EQ(length, entries[i].png.size());
    // Asserted, not expected, so the slice on the next line stays inside the file.
    ASSERT_LE(offset + length, f.size());
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + offset, f.begin() + offset + length), entries[i].png);
  }
}

TEST(Ico, RejectsEmptyListsAndOutOfRangeSizes) {
  EXPECT_FALSE(buildIco({}).ok());
  for (int size : {0, -16, 257}) {
    // The bad size comes second after a valid entry, so it must be caught by the per-entry check
    // inside the loop.
    EXPECT_FALSE(buildIco({{16, payload(1, 4)}, {size, payload(2, 4)}}).ok()) << size;
  }
}

TEST(Icns, ElementsFollowTheHeaderWithTheirOwnLengths) {
  // The empty payload makes an element that is only its eight-byte header, length 8.
  const std::vector<IcnsEntry> entries = {{"icp4", payload(1, 5)}, {"ic07", payload(2, 0)}, {"ic10", payload(3, 300)}};
  auto icns = buildIcns(entries);
  ASSERT_TRUE(icns.ok()) << icns.error().text;
  const auto& f = *icns;
  ASSERT_GE(f.size(), 8u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "icns");
  EXPECT_EQ(readU32be(&f[4]), f.size());
  std::size_t pos = 8;
  for (const IcnsEntry& e : entries) {
    SCOPED_TRACE(e.type);
    ASSERT_LE(pos + 8, f.size());
    EXPECT_EQ(std::string(f.begin() + pos, f.begin() + pos + 4), e.type);
    const std::uint32_t length = readU32be(&f[pos + 4]);
    ASSERT_EQ(length, e.png.size() + 8);
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + pos + 8, f.begin() + pos + length), e.png);
    // Stepping by each element's own length must land on the next type; reaching exactly f.size()
    // afterwards proves there are no stray bytes.
    pos += length;
  }
  EXPECT_EQ(pos, f.size());
}

TEST(Icns, RejectsEmptyListsAndMalformedTypes) {
  EXPECT_FALSE(buildIcns({}).ok());
  // Covers empty, too short and too long types, all placed after a valid element.
  for (const char* type : {"", "ic0", "ic077"}) {
    EXPECT_FALSE(buildIcns({{"ic07", payload(1, 4)}, {type, payload(2, 4)}}).ok()) << type;
  }
}

}  // namespace
}  // namespace lockvale::art
