#pragma once
// The opener's page script: clicks on links with target "_blank" become open
// requests to the desktop. The main window's view runs it wrapped in a
// function scope, at document start, in the top frame.

#include <string>
#include <string_view>

namespace lockvale::opener {

// The script as written, embedded when the program is built; it has the
// list of address prefixes still to be written in.
std::string_view openerLinkScriptTemplate();

// The script with the prefixes of the handed-off schemes written in.
std::string openerLinkScript();

}  // namespace lockvale::opener
