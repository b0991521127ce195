/*
 * Table-driven tests. Each valid string must parse to the listed fields and format back to exactly
 * the same text. Each invalid string must be rejected.
 */
#include "app/SemanticVersion.h"

#include <gtest/gtest.h>

namespace lockvale {
namespace {

// expected lists major, minor, patch, the pre-release identifiers and the build identifiers, in
// that order.
struct ValidCase {
  const char* text;
  SemanticVersion expected;
};

class SemanticVersionValid : public testing::TestWithParam<ValidCase> {};

TEST_P(SemanticVersionValid, ParsesAndFormatsBack) {
  const auto& c = GetParam();
  auto parsed = parseSemanticVersion(c.text);
  ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().text;
  EXPECT_EQ(*parsed, c.expected);
  // The round trip requires format to keep build identifiers as written, such as "001".
  EXPECT_EQ(parsed->format(), c.text);
}

// The cases include hyphens inside identifiers, a build part after a pre-release, and the largest
// uint64 as a major version.
INSTANTIATE_TEST_SUITE_P(
    Table, SemanticVersionValid,
    testing::Values(ValidCase{"1.0.6", {1, 0, 6, {}, {}}}, ValidCase{"0.0.0", {0, 0, 0, {}, {}}},
                    ValidCase{"10.20.30", {10, 20, 30, {}, {}}}, ValidCase{"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
                    ValidCase{"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
                    ValidCase{"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
                    ValidCase{"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
                    ValidCase{"1.0.0+001", {1, 0, 0, {}, {"001"}}},
                    ValidCase{"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
                    ValidCase{"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}},
                    ValidCase{"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, {}, {}}}));

class SemanticVersionInvalid : public testing::TestWithParam<const char*> {};

TEST_P(SemanticVersionInvalid, IsRejected) { EXPECT_FALSE(parseSemanticVersion(GetParam()).ok()) << GetParam(); }

// The rejected inputs include leading zeros in core and numeric pre-release parts, empty parts,
// surrounding spaces, '_', and one past the uint64 maximum.
INSTANTIATE_TEST_SUITE_P(Table, SemanticVersionInvalid,
                         testing::Values("", "1", "1.0", "1.0.6.1", "01.0.6", "1.00.6", "1.0.06", "1.0.x", "-1.0.0",
                                         "1.0.0-", "1.0.0+", "1.0.0-alpha..1", "1.0.0-01", "1.0.0-alpha_1",
                                         "1.0.0+build+more", " 1.0.6", "1.0.6 ", "18446744073709551616.0.0", "1..0"));

}  // namespace
}  // namespace lockvale
