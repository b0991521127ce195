/*
 * Tests the address validator through buildOpenValidator and fromPattern. The default pattern,
 * from an absent or true setting, is searched for anywhere in the address. The deny form refuses
 * everything and names the marker in its text. A configured pattern is wrapped as ^...$ before it
 * is compiled. Refusal texts are compared exactly, since they name the pattern that failed. The
 * file ends with tests of reading the opener's setting from the plugin-settings map.
 */
#include "opener/OpenValidator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lockvale::opener {

namespace {

// The exact refusal of the default pattern: a fixed prefix followed by the pattern itself, so a
// change to the wording or to defaultOpenPattern shows up here.
const std::string kDefaultRefusal =
    "Scoped command argument at position 0 was found, but failed regex validation "
    "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";

struct AddressCase {
  const char* name;
  std::string address;
  bool accepted;
};

// Makes gtest print a failing case by its name instead of by its address, which for some cases
// holds raw control or non-UTF-8 bytes.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class DefaultPatternTest : public ::testing::TestWithParam<AddressCase> {};

// The settings absent and true give the same validator; both must judge
// every address alike.
TEST_P(DefaultPatternTest, JudgesTheAddressAndNamesThePatternWhenRefusing) {
  const AddressCase& c = GetParam();
  for (const OpenerOpenSetting& setting : {OpenerOpenSetting::absent(), OpenerOpenSetting::truthValue(true)}) {
    Result<OpenValidator> validator = buildOpenValidator(setting);
    ASSERT_TRUE(validator.ok());
    Result<void> verdict = validator->check(c.address);
    EXPECT_EQ(verdict.ok(), c.accepted);
    // The refusal text is compared only when a refusal was both expected and given; a wrong
    // verdict is already reported by the line above.
    if (!c.accepted && !verdict.ok()) {
      EXPECT_EQ(verdict.error().text, kDefaultRefusal);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DefaultPatternTest,
    ::testing::Values(
        AddressCase{"HttpsTwoLetters", "https://ab", true}, AddressCase{"HttpsOneLetter", "https://a", false},
        AddressCase{"HttpTwoLetters", "http://ab", true}, AddressCase{"TelTwoDigits", "tel:12", true},
        AddressCase{"TelOneDigit", "tel:1", false}, AddressCase{"MailtoAddress", "mailto:someone@example.test", true},
        AddressCase{"CapitalHttps", "HTTPS://ab", false}, AddressCase{"CapitalTel", "TEL:12", false},
        AddressCase{"CapitalMailto", "MAILTO:someone@example.test", false},
        AddressCase{"HyphenAfterScheme", "https://-example.test", false},
        AddressCase{"FileScheme", "file:///etc/passwd", false},
        AddressCase{"FtpScheme", "ftp://example.test/file", false},
        AddressCase{"SchemeNotAtStart", " https://example.test", false},
        AddressCase{"JapaneseAfterScheme", "https://\xE6\x97\xA5\xE6\x9C\xAC.example", true},
        AddressCase{"CyrillicAfterScheme", "https://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.test", true},
        AddressCase{"LineFeedOnlyFollowing", "https://a\n", false},
        AddressCase{"LineFeedThenMore", "https://ab\nfile:///x", true},
        AddressCase{"CarriageReturnFollowing", "https://a\r", true},
        AddressCase{"AnythingMayFollow", "https://example.test/a b?q=\"x\"#<>", true},
        AddressCase{"NotUtf8", "https://ab\xFF", false}, AddressCase{"Empty", "", false}));

// The deny form holds no compiled pattern, so every address, even the empty one and the marker
// text itself, must be refused with a text that names kDenyMarkerPattern.
TEST(OpenValidatorTest, DenyFormRefusesEveryAddressNamingTheMarker) {
  Result<OpenValidator> validator = buildOpenValidator(OpenerOpenSetting::truthValue(false));
  ASSERT_TRUE(validator.ok());
  for (const char* address : {"https://example.test/", "mailto:a@b.test", "", "(\\w+)^"}) {
    Result<void> verdict = validator->check(address);
    ASSERT_FALSE(verdict.ok()) << address;
    EXPECT_EQ(verdict.error().text,
              "Scoped command argument at position 0 was found, but failed regex validation (\\w+)^");
  }
}

// Compiling the marker as an ordinary pattern shows it would refuse every address: ^ asserts the
// start of the text, which cannot come after one or more word characters. A literal caret, as in
// ab^, does not satisfy it.
TEST(OpenValidatorTest, DenyMarkerPatternCanNeverMatch) {
  Result<OpenValidator> marker = OpenValidator::fromPattern(kDenyMarkerPattern);
  ASSERT_TRUE(marker.ok());
  for (const char* address : {"", "a", "ab^", "https://example.test/", "x\ny"}) {
    EXPECT_FALSE(marker->check(address).ok()) << address;
  }
}

struct ConfiguredCase {
  const char* name;
  std::string address;
  bool accepted;
};

void PrintTo(const ConfiguredCase& c, std::ostream* out) { *out << c.name; }

class ConfiguredPatternTest : public ::testing::TestWithParam<ConfiguredCase> {};

// A configured pattern is anchored at both ends: it must match the whole
// address, and a final line feed is not "the end".
TEST_P(ConfiguredPatternTest, MustMatchTheWholeAddress) {
  const ConfiguredCase& c = GetParam();
  Result<OpenValidator> validator = buildOpenValidator(OpenerOpenSetting::patternText("https://example\\.test/\\w*"));
  ASSERT_TRUE(validator.ok()) << validator.error().text;
  Result<void> verdict = validator->check(c.address);
  EXPECT_EQ(verdict.ok(), c.accepted);
  if (!verdict.ok()) {
    EXPECT_EQ(verdict.error().text,
              "Scoped command argument at position 0 was found, but failed regex validation "
              "^https://example\\.test/\\w*$");
  }
}

// FinalLineFeed shows that $ means the very end of the text, not the position before a last line
// feed. OtherHost fails because the pattern needs a slash right after example.test.
INSTANTIATE_TEST_SUITE_P(Addresses, ConfiguredPatternTest,
                         ::testing::Values(ConfiguredCase{"Whole", "https://example.test/page", true},
                                           ConfiguredCase{"EmptyTail", "https://example.test/", true},
                                           ConfiguredCase{"TrailingText", "https://example.test/page?x", false},
                                           ConfiguredCase{"LeadingText", "xhttps://example.test/page", false},
                                           ConfiguredCase{"FinalLineFeed", "https://example.test/page\n", false},
                                           ConfiguredCase{"OtherHost", "https://example.test.evil/", false}));

// A compile failure gives an error instead of a validator. Its text starts with the wrapped
// pattern and ends with the compiler's reason, of which only a key phrase is checked.
TEST(OpenValidatorTest, UncompilablePatternGivesTheStartupText) {
  Result<OpenValidator> validator = buildOpenValidator(OpenerOpenSetting::patternText("https://(unclosed"));
  ASSERT_FALSE(validator.ok());
  const std::string prefix = "invalid regex ^https://(unclosed$: ";
  ASSERT_EQ(validator.error().text.substr(0, prefix.size()), prefix);
  EXPECT_NE(validator.error().text.find("missing closing parenthesis"), std::string::npos) << validator.error().text;
}

}  // namespace

// --- The opener's setting ---

namespace {

using Settings = std::map<std::string, std::string>;

TEST(OpenerSettingsTest, ReadsEachFormOfTheOpenSetting) {
  Result<OpenerOpenSetting> absent = readOpenerOpenSetting(Settings{});
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(absent->form, OpenerOpenSetting::Form::Absent);

  // Only the opener key is read; an open member under any other key leaves the setting absent.
  Result<OpenerOpenSetting> otherPlugin = readOpenerOpenSetting(Settings{{"tray", R"({"open": false})"}});
  ASSERT_TRUE(otherPlugin.ok());
  EXPECT_EQ(otherPlugin->form, OpenerOpenSetting::Form::Absent);

  Result<OpenerOpenSetting> noMember = readOpenerOpenSetting(Settings{{"opener", "{}"}});
  ASSERT_TRUE(noMember.ok());
  EXPECT_EQ(noMember->form, OpenerOpenSetting::Form::Absent);

  Result<OpenerOpenSetting> allowed = readOpenerOpenSetting(Settings{{"opener", R"({"open": true})"}});
  ASSERT_TRUE(allowed.ok());
  EXPECT_EQ(allowed->form, OpenerOpenSetting::Form::True);

  Result<OpenerOpenSetting> denied = readOpenerOpenSetting(Settings{{"opener", R"({"open": false})"}});
  ASSERT_TRUE(denied.ok());
  EXPECT_EQ(denied->form, OpenerOpenSetting::Form::False);

  Result<OpenerOpenSetting> pattern = readOpenerOpenSetting(Settings{{"opener", R"({"open": "https://.+"})"}});
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern->form, OpenerOpenSetting::Form::Pattern);
  EXPECT_EQ(pattern->pattern, "https://.+");
}

TEST(OpenerSettingsTest, RefusesEntriesItCannotRead) {
  // Each entry must fail: the empty text and not json do not parse, [true] parses but is not an
  // object, and a number or an array is none of the accepted types for open.
  for (const char* entry : {"", "not json", "[true]", R"({"open": 1})", R"({"open": ["x"]})"}) {
    EXPECT_FALSE(readOpenerOpenSetting(Settings{{"opener", entry}}).ok()) << entry;
  }
}

}  // namespace

}  // namespace lockvale::opener
