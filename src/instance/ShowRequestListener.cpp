/*
 * Serves show requests on a Unix stream socket. start prepares the socket's directory, removes a
 * socket file left at the path, binds a GSocketService and connects onIncoming. Each connection
 * from this user becomes a heap PendingRequest whose ownership moves through the async reads:
 * readMore releases it into the read, onRead takes it back and either reads again or finishes. A
 * connection's reads are cancelled by its own deadline timer, or by the listener's cancellable,
 * which the destructor cancels.
 */
#include "instance/ShowRequestListener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/PrivateDirectory.h"
#include "instance/InstanceRequest.h"
#include "instance/UnixSocketAddress.h"

namespace lockvale::instance {
namespace {

using CancellableHold = GObjectRef<GCancellable>;

// Destroying detaches the timer from its context so onDeadline cannot fire after finish; the unref
// drops the reference from g_timeout_source_new.
struct SourceRelease {
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};

// One connection being read until its request is complete. Its reads end
// (cancelled) at its deadline or when the listener ends.
struct PendingRequest {
  GObjectRef<GSocketConnection> connection;
  CancellableHold cancellable;
  // The listener's cancellable; through listenerHandler, cancelling it cancels this connection's
  // cancellable.
  CancellableHold listenerCancellable;
  gulong listenerHandler = 0;
  std::unique_ptr<GSource, SourceRelease> deadline;
  // Shared with the listener, so the handler stays alive while any request is pending.
  std::shared_ptr<ShowRequestListener::ShowHandler> onShow;
  // Never longer than kRequestLimit, since each read asks only for the room left.
  std::string received;
  // The read target; it keeps its address while a read is pending because PendingRequest moves
  // only as a pointer.
  char chunk[kRequestLimit];
};

void readMore(std::unique_ptr<PendingRequest> pending);

// Each callback gets its own heap CancellableHold; releaseHold deletes it when the handler or
// source is dropped.
void cancelHeld(gpointer hold) { g_cancellable_cancel(static_cast<CancellableHold*>(hold)->get()); }

void releaseHold(gpointer hold) { delete static_cast<CancellableHold*>(hold); }

void onListenerCancelled(GCancellable*, gpointer hold) { cancelHeld(hold); }

gboolean onDeadline(gpointer hold) {
  cancelHeld(hold);
  return G_SOURCE_REMOVE;
}

// Both keep the connection's cancellable alive for themselves, so either may
// fire after the connection is gone.
void watchConnection(PendingRequest& pending, std::chrono::milliseconds deadline) {
  // The id is kept so that finish can disconnect the handler. If the listener is already
  // cancelled, the handler runs at once.
  pending.listenerHandler =
      g_cancellable_connect(pending.listenerCancellable.get(), G_CALLBACK(onListenerCancelled),
                            new CancellableHold(pending.cancellable), releaseHold);
  pending.deadline.reset(g_timeout_source_new(static_cast<guint>(deadline.count())));
  g_source_set_callback(pending.deadline.get(), onDeadline, new CancellableHold(pending.cancellable), releaseHold);
  // Attached to the default main context, so the timer fires on the loop's thread.
  g_source_attach(pending.deadline.get(), nullptr);
}

// Removes the timer and the listener hook before the close; the close is the requester's only
// answer.
void finish(PendingRequest& pending) {
  pending.deadline.reset();
  g_cancellable_disconnect(pending.listenerCancellable.get(), pending.listenerHandler);
  g_io_stream_close(G_IO_STREAM(pending.connection.get()), nullptr, nullptr);
}

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership that readMore released; the request is deleted on return unless it is
  // passed on to readMore.
  std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
  g_autoptr(GError) error = nullptr;
  gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  // An error, including cancellation at the deadline or by the listener, closes without showing.
  if (count < 0) return finish(*pending);
  pending->received.append(pending->chunk, static_cast<std::size_t>(count));
  // A count of 0 means the peer ended sending, so readRequest judges what has arrived as complete.
  switch (readRequest(pending->received, count == 0)) {
    case RequestReading::Incomplete:
      return readMore(std::move(pending));
    case RequestReading::Show:
      (*pending->onShow)();
      break;
    case RequestReading::Ignored:
      break;
  }
  finish(*pending);
}

void readMore(std::unique_ptr<PendingRequest> pending) {
  GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(pending->connection.get()));
  // With 2 bytes already received, the read asks for at most kRequestLimit − 2; once full, room is
  // 0 and the read returns 0, which onRead takes as the end.
  std::size_t room = kRequestLimit - pending->received.size();
  // Read out before pending.release(), because the order in which the call's arguments are
  // evaluated is unspecified.
  GCancellable* cancellable = pending->cancellable.get();
  char* chunk = pending->chunk;
  g_input_stream_read_async(input, chunk, room, G_PRIORITY_DEFAULT, cancellable, onRead, pending.release());
}

