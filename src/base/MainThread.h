#pragma once
// Which thread runs the event loop. Windows, menus and the tray are touched
// on that thread only.

namespace lockvale {

// Records the calling thread as the loop's main thread.
void recordMainThread();
bool onMainThread();

}  // namespace lockvale
