/*
 * Tests readOpenerOpenSetting on each form the opener entry can take and on entries it must
 * refuse. It checks the form read and, for a pattern, that the text is kept exactly as written.
 */
#include "opener/OpenerSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lockvale::opener {
namespace {

using Settings = std::map<std::string, std::string>;

TEST(OpenerSettingsTest, ReadsEachFormOfTheOpenSetting) {
  Result<OpenerOpenSetting> absent = readOpenerOpenSetting(Settings{});
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(absent->form, OpenerOpenSetting::Form::Absent);

  // An open member under another plugin's key is ignored, so the setting stays absent.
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

  // A string becomes the pattern form, with the text stored as given; anchoring is left to
  // buildOpenValidator.
  Result<OpenerOpenSetting> pattern = readOpenerOpenSetting(Settings{{"opener", R"({"open": "https://.+"})"}});
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern->form, OpenerOpenSetting::Form::Pattern);
  EXPECT_EQ(pattern->pattern, "https://.+");
}

TEST(OpenerSettingsTest, RefusesEntriesItCannotRead) {
  // Unparsable text, a JSON value that is not an object, and an open member that is neither
  // boolean nor string must all fail rather than fall back to absent.
  for (const char* entry : {"", "not json", "[true]", R"({"open": 1})", R"({"open": ["x"]})"}) {
    EXPECT_FALSE(readOpenerOpenSetting(Settings{{"opener", entry}}).ok()) << entry;
  }
}

}  // namespace
}  // namespace lockvale::opener
