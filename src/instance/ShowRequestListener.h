#pragma once
// The running instance's side of the hand-over: a Unix stream socket on which
// a second start asks for the window. Connections are taken on GLib's default
// main context, so requests are handled while the program's loop runs, on the
// main thread.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/Result.h"
#include "instance/InstanceAddress.h"
#include "base/GObjectRef.h"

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
  static constexpr std::chrono::milliseconds kRequestDeadline{2000};
  static Result<std::unique_ptr<ShowRequestListener>> start(const InstanceAddress& address, ShowHandler onShow,
                                                            std::chrono::milliseconds deadline = kRequestDeadline);

  ~ShowRequestListener();
  ShowRequestListener(const ShowRequestListener&) = delete;
  ShowRequestListener& operator=(const ShowRequestListener&) = delete;

 private:
  ShowRequestListener(GObjectRef<GSocketService> service, ShowHandler onShow,
                      std::chrono::milliseconds deadline);
  static gboolean onIncoming(GSocketService* service, GSocketConnection* connection, GObject* source,
                             gpointer self);

  GObjectRef<GSocketService> service_;
  // Cancelled when the listener ends; each connection's own cancellable follows it.
  GObjectRef<GCancellable> cancellable_;
  std::chrono::milliseconds deadline_;
  // Shared with the connections still being read.
  std::shared_ptr<ShowHandler> onShow_;
};

}  // namespace lockvale::instance
