#include "webview/OpenGlDrivers.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testsupport/ChildProcess.h"

namespace lockvale::webview {
namespace {

// Each case runs in a child process of its own: libglvnd keeps the driver
// list it read for the life of the process.
using testsupport::checkInChild;

bool mapsAnOpenGlDriver() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("_dri.so") != std::string::npos || line.find("libEGL_mesa") != std::string::npos ||
        line.find("libLLVM") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// What a display on the EGL "surfaceless" platform gives: the one the web
// process asks for, and one that needs no screen.
bool surfacelessDisplayInitialises() {
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return false;
  const bool initialised = eglInitialize(display, nullptr, nullptr) == EGL_TRUE;
  if (initialised) eglTerminate(display);
  return initialised;
}

TEST(OpenGlDrivers, NoDriverLoadsHereAndTheEnvironmentIsLeftAsItWas) {
  EXPECT_EQ(checkInChild([] {
              unsetenv(kEglVendorFilesVariable);
              keepOpenGlDriversOutOfThisProcess();
              return std::getenv(kEglVendorFilesVariable) == nullptr && !surfacelessDisplayInitialises() &&
                     !mapsAnOpenGlDriver();
            }),
            0);
}

// The control: without the call the same display comes up and a driver is
// loaded, so the check above can tell the two apart.
TEST(OpenGlDrivers, WithoutItTheDriverLoads) {
  EXPECT_EQ(checkInChild([] {
              unsetenv(kEglVendorFilesVariable);
              return surfacelessDisplayInitialises() && mapsAnOpenGlDriver();
            }),
            0);
}

TEST(OpenGlDrivers, ADriverListTheUserSetStaysInForce) {
  EXPECT_EQ(checkInChild([] {
              setenv(kEglVendorFilesVariable, "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 1);
              keepOpenGlDriversOutOfThisProcess();
              return std::string(std::getenv(kEglVendorFilesVariable)) ==
                         "/usr/share/glvnd/egl_vendor.d/50_mesa.json" &&
                     surfacelessDisplayInitialises();
            }),
            0);
}

}  // namespace
}  // namespace lockvale::webview
