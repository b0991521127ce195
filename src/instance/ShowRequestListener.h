#pragma once
// The running instance's side of the hand-over: a Unix stream socket on which
// a second start asks for the window. Connections are taken on GLib's default
// main context, so requests are handled while the program's loop runs, on the
// main thread. However many connections come, at most
// AcceptGate::kMaxConnections are served at once (the rest wait in the
// kernel's queue), so the listener holds at most that many descriptors and
// its own; see AcceptGate.h.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/Result.h"
#include "instance/InstanceAddress.h"

namespace lockvale::instance {

class ShowRequestListener {
 public:
  using ShowHandler = std::function<void()>;

  // Only the holder of the instance lock listens: a socket file left at the
  // path by an instance that ended is removed first. `onShow` runs on the
  // main thread for every "show" request from a process of this user;
  // everything else is dropped. The connection is closed after the request,
  // which is the requester's answer, or once `deadline` has passed without a
  // complete request: a client that connects and sends nothing holds no
  // connection for long.
  static constexpr std::chrono::milliseconds kRequestDeadline{1000};
  static Result<std::unique_ptr<ShowRequestListener>> start(const InstanceAddress& address, ShowHandler onShow,
                                                            std::chrono::milliseconds deadline = kRequestDeadline);

  // Stops listening; the connections still being read are closed.
  ~ShowRequestListener();
  ShowRequestListener(const ShowRequestListener&) = delete;
  ShowRequestListener& operator=(const ShowRequestListener&) = delete;

  // What the listener and its connections share (defined with them).
  struct State;

 private:
  explicit ShowRequestListener(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace lockvale::instance
