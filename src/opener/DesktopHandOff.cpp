#include "opener/DesktopHandOff.h"

#include <system_error>
#include <thread>
#include <utility>

#include "opener/OpenerFacility.h"

namespace lockvale::opener {

void handOffToDesktop(std::string address) {
  try {
    std::thread([address = std::move(address)] {
      (void)OpenerFacility().openAndWait(address);
    }).detach();
  } catch (const std::system_error&) {
    // No thread could be made: the launch is dropped like any other
    // failure of the hand-off; the navigation stays refused.
  }
}

}  // namespace lockvale::opener
