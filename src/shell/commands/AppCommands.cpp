// app/*: what the application is, and application-event registrations.

#include "shell/Application.h"
#include "shell/bridge/Arguments.h"
#include "shell/commands/CommandFamilies.h"

namespace lockvale::shell {
namespace {

using nlohmann::json;

// The event name is checked before anything is registered, and the hub is told its registrations
// changed after each new one; the reply is the new listener's id, which a page needs to remove it
// later.
Result<json> registerListener(Application& application, const CommandCall& call) {
  Result<std::string> event = bridge::requiredString(call.args, "event", call.command);
  if (!event) return event.error();
  if (!isValidEventName(*event)) return bridge::invalidArgument("event", call.command, "not a valid event name");
  EventHub& events = application.bridge().events();
  // The listener is kept under the calling view and document.
  const int id = events.registerAppListener(call.view, call.document, *event);
  events.appRegistrationsChanged();
  return json(id);
}

Result<json> removeListener(Application& application, const CommandCall& call) {
  Result<std::string> event = bridge::requiredString(call.args, "event", call.command);
  if (!event) return event.error();
  Result<std::int64_t> id = bridge::requiredInteger(call.args, "id", call.command);
  if (!id) return id.error();
  // Removal is matched by view, event and id; when nothing matches, the page gets an error and no
  // change is signalled.
  if (!application.bridge().events().removeAppListener(call.view, *event, static_cast<int>(*id))) {
    return Error{"no application listener " + std::to_string(*id) + " for " + *event};
  }
  application.bridge().events().appRegistrationsChanged();
  return json(nullptr);
}

}  // namespace

CommandFamily appCommands(Application& application) {
  // The handlers hold the configuration by reference, so they read its current values at each call
  // and need the application to outlive the family.
  const ShellConfiguration& configuration = application.configuration();
  CommandFamily family{"app", {}};
  // The program cannot tell which package format installed it.
  family.add("bundle_type", [](const CommandCall&) -> Result<json> { return json(nullptr); });
  family.add("identifier", [&configuration](const CommandCall&) -> Result<json> {
    return json(configuration.applicationIdentifier);
  });
  family.add("name", [&configuration](const CommandCall&) -> Result<json> { return json(configuration.package.name); });
  // The shell is built and versioned with the program.
  family.add("shell_version", [&configuration](const CommandCall&) -> Result<json> {
    return json(configuration.package.version);
  });
  // version and shell_version both answer with the same package version.
  family.add("version", [&configuration](const CommandCall&) -> Result<json> {
    return json(configuration.package.version);
  });
  // The listener commands capture the application itself, since they reach the bridge's event hub
  // at call time.
  family.add("register_listener", [&application](const CommandCall& call) { return registerListener(application, call); });
  family.add("remove_listener", [&application](const CommandCall& call) { return removeListener(application, call); });
  return family;
}

}  // namespace lockvale::shell
