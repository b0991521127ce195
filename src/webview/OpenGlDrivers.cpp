#include "webview/OpenGlDrivers.h"

#include <EGL/egl.h>

#include <cstdlib>

namespace lockvale::webview {

void keepOpenGlDriversOutOfThisProcess() {
  if (std::getenv(kEglVendorFilesVariable) != nullptr) return;
  // libglvnd reads the list once, at the first EGL call of the process, and
  // keeps what it found; /dev/null describes no driver. The client extension
  // string is such a first call, and changes nothing else.
  setenv(kEglVendorFilesVariable, "/dev/null", 1);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  unsetenv(kEglVendorFilesVariable);
}

}  // namespace lockvale::webview
