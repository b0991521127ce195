#pragma once
// The GUI event loop on GLib's default main context, and its message queue.
// Messages posted from any thread are taken in order, one at a time, on the
// main thread.

#include <glib.h>

#include <functional>
#include <memory>
#include <mutex>

namespace lockvale {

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
  // refused and messages still queued are dropped unrun.
  void quit();

 private:
  // Whether messages are still taken. Shared with every queued message, so
  // one that is dispatched after the loop object is gone finds it closed.
  struct Gate {
    std::mutex mutex;
    bool open = true;
    bool isOpen();
    void close();
  };
  struct QueuedMessage;

  static gboolean dispatch(gpointer data);

  GMainLoop* loop_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace lockvale
