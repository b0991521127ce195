// app/*: what the application is, and application-event registrations.

#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "shell/Shell.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

// Registers an application-event listener for the calling view and document and returns the hub's
// listener id as JSON.
Result<json> registerListener(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::string> event = bridge::requiredString(call.args, "event", call.command);
  if (!event) return event.error();
  if (!bridge::isValidEventName(*event))
    return bridge::invalidArgument("event", call.command, "not a valid event name");
  bridge::EventHub& events = shell.bridge().events();
  Result<int> id = events.registerAppListener(call.view, call.document, *event);
  if (!id) return id.error();
  // Only a successful registration reaches this point, so a failed one never announces a change.
  events.appRegistrationsChanged();
  return json(*id);
}

Result<json> removeListener(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::string> event = bridge::requiredString(call.args, "event", call.command);
  if (!event) return event.error();
  Result<std::int64_t> id = bridge::requiredInteger(call.args, "id", call.command);
  if (!id) return id.error();
  // Removal is keyed by document, event and id. If nothing is removed the call fails, for example
  // "no application listener 7 for ready", unlike event/unlisten, which ignores a missing
  // listener.
  if (!shell.bridge().events().removeAppListener(call.document, *event, static_cast<int>(*id))) {
    return Error{"no application listener " + std::to_string(*id) + " for " + *event};
  }
  // Announced only after a listener was actually removed.
  shell.bridge().events().appRegistrationsChanged();
  return json(nullptr);
}

}  // namespace

// Handlers capture the shell and its configuration by reference, so both must outlive the returned
// family.
bridge::CommandFamily appCommands(shell::Shell& shell) {
  const shell::ShellConfiguration& configuration = shell.configuration();
  bridge::CommandFamily family{"app", {}};
  // The program cannot tell which package format installed it.
  family.add("bundle_type", [](const bridge::CommandCall&) -> Result<json> { return json(nullptr); });
  family.add("identifier", [&configuration](const bridge::CommandCall&) -> Result<json> {
    return json(configuration.applicationIdentifier);
  });
  family.add("name",
             [&configuration](const bridge::CommandCall&) -> Result<json> { return json(configuration.package.name); });
  // The shell is built and versioned with the program.
  family.add("shell_version", [&configuration](const bridge::CommandCall&) -> Result<json> {
    return json(configuration.package.version);
  });
  // version and shell_version return the same package version.
  family.add("version", [&configuration](const bridge::CommandCall&) -> Result<json> {
    return json(configuration.package.version);
  });
  family.add("register_listener", [&shell](const bridge::CommandCall& call) { return registerListener(shell, call); });
  family.add("remove_listener", [&shell](const bridge::CommandCall& call) { return removeListener(shell, call); });
  return family;
}

}  // namespace lockvale::commands
