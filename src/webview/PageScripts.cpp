#include "webview/PageScripts.h"

namespace lockvale::webview {

std::string wrapPluginScript(const std::string& source) {
  return "(function () { " + source + " })();";
}

std::vector<std::string> orderedPageScripts(const std::vector<PageScript>& bridgeScripts,
                                            const std::vector<PageScript>& pluginScripts) {
  std::vector<std::string> ordered;
  ordered.reserve(bridgeScripts.size() + pluginScripts.size());
  for (const PageScript& script : bridgeScripts) ordered.push_back(script.source);
  for (const PageScript& script : pluginScripts) ordered.push_back(wrapPluginScript(script.source));
  return ordered;
}

}  // namespace lockvale::webview