// The socket's directory is the user's own, but a data directory that
// existed before may be shared with others.
bool fromThisUser(GSocketConnection* connection) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GCredentials) credentials = g_socket_get_credentials(g_socket_connection_get_socket(connection), &error);
  if (!credentials) return false;
  uid_t peer = g_credentials_get_unix_user(credentials, &error);
  return error == nullptr && peer == getuid();
}

void removeStaleSocket(const InstanceAddress& address) {
  struct stat info {};
  // lstat does not follow a symlink; only a socket is unlinked, and any other file makes the bind
  // fail.
  if (lstat(address.path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(address.path.c_str());
}

// The fallback directory in the shared temp directory is made here, or used
// only if it is still the user's alone: anyone could have made the name first.
Result<void> preparePrivateDirectory(const InstanceAddress& address) {
  if (!address.privateDirectory) return success();
  return ensureSoleUserDirectory(*address.privateDirectory, getuid(), "instance socket directory");
}

}  // namespace

Result<std::unique_ptr<ShowRequestListener>> ShowRequestListener::start(const InstanceAddress& address,
                                                                       ShowHandler onShow,
                                                                       std::chrono::milliseconds deadline) {
  if (Result<void> prepared = preparePrivateDirectory(address); !prepared) {
    return Error{"cannot listen on " + address.path + ": " + prepared.error().text};
  }
  // Done before the bind, since binding to an existing path fails.
  removeStaleSocket(address);
  auto service = GObjectRef<GSocketService>::adopt(g_socket_service_new());
  GObjectRef<GSocketAddress> bindAddress = unixSocketAddress(address);
  g_autoptr(GError) error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), bindAddress.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    return Error{"cannot listen on " + address.path + ": " + (error ? error->message : "unknown error")};
  }
  std::unique_ptr<ShowRequestListener> listener(
      new ShowRequestListener(std::move(service), std::move(onShow), deadline));
  // The destructor disconnects by this pointer, so no incoming signal reaches a destroyed
  // listener.
  g_signal_connect(listener->service_.get(), "incoming", G_CALLBACK(onIncoming), listener.get());
  // Started only once the handler is connected.
  g_socket_service_start(listener->service_.get());
  return listener;
}

ShowRequestListener::ShowRequestListener(GObjectRef<GSocketService> service, ShowHandler onShow,
                                         std::chrono::milliseconds deadline)
    : service_(std::move(service)),
      cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())),
      deadline_(deadline),
      onShow_(std::make_shared<ShowHandler>(std::move(onShow))) {}

ShowRequestListener::~ShowRequestListener() {
  // The handler is disconnected and the socket closed before the cancel, so no new connection
  // starts once pending ones are told to end.
  g_signal_handlers_disconnect_by_data(service_.get(), this);
  g_socket_service_stop(service_.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  // Reads still pending end with an error and close their connections.
  g_cancellable_cancel(cancellable_.get());
}

gboolean ShowRequestListener::onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
  auto* listener = static_cast<ShowRequestListener*>(self);
  // A foreign connection is neither kept nor read.
  if (!fromThisUser(connection)) return TRUE;
  auto pending = std::make_unique<PendingRequest>();
  // Retained because the service's reference lasts only for the signal.
  pending->connection = GObjectRef<GSocketConnection>::retain(connection);
  pending->cancellable = CancellableHold::adopt(g_cancellable_new());
  pending->listenerCancellable = listener->cancellable_;
  pending->onShow = listener->onShow_;
  watchConnection(*pending, listener->deadline_);
  readMore(std::move(pending));
  return TRUE;
}

}  // namespace lockvale::instance
