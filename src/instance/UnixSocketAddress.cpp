#include "instance/UnixSocketAddress.h"

namespace lockvale::instance {

shell::GObjectRef<GSocketAddress> unixSocketAddress(const InstanceAddress& address) {
  GUnixSocketAddressType type = address.kind == InstanceAddress::Kind::Path ? G_UNIX_SOCKET_ADDRESS_PATH
                                                                            : G_UNIX_SOCKET_ADDRESS_ABSTRACT;
  return shell::GObjectRef<GSocketAddress>::adopt(
      g_unix_socket_address_new_with_type(address.name.data(), static_cast<gint>(address.name.size()), type));
}

}  // namespace lockvale::instance
