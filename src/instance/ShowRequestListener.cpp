#include "instance/ShowRequestListener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "instance/InstanceRequest.h"
#include "instance/UnixSocketAddress.h"

namespace lockvale::instance {
namespace {

// One connection being read until its request is complete.
struct PendingRequest {
  shell::GObjectRef<GSocketConnection> connection;
  shell::GObjectRef<GCancellable> cancellable;
  std::shared_ptr<ShowRequestListener::ShowHandler> onShow;
  std::string received;
  char chunk[kRequestLimit];
};

void readMore(std::unique_ptr<PendingRequest> pending);

void finish(PendingRequest& pending) {
  g_io_stream_close(G_IO_STREAM(pending.connection.get()), nullptr, nullptr);
}

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
  g_autoptr(GError) error = nullptr;
  gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (count < 0) return finish(*pending);
  pending->received.append(pending->chunk, static_cast<std::size_t>(count));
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
  std::size_t room = kRequestLimit - pending->received.size();
  GCancellable* cancellable = pending->cancellable.get();
  char* chunk = pending->chunk;
  g_input_stream_read_async(input, chunk, room, G_PRIORITY_DEFAULT, cancellable, onRead, pending.release());
}

// The data directory is private, but an abstract name is open to every
// local user, and a directory that existed before may be shared.
bool fromThisUser(GSocketConnection* connection) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GCredentials) credentials = g_socket_get_credentials(g_socket_connection_get_socket(connection), &error);
  if (!credentials) return false;
  uid_t peer = g_credentials_get_unix_user(credentials, &error);
  return error == nullptr && peer == getuid();
}

void removeStaleSocket(const InstanceAddress& address) {
  if (address.kind != InstanceAddress::Kind::Path) return;
  struct stat info {};
  if (lstat(address.name.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(address.name.c_str());
}

}  // namespace

Result<std::unique_ptr<ShowRequestListener>> ShowRequestListener::start(const InstanceAddress& address,
                                                                       ShowHandler onShow) {
  removeStaleSocket(address);
  auto service = shell::GObjectRef<GSocketService>::adopt(g_socket_service_new());
  shell::GObjectRef<GSocketAddress> bindAddress = unixSocketAddress(address);
  g_autoptr(GError) error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), bindAddress.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    return Error{"cannot listen on " + address.name + ": " + (error ? error->message : "unknown error")};
  }
  std::unique_ptr<ShowRequestListener> listener(new ShowRequestListener(std::move(service), std::move(onShow)));
  g_signal_connect(listener->service_.get(), "incoming", G_CALLBACK(onIncoming), listener.get());
  g_socket_service_start(listener->service_.get());
  return listener;
}

ShowRequestListener::ShowRequestListener(shell::GObjectRef<GSocketService> service, ShowHandler onShow)
    : service_(std::move(service)),
      cancellable_(shell::GObjectRef<GCancellable>::adopt(g_cancellable_new())),
      onShow_(std::make_shared<ShowHandler>(std::move(onShow))) {}

ShowRequestListener::~ShowRequestListener() {
  g_signal_handlers_disconnect_by_data(service_.get(), this);
  g_socket_service_stop(service_.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  // Reads still pending end with an error and close their connections.
  g_cancellable_cancel(cancellable_.get());
}

gboolean ShowRequestListener::onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
  auto* listener = static_cast<ShowRequestListener*>(self);
  if (!fromThisUser(connection)) return TRUE;
  auto pending = std::make_unique<PendingRequest>();
  pending->connection = shell::GObjectRef<GSocketConnection>::retain(connection);
  pending->cancellable = listener->cancellable_;
  pending->onShow = listener->onShow_;
  readMore(std::move(pending));
  return TRUE;
}

}  // namespace lockvale::instance
