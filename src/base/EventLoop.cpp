#include "base/EventLoop.h"

#include <memory>

namespace lockvale {

struct EventLoop::QueuedMessage {
  std::shared_ptr<Gate> gate;
  Message message;
};

bool EventLoop::Gate::isOpen() {
  std::lock_guard lock(mutex);
  return open;
}

void EventLoop::Gate::close() {
  std::lock_guard lock(mutex);
  open = false;
}

EventLoop::EventLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

EventLoop::~EventLoop() {
  gate_->close();
  g_main_loop_unref(loop_);
}

bool EventLoop::post(Message message) {
  std::lock_guard lock(gate_->mutex);
  if (!gate_->open) return false;
  // Idle sources of one priority are dispatched in the order they were
  // added, which gives the queue its first-in, first-out order.
  g_idle_add_full(G_PRIORITY_DEFAULT, &EventLoop::dispatch, new QueuedMessage{gate_, std::move(message)},
                  [](gpointer data) { delete static_cast<QueuedMessage*>(data); });
  return true;
}

gboolean EventLoop::dispatch(gpointer data) {
  // GLib runs every idle source that is ready in one iteration, the ones
  // behind a quitting message too, and clean-up after the loop may iterate
  // the context again: the gate keeps both from running them.
  auto* queued = static_cast<QueuedMessage*>(data);
  if (queued->gate->isOpen()) queued->message();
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
  gate_->close();
  g_main_loop_quit(loop_);
}

}  // namespace lockvale
