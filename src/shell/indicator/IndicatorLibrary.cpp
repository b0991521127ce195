/*
 * Loads the indicator library by trying names in turn and fills an IndicatorApi with its
 * functions; any failure stops the process through fatalStop. indicatorApi keeps one loaded copy
 * for the whole process. The library handle is never closed, so the function pointers stay valid.
 */
#include "shell/indicator/IndicatorLibrary.h"

#include <dlfcn.h>

#include <string>

#include "base/FatalStop.h"

namespace lockvale::shell {
namespace {

constexpr const char* kLoadFailure = "Failed to load ayatana-appindicator3 or appindicator3 dynamic library";
constexpr const char* kMissingFunction =
    "Can't get the extern function. This shouldn't happen unless the linked library is wrong.";

std::string lastLoaderError() {
  const char* text = dlerror();
  return text ? text : "unknown loader error";
}

// Each failed name adds its loader error as a new line; if no name loads, the whole list is the
// fatal message.
void* openFirstLibrary(std::span<const char* const> libraryNames) {
  std::string message = kLoadFailure;
  for (const char* name : libraryNames) {
    // RTLD_NOW resolves the library's own dependencies at load time, so a broken install fails
    // here rather than at a later call.
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    message += "\n" + lastLoaderError();
  }
  fatalStop(message);
}

template <typename Function>
void resolve(void* library, const char* symbol, Function& slot) {
  dlerror();  // clear a stale error so a failure below is ours
  void* address = dlsym(library, symbol);
  if (!address) fatalStop(kMissingFunction);
  slot = reinterpret_cast<Function>(address);
}

}  // namespace

IndicatorApi loadIndicatorApi(std::span<const char* const> libraryNames) {
  void* library = openFirstLibrary(libraryNames);
  IndicatorApi api;
  resolve(library, "app_indicator_new", api.newIndicator);
  resolve(library, "app_indicator_set_status", api.setStatus);
  resolve(library, "app_indicator_set_icon_theme_path", api.setIconThemePath);
  resolve(library, "app_indicator_set_icon_full", api.setIconFull);
  resolve(library, "app_indicator_set_menu", api.setMenu);
  resolve(library, "app_indicator_set_label", api.setLabel);
  resolve(library, "app_indicator_set_title", api.setTitle);
  return api;
}

const IndicatorApi& indicatorApi() {
  static const IndicatorApi api = loadIndicatorApi(kIndicatorLibraryNames);
  return api;
}

}  // namespace lockvale::shell
