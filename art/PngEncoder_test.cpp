#include "PngEncoder.h"

#include <gtest/gtest.h>

#include "PngTestDecoder.h"

namespace lockvale::art {
namespace {

using testing::decodePng;

// Deterministic pixels with every byte value and channel varying, so a
// swapped channel, a wrong filter or a row offset shows up as a mismatch.
std::vector<std::uint8_t> pattern(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::uint32_t state = 12345u + width * 31u + height;
  for (auto& b : rgba) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  return rgba;
}

struct Shape {
  int width;
  int height;
};

class PngRoundTrip : public ::testing::TestWithParam<Shape> {};

TEST_P(PngRoundTrip, DecodesBackToTheSamePixels) {
  const Shape s = GetParam();
  const auto rgba = pattern(s.width, s.height);
  auto png = encodePng(s.width, s.height, rgba);
  ASSERT_TRUE(png.ok()) << png.error().text;
  auto decoded = decodePng(*png);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, s.width);
  EXPECT_EQ(decoded->height, s.height);
  EXPECT_EQ(decoded->rgba, rgba);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PngRoundTrip,
                         ::testing::Values(Shape{1, 1}, Shape{2, 3}, Shape{17, 5}, Shape{1, 64}, Shape{256, 256}));

TEST(PngEncoder, CorruptedOutputIsDetectedByTheDecoder) {
  // Guards the helper itself: a flipped byte must fail the CRC check,
  // otherwise the round trip above would prove nothing about chunk framing.
  auto png = encodePng(4, 4, pattern(4, 4));
  ASSERT_TRUE(png.ok());
  (*png)[40] ^= 0x01;
  EXPECT_FALSE(decodePng(*png).has_value());
}

TEST(PngEncoder, RejectsBadDimensionsAndBuffers) {
  struct Case {
    int width;
    int height;
    std::size_t bytes;
  };
  for (Case c : {Case{0, 4, 0}, Case{4, 0, 0}, Case{-1, 4, 16}, Case{2, 2, 15}, Case{2, 2, 17}}) {
    auto png = encodePng(c.width, c.height, std::vector<std::uint8_t>(c.bytes));
    EXPECT_FALSE(png.ok()) << c.width << "x" << c.height << " with " << c.bytes << " bytes";
  }
}

}  // namespace
}  // namespace lockvale::art
