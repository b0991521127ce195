#include "clipboard/InputSerialWait.h"

namespace lockvale::clipboard {
namespace {

// The display's times wrap around after some 49 days.
bool later(std::uint32_t time, std::uint32_t than) { return static_cast<std::int32_t>(time - than) > 0; }

}  // namespace

void InputSerialWait::arm(Wait& wait) const {
  wait.armed = true;
  wait.after = latestTime_;
}

void InputSerialWait::markWanted(bool announced) {
  mark_ = Wait{true, false, std::nullopt};
  if (announced) arm(mark_);
}

void InputSerialWait::offerAnnounced() {
  if (mark_.wanted && !mark_.armed) arm(mark_);
}

void InputSerialWait::markDropped() { mark_ = Wait{}; }

void InputSerialWait::clearWanted() {
  clear_ = Wait{true, false, std::nullopt};
  arm(clear_);
}

void InputSerialWait::clearDropped() { clear_ = Wait{}; }

bool InputSerialWait::answers(const Wait& wait, InputEvent event) const {
  if (!wait.wanted || !wait.armed || !event.bringsSerial) return false;
  if (event.time == 0) return true;  // a focus change: it comes once, in order
  return !wait.after || later(event.time, *wait.after);
}

// A mark comes first: while the engine's offer waits for it, the program has
// no offer of its own to clear.
InputAction InputSerialWait::inputArrived(InputEvent event) {
  InputAction action = InputAction::Nothing;
  if (answers(mark_, event)) {
    mark_ = Wait{};
    action = InputAction::Mark;
  } else if (!mark_.wanted && answers(clear_, event)) {
    clear_ = Wait{};
    action = InputAction::Clear;
  }
  // Only the times of presses and releases are the display's for sure: GDK
  // gives some events it makes up times of a clock of its own.
  if (event.bringsSerial && event.time != 0 && (!latestTime_ || later(event.time, *latestTime_))) {
    latestTime_ = event.time;
  }
  return action;
}

}  // namespace lockvale::clipboard
