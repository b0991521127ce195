#pragma once
// The GIO socket address of an instance address; the listener and the
// sender build it the same way.

#include <gio/gio.h>

#include "instance/InstanceAddress.h"
#include "base/GObjectRef.h"

namespace lockvale::instance {

GObjectRef<GSocketAddress> unixSocketAddress(const InstanceAddress& address);

}  // namespace lockvale::instance
