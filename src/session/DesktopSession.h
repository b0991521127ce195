#pragma once
// The desktop session's lock and sleep, told to the vault page as the
// application events "session-locked", "session-unlocked", "suspending" and
// "resumed" (to pages that registered for them with app/register_listener).
// Sources: logind on the system bus (the program's own session's Lock and
// Unlock, the manager's PrepareForSleep, and a delay inhibitor for sleep while
// a page waits for "suspending"), and the screensavers' ActiveChanged on the
// session bus (org.freedesktop.ScreenSaver, org.gnome.ScreenSaver). A source
// that is missing is left out with a debug log line; nothing fails.

#include "shell/Shell.h"

namespace lockvale::session {

// Starts following the sources; main thread, once, before the loop runs. The
// watch ends, releasing its inhibitor, at the orderly exit.
void watchDesktopSession(shell::Shell& shell);

}  // namespace lockvale::session
