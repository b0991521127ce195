#include "opener/DesktopHandOff.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "opener/OpenerFacility.h"

namespace lockvale::opener {

struct HandOffWorker::Shared {
  explicit Shared(Launch launchWith) : launch(std::move(launchWith)) {}

  const Launch launch;
  std::mutex mutex;
  std::condition_variable wake;
  HandOffQueue queue;  // guarded by mutex
  bool stopped = false;
  bool threadRunning = false;
};

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

HandOffWorker::HandOffWorker(Launch launch) : shared_(std::make_shared<Shared>(std::move(launch))) {}

HandOffWorker::~HandOffWorker() { stop(); }

HandOffAdmission HandOffWorker::handOff(std::string address, bool userGesture) {
  std::lock_guard lock(shared_->mutex);
  const HandOffAdmission admission = shared_->queue.offer({std::move(address), userGesture}, Clock::now());
  if (admission != HandOffAdmission::Queued) return admission;
  if (!shared_->threadRunning) {
    try {
      // The thread holds the shared state itself, so it may outlive this
      // object; it ends when stopped.
      std::thread([shared = shared_] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
          shared->wake.wait(lock, [&] { return shared->stopped || shared->queue.size() > 0; });
          std::optional<HandOffRequest> next = shared->queue.take(Clock::now());
          if (!next) return;  // stopped
          lock.unlock();
          shared->launch(next->address);
          lock.lock();
        }
      }).detach();
      shared_->threadRunning = true;
    } catch (const std::system_error&) {
      // No thread could be made: the address stays queued and the next
      // hand-off tries again; the navigation stays refused meanwhile.
      return admission;
    }
  }
  shared_->wake.notify_one();
  return admission;
}

void HandOffWorker::stop() {
  std::lock_guard lock(shared_->mutex);
  shared_->stopped = true;
  shared_->queue.stop();
  shared_->wake.notify_all();
}

namespace {

HandOffWorker& desktopWorker() {
  // Never destroyed: the process ends without running static destructors
  // anyway, and the worker must stay usable until then.
  static auto* worker = new HandOffWorker([](const std::string& address) { (void)OpenerFacility().openAndWait(address); });
  return *worker;
}

}  // namespace

void handOffToDesktop(std::string address, bool userGesture) {
  (void)desktopWorker().handOff(std::move(address), userGesture);
}

void stopHandOffsToDesktop() { desktopWorker().stop(); }

}  // namespace lockvale::opener
