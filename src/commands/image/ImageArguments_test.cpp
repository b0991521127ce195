#include "commands/image/ImageArguments.h"

#include <gtest/gtest.h>

#include <limits>

namespace lockvale::commands {
namespace {

using nlohmann::json;

struct SizeCase {
  std::int64_t width;
  std::int64_t height;
  std::size_t bytes;  // 0: refused
};

class RgbaByteCount : public testing::TestWithParam<SizeCase> {};

TEST_P(RgbaByteCount, MultipliesOrRefuses) {
  const SizeCase& c = GetParam();
  Result<std::size_t> count = rgbaByteCount(c.width, c.height);
  if (c.bytes == 0) {
    EXPECT_FALSE(count.ok()) << c.width << "x" << c.height << " gave " << (count.ok() ? *count : 0);
  } else {
    ASSERT_TRUE(count.ok()) << count.error().text;
    EXPECT_EQ(*count, c.bytes);
  }
}

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Sizes, RgbaByteCount,
    testing::Values(SizeCase{1, 1, 4}, SizeCase{32, 32, 4096}, SizeCase{3, 7, 84},
                    // The largest buffer still accepted, and one pixel row more.
                    SizeCase{0x1fffffff, 1, 0x7ffffffc}, SizeCase{0x20000000, 1, 0},
                    SizeCase{0, 10, 0}, SizeCase{10, 0, 0}, SizeCase{-2, -2, 0},
                    // width × height fits in 64 bits but × 4 does not.
                    SizeCase{std::int64_t{1} << 31, std::int64_t{1} << 31, 0},
                    // width × height itself overflows 64 bits; a wrapped product would be small.
                    SizeCase{kMax64, kMax64, 0}, SizeCase{std::int64_t{1} << 32, std::int64_t{1} << 32, 0},
                    SizeCase{std::int64_t{1} << 62, 4, 0}));

TEST(NewImageArguments, AcceptsAMatchingBuffer) {
  Result<RgbaPixels> pixels = readNewImageArguments(
      json{{"rgba", {1, 2, 3, 4, 255, 0, 0, 128}}, {"width", 2}, {"height", 1}}, "new");
  ASSERT_TRUE(pixels.ok()) << pixels.error().text;
  EXPECT_EQ(pixels->width, 2);
  EXPECT_EQ(pixels->height, 1);
  EXPECT_EQ(pixels->bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 255, 0, 0, 128}));
}

struct BadImageCase {
  const char* label;
  json args;
  const char* errorPart;
};

class NewImageRefusals : public testing::TestWithParam<BadImageCase> {};

TEST_P(NewImageRefusals, NameTheProblem) {
  Result<RgbaPixels> pixels = readNewImageArguments(GetParam().args, "new");
  ASSERT_FALSE(pixels.ok());
  EXPECT_NE(pixels.error().text.find(GetParam().errorPart), std::string::npos) << pixels.error().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewImageRefusals,
    testing::Values(
        BadImageCase{"short", json{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, "3 bytes given"},
        BadImageCase{"long", json{{"rgba", {1, 2, 3, 4, 5}}, {"width", 1}, {"height", 1}}, "5 bytes given"},
        BadImageCase{"notAByte", json{{"rgba", {1, 2, 256, 4}}, {"width", 1}, {"height", 1}}, "element 2"},
        BadImageCase{"negative", json{{"rgba", {1, -1, 2, 4}}, {"width", 1}, {"height", 1}}, "element 1"},
        BadImageCase{"fraction", json{{"rgba", {1, 2, 3, 4.5}}, {"width", 1}, {"height", 1}}, "element 3"},
        BadImageCase{"notArray", json{{"rgba", "abcd"}, {"width", 1}, {"height", 1}}, "expected an array"},
        BadImageCase{"missing", json{{"width", 1}, {"height", 1}}, "missing required key rgba"},
        // The size is judged before the buffer is read: an overflowing size
        // must not be "matched" by a small buffer.
        BadImageCase{"overflow", json{{"rgba", json::array()}, {"width", 4294967296LL}, {"height", 4294967296LL}},
                     "too large"},
        BadImageCase{"zero", json{{"rgba", json::array()}, {"width", 0}, {"height", 5}}, "not positive"}),
    [](const testing::TestParamInfo<BadImageCase>& info) { return info.param.label; });

}  // namespace
}  // namespace lockvale::commands
