#pragma once
// The GUI event loop on GLib's default main context, and its message queue.
// Messages posted from any thread are taken in order, one at a time, on the
// main thread.

#include <glib.h>

#include <functional>
#include <mutex>

namespace lockvale::shell {

class EventLoop {
 public:
  using Message = std::function<void()>;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Queues a message for the loop. False when the loop no longer takes
  // messages (it has ended).
  bool post(Message message);

  // Makes the default main context the loop's own and runs until quit().
  // False when another thread owns the context.
  bool run();
  // Ends run() once the current message has been handled; later posts are
  // refused.
  void quit();

 private:
  static gboolean dispatch(gpointer data);

  GMainLoop* loop_;
  std::mutex mutex_;
  bool accepting_ = true;
};

}  // namespace lockvale::shell
