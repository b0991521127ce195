/*
 * Builds a view's injection list: the bridge scripts are copied unchanged, then each other page
 * script is copied with its source wrapped in an immediately invoked function.
 */
#include "webview/PageScripts.h"

namespace lockvale::webview {

std::string wrapInOwnScope(const std::string& source) { return "(function () { " + source + " })();"; }

std::vector<PageScript> orderedPageScripts(const std::vector<PageScript>& bridgeScripts,
                                           const std::vector<PageScript>& pageScripts) {
  std::vector<PageScript> ordered = bridgeScripts;
  ordered.reserve(bridgeScripts.size() + pageScripts.size());
  for (const PageScript& script : pageScripts) {
    // Only the source changes; the allow list, block list and world are copied with the script.
    PageScript wrapped = script;
    wrapped.source = wrapInOwnScope(script.source);
    ordered.push_back(std::move(wrapped));
  }
  return ordered;
}

}  // namespace lockvale::webview
