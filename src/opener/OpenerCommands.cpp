#include "opener/OpenerCommands.h"

#include <memory>
#include <string>
#include <utility>

#include "base/WorkerPool.h"
#include "opener/OpenCommand.h"
#include "opener/OpenValidator.h"
#include "opener/OpenerFacility.h"

namespace lockvale::opener {
namespace {

// A request holds a worker only while the launcher process is created, so
// two threads keep several requests moving.
constexpr int kOpenWorkers = 2;

// What every open request shares: read-only after initialisation.
struct OpenService {
  OpenValidator validator;
  OpenerFacility facility;
  OpenLaunchers launchers;
  WorkerPool workers{kOpenWorkers};

  explicit OpenService(OpenValidator validator) : validator(std::move(validator)) {
    launchers.openDetached = [this](std::string_view address) { return facility.openDetached(address); };
    launchers.openWith = [this](std::string_view address, std::string_view program) {
      return facility.openWith(address, program);
    };
  }
};

// Decoding, checking and launching all happen on a worker; the reply goes
// from there and the bridge carries it to the page.
bridge::CommandFamily openerCommands(std::shared_ptr<OpenService> service) {
  bridge::CommandFamily family{"opener", {}};
  family.addAsync("open", [service](const bridge::CommandCall& call, bridge::CommandReply reply) {
    service->workers.run([service, args = call.args, reply = std::move(reply)] {
      reply(runOpenRequest(args, service->validator, service->launchers));
    });
  });
  return family;
}

}  // namespace

Result<void> addOpenerCommands(bridge::CommandBridge& bridge, const OpenerOpenSetting& setting) {
  Result<OpenValidator> validator = buildOpenValidator(setting);
  if (!validator) return validator.error();
  bridge.addFamily(openerCommands(std::make_shared<OpenService>(std::move(*validator))));
  return success();
}

}  // namespace lockvale::opener
