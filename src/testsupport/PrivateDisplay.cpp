// Gives a GTK test program a display of its own: a private Xvfb found through
// -displayfd, a throwaway home and data directories, and a private session bus,
// so that web views can be created without touching the user's desktop or
// files. The bus is needed: the engine's sandboxed web processes reach it
// through a proxy and the engine gives up when it cannot start that proxy.
// Linked into a test program, it registers itself before main runs.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

class PrivateDisplay : public testing::Environment {
 public:
  void SetUp() override {
    startXvfb();
    ASSERT_GT(server_, 0) << "Xvfb did not start";
    makePrivateHome();
    // With a display and no bus address GLib would autolaunch a session bus
    // that outlives the test; this one ends with the test program.
    startSessionBus();
    ASSERT_GT(bus_, 0) << "dbus-daemon did not start";
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK could not open " << getenv("DISPLAY");
  }

  void TearDown() override {
    stop(bus_);
    stop(server_);
    std::error_code ignored;
    if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
  }

 private:
  // Starts a server that announces one line (its display number or bus
  // address) on a descriptor it is given as the last argument, appended to
  // the last element of `arguments` (which ends in "=" or is a flag of its
  // own); returns its pid and that line, or -1 if it announced nothing.
  static std::pair<pid_t, std::string> startAnnouncingServer(std::vector<std::string> arguments) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    const std::string fd = std::to_string(fds[1]);
    if (arguments.back().back() == '=') {
      arguments.back() += fd;
    } else {
      arguments.push_back(fd);
    }
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    if (child < 0) return {-1, ""};
    if (line.empty()) {
      stop(child);
      return {-1, ""};
    }
    return {child, line};
  }

  static void stop(pid_t child) {
    if (child <= 0) return;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }

  void startXvfb() {
    auto [child, number] =
        startAnnouncingServer({"Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-displayfd"});
    if (child <= 0) return;
    server_ = child;
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  void startSessionBus() {
    auto [child, address] = startAnnouncingServer({"dbus-daemon", "--session", "--nofork", "--print-address="});
    if (child <= 0) return;
    bus_ = child;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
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
  pid_t bus_ = -1;
  std::string home_;
};

testing::Environment* const kPrivateDisplay = testing::AddGlobalTestEnvironment(new PrivateDisplay);

}  // namespace

// Fontconfig's and JavaScriptCore's process-lifetime caches are still held at
// exit; LeakSanitizer reads them as leaks of the libraries, not of this code.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n";
}
