/*
 * Announces a lock change only when the reported state differs from the last one recorded.
 */
#include "session/ScreenLock.h"

namespace lockvale::session {

std::optional<LockChange> ScreenLock::report(bool locked) {
  if (locked == locked_) return std::nullopt;
  locked_ = locked;
  return locked ? LockChange::Locked : LockChange::Unlocked;
}

}  // namespace lockvale::session
