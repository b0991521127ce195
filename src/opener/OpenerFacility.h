#pragma once
// Hands an address (web, mailto:, tel: ...) to the desktop so that the
// user's default handler opens it, by running the first desktop launcher
// that can be started.

#include <functional>
#include <string_view>

#include "base/Result.h"

namespace lockvale::opener {

class OpenerFacility {
 public:
  // `underWsl` decides whether wslview heads the launcher list; the
  // default asks the process-wide probe.
  OpenerFacility();
  explicit OpenerFacility(std::function<bool()> underWsl);

  // Runs the first launcher that starts and waits for it. Its exit decides:
  // status 0 is success, anything else an error naming the launcher. When
  // none starts, the last start error.
  Result<void> openAndWait(std::string_view address) const;

  // Starts the first launcher that can be started, detached, and does not
  // look at its outcome. When none starts, the last start error.
  Result<void> openDetached(std::string_view address) const;

  // Starts only `program` detached, with the address as its one argument.
  Result<void> openWith(std::string_view address, std::string_view program) const;

 private:
  std::function<bool()> underWsl_;
};

}  // namespace lockvale::opener
