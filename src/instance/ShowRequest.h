#pragma once
// The hand-over between two starts on one web data directory.
//
// The running instance's side (ShowRequestListener): a Unix stream socket on
// which a second start asks for the window. Connections are taken on GLib's
// default main context, so requests are handled while the program's loop
// runs, on the main thread. However many connections come, at most
// AcceptGate::kMaxConnections are served at once (the rest wait in the
// kernel's queue), so the listener holds at most that many descriptors and
// its own; see AcceptGate.h.
//
// A second start's side (sendShowRequest): asks the running instance of the
// data directory to show its window. Blocking; needs no main loop.

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/GObjectRef.h"
#include "base/Result.h"
#include "instance/InstanceAddress.h"

namespace lockvale::instance {

// The GIO socket address of an instance address; the listener and the
// sender build it the same way.
GObjectRef<GSocketAddress> unixSocketAddress(const InstanceAddress& address);

// --- The running instance's side ---

class ShowRequestListener {
 public:
  using ShowHandler = std::function<void()>;

  // Only the holder of the instance lock listens: a socket file left at the
  // path by an instance that ended is removed first. `onShow` runs on the
  // main thread after every "show" request from a process of this user, at
  // most once per ShowPacing::kInterval (requests that come faster share
  // one); everything else is dropped. The connection is closed after the request,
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

// --- A second start's side ---

struct ShowRequestResult {
  enum class Outcome {
    Shown,            // the instance took the request
    NoAnswer,         // nobody listens, or the listener did not answer in time
    ForeignListener,  // the listener is not a process of this user: nothing was sent
  };
  Outcome outcome = Outcome::NoAnswer;
  // The listener's user id (ForeignListener), or -1 when it could not be told.
  long long listenerUser = -1;
};

// Connects, and before a byte is sent, asks the kernel who listens (the
// peer credentials of the connection): only a process of this very user is
// sent "show". The instance sends nothing back; it closes the connection
// within `timeout` when it took the request.
ShowRequestResult sendShowRequest(const InstanceAddress& address, std::chrono::seconds timeout);

}  // namespace lockvale::instance
