#pragma once
// The name people see for the program as a whole: what the desktop calls the
// application and what the accessibility bus announces for it. The program's
// file name stays what window managers and the desktop entry match on.

#include <string>

namespace lockvale::shell {

// Names the application. Call once, before GTK is initialised.
void nameApplication(const std::string& name);

// Makes the accessible application carry that name. GTK gives its
// accessible root the program's file name; called by initialiseGtk, once GTK
// has made the root.
void nameAccessibleApplication();

}  // namespace lockvale::shell
