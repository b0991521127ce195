#include "instance/ShowRequestSender.h"

#include <gio/gio.h>
#include <unistd.h>

#include "instance/InstanceRequest.h"
#include "instance/UnixSocketAddress.h"

namespace lockvale::instance {
namespace {

using Outcome = ShowRequestResult::Outcome;

// The user of the process that listens: the kernel recorded it when the
// listener called listen(), so the listener cannot pretend to be another.
// -1 when the credentials cannot be read.
long long listenerUser(GSocketConnection* connection) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GCredentials) credentials = g_socket_get_credentials(g_socket_connection_get_socket(connection), &error);
  if (!credentials) return -1;
  uid_t user = g_credentials_get_unix_user(credentials, &error);
  if (error) return -1;
  return static_cast<long long>(user);
}

bool writeAndAwaitClose(GSocketConnection* connection) {
  g_autoptr(GError) error = nullptr;
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  if (!g_output_stream_write_all(output, kShowRequest.data(), kShowRequest.size(), nullptr, nullptr, &error)) {
    return false;
  }
  // The instance sends nothing back: its close is the answer.
  GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  char ignored[16];
  for (;;) {
    gssize count = g_input_stream_read(input, ignored, sizeof ignored, nullptr, &error);
    if (count == 0) return true;
    if (count < 0) return false;
  }
}

}  // namespace

ShowRequestResult sendShowRequest(const InstanceAddress& address, std::chrono::seconds timeout) {
  g_autoptr(GSocketClient) client = g_socket_client_new();
  // The socket's timeout: it bounds the connect and every read and write.
  g_socket_client_set_timeout(client, static_cast<guint>(timeout.count()));
  GObjectRef<GSocketAddress> target = unixSocketAddress(address);
  g_autoptr(GSocketConnection) connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(target.get()), nullptr, nullptr);
  if (!connection) return {Outcome::NoAnswer, -1};

  const long long user = listenerUser(connection);
  if (user < 0 || user != static_cast<long long>(getuid())) return {Outcome::ForeignListener, user};
  if (!writeAndAwaitClose(connection)) return {Outcome::NoAnswer, user};
  return {Outcome::Shown, user};
}

}  // namespace lockvale::instance
