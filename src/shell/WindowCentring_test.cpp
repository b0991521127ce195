#include "shell/WindowCentring.h"

#include <gtest/gtest.h>

namespace lockvale::shell {
namespace {

struct CentringCase {
  const char* name;
  WorkArea area;
  int width;
  int height;
  Position expected;
  FrameExtents frame = {};
};

class CentringTest : public testing::TestWithParam<CentringCase> {};

TEST_P(CentringTest, PlacesWindowInTheMiddleOfTheWorkArea) {
  const CentringCase& c = GetParam();
  const auto position = centredPosition(c.area, c.width, c.height, c.frame);
  ASSERT_TRUE(position.has_value());
  EXPECT_EQ(position->x, c.expected.x);
  EXPECT_EQ(position->y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CentringTest,
    testing::Values(CentringCase{"FullHdScale1", {0, 0, 1920, 1080, 1}, 1200, 800, {360, 140}},
                    // At scale 2 the sums run in device pixels: (3840 - 2400) / 2 = 720 -> 360.
                    CentringCase{"FullHdScale2", {0, 0, 1920, 1080, 2}, 1200, 800, {360, 140}},
                    // Odd leftovers truncate: (1921 - 1200) / 2 = 360, (1081 - 800) / 2 = 140.
                    CentringCase{"OddRemainderTruncates", {0, 0, 1921, 1081, 1}, 1200, 800, {360, 140}},
                    // Scale 2 with an odd logical remainder: (2*1201 - 2400)/2 = 1 device px -> 0 logical.
                    CentringCase{"Scale2OddRemainder", {0, 0, 1201, 801, 2}, 1200, 800, {0, 0}},
                    // A panel above the work area shifts it down.
                    CentringCase{"OffsetWorkArea", {0, 32, 1920, 1048, 1}, 1200, 800, {360, 156}},
                    // A second monitor to the right.
                    CentringCase{"OffsetMonitor", {1920, 0, 2560, 1440, 1}, 1200, 800, {2600, 320}},
                    // Smaller than the window: negative offsets, truncated towards zero:
                    // (1024 - 1200) / 2 = -88, (700 - 800) / 2 = -50.
                    CentringCase{"WorkAreaSmallerThanWindow", {0, 0, 1024, 700, 1}, 1200, 800, {-88, -50}},
                    // (1023 - 1200) / 2 = -88.5 truncates to -88, not -89.
                    CentringCase{"NegativeOddTruncatesTowardsZero", {0, 0, 1023, 699, 1}, 1200, 800, {-88, -50}},
                    // Scale 2, smaller and offset: X=200, (2*1023 - 2400)/2 = -177 -> 200 - 177 = 23 -> 11 logical.
                    CentringCase{"Scale2SmallerAndOffset", {100, 0, 1023, 800, 2}, 1200, 800, {11, 0}},
                    // The frame is centred, not the content: a 1210 by 830 frame (borders of 5,
                    // a title bar of 25) has its corner at (1920 - 1210) / 2, (1080 - 830) / 2.
                    CentringCase{"FrameCentred", {0, 0, 1920, 1080, 1}, 1200, 800, {355, 125}, {5, 5, 25, 5}},
                    // Uneven borders count by their sum: (1920 - 1203) / 2 = 358.
                    CentringCase{"UnevenFrame", {0, 0, 1920, 1080, 1}, 1200, 800, {358, 120}, {0, 3, 40, 0}},
                    // At scale 2 the frame is in device pixels already: (3840 - 2400 - 20) / 2 = 710
                    // -> 355; (2160 - 1600 - 60) / 2 = 250 -> 125.
                    CentringCase{"FrameAtScale2", {0, 0, 1920, 1080, 2}, 1200, 800, {355, 125}, {10, 10, 50, 10}}),
    [](const testing::TestParamInfo<CentringCase>& info) { return info.param.name; });

TEST(CentringTest, NoMonitorMeansNoPosition) { EXPECT_FALSE(centredPosition(std::nullopt, 1200, 800).has_value()); }

}  // namespace
}  // namespace lockvale::shell
