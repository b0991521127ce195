#pragma once
// A fixed number of worker threads for page-command work that must not run
// on the GUI thread. Jobs are taken in the order they were given; several
// run at once, up to the pool's size.

#include <glib.h>

#include <functional>

namespace lockvale {

class WorkerPool {
 public:
  // Starts `threads` workers at once (at least one).
  explicit WorkerPool(int threads);
  // Runs the jobs still queued, then ends the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void run(std::function<void()> job);

 private:
  static void runJob(gpointer job, gpointer);

  GThreadPool* pool_;
};

}  // namespace lockvale
