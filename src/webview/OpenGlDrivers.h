#pragma once
// Keeps the OpenGL drivers out of this process when pages are painted in
// software. The engine still sets up EGL here when it starts a web process,
// and Mesa's driver brings LLVM with it: about 25 MiB of memory for nothing
// this process draws. The web processes keep theirs: they need EGL to start
// and load the drivers themselves.

namespace lockvale::webview {

// The variable naming the EGL driver descriptions that libglvnd loads.
inline constexpr const char* kEglVendorFilesVariable = "__EGL_VENDOR_LIBRARY_FILENAMES";

// Has libglvnd, the EGL dispatcher, read an empty driver list for this
// process, so every later EGL display here fails and loads nothing. The
// variable is set only for that moment: the web processes and the programs
// started for the user find the environment as it was. A list the user set
// stays in force. Call before other threads run, and only when pages are
// painted in software.
void keepOpenGlDriversOutOfThisProcess();

}  // namespace lockvale::webview
