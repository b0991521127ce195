#pragma once
// Whether the engine paints pages itself instead of compositing them with
// OpenGL. Without a GPU that this user can open, every OpenGL context is
// Mesa's software rasteriser: compositing through it compiles shaders with
// LLVM and keeps GL buffers in the web process, which costs more processor
// time and memory than painting the page in software directly.

#include <string>

namespace lockvale::webview {

// The directory of the kernel's GPU device nodes.
inline constexpr const char* kGpuDeviceDirectory = "/dev/dri";
// The engine's own switches, read from the environment.
inline constexpr const char* kDisableCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";
inline constexpr const char* kForceCompositingVariable = "WEBKIT_FORCE_COMPOSITING_MODE";
// GTK's own OpenGL switch; "disable" keeps GDK from setting up OpenGL to
// choose the screen's visuals.
inline constexpr const char* kGdkGlVariable = "GDK_GL";
inline constexpr const char* kGdkGlDisabled = "disable";

// Whether the directory holds a render node (renderD<N>) that this process
// may open for reading and writing.
bool hasUsableRenderNode(const std::string& deviceDirectory);

// compositingForcedByUser: WEBKIT_FORCE_COMPOSITING_MODE is set, the engine's
// own switch for people who want OpenGL compositing whatever the machine.
bool chooseSoftwarePainting(bool usableRenderNode, bool compositingForcedByUser);

// This machine's answer, decided on the first call: GPUs do not come and go
// while the program runs.
bool paintsInSoftware();

// Called before the engine's context exists and before other threads run.
// When pages are painted in software, the engine is told so through its
// switch, so that it does not set up OpenGL in this process either (most of
// the time it takes to create its context), and GTK through its own: this
// process then draws nothing with OpenGL. The switches are kept from the
// programs started for the user; one the user set stays as it is.
void preparePainting();

}  // namespace lockvale::webview
