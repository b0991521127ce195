/*
 * Tests render-node detection against temporary device directories, the two-input decision, and
 * preparePainting's effect on the environment. Permission checks run as an ordinary user,
 * switching to one in a child process when running as root. Each preparePainting case runs in a
 * child of its own, because the decision is cached and the environment is changed.
 */
#include "webview/SoftwarePainting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ChildEnvironment.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryDirectory.h"

namespace lockvale::webview {
namespace {

TEST(SoftwarePainting, ARenderNodeInTheDeviceDirectoryKeepsOpenGlCompositing) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    bool usable;
  };
  // Each case builds a fresh directory: only names of "renderD" followed by digits count, and a
  // subdirectory does not.
  const Case cases[] = {
      {"no GPU devices", {}, false},
      {"a display controller only", {"card0"}, false},
      {"a render node", {"card0", "renderD128"}, true},
      {"the second render node", {"renderD129"}, true},
      {"not a node number", {"renderD", "renderDx", "renderD12a", "xrenderD128"}, false},
      {"a directory of nodes", {"by-path"}, false},
  };
  for (const Case& c : cases) {
    testsupport::TemporaryDirectory devices;
    for (const std::string& entry : c.entries) {
      if (entry == "by-path") {
        ASSERT_EQ(mkdir((devices.path() / entry).c_str(), 0755), 0);
      } else {
        // Plain files are enough: the check looks only at the name and the access rights, and the
        // creator may read and write them.
        std::ofstream(devices.path() / entry).put('\n');
      }
    }
    EXPECT_EQ(hasUsableRenderNode(devices.path().string()), c.usable) << c.name;
  }
}

TEST(SoftwarePainting, AMissingDeviceDirectoryMeansNoGpu) {
  testsupport::TemporaryDirectory root;
  // The dri subdirectory is never created, so iteration fails and the answer is false.
  EXPECT_FALSE(hasUsableRenderNode((root.path() / "dri").string()));
}

using testsupport::exitStatusInChild;

// Root opens any node, so as root the check runs in a child that has become
// an ordinary user.
bool usableForAnOrdinaryUser(const std::string& deviceDirectory) {
  if (geteuid() != 0) return hasUsableRenderNode(deviceDirectory);
  // The child reports through its exit status: 1 usable, 0 not, 2 when it could not switch group
  // and user; any other status throws.
  const int status = exitStatusInChild([&] {
    // Group first: once setuid has dropped root, setgid would no longer be permitted.
    if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
    return hasUsableRenderNode(deviceDirectory) ? 1 : 0;
  });
  if (status != 0 && status != 1) throw std::runtime_error("could not drop privileges");
  return status == 1;
}

TEST(SoftwarePainting, ARenderNodeThisUserCannotOpenDoesNotCount) {
  testsupport::TemporaryDirectory devices;
  // The directory must be searchable by the other user, or access fails on the path and not on the
  // node's mode.
  ASSERT_EQ(chmod(devices.path().c_str(), 0755), 0);
  const std::string node = (devices.path() / "renderD128").string();
  std::ofstream(node).put('\n');
  ASSERT_EQ(chmod(node.c_str(), 0644), 0);  // readable, not writable
  EXPECT_FALSE(usableForAnOrdinaryUser(devices.string()));
  // With write rights for others, the same node counts.
  ASSERT_EQ(chmod(node.c_str(), 0666), 0);
  EXPECT_TRUE(usableForAnOrdinaryUser(devices.string()));
}

TEST(SoftwarePainting, OnlyWithoutAGpuAndWithoutTheUsersCompositingSwitch) {
  EXPECT_TRUE(chooseSoftwarePainting(false, false));
  EXPECT_FALSE(chooseSoftwarePainting(true, false));
  EXPECT_FALSE(chooseSoftwarePainting(false, true));
  EXPECT_FALSE(chooseSoftwarePainting(true, true));
}

// preparePainting decides once per process and changes the environment, so
// each case runs in a child process of its own; 0 when the check held.
using testsupport::checkInChild;

bool startedProgramsSee(const std::string& entry) {
  const std::vector<std::string> environment = environmentForStartedPrograms();
  return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

TEST(SoftwarePainting, TheEngineIsToldBeforeItStartsAndStartedProgramsAreNot) {
  // The expected result depends on this machine's own GPU nodes, checked the same way
  // preparePainting checks them.
  const bool software = !hasUsableRenderNode(kGpuDeviceDirectory);
  EXPECT_EQ(checkInChild([&] {
              // All three switches are unset, so that setUnlessTheUserHas sets them when software
              // painting is chosen.
              unsetenv(kDisableCompositingVariable);
              unsetenv(kForceCompositingVariable);
              unsetenv(kGdkGlVariable);
              preparePainting();
              const char* value = getenv(kDisableCompositingVariable);
              const char* gdkGl = getenv(kGdkGlVariable);
              if (!software) return value == nullptr && gdkGl == nullptr;
              // In software: both are set here with the expected values, yet absent from what
              // started programs receive.
              return value && std::string(value) == "1" &&
                     !startedProgramsSee(std::string(kDisableCompositingVariable) + "=1") && gdkGl &&
                     std::string(gdkGl) == kGdkGlDisabled &&
                     !startedProgramsSee(std::string(kGdkGlVariable) + "=" + kGdkGlDisabled);
            }),
            0);
  // The user's own GTK switch stays as it is.
  EXPECT_EQ(checkInChild([] {
              // Only GDK_GL is set, so the outcome does not depend on the machine: software
              // painting keeps the user's value and compositing sets nothing.
              setenv(kGdkGlVariable, "always", 1);
              preparePainting();
              return std::string(getenv(kGdkGlVariable)) == "always" &&
                     startedProgramsSee(std::string(kGdkGlVariable) + "=always");
            }),
            0);
  // The user's own switches stay as they are, for the engine and for started programs.
  EXPECT_EQ(checkInChild([] {
              setenv(kDisableCompositingVariable, "yes", 1);
              unsetenv(kForceCompositingVariable);
              preparePainting();
              return std::string(getenv(kDisableCompositingVariable)) == "yes" &&
                     startedProgramsSee(std::string(kDisableCompositingVariable) + "=yes");
            }),
            0);
  EXPECT_EQ(checkInChild([] {
              unsetenv(kDisableCompositingVariable);
              setenv(kForceCompositingVariable, "1", 1);
              preparePainting();
              // The forcing switch alone makes paintsInSoftware false, whatever the GPU, so
              // nothing is set.
              return getenv(kDisableCompositingVariable) == nullptr && !paintsInSoftware();
            }),
            0);
}

}  // namespace
}  // namespace lockvale::webview
