#include "permissions/PagePermissionSet.h"

#include "base/MainWindowLabel.h"

namespace lockvale::permissions {

const std::vector<std::string>& admittedCommandKeys() {
  static const std::vector<std::string> keys = {
      // Application information.
      "app/bundle_type",
      "app/identifier",
      "app/name",
      "app/shell_version",
      "app/version",
      "app/register_listener",
      "app/remove_listener",
      // Events.
      "event/emit",
      "event/emit_to",
      "event/listen",
      "event/unlisten",
      // Images.
      "image/new",
      "image/from_bytes",
      "image/from_path",
      "image/rgba",
      "image/size",
      // Menus.
      "menu/append",
      "menu/create_default",
      "menu/get",
      "menu/insert",
      "menu/is_checked",
      "menu/is_enabled",
      "menu/items",
      "menu/new",
      "menu/popup",
      "menu/prepend",
      "menu/remove",
      "menu/remove_at",
      "menu/set_accelerator",
      "menu/set_as_app_menu",
      "menu/set_as_macos_help_menu",
      "menu/set_as_window_menu",
      "menu/set_as_macos_window_menu",
      "menu/set_checked",
      "menu/set_enabled",
      "menu/set_icon",
      "menu/set_text",
      "menu/text",
      // Paths.
      "path/basename",
      "path/dirname",
      "path/extname",
      "path/is_absolute",
      "path/join",
      "path/normalize",
      "path/resolve",
      "path/resolve_directory",
      // Resources.
      "resource/close",
      // Tray.
      "tray/get_by_id",
      "tray/new",
      "tray/remove_by_id",
      "tray/set_icon",
      "tray/set_icon_as_template",
      "tray/set_menu",
      "tray/set_show_menu_on_left_click",
      "tray/set_temp_dir_path",
      "tray/set_title",
      "tray/set_tooltip",
      "tray/set_visible",
      // Web views.
      "webview/list",
      "webview/toggle_devtools",
      "webview/position",
      "webview/size",
      // Windows: reading state, plus the one change a page may make, the maximise toggle.
      "window/available_monitors",
      "window/current_monitor",
      "window/cursor_position",
      "window/list",
      "window/inner_position",
      "window/inner_size",
      "window/toggle_maximize",
      "window/is_always_on_top",
      "window/is_closable",
      "window/is_decorated",
      "window/is_enabled",
      "window/is_focused",
      "window/is_fullscreen",
      "window/is_maximizable",
      "window/is_maximized",
      "window/is_minimizable",
      "window/is_minimized",
      "window/is_resizable",
      "window/is_visible",
      "window/monitor_from_point",
      "window/outer_position",
      "window/outer_size",
      "window/primary_monitor",
      "window/scale_factor",
      "window/theme",
      "window/title",
      // Opener: the only command that reaches outside the program.
      "opener/open",
  };
  return keys;
}

Result<PagePermissionSet> buildPagePermissionSet() {
  PagePermissionSet set;
  for (const std::string& key : admittedCommandKeys()) {
    // Each grant's window pattern is compiled and checked; a bad pattern
    // stops the build of the whole table rather than leave a grant out.
    Result<LabelGlob> window = LabelGlob::compile(kMainWindowLabel);
    if (!window) return window.error();
    CommandGrant grant;
    grant.originKind = CommandGrant::OriginKind::Local;
    grant.windowLabelPatterns.push_back(window->pattern());
    set.allowed[key].push_back(std::move(grant));
  }
  return set;
}

}  // namespace lockvale::permissions
