/*
 * Checks the page name, the payload and the keptWhileHidden flag for every kind of window event,
 * and checks that a window's destruction yields no page event.
 */
#include "shell/WindowEventMessage.h"

#include <gtest/gtest.h>

namespace lockvale::shell {
namespace {

using nlohmann::json;

TEST(WindowEventMessage, EachWindowEventHasItsPageNameAndPayload) {
  struct Case {
    WindowEvent event;
    const char* name;
    json payload;
  };
  // The Over case carries a path to show that paths are left out of its payload. Integer drag
  // coordinates are expected back as 3.0 and 4.0 because DragDrop stores x and y as doubles.
  const std::vector<Case> cases = {
      {CloseRequested{}, "window:close-requested", nullptr},
      {Resized{2400, 1600}, "window:resized", json{{"width", 2400}, {"height", 1600}}},
      {Moved{-10, 20}, "window:moved", json{{"x", -10}, {"y", 20}}},
      {Focused{true}, "window:focus", nullptr},
      {Focused{false}, "window:blur", nullptr},
      {ScaleFactorChanged{2}, "window:scale-changed", json{{"scaleFactor", 2}}},
      {ThemeChanged{true}, "window:theme-changed", "dark"},
      {ThemeChanged{false}, "window:theme-changed", "light"},
      {DragDrop{DragDrop::Kind::Enter, {"/tmp/a b.txt"}, 3, 4}, "window:drag-enter",
       json{{"paths", {"/tmp/a b.txt"}}, {"position", {{"x", 3.0}, {"y", 4.0}}}}},
      {DragDrop{DragDrop::Kind::Over, {"/ignored"}, 5, 6}, "window:drag-over",
       json{{"position", {{"x", 5.0}, {"y", 6.0}}}}},
      {DragDrop{DragDrop::Kind::Drop, {"/x"}, 7, 8}, "window:drop",
       json{{"paths", {"/x"}}, {"position", {{"x", 7.0}, {"y", 8.0}}}}},
      {DragDrop{DragDrop::Kind::Leave, {}, 0, 0}, "window:drag-leave", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<PageEvent> page = pageEventFor(c.event);
    // ASSERT ends the test at the first missing event, since page is dereferenced right after.
    ASSERT_TRUE(page.has_value()) << c.name;
    EXPECT_EQ(page->name, c.name);
    // Dumping the actual payload shows what differed when a case fails.
    EXPECT_EQ(page->payload, c.payload) << c.name << ": " << page->payload.dump();
    // A drag and its files belong to the page on the screen; a hidden vault
    // document learns of the other window events when it is back.
    EXPECT_NE(page->keptWhileHidden, std::holds_alternative<DragDrop>(c.event)) << c.name;
  }
}

// Destroyed is the one alternative for which pageEventFor returns nothing.
TEST(WindowEventMessage, TheWindowsDestructionIsNotAPageEvent) { EXPECT_FALSE(pageEventFor(Destroyed{}).has_value()); }

}  // namespace
}  // namespace lockvale::shell
