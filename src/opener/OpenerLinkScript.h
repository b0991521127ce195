#pragma once
// The opener's page script: clicks on links with target "_blank" become open
// requests to the desktop. Given to the web view as the opener plugin's page
// script, which wraps it in a function scope and injects it at document
// start into the top frame.

#include <string_view>

namespace lockvale::opener {

std::string_view openerLinkScript();

}  // namespace lockvale::opener
