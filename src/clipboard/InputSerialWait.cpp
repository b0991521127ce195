#include "clipboard/InputSerialWait.h"

namespace lockvale::clipboard {

void InputSerialWait::markWanted(bool announced) {
  markWanted_ = true;
  announced_ = announced;
}

void InputSerialWait::offerAnnounced() {
  if (markWanted_) announced_ = true;
}

void InputSerialWait::markDropped() {
  markWanted_ = false;
  announced_ = false;
}

void InputSerialWait::clearWanted() { clearWanted_ = true; }

void InputSerialWait::clearDropped() { clearWanted_ = false; }

// A mark comes first: while the engine's offer waits for it, the program has
// no offer of its own to clear.
InputAction InputSerialWait::inputArrived() {
  if (markWanted_) {
    if (!announced_) return InputAction::Nothing;
    markDropped();
    return InputAction::Mark;
  }
  if (clearWanted_) {
    clearWanted_ = false;
    return InputAction::Clear;
  }
  return InputAction::Nothing;
}

}  // namespace lockvale::clipboard
