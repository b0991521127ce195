#pragma once
// What a command handler is given and how it answers. Handlers run on the
// main thread; the reply may come later and from any thread (the bridge
// carries it back to the main thread before it reaches the page).

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/Result.h"
#include "bridge/DocumentKeys.h"
#include "permissions/CommandGrant.h"

namespace lockvale::bridge {

struct CommandCall {
  std::string key;      // "family/command"
  std::string command;  // the part after the family
  nlohmann::json args;  // always an object
  std::string windowLabel;
  std::string webviewLabel;
  WebKitWebView* view = nullptr;  // the requesting view; valid during the call
  DocumentId document = 0;        // the requesting vault document; 0 for any other
  std::vector<permissions::CommandGrant> grants;
};

using CommandReply = std::function<void(Result<nlohmann::json>)>;
using CommandHandler = std::function<void(const CommandCall&, CommandReply)>;
using SyncCommand = std::function<Result<nlohmann::json>(const CommandCall&)>;

// A family answers the commands it knows by name; any other command of the
// family is "not found".
struct CommandFamily {
  std::string name;
  std::map<std::string, CommandHandler> commands;

  // Adds a command that answers within the call.
  CommandFamily& add(const std::string& command, SyncCommand handler) {
    commands[command] = [handler = std::move(handler)](const CommandCall& call, CommandReply reply) {
      reply(handler(call));
    };
    return *this;
  }
  CommandFamily& addAsync(const std::string& command, CommandHandler handler) {
    commands[command] = std::move(handler);
    return *this;
  }
};

}  // namespace lockvale::bridge
