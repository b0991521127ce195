#pragma once
// Which thread runs the event loop. Windows, menus and the tray are touched
// on that thread only.

namespace lockvale {

// Records the calling thread as the loop's main thread.
void recordMainThread();
bool onMainThread();

// The precondition of every function whose header says "main thread only",
// checked at its top: one atomic load and a compare. Holds on the recorded
// main thread, and anywhere before one is recorded (a component tested
// without the loop). Broken, it is a fault of the caller, not of an input: in
// the sanitizer build, which the tests use, the process aborts with the
// function's name, so the test that made the call fails instead of racing;
// otherwise a warning names the first such function and the call goes on.
void requireMainThread(const char* function = __builtin_FUNCTION());

}  // namespace lockvale
