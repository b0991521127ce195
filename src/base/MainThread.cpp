#include "base/MainThread.h"

#include <atomic>
#include <thread>

namespace lockvale {
namespace {
std::atomic<std::thread::id> mainThreadId{};
}

void recordMainThread() { mainThreadId.store(std::this_thread::get_id()); }

bool onMainThread() { return mainThreadId.load() == std::this_thread::get_id(); }

}  // namespace lockvale
