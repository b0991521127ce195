#include "permissions/CommandGrant.h"

#include <gtest/gtest.h>

namespace lockvale::permissions {
namespace {

struct CompileCase {
  const char* pattern;
  bool compiles;
};

void PrintTo(const CompileCase& c, std::ostream* os) { *os << '"' << c.pattern << '"'; }

class LabelGlobCompileTest : public ::testing::TestWithParam<CompileCase> {};

TEST_P(LabelGlobCompileTest, RejectsEmptyAndUnclosedBrackets) {
  const CompileCase& c = GetParam();
  const Result<LabelGlob> glob = LabelGlob::compile(c.pattern);
  EXPECT_EQ(glob.ok(), c.compiles) << c.pattern;
  if (glob.ok()) {
    EXPECT_EQ(glob->pattern(), c.pattern);
  } else {
    EXPECT_FALSE(glob.error().text.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, LabelGlobCompileTest,
                         ::testing::Values(CompileCase{"main", true}, CompileCase{"*", true},
                                           CompileCase{"win-?", true}, CompileCase{"[ab]*", true},
                                           CompileCase{"[!a]", true}, CompileCase{"[]]", true},
                                           CompileCase{"[!]]x", true}, CompileCase{"[[:alpha:]]", true},
                                           CompileCase{"\\[literal", true}, CompileCase{"a]", true},
                                           CompileCase{"", false}, CompileCase{"[ab", false},
                                           CompileCase{"main[", false}, CompileCase{"[]", false},
                                           CompileCase{"[!]", false}, CompileCase{"[[:alpha:]", false},
                                           CompileCase{"[[:alpha]", false}, CompileCase{"ok[a]bad[", false}));

TEST(LabelGlob, RejectsNulByte) { EXPECT_FALSE(LabelGlob::compile(std::string_view("ma\0in", 5)).ok()); }

struct MatchCase {
  const char* pattern;
  const char* label;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.pattern << " ~ " << c.label; }

class LabelGlobMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LabelGlobMatchTest, MatchesLikeFnmatch) {
  const MatchCase& c = GetParam();
  const Result<LabelGlob> glob = LabelGlob::compile(c.pattern);
  ASSERT_TRUE(glob.ok());
  EXPECT_EQ(glob->matches(c.label), c.matches) << c.pattern << " ~ " << c.label;
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelGlobMatchTest,
                         ::testing::Values(MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
                                           MatchCase{"main", "main2", false}, MatchCase{"main", "mai", false},
                                           MatchCase{"main", "", false}, MatchCase{"win-*", "win-", true},
                                           MatchCase{"win-*", "win-a/b", true}, MatchCase{"win-?", "win-12", false},
                                           MatchCase{"[ab]x", "bx", true}, MatchCase{"[!ab]x", "bx", false},
                                           MatchCase{"\\*", "*", true}, MatchCase{"\\*", "a", false}));

}  // namespace
}  // namespace lockvale::permissions
