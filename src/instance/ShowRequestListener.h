#pragma once
// The running instance's side of the hand-over: a Unix stream socket on which
// a second start asks for the window. Connections are taken on GLib's default
// main context, so requests are handled while the program's loop runs, on the
// main thread.

#include <gio/gio.h>

#include <functional>
#include <memory>

#include "base/Result.h"
#include "instance/InstanceAddress.h"
#include "shell/GObjectRef.h"

namespace lockvale::instance {

class ShowRequestListener {
 public:
  using ShowHandler = std::function<void()>;

  // Only the holder of the instance lock listens: a socket file left at the
  // path by an instance that ended is removed first. `onShow` runs on the
  // main thread for every "show" request from a process of this user;
  // everything else is dropped. The connection is closed after the request,
  // which is the requester's answer.
  static Result<std::unique_ptr<ShowRequestListener>> start(const InstanceAddress& address, ShowHandler onShow);

  ~ShowRequestListener();
  ShowRequestListener(const ShowRequestListener&) = delete;
  ShowRequestListener& operator=(const ShowRequestListener&) = delete;

 private:
  ShowRequestListener(shell::GObjectRef<GSocketService> service, ShowHandler onShow);
  static gboolean onIncoming(GSocketService* service, GSocketConnection* connection, GObject* source,
                             gpointer self);

  shell::GObjectRef<GSocketService> service_;
  shell::GObjectRef<GCancellable> cancellable_;
  // Shared with the connections still being read.
  std::shared_ptr<ShowHandler> onShow_;
};

}  // namespace lockvale::instance
