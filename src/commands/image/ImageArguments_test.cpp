/*
 * Tests the argument checks. A table of sizes drives rgbaByteCount through valid sizes, the 256
 * edge, sizes that are not positive, and products that would overflow int64. Further tests pin the
 * exact refusal text and show that a byte array that is too long is refused before its elements
 * are read. readNewImageArguments is checked to accept a matching buffer and, for each kind of bad
 * input, to name the problem.
 */
#include "commands/image/ImageArguments.h"

#include <gtest/gtest.h>

#include <limits>

namespace lockvale::commands {
namespace {

using nlohmann::json;

// Every valid size gives a nonzero count, which is what lets 0 stand for a refusal.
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
    // The count is only dereferenced when it is ok, so the failure message can print safely for
    // either outcome.
    EXPECT_FALSE(count.ok()) << c.width << "x" << c.height << " gave " << (count.ok() ? *count : 0);
  } else {
    // ASSERT stops the test before *count is read from an error.
    ASSERT_TRUE(count.ok()) << count.error().text;
    EXPECT_EQ(*count, c.bytes);
  }
}

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// Sizes of (1<<32)² and (1<<62)·4 wrap to 0 in 64 bits. These cases only pass because the sides
// are bounded before the multiply.
INSTANTIATE_TEST_SUITE_P(Sizes, RgbaByteCount,
                         testing::Values(SizeCase{1, 1, 4}, SizeCase{32, 32, 4096}, SizeCase{3, 7, 84},
                                         // The largest image, and one pixel more either way.
                                         SizeCase{256, 256, 262144}, SizeCase{257, 256, 0}, SizeCase{256, 257, 0},
                                         SizeCase{256, 1, 1024}, SizeCase{1, 257, 0}, SizeCase{16000, 16000, 0},
                                         SizeCase{0, 10, 0}, SizeCase{10, 0, 0}, SizeCase{-2, -2, 0},
                                         // Sizes whose product would overflow, or wrap round to a small one.
                                         SizeCase{std::int64_t{1} << 31, std::int64_t{1} << 31, 0},
                                         SizeCase{kMax64, kMax64, 0},
                                         SizeCase{std::int64_t{1} << 32, std::int64_t{1} << 32, 0},
                                         SizeCase{std::int64_t{1} << 62, 4, 0}));

// The bound is spelled out in the text, so the page learns the largest size it may ask for.
TEST(RgbaByteCount, TheRefusalSaysTheBound) {
  Result<std::size_t> count = rgbaByteCount(16000, 16000);
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error().text, "image size 16000x16000 is too large: an image may be at most 256x256 pixels");
}

TEST(ByteArray, ALongerArrayIsRefusedBeforeItsElementsAreRead) {
  // Not one element is a byte: only the length can have refused it.
  const json args{{"bytes", json::array({"x", "y", "z"})}};
  // A limit of 2 against three strings: only the length check can produce this error.
  Result<std::vector<std::uint8_t>> refused = requiredByteArray(args, "bytes", "from_bytes", 2);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text,
            "invalid args `bytes` for command `from_bytes`: 3 bytes given, too many: at most 2 are taken");
  // An array of exactly maxBytes elements is accepted, so the limit itself is inclusive.
  Result<std::vector<std::uint8_t>> taken = requiredByteArray(json{{"bytes", {1, 2}}}, "bytes", "from_bytes", 2);
  ASSERT_TRUE(taken.ok()) << taken.error().text;
  EXPECT_EQ(*taken, (std::vector<std::uint8_t>{1, 2}));
}

TEST(NewImageArguments, AcceptsAMatchingBuffer) {
  // A 2x1 image needs 2 × 1 × 4 = 8 bytes, which is what is given here.
  Result<RgbaPixels> pixels =
      readNewImageArguments(json{{"rgba", {1, 2, 3, 4, 255, 0, 0, 128}}, {"width", 2}, {"height", 1}}, "new");
  ASSERT_TRUE(pixels.ok()) << pixels.error().text;
  EXPECT_EQ(pixels->width, 2);
  EXPECT_EQ(pixels->height, 1);
  EXPECT_EQ(pixels->bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 255, 0, 0, 128}));
}

struct BadImageCase {
  const char* label;
  json args;
  // A substring that must appear in the error text, not the whole message.
  const char* errorPart;
};

class NewImageRefusals : public testing::TestWithParam<BadImageCase> {};

TEST_P(NewImageRefusals, NameTheProblem) {
  Result<RgbaPixels> pixels = readNewImageArguments(GetParam().args, "new");
  ASSERT_FALSE(pixels.ok());
  // find is used so each case only pins the part that matters; the full text is printed on
  // failure.
  EXPECT_NE(pixels.error().text.find(GetParam().errorPart), std::string::npos) << pixels.error().text;
}

// The labels name each instance. The overflow and zero cases give an empty buffer but expect the
// size error, which shows the size is judged first.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewImageRefusals,
    testing::Values(BadImageCase{"short", json{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, "3 bytes given"},
                    BadImageCase{"long", json{{"rgba", {1, 2, 3, 4, 5}}, {"width", 1}, {"height", 1}}, "5 bytes given"},
                    BadImageCase{"notAByte", json{{"rgba", {1, 2, 256, 4}}, {"width", 1}, {"height", 1}}, "element 2"},
                    BadImageCase{"negative", json{{"rgba", {1, -1, 2, 4}}, {"width", 1}, {"height", 1}}, "element 1"},
                    BadImageCase{"fraction", json{{"rgba", {1, 2, 3, 4.5}}, {"width", 1}, {"height", 1}}, "element 3"},
                    BadImageCase{"notArray", json{{"rgba", "abcd"}, {"width", 1}, {"height", 1}}, "expected an array"},
                    BadImageCase{"missing", json{{"width", 1}, {"height", 1}}, "missing required key rgba"},
                    // The size is judged before the buffer is read: an overflowing size
                    // must not be "matched" by a small buffer.
                    BadImageCase{"overflow",
                                 json{{"rgba", json::array()}, {"width", 4294967296LL}, {"height", 4294967296LL}},
                                 "too large"},
                    BadImageCase{"zero", json{{"rgba", json::array()}, {"width", 0}, {"height", 5}}, "not positive"},
                    BadImageCase{"wider_than_the_bound", json{{"rgba", json::array()}, {"width", 257}, {"height", 1}},
                                 "image size 257x1 is too large: an image may be at most 256x256 pixels"}),
    [](const testing::TestParamInfo<BadImageCase>& info) { return info.param.label; });

}  // namespace
}  // namespace lockvale::commands
