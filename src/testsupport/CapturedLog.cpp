/*
 * Routes GLib's structured log messages of the program's domain into whichever CapturedLog is
 * alive at the time. CapturedLogWriter keeps a process-wide lock and a pointer to the active
 * capture; the first capture constructed installs its write function as GLib's writer, and
 * constructors and destructors set and clear the pointer under that lock. Each message becomes a
 * LogLine of text fields, stored in the active capture when the domain matches and otherwise
 * passed to GLib's default writer. Readers copy the lines under the capture's own mutex, so
 * queries can run while other threads log.
 */
#include "testsupport/CapturedLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/Log.h"

namespace lockvale::testsupport {

// The one writer of the process and the capture it feeds. The capture is
// looked up and fed under one lock, so a capture that is going away is never
// written to.
struct CapturedLogWriter {
  static std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
  }
  static CapturedLog*& active() {
    static CapturedLog* capture = nullptr;
    return capture;
  }

  static void installOnce() {
    static std::once_flag installed;
    std::call_once(installed, [] { g_log_set_writer_func(&CapturedLogWriter::write, nullptr, nullptr); });
  }

  static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    // Masking with G_LOG_LEVEL_MASK strips flags such as G_LOG_FLAG_FATAL, so the plain level
    // comparison in messages() matches.
    LogLine line{static_cast<GLogLevelFlags>(level & G_LOG_LEVEL_MASK), {}};
    for (gsize i = 0; i < count; ++i) {
      // Structured fields with a length are binary; the program's are texts.
      if (fields[i].length >= 0) continue;
      line.fields[fields[i].key] = static_cast<const char*>(fields[i].value);
    }
    {
      std::lock_guard guard(lock());
      // Lookup and add both happen while the lock is held, so the destructor, which takes the same
      // lock, cannot clear the pointer between them.
      if (active() != nullptr && line.fields["GLIB_DOMAIN"] == kLogDomain) {
        active()->add(std::move(line));
        return G_LOG_WRITER_HANDLED;
      }
    }
    // The default writer runs outside the lock, so its output does not hold up logging from other
    // threads.
    return g_log_writer_default(level, fields, count, data);
  }
};

CapturedLog::CapturedLog() {
  CapturedLogWriter::installOnce();
  std::lock_guard guard(CapturedLogWriter::lock());
  // There is only one active pointer; a second live capture would silently take over the first
  // one's messages, so construction aborts instead.
  if (CapturedLogWriter::active() != nullptr) {
    std::fputs("CapturedLog: a second capture while one is alive\n", stderr);
    std::abort();
  }
  CapturedLogWriter::active() = this;
}

CapturedLog::~CapturedLog() {
  std::lock_guard guard(CapturedLogWriter::lock());
  CapturedLogWriter::active() = nullptr;
}

void CapturedLog::add(LogLine line) {
  std::lock_guard guard(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<LogLine> CapturedLog::lines() const {
  std::lock_guard guard(mutex_);
  return lines_;
}

// Filters a copy taken by lines(), so the capture's mutex is not held while scanning.
std::vector<std::string> CapturedLog::messages(GLogLevelFlags level) const {
  std::vector<std::string> found;
  for (const LogLine& line : lines()) {
    if (line.level != level) continue;
    const auto message = line.fields.find("MESSAGE");
    if (message != line.fields.end()) found.push_back(message->second);
  }
  return found;
}

// Checks at least once even with a zero bound, because the deadline is tested only after a miss;
// afterwards it polls every 10 ms.
bool CapturedLog::waitForMessage(GLogLevelFlags level, std::string_view part, std::chrono::milliseconds bound) const {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    const std::vector<std::string> found = messages(level);
    if (std::any_of(found.begin(), found.end(),
                    [&](const std::string& message) { return message.find(part) != std::string::npos; })) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace lockvale::testsupport
