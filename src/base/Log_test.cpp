/*
 * Checks printableLogText against a table of messages and their written forms. It then captures
 * what GLib's structured writer receives for one debug and one warning message, to confirm the
 * domain, the priority and that escaping happens first.
 */
#include "base/Log.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/CapturedLog.h"

namespace lockvale {
namespace {

struct PrintableCase {
  const char* name;
  std::string message;
  std::string written;
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const PrintableCase& c, std::ostream* out) { *out << c.name; }

class PrintableLogText : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableLogText, KeepsOneMessageOnOneHarmlessLine) {
  EXPECT_EQ(printableLogText(GetParam().message), GetParam().written);
}

// The last argument names each instantiated test after the case's name field. The NUL case builds
// its input with an explicit length of 3, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableLogText,
    ::testing::Values(PrintableCase{"plain_address_unchanged", "https://elsewhere.test/a?b=c#d",
                                    "https://elsewhere.test/a?b=c#d"},
                      PrintableCase{"line_feed_cannot_start_a_forged_line", "a\nlockvale-desktop-WARNING: b",
                                    "a\\x0alockvale-desktop-WARNING: b"},
                      PrintableCase{"terminal_escape_is_defused", "\x1b[2Jx", "\\x1b[2Jx"},
                      PrintableCase{"carriage_return_tab_and_delete", "a\rb\tc\x7f", "a\\x0db\\x09c\\x7f"},
                      PrintableCase{"nul_inside_is_shown_not_cut", std::string("a\0b", 3), "a\\x00b"},
                      PrintableCase{"utf8_text_is_kept", "https://\xe6\x97\xa5\xe6\x9c\xac.example/",
                                    "https://\xe6\x97\xa5\xe6\x9c\xac.example/"}),
    [](const auto& info) { return std::string(info.param.name); });

// What GLib's writer is handed: the program's domain, the journal priority
// for the level, and the message.
TEST(Log, MessagesCarryTheProgramsDomainAndPriority) {
  // The capture is in place before logging, and the test expects the lines back in logging order.
  testsupport::CapturedLog log;
  logDebug("refused\nhere");
  logWarning("failed");

  const std::vector<testsupport::LogLine> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, G_LOG_LEVEL_DEBUG);
  EXPECT_EQ(lines[0].fields.at("GLIB_DOMAIN"), kLogDomain);
  // 7 and 4 are what priorityOf gives for debug and warning.
  EXPECT_EQ(lines[0].fields.at("PRIORITY"), "7");
  // The line feed arrives already escaped, so the writer never sees a raw control character.
  EXPECT_EQ(lines[0].fields.at("MESSAGE"), "refused\\x0ahere");

  EXPECT_EQ(lines[1].level, G_LOG_LEVEL_WARNING);
  EXPECT_EQ(lines[1].fields.at("GLIB_DOMAIN"), kLogDomain);
  EXPECT_EQ(lines[1].fields.at("PRIORITY"), "4");
  EXPECT_EQ(lines[1].fields.at("MESSAGE"), "failed");
}

}  // namespace
}  // namespace lockvale
