#pragma once
// Collects what the program registers (plugins, setup step, run callback)
// and builds the application on the GTK backend.

#include <memory>
#include <vector>

#include "base/Result.h"
#include "shell/Application.h"

namespace lockvale::shell {

// Initialises GTK on the calling thread, which must be the one that runs the
// loop; without a display this is the fatal stop that build() would make.
// build() calls it too; calling it earlier lets the web engine, which needs
// GTK, start before the application is built.
void initialiseGtk();

class ApplicationBuilder {
 public:
  // Records a plugin; it is initialised once the application has been built.
  ApplicationBuilder& plugin(Plugin plugin);
  ApplicationBuilder& setup(SetupStep step);
  ApplicationBuilder& onRunNotice(RunCallback callback);

  // Creates the GTK application (no application id, no flags) on the calling
  // thread, which must be the one that runs the loop, and registers it at once. A
  // failure to initialise GTK or to find a display is a fatal stop. Errors
  // of the later steps are returned.
  Result<std::unique_ptr<Application>> build(ShellConfiguration configuration);

 private:
  std::vector<Plugin> plugins_;
  SetupStep setup_;
  RunCallback runCallback_ = [](Application&, RunNotice) {};
};

}  // namespace lockvale::shell
