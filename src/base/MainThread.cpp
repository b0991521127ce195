/*
 * Keeps the recorded main thread's id in one atomic, which onMainThread and requireMainThread
 * read. A default id means none is recorded yet, and requireMainThread lets every thread pass.
 */
#include "base/MainThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/Log.h"

namespace lockvale {
namespace {
std::atomic<std::thread::id> mainThreadId{};
}

void recordMainThread() { mainThreadId.store(std::this_thread::get_id()); }

bool onMainThread() { return mainThreadId.load() == std::this_thread::get_id(); }

void requireMainThread(const char* function) {
  const std::thread::id main = mainThreadId.load();
  if (main == std::thread::id() || main == std::this_thread::get_id()) return;
  const std::string message = std::string(function) + " called off the main thread";
#ifdef LOCKVALE_ABORT_ON_BROKEN_PRECONDITION
  std::fprintf(stderr, "lockvale-desktop: %s\n", message.c_str());
  std::abort();
#else
  // Only the first misuse in the process is logged; exchange lets exactly one caller see false.
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true)) logWarning(message);
#endif
}

}  // namespace lockvale
