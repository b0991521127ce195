#pragma once
// The keys that reload the page, as in every desktop browser: F5 and Ctrl+R
// reload, Ctrl+Shift+R (also Ctrl+F5 and Shift+F5) reloads without the
// cache. Pure: the caller gives the key's GDK key value and the modifiers held.

#include <optional>

namespace lockvale::mainwindow {

enum class ReloadKind { Reload, BypassingCache };

struct HeldModifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
};

std::optional<ReloadKind> reloadShortcut(unsigned keyValue, HeldModifiers held);

}  // namespace lockvale::mainwindow
