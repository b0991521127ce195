#include "instance/ShowRequestSender.h"

#include <gio/gio.h>

#include "instance/InstanceRequest.h"
#include "instance/UnixSocketAddress.h"

namespace lockvale::instance {

bool sendShowRequest(const InstanceAddress& address, std::chrono::seconds timeout) {
  g_autoptr(GSocketClient) client = g_socket_client_new();
  // The socket's timeout: it bounds the connect and every read and write.
  g_socket_client_set_timeout(client, static_cast<guint>(timeout.count()));
  shell::GObjectRef<GSocketAddress> target = unixSocketAddress(address);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GSocketConnection) connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(target.get()), nullptr, &error);
  if (!connection) return false;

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

}  // namespace lockvale::instance
