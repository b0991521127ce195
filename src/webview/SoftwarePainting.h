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

// Whether the directory holds a render node (renderD<N>) that this process
// may open for reading and writing.
bool hasUsableRenderNode(const std::string& deviceDirectory);

// compositingForcedByUser: WEBKIT_FORCE_COMPOSITING_MODE is set, the engine's
// own switch for people who want OpenGL compositing whatever the machine.
bool chooseSoftwarePainting(bool usableRenderNode, bool compositingForcedByUser);

}  // namespace lockvale::webview
