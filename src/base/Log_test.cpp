#include "base/Log.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lockvale::base {
namespace {

struct PrintableCase {
  const char* name;
  std::string message;
  std::string written;
};

void PrintTo(const PrintableCase& c, std::ostream* out) { *out << c.name; }

class PrintableLogText : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableLogText, KeepsOneMessageOnOneHarmlessLine) {
  EXPECT_EQ(printableLogText(GetParam().message), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableLogText,
    ::testing::Values(
        PrintableCase{"plain_address_unchanged", "https://elsewhere.test/a?b=c#d", "https://elsewhere.test/a?b=c#d"},
        PrintableCase{"line_feed_cannot_start_a_forged_line", "a\nlockvale-desktop-WARNING: b",
                      "a\\x0alockvale-desktop-WARNING: b"},
        PrintableCase{"terminal_escape_is_defused", "\x1b[2Jx", "\\x1b[2Jx"},
        PrintableCase{"carriage_return_tab_and_delete", "a\rb\tc\x7f", "a\\x0db\\x09c\\x7f"},
        PrintableCase{"nul_inside_is_shown_not_cut", std::string("a\0b", 3), "a\\x00b"},
        PrintableCase{"utf8_text_is_kept", "https://\xe6\x97\xa5\xe6\x9c\xac.example/", "https://\xe6\x97\xa5\xe6\x9c\xac.example/"}),
    [](const auto& info) { return std::string(info.param.name); });

// What GLib's writer is handed: the program's domain, the journal priority
// for the level, and the message.
TEST(Log, MessagesCarryTheProgramsDomainAndPriority) {
  static std::map<std::string, std::string> seen;
  static GLogLevelFlags seenLevel;
  g_log_set_writer_func(
      [](GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
        seen.clear();
        seenLevel = static_cast<GLogLevelFlags>(level & G_LOG_LEVEL_MASK);
        for (gsize i = 0; i < count; ++i) seen[fields[i].key] = static_cast<const char*>(fields[i].value);
        return G_LOG_WRITER_HANDLED;
      },
      nullptr, nullptr);

  logDebug("refused\nhere");
  EXPECT_EQ(seenLevel, G_LOG_LEVEL_DEBUG);
  EXPECT_EQ(seen["GLIB_DOMAIN"], kLogDomain);
  EXPECT_EQ(seen["PRIORITY"], "7");
  EXPECT_EQ(seen["MESSAGE"], "refused\\x0ahere");

  logWarning("failed");
  EXPECT_EQ(seenLevel, G_LOG_LEVEL_WARNING);
  EXPECT_EQ(seen["PRIORITY"], "4");
  EXPECT_EQ(seen["MESSAGE"], "failed");
}

}  // namespace
}  // namespace lockvale::base
