/*
 * Fills the placeholder in the embedded page script with the handed-off schemes' prefixes, written
 * as a JSON array.
 */
#include "opener/OpenerLinkScript.h"

#include <nlohmann/json.hpp>

#include "opener/HandedOffSchemes.h"

namespace lockvale::opener {

std::string openerLinkScript() {
  nlohmann::json prefixes = nlohmann::json::array();
  for (const HandedOffScheme& scheme : kHandedOffSchemes) prefixes.push_back(scheme.prefix);
  std::string script(openerLinkScriptTemplate());
  const std::string_view placeholder = "@HANDED_OFF_PREFIXES@";
  // The template must contain the placeholder: when find returns npos, replace throws
  // std::out_of_range.
  script.replace(script.find(placeholder), placeholder.size(), prefixes.dump());
  return script;
}

}  // namespace lockvale::opener
