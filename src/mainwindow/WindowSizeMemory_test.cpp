/*
 * Covers the text format, the start-size choice and the file itself, the last in a fresh temporary
 * directory per test through the WindowSizeFile fixture. The file tests put a regular file, a
 * directory, a FIFO or a symlink where the size file goes, and check that reading gives none
 * rather than blocking or following it.
 */
#include "mainwindow/WindowSizeMemory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testsupport/TemporaryDirectory.h"

namespace lockvale::mainwindow {
namespace {

TEST(WindowSizeText, WhatIsWrittenReadsBackTheSame) {
  // 1 and 32767 are the smallest and largest edges parseEdge accepts.
  for (const WindowSize& size :
       {WindowSize{1200, 800, false}, WindowSize{1, 32767, true}, WindowSize{640, 480, true}}) {
    EXPECT_EQ(parseWindowSize(formatWindowSize(size)), size) << formatWindowSize(size);
  }
  EXPECT_EQ(formatWindowSize({1300, 900, true}), "width 1300\nheight 900\nmaximised yes\n");
}

TEST(WindowSizeText, ReadsLinesInAnyOrderAndPassesOverOthers) {
  EXPECT_EQ(parseWindowSize("maximised no\nheight 700\nwidth 1000"), (WindowSize{1000, 700, false}));
  // The blank line and the unknown "monitor" line are passed over.
  EXPECT_EQ(parseWindowSize("width 1000\n\nmonitor DP-1\nheight 700\nmaximised yes\n"), (WindowSize{1000, 700, true}));
}

TEST(WindowSizeText, DamagedTextHoldsNoSize) {
  // Each entry fails on one point: a missing or duplicate line, an edge outside 1 to 32767, a
  // sign, a unit or a doubled space, a maximised value other than yes or no, a carriage return, or
  // a name without a value.
  const char* const damaged[] = {
      "",
      "garbage",
      "width 1000\nheight 700\n",                            // a line missing
      "width 1000\nheight 700\nmaximised yes\nwidth 900\n",  // a line twice
      "width 0\nheight 700\nmaximised no\n",
      "width -1000\nheight 700\nmaximised no\n",
      "width +1000\nheight 700\nmaximised no\n",
      "width 32768\nheight 700\nmaximised no\n",
      "width 99999999999999999999\nheight 700\nmaximised no\n",
      "width 1000px\nheight 700\nmaximised no\n",
      "width  1000\nheight 700\nmaximised no\n",
      "width 1000\nheight 700\nmaximised true\n",
      "width 1000\nheight 700\nmaximised yes\r\n",
      "width\nheight 700\nmaximised no\n",
  };
  for (const char* text : damaged) {
    EXPECT_EQ(parseWindowSize(text), std::nullopt) << text;
  }
  // The NUL inside the height leaves "7" followed by other bytes, so the number does not fill its
  // value.
  static constexpr char kWithNul[] =
      "width 1000\nheight 7\0"
      "00\nmaximised no\n";
  // The length is given so the string keeps its embedded NUL; sizeof counts the closing one, hence
  // minus one.
  const std::string withNul(kWithNul, sizeof kWithNul - 1);
  EXPECT_EQ(parseWindowSize(withNul), std::nullopt);
}

TEST(StartSize, FirstStartAndEveryLaterOne) {
  // The boundary rows sit on this area: 1920 by 1040 fits exactly, while one pixel more on either
  // edge falls back to 1200 by 800, keeping the maximised flag.
  const AvailableArea fullHd{1920, 1040};
  struct Case {
    const char* what;
    std::optional<WindowSize> kept;
    std::optional<AvailableArea> area;
    WindowSize expected;
  } cases[] = {
      {"nothing kept", std::nullopt, fullHd, kFirstStartSize},
      {"nothing kept, no monitor", std::nullopt, std::nullopt, kFirstStartSize},
      {"kept and fits", WindowSize{1000, 700, false}, fullHd, {1000, 700, false}},
      {"kept maximised", WindowSize{1000, 700, true}, fullHd, {1000, 700, true}},
      {"exactly the work area", WindowSize{1920, 1040, false}, fullHd, {1920, 1040, false}},
      {"too wide now", WindowSize{1921, 700, false}, fullHd, kFirstStartSize},
      {"too tall now", WindowSize{1000, 1041, false}, fullHd, kFirstStartSize},
      {"too large, maximised kept", WindowSize{2560, 1400, true}, fullHd, {1200, 800, true}},
      {"no monitor known", WindowSize{2560, 1400, false}, std::nullopt, {2560, 1400, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseStartSize(c.kept, c.area), c.expected) << c.what;
  }
}

class WindowSizeFile : public ::testing::Test {
 protected:
  std::string file(const char* name = kWindowSizeFileName) const { return (directory.path() / name).string(); }
  // Binary mode writes the text byte for byte.
  void put(const std::string& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

  testsupport::TemporaryDirectory directory{"lv-window-size"};
};

TEST_F(WindowSizeFile, WrittenOwnerOnlyAndReadBack) {
  ASSERT_TRUE(writeWindowSize(file(), {1000, 700, true}));
  EXPECT_EQ(readWindowSize(file()), (WindowSize{1000, 700, true}));
  struct stat status {};
  ASSERT_EQ(stat(file().c_str(), &status), 0);
  // Only the permission bits are compared, against the 0600 that writeWindowSize asks for.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // Replaced as a whole, with nothing left beside it.
  ASSERT_TRUE(writeWindowSize(file(), {800, 600, false}));
  EXPECT_EQ(readWindowSize(file()), (WindowSize{800, 600, false}));
  // One entry left shows that the replace leaves no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
}

TEST_F(WindowSizeFile, AWriteThatCannotBeDoneIsAnErrorAndLeavesTheOldFile) {
  ASSERT_TRUE(writeWindowSize(file(), {1000, 700, false}));
  // A path in a directory that does not exist cannot be written.
  EXPECT_FALSE(writeWindowSize(file("missing/window-size"), {800, 600, false}));
  if (geteuid() != 0) {  // root writes into a read-only directory all the same
    // 0500 lets the directory be read but not written into; 0700 is put back afterwards so the
    // temporary directory can be removed.
    chmod(directory.string().c_str(), 0500);
    EXPECT_FALSE(writeWindowSize(file(), {800, 600, false}));
    chmod(directory.string().c_str(), 0700);
  }
  // Neither failed write touched the first file.
  EXPECT_EQ(readWindowSize(file()), (WindowSize{1000, 700, false}));
}

TEST_F(WindowSizeFile, ANoFileOrABadOneGivesNone) {
  EXPECT_EQ(readWindowSize(file()), std::nullopt);

  put(file(), "width 1000\nheight 700\nmaximised maybe\n");
  EXPECT_EQ(readWindowSize(file()), std::nullopt);

  // Well formed, but too long to be one that was written.
  put(file(), formatWindowSize({1000, 700, false}) + std::string(2000, '#') + "\n");
  EXPECT_EQ(readWindowSize(file()), std::nullopt);

  std::filesystem::remove(file());
  // A directory opens read-only but is not a regular file.
  std::filesystem::create_directory(file());
  EXPECT_EQ(readWindowSize(file()), std::nullopt);
}

TEST_F(WindowSizeFile, AFifoInItsPlaceDoesNotHoldTheStart) {
  // No writer ever opens the FIFO: a blocking open or read would hang here.
  ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(readWindowSize(file()), std::nullopt);
}

TEST_F(WindowSizeFile, ALinkInItsPlaceIsNotFollowed) {
  put(file("elsewhere"), formatWindowSize({1000, 700, false}));
  // O_NOFOLLOW makes the open fail on the link even though its target holds a good size.
  std::filesystem::create_symlink(file("elsewhere"), file());
  EXPECT_EQ(readWindowSize(file()), std::nullopt);
}

}  // namespace
}  // namespace lockvale::mainwindow
