/*
 * Tests the GTK-free half of the side buttons: the native-to-side mapping, the DOM button and
 * buttons values, the held state, position truncation, and the generated script's history call and
 * formatted numbers. Scripts are checked by substring search, not run.
 */
#include "webview/SyntheticMouseEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lockvale::webview {
namespace {

TEST(SideButtons, OnlyButtonsEightAndNineAreSideButtons) {
  EXPECT_EQ(sideButtonFor(8), SideButton::Back);
  EXPECT_EQ(sideButtonFor(9), SideButton::Forward);
  // Every other number listed, on both sides of 8 and 9, maps to nothing.
  for (unsigned other : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 11u}) EXPECT_FALSE(sideButtonFor(other)) << other;
  EXPECT_EQ(domButtonFor(SideButton::Back), 3);
  EXPECT_EQ(domButtonFor(SideButton::Forward), 4);
}

struct ButtonsCase {
  HeldButtons held;
  int buttons;
};

class DomButtons : public testing::TestWithParam<ButtonsCase> {};

// Each case is one held set and its expected sum.
TEST_P(DomButtons, SumsTheBitsOfTheHeldButtons) { EXPECT_EQ(domButtons(GetParam().held), GetParam().buttons); }

INSTANTIATE_TEST_SUITE_P(
    Held, DomButtons,
    testing::Values(ButtonsCase{{}, 0}, ButtonsCase{{.primary = true}, 1}, ButtonsCase{{.secondary = true}, 2},
                    ButtonsCase{{.middle = true}, 4}, ButtonsCase{{.back = true}, 8},
                    ButtonsCase{{.forward = true}, 16}, ButtonsCase{{.primary = true, .back = true}, 9},
                    ButtonsCase{{.secondary = true, .forward = true}, 18},
                    ButtonsCase{{.back = true, .forward = true}, 24},
                    ButtonsCase{{.primary = true, .secondary = true, .middle = true, .back = true, .forward = true},
                                31}));

TEST(SideButtonState, KeepsEachButtonUntilItsRelease) {
  SideButtonState state;
  EXPECT_FALSE(state.held(SideButton::Back));
  state.press(SideButton::Back);
  state.press(SideButton::Forward);
  EXPECT_TRUE(state.held(SideButton::Back));
  EXPECT_TRUE(state.held(SideButton::Forward));
  state.release(SideButton::Back);
  EXPECT_FALSE(state.held(SideButton::Back));
  EXPECT_TRUE(state.held(SideButton::Forward));
  // Releasing a button already released leaves it released and leaves the other one held.
  state.release(SideButton::Back);  // a release never seen pressed changes nothing else
  EXPECT_TRUE(state.held(SideButton::Forward));
}

struct PositionCase {
  double position;
  long long truncated;
};

class TruncatedPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(TruncatedPosition, IsAWholeNumber) {
  EXPECT_EQ(truncatedPosition(GetParam().position), GetParam().truncated) << GetParam().position;
}

// -0.5 truncates to 0, and the 1e300 cases check the clamp at both int32 limits.
INSTANTIATE_TEST_SUITE_P(Positions, TruncatedPosition,
                         testing::Values(PositionCase{0.0, 0}, PositionCase{12.0, 12}, PositionCase{12.99, 12},
                                         PositionCase{-0.5, 0}, PositionCase{-3.7, -3},
                                         PositionCase{std::numeric_limits<double>::quiet_NaN(), 0},
                                         PositionCase{std::numeric_limits<double>::infinity(), 0},
                                         PositionCase{-std::numeric_limits<double>::infinity(), 0},
                                         PositionCase{1e300, 2147483647}, PositionCase{-1e300, -2147483648LL}));

// Builds an event with the default position, buttons, click count and modifiers; only type and
// button are set.
SyntheticMouseEvent eventOf(MouseEventType type, SideButton button) {
  SyntheticMouseEvent event;
  event.type = type;
  event.button = button;
  return event;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Which history call follows the dispatch is the one decision the script
// makes on its own; the event's members are checked in a real page.
TEST(SyntheticMouseEventScript, OnlyAMouseUpMovesThroughTheHistory) {
  // The script for a back mouseup names only the back call, and the one for a forward mouseup only
  // the forward call.
  const std::string backUp = syntheticMouseEventScript(eventOf(MouseEventType::Up, SideButton::Back));
  EXPECT_TRUE(contains(backUp, "\"mouseup\""));
  EXPECT_TRUE(contains(backUp, "if (!event.defaultPrevented) window.history.back();"));
  EXPECT_FALSE(contains(backUp, "forward()"));

  const std::string forwardUp = syntheticMouseEventScript(eventOf(MouseEventType::Up, SideButton::Forward));
  EXPECT_TRUE(contains(forwardUp, "if (!event.defaultPrevented) window.history.forward();"));
  EXPECT_FALSE(contains(forwardUp, "back()"));

  // A mousedown for either button contains no "history" text at all.
  for (SideButton button : {SideButton::Back, SideButton::Forward}) {
    const std::string down = syntheticMouseEventScript(eventOf(MouseEventType::Down, button));
    EXPECT_TRUE(contains(down, "\"mousedown\""));
    EXPECT_FALSE(contains(down, "history"));
  }
}

TEST(SyntheticMouseEventScript, WritesTheNumbersItFormatted) {
  // Every numeric input takes an edge: a NaN x, a negative fractional y and a zero click count.
  SyntheticMouseEvent event = eventOf(MouseEventType::Down, SideButton::Forward);
  event.buttons = 17;
  event.x = std::nan("");
  event.y = -7.9;
  // A click count of 0 checks the fallback to 1 in the script text.
  event.clickCount = 0;
  event.modifiers.shift = true;
  const std::string script = syntheticMouseEventScript(event);
  // The NaN x gives 0, and -7.9 truncates to -7, not -8.
  EXPECT_TRUE(contains(script, "const x = 0, y = -7;"));
  EXPECT_TRUE(contains(script, "button: 4, buttons: 17,"));
  EXPECT_TRUE(contains(script, "detail: 1,"));  // no click count given
  EXPECT_TRUE(contains(script, "ctrlKey: false, shiftKey: true, altKey: false, metaKey: false"));
  // With no "nan" anywhere, the NaN never reached the text through std::to_string.
  EXPECT_FALSE(contains(script, "nan"));
}

}  // namespace
}  // namespace lockvale::webview
