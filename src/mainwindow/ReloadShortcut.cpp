#include "mainwindow/ReloadShortcut.h"

#include <gdk/gdkkeysyms.h>

namespace lockvale::mainwindow {

std::optional<ReloadKind> reloadShortcut(unsigned keyValue, HeldModifiers held) {
  // Alt and Super combinations belong to the desktop and the page.
  if (held.alt || held.super) return std::nullopt;
  if (keyValue == GDK_KEY_F5) {
    return held.control || held.shift ? ReloadKind::BypassingCache : ReloadKind::Reload;
  }
  // With Shift held the key value is the capital letter (or, with Caps Lock
  // on, either); the Shift state decides.
  if ((keyValue == GDK_KEY_r || keyValue == GDK_KEY_R) && held.control) {
    return held.shift ? ReloadKind::BypassingCache : ReloadKind::Reload;
  }
  return std::nullopt;
}

}  // namespace lockvale::mainwindow
