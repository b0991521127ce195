#include "shell/EventLoop.h"

#include <memory>

namespace lockvale::shell {
namespace {

struct QueuedMessage {
  EventLoop::Message message;
};

}  // namespace

EventLoop::EventLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

EventLoop::~EventLoop() { g_main_loop_unref(loop_); }

bool EventLoop::post(Message message) {
  std::lock_guard lock(mutex_);
  if (!accepting_) return false;
  // Idle sources of one priority are dispatched in the order they were
  // added, which gives the queue its first-in, first-out order.
  g_idle_add_full(G_PRIORITY_DEFAULT, &EventLoop::dispatch, new QueuedMessage{std::move(message)},
                  [](gpointer data) { delete static_cast<QueuedMessage*>(data); });
  return true;
}

gboolean EventLoop::dispatch(gpointer data) {
  static_cast<QueuedMessage*>(data)->message();
  return G_SOURCE_REMOVE;
}

bool EventLoop::run() {
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return false;
  g_main_loop_run(loop_);
  g_main_context_release(context);
  return true;
}

void EventLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    accepting_ = false;
  }
  g_main_loop_quit(loop_);
}

}  // namespace lockvale::shell
