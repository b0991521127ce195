/*
 * Table tests for decodeUtf8 against expected code point strings, plus a round trip through
 * appendUtf8 of the boundary code points of each UTF-8 length class.
 */
#include "url/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace lockvale::url::detail {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string expected;
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

// A worked case is overlongThreeByte. E0 raises the lower bound for the next byte to A0, so 80
// breaks the sequence into one U+FFFD, and then 80 and AF each give another. pastMaximumScalar
// fails the same way, because F4 caps the next byte at 8F.
TEST_P(Utf8Decode, ReplacesEachMaximalInvalidSubpartOnce) {
  EXPECT_EQ(decodeUtf8(GetParam().bytes), GetParam().expected);
}

// The replacement counts follow the Encoding Standard's decoder, which is
// what makes two parsers agree on the same broken bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(DecodeCase{"ascii", "ab", U"ab"},
                    DecodeCase{"twoAndThreeAndFourByte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                               U"\u00E9\u20AC\U0001F600"},
                    DecodeCase{"loneContinuation", "a\x80z", U"a\uFFFDz"},
                    DecodeCase{"twoLoneContinuations", "\x80\xBF", U"\uFFFD\uFFFD"},
                    DecodeCase{"invalidLeadBytes", "\xC0\xC1\xF5\xFF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"overlongSlash", "\xC0\xAF", U"\uFFFD\uFFFD"},
                    DecodeCase{"overlongThreeByte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"encodedSurrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"pastMaximumScalar", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"truncatedAtEnd", "a\xE2\x82", U"a\uFFFD"},
                    DecodeCase{"truncatedBeforeAscii", "\xF0\x9F\x98/", U"\uFFFD/"},
                    DecodeCase{"truncatedBeforeNewLead", "\xE2\x82\xC3\xA9", U"\uFFFD\u00E9"},
                    DecodeCase{"byteOrderMarkKept", "\xEF\xBB\xBFx", U"\uFEFFx"},
                    DecodeCase{"nulKept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Code points 7F, 80, 7FF, 800, FFFF, 10000 and 10FFFF sit on each side of the 1-to-4-byte
// boundaries, which gives 19 bytes. countCodePoints counts every byte that is not a 10xxxxxx
// continuation byte.
TEST(Utf8Encode, RoundTripsEveryLengthClass) {
  const std::u32string codePoints = U"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF";
  std::string encoded;
  for (char32_t c : codePoints) appendUtf8(encoded, c);
  EXPECT_EQ(encoded.size(), 1u + 2 + 2 + 3 + 3 + 4 + 4);
  EXPECT_EQ(decodeUtf8(encoded), codePoints);
  EXPECT_EQ(countCodePoints(encoded), codePoints.size());
}

}  // namespace
}  // namespace lockvale::url::detail
