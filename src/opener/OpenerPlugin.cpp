#include "opener/OpenerPlugin.h"

#include <memory>
#include <string>
#include <utility>

#include "opener/OpenCommand.h"
#include "opener/OpenerFacility.h"
#include "opener/OpenerLinkScript.h"
#include "shell/WorkerPool.h"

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
  shell::WorkerPool workers{kOpenWorkers};

  explicit OpenService(OpenValidator validator) : validator(std::move(validator)) {
    launchers.openDetached = [this](std::string_view address) { return facility.openDetached(address); };
    launchers.openWith = [this](std::string_view address, std::string_view program) {
      return facility.openWith(address, program);
    };
  }
};

// Decoding, checking and launching all happen on a worker; the reply goes
// from there and the bridge carries it to the page.
shell::CommandFamily openerCommands(std::shared_ptr<OpenService> service) {
  shell::CommandFamily family{"opener", {}};
  family.addAsync("open", [service](const shell::CommandCall& call, shell::CommandReply reply) {
    service->workers.run([service, args = call.args, reply = std::move(reply)] {
      reply(runOpenRequest(args, service->validator, service->launchers));
    });
  });
  return family;
}

}  // namespace

shell::Plugin openerPlugin(std::function<Result<OpenerOpenSetting>()> readSetting) {
  auto initialise = [readSetting = std::move(readSetting)](shell::Application& application) -> Result<void> {
    Result<OpenerOpenSetting> setting = readSetting();
    if (!setting) return setting.error();
    Result<OpenValidator> validator = buildOpenValidator(*setting);
    if (!validator) return validator.error();
    application.bridge().addFamily(openerCommands(std::make_shared<OpenService>(std::move(*validator))));
    return success();
  };
  return shell::Plugin{"opener", std::move(initialise), {std::string(openerLinkScript())}};
}

}  // namespace lockvale::opener
