#pragma once
// The program's own log messages (its log domain) while the object lives, as
// GLib's writer is handed them.
//
// GLib takes one writer per process, for good: a second
// g_log_set_writer_func() aborts the process. So the first capture installs
// one writer for the rest of the process, which hands each message to the
// capture alive at that moment and, when there is none, to GLib's default
// writer. Captures can then come and go test after test in one process. One
// capture at a time; messages may arrive from any thread.

#include <glib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lockvale::testsupport {

struct LogLine {
  GLogLevelFlags level;                       // the level alone, without flags
  std::map<std::string, std::string> fields;  // GLIB_DOMAIN, PRIORITY, MESSAGE, ...
};

class CapturedLog {
 public:
  CapturedLog();
  ~CapturedLog();

  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<LogLine> lines() const;
  // The MESSAGE of each line at `level`.
  std::vector<std::string> messages(GLogLevelFlags level) const;
  // Waits (bounded) until a message at `level` contains `part`.
  bool waitForMessage(GLogLevelFlags level, std::string_view part,
                      std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

 private:
  friend struct CapturedLogWriter;
  void add(LogLine line);

  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace lockvale::testsupport
