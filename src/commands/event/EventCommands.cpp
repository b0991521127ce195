// event/*: pages listen for events and emit their own.

#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "shell/Shell.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

// Length is checked before characters, so an overlong name gets the length message even if it also
// holds other characters. A missing or non-string event returns requiredString's error unchanged.
Result<std::string> eventName(const bridge::CommandCall& call) {
  Result<std::string> event = bridge::requiredString(call.args, "event", call.command);
  if (!event) return event;
  if (event->size() > bridge::kMaxEventNameLength) {
    return bridge::invalidArgument(
        "event", call.command,
        "event names may be at most " + std::to_string(bridge::kMaxEventNameLength) + " characters long");
  }
  if (!bridge::isValidEventName(*event)) {
    return bridge::invalidArgument("event", call.command,
                                   "event names may hold only letters, digits, \"-\", \"/\", \":\" and \"_\"");
  }
  return event;
}

json payloadOf(const bridge::CommandCall& call) {
  // A missing payload becomes JSON null; any other JSON value is passed on as it is.
  auto it = call.args.find("payload");
  return it == call.args.end() ? json(nullptr) : *it;
}

// A target is a label, or an object that carries one ({"label": "main"}).
Result<std::string> targetLabel(const bridge::CommandCall& call) {
  // Both "main" and {"label": "main"} give "main"; a number, or an object whose label is not a
  // string, fails with an argument error.
  auto it = call.args.find("target");
  if (it == call.args.end())
    return bridge::invalidArgument("target", call.command, "command " + call.command + " missing required key target");
  if (it->is_string()) return it->get<std::string>();
  if (it->is_object() && it->contains("label") && (*it)["label"].is_string()) return (*it)["label"].get<std::string>();
  return bridge::invalidArgument("target", call.command, "expected a label or an object with a label");
}

}  // namespace

bridge::CommandFamily eventCommands(shell::Shell& shell) {
  bridge::EventHub& events = shell.bridge().events();
  bridge::CommandFamily family{"event", {}};
  family.add("listen", [&events](const bridge::CommandCall& call) -> Result<json> {
    Result<std::string> event = eventName(call);
    if (!event) return event.error();
    // Unlike app/register_listener, this passes the requesting web view's label along with the
    // view and document.
    Result<int> id = events.listen(call.view, call.document, call.webviewLabel, *event);
    if (!id) return id.error();
    return json(*id);
  });
  family.add("unlisten", [&events](const bridge::CommandCall& call) -> Result<json> {
    Result<std::string> event = eventName(call);
    if (!event) return event.error();
    // The key here is "eventId", while app/remove_listener reads "id".
    Result<std::int64_t> id = bridge::requiredInteger(call.args, "eventId", call.command);
    if (!id) return id.error();
    // Unlistening twice is harmless: the listener is gone either way.
    events.unlisten(call.document, *event, static_cast<int>(*id));
    return json(nullptr);
  });
  family.add("emit", [&events](const bridge::CommandCall& call) -> Result<json> {
    Result<std::string> event = eventName(call);
    if (!event) return event.error();
    // Sent with no target label, unlike emit_to.
    events.emit(*event, payloadOf(call));
    return json(nullptr);
  });
  family.add("emit_to", [&events](const bridge::CommandCall& call) -> Result<json> {
    // The target is resolved before the event name, so when both are wrong the target error is the
    // one reported.
    Result<std::string> target = targetLabel(call);
    if (!target) return target.error();
    Result<std::string> event = eventName(call);
    if (!event) return event.error();
    events.emit(*event, payloadOf(call), *target);
    return json(nullptr);
  });
  return family;
}

}  // namespace lockvale::commands
