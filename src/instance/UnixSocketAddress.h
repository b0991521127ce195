#pragma once
// The GIO socket address of an instance address; the listener and the
// sender build it the same way.

#include <gio/gio.h>

#include "instance/InstanceAddress.h"
#include "shell/GObjectRef.h"

namespace lockvale::instance {

shell::GObjectRef<GSocketAddress> unixSocketAddress(const InstanceAddress& address);

}  // namespace lockvale::instance
