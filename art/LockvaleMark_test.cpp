#include "LockvaleMark.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lockvale::art {
namespace {

struct Rgba {
  int r, g, b, a;
};

// The pixel that contains the point (fx, fy) of the unit square.
Rgba at(const Image& image, double fx, double fy) {
  int x = static_cast<int>(fx * image.size);
  int y = static_cast<int>(fy * image.size);
  const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.size + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class MarkAtSize : public ::testing::TestWithParam<int> {};

TEST_P(MarkAtSize, HasTheLockShapeOnATransparentBackground) {
  const int size = GetParam();
  const Image image = renderMark(size);
  ASSERT_EQ(image.size, size);
  ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(size) * size * 4);

  for (auto [fx, fy] : {std::pair{0.0, 0.0}, {0.999, 0.0}, {0.0, 0.999}, {0.999, 0.999}}) {
    EXPECT_EQ(at(image, fx, fy).a, 0) << "corner " << fx << "," << fy;
  }
  Rgba body = at(image, 0.30, 0.80);
  EXPECT_EQ(body.a, 255);
  EXPECT_GT(body.b, body.r + 60) << "the lock body is blue";
  Rgba keyhole = at(image, 0.5, 0.64);
  EXPECT_EQ(keyhole.a, 255);
  EXPECT_LT(keyhole.r + keyhole.g + keyhole.b, 200) << "the keyhole is dark";
  if (size >= 32) {
    Rgba shackleTop = at(image, 0.5, 0.21);
    EXPECT_EQ(shackleTop.a, 255);
    EXPECT_GT(shackleTop.r, 180) << "the shackle is light steel";
    EXPECT_EQ(at(image, 0.5, 0.36).a, 0) << "the shackle's arch is open";
  }
}

TEST_P(MarkAtSize, TransparentPixelsCarryNoColour) {
  const Image image = renderMark(GetParam());
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    if (image.rgba[i + 3] == 0) {
      ASSERT_EQ(image.rgba[i] | image.rgba[i + 1] | image.rgba[i + 2], 0) << "pixel " << i / 4;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(IconSizes, MarkAtSize, ::testing::Values(16, 24, 32, 48, 128, 512));

TEST(Mark, EdgesAreAntiAliasedInStraightAlpha) {
  // At this size every partly covered pixel lies on the dark outline, so in
  // straight alpha its colour is the outline colour whatever its coverage;
  // premultiplied output would fade it towards black.
  const Image image = renderMark(256);
  bool sawPartial = false;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    int a = image.rgba[i + 3];
    if (a > 0 && a < 255) {
      sawPartial = true;
      ASSERT_NEAR(image.rgba[i], 0x0b, 3) << "pixel " << i / 4 << " alpha " << a;
      ASSERT_NEAR(image.rgba[i + 1], 0x1f, 3) << "pixel " << i / 4 << " alpha " << a;
      ASSERT_NEAR(image.rgba[i + 2], 0x4d, 3) << "pixel " << i / 4 << " alpha " << a;
    }
  }
  EXPECT_TRUE(sawPartial) << "edges should have partial coverage";
}

TEST(Mark, SmallRenderingMatchesALargeOneScaledDown) {
  // The drawing is resolution independent: averaging 8x8 blocks of the
  // 256-pixel rendering gives about the coverage of the 32-pixel one.
  const Image big = renderMark(256);
  const Image small = renderMark(32);
  long totalDiff = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      int sum = 0;
      for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
          sum += big.rgba[((y * 8 + dy) * 256 + x * 8 + dx) * 4 + 3];
        }
      }
      int diff = std::abs(sum / 64 - small.rgba[(y * 32 + x) * 4 + 3]);
      EXPECT_LE(diff, 90) << "pixel " << x << "," << y;
      totalDiff += diff;
    }
  }
  EXPECT_LT(totalDiff / (32 * 32), 6);
}

TEST(Mark, NonPositiveSizesGiveAnEmptyImage) {
  for (int size : {0, -1}) {
    const Image image = renderMark(size);
    EXPECT_EQ(image.size, 0);
    EXPECT_TRUE(image.rgba.empty());
  }
}

}  // namespace
}  // namespace lockvale::art
