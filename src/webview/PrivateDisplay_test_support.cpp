// Gives a GTK test program a display of its own: a private Xvfb found through
// -displayfd, a throwaway home and data directories, and no session bus, so
// that web views can be created without touching the user's desktop or files.
// Linked into a test program, it registers itself before main runs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateDisplay : public testing::Environment {
 public:
  void SetUp() override {
    startXvfb();
    ASSERT_GT(server_, 0) << "Xvfb did not start";
    makePrivateHome();
    // With a display and no bus address GLib would start a session bus that
    // outlives the test; an unreachable address keeps it from doing so.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lv-test-bus", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK could not open " << getenv("DISPLAY");
  }

  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    std::error_code ignored;
    if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
  }

 private:
  void startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (child < 0 || number.empty()) return;
    server_ = child;
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  void makePrivateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lv-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    home_ = pattern;
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
  }

  pid_t server_ = -1;
  std::string home_;
};

testing::Environment* const kPrivateDisplay =
    testing::AddGlobalTestEnvironment(new PrivateDisplay);

}  // namespace

// Fontconfig's and JavaScriptCore's process-lifetime caches are still held at
// exit; LeakSanitizer reads them as leaks of the libraries, not of this code.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n";
}
