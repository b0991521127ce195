/*
 * Builds the GIO socket address for an instance address, passing the path with its explicit length
 * as a filesystem path.
 */
#include "instance/UnixSocketAddress.h"

namespace lockvale::instance {

GObjectRef<GSocketAddress> unixSocketAddress(const InstanceAddress& address) {
  return GObjectRef<GSocketAddress>::adopt(g_unix_socket_address_new_with_type(
      address.path.data(), static_cast<gint>(address.path.size()), G_UNIX_SOCKET_ADDRESS_PATH));
}

}  // namespace lockvale::instance
