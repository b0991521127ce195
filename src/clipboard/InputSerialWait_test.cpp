/*
 * Table-driven test of InputSerialWait: each case replays its steps on a fresh wait, making the
 * calls in order and checking the action that inputArrived returns for each event, so a case reads
 * as a timeline of calls and events.
 */
#include "clipboard/InputSerialWait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockvale::clipboard {
namespace {

// One step of a case: a call on the wait, or an event and the action it
// must get.
struct Step {
  // WantMark and WantAnnouncedMark both call markWanted, with false and true; Event feeds
  // inputArrived and compares its result with expected.
  enum Kind { WantMark, WantAnnouncedMark, Announce, DropMark, WantClear, DropClear, Event } kind;
  InputEvent event{};
  InputAction expected = InputAction::Nothing;
};

Step press(std::uint32_t time, InputAction expected) { return Step{Step::Event, {time, true}, expected}; }
// A motion carries no serial, so it never answers a wait and never becomes the time a later press
// must beat; it always expects Nothing.
Step motion(std::uint32_t time) { return Step{Step::Event, {time, false}, InputAction::Nothing}; }
// Time 0 stands for a focus change, which answers any armed wait without a time comparison.
Step focus(InputAction expected) { return Step{Step::Event, {0, true}, expected}; }
Step call(Step::Kind kind) { return Step{kind, {}, InputAction::Nothing}; }

TEST(InputSerialWait, AnActionWaitsForAnEventThatSurelyCameAfterItBecameDue) {
  using A = InputAction;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // In the wrap case, 3 minus 0xfffffff0 is 19 as a signed 32-bit difference, so 3 counts as later
  // and marks; in the made-up clock case the motion times are never recorded, so the press at
  // 2258302047 only ties the latest press and 2258302060 is the first to mark.
  const Case cases[] = {
      {"nothing waits", {press(10, A::Nothing), focus(A::Nothing)}},
      {"an announced offer is marked at the next press, once",
       {press(10, A::Nothing), call(Step::WantAnnouncedMark), press(11, A::Mark), press(12, A::Nothing)}},
      {"an offer not yet announced waits for its announcement",
       {call(Step::WantMark), press(10, A::Nothing), call(Step::Announce), press(11, A::Mark)}},
      {"an event of the same time as one seen before may be the same one again",
       {press(10, A::Nothing), call(Step::WantAnnouncedMark), press(10, A::Nothing), press(9, A::Nothing),
        press(11, A::Mark)}},
      {"only presses and releases set the time to beat (GDK makes up others on a clock of its own)",
       {press(2258302047u, A::Nothing), motion(4288735), call(Step::WantAnnouncedMark), motion(2258302070u),
        press(2258302047u, A::Nothing), press(2258302060u, A::Mark)}},
      {"a focus change counts when it comes after", {call(Step::WantAnnouncedMark), focus(A::Mark)}},
      {"before any event, the first one counts", {call(Step::WantAnnouncedMark), press(5, A::Mark)}},
      {"times wrap around", {press(0xfffffff0u, A::Nothing), call(Step::WantAnnouncedMark), press(3, A::Mark)}},
      {"an announcement with nothing to mark arms nothing",
       {call(Step::Announce), call(Step::WantMark), press(10, A::Nothing)}},
      {"an offer that left is not marked",
       {call(Step::WantAnnouncedMark), call(Step::DropMark), press(10, A::Nothing)}},
      {"a due clearing waits for a later event, once",
       {press(30, A::Nothing), call(Step::WantClear), press(30, A::Nothing), press(31, A::Clear),
        press(32, A::Nothing)}},
      {"a clearing for an offer that left is not done",
       {call(Step::WantClear), call(Step::DropClear), press(10, A::Nothing)}},
      {"a newer offer to mark comes before a clearing",
       {call(Step::WantClear), call(Step::WantAnnouncedMark), press(10, A::Mark), press(11, A::Clear)}},
      {"and holds it back while it waits for its announcement",
       {call(Step::WantClear), call(Step::WantMark), press(10, A::Nothing), call(Step::DropMark), press(11, A::Clear)}},
  };
  // A new wait for every case, so no time or pending action carries over between cases.
  for (const Case& c : cases) {
    InputSerialWait wait;
    int index = 0;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::WantMark: wait.markWanted(false); break;
        case Step::WantAnnouncedMark: wait.markWanted(true); break;
        case Step::Announce: wait.offerAnnounced(); break;
        case Step::DropMark: wait.markDropped(); break;
        case Step::WantClear: wait.clearWanted(); break;
        case Step::DropClear: wait.clearDropped(); break;
        case Step::Event:
          // The case name and step index, which counts calls as well as events, point to the
          // failing step.
          EXPECT_EQ(wait.inputArrived(step.event), step.expected) << c.name << ", step " << index;
          break;
      }
      ++index;
    }
  }
}

}  // namespace
}  // namespace lockvale::clipboard
