#include "clipboard/InputSerialWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lockvale::clipboard {
namespace {

using Step = std::function<void(InputSerialWait&)>;

TEST(InputSerialWait, AnInputEventAnswersOnlyWhatIsReadyForIt) {
  const Step wantAnnounced = [](InputSerialWait& wait) { wait.markWanted(true); };
  const Step wantUnannounced = [](InputSerialWait& wait) { wait.markWanted(false); };
  const Step announce = [](InputSerialWait& wait) { wait.offerAnnounced(); };
  const Step dropMark = [](InputSerialWait& wait) { wait.markDropped(); };
  const Step wantClear = [](InputSerialWait& wait) { wait.clearWanted(); };
  const Step dropClear = [](InputSerialWait& wait) { wait.clearDropped(); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<InputAction> answers;  // to the input events that follow, in turn
  };
  const Case cases[] = {
      {"nothing waits", {}, {InputAction::Nothing}},
      {"an announced offer is marked once", {wantAnnounced}, {InputAction::Mark, InputAction::Nothing}},
      {"an offer not yet announced waits for its announcement",
       {wantUnannounced},
       {InputAction::Nothing, InputAction::Nothing}},
      {"then the next event marks it", {wantUnannounced, announce}, {InputAction::Mark, InputAction::Nothing}},
      {"an announcement with nothing to mark arms nothing", {announce, wantUnannounced}, {InputAction::Nothing}},
      {"an offer that left is not marked", {wantAnnounced, dropMark}, {InputAction::Nothing}},
      {"a due clearing happens once", {wantClear}, {InputAction::Clear, InputAction::Nothing}},
      {"a clearing for an offer that left is not done", {wantClear, dropClear}, {InputAction::Nothing}},
      {"a newer offer to mark comes before a clearing",
       {wantClear, wantAnnounced},
       {InputAction::Mark, InputAction::Clear}},
  };
  for (const Case& c : cases) {
    InputSerialWait wait;
    for (const Step& step : c.steps) step(wait);
    for (InputAction expected : c.answers) EXPECT_EQ(wait.inputArrived(), expected) << c.name;
  }
}

}  // namespace
}  // namespace lockvale::clipboard
