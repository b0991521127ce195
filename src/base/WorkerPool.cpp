#include "base/WorkerPool.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/FatalStop.h"

namespace lockvale {

WorkerPool::WorkerPool(int threads) {
  g_autoptr(GError) error = nullptr;
  // Exclusive: the threads are this pool's own, started now, so a job never
  // waits for a thread to be created or lent by another pool.
  pool_ = g_thread_pool_new(&WorkerPool::runJob, nullptr, std::max(threads, 1), TRUE, &error);
  if (!pool_) fatalStop(std::string("unable to start the worker threads: ") + (error ? error->message : ""));
}

WorkerPool::~WorkerPool() { g_thread_pool_free(pool_, FALSE, TRUE); }

void WorkerPool::run(std::function<void()> job) {
  // g_thread_pool_push only fails for a non-exclusive pool that cannot
  // create a thread; this pool's threads already exist.
  g_thread_pool_push(pool_, new std::function<void()>(std::move(job)), nullptr);
}

void WorkerPool::runJob(gpointer job, gpointer) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(job));
  (*owned)();
}

}  // namespace lockvale
