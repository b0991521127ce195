#pragma once
// Variables this process sets for the engine that it runs itself, and that
// the programs it starts for the user (a browser, a mail program) must not
// inherit: they would change how those programs run too.

#include <string>
#include <vector>

namespace lockvale {

// Sets NAME=value in this process's environment and keeps it from the
// programs it starts. Call before other threads run: the environment is not
// safe to change while another thread reads it.
void setForThisProcessOnly(const std::string& name, const std::string& value);

// This process's environment as "NAME=value" entries, without the variables
// set for this process only.
std::vector<std::string> environmentForStartedPrograms();

}  // namespace lockvale
