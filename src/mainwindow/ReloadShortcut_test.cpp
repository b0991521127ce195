/*
 * Checks reloadShortcut against a table of key values and held modifiers. Each row names its
 * keystroke, so a failing row shows up in the output.
 */
#include "mainwindow/ReloadShortcut.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <vector>

namespace lockvale::mainwindow {
namespace {

TEST(ReloadShortcut, KnowsTheBrowserReloadKeys) {
  struct Case {
    const char* name;
    unsigned key;
    HeldModifiers held;
    std::optional<ReloadKind> reload;
  };
  // Designated initialisers set only the named modifiers; the rest keep their false defaults.
  const HeldModifiers none;
  const HeldModifiers ctrl{.control = true};
  const HeldModifiers shift{.shift = true};
  const HeldModifiers ctrlShift{.control = true, .shift = true};
  // The Caps Lock rows pair a key value with the opposite Shift state, showing that Shift, not the
  // letter's case, picks the kind. The Super row also holds Control, so Super alone turns it down.
  const std::vector<Case> cases = {
      {"F5", GDK_KEY_F5, none, ReloadKind::Reload},
      {"Ctrl+R", GDK_KEY_r, ctrl, ReloadKind::Reload},
      {"Ctrl+R with Caps Lock", GDK_KEY_R, ctrl, ReloadKind::Reload},
      {"Ctrl+Shift+R", GDK_KEY_R, ctrlShift, ReloadKind::BypassingCache},
      {"Ctrl+Shift+R with Caps Lock", GDK_KEY_r, ctrlShift, ReloadKind::BypassingCache},
      {"Ctrl+F5", GDK_KEY_F5, ctrl, ReloadKind::BypassingCache},
      {"Shift+F5", GDK_KEY_F5, shift, ReloadKind::BypassingCache},
      // Typing an r, and other keys, stay the page's.
      {"r", GDK_KEY_r, none, std::nullopt},
      {"Shift+R", GDK_KEY_R, shift, std::nullopt},
      {"Ctrl+T", GDK_KEY_t, ctrl, std::nullopt},
      {"F4", GDK_KEY_F4, none, std::nullopt},
      {"F6", GDK_KEY_F6, none, std::nullopt},
      {"Alt+F5", GDK_KEY_F5, HeldModifiers{.alt = true}, std::nullopt},
      {"Ctrl+Alt+R", GDK_KEY_r, HeldModifiers{.control = true, .alt = true}, std::nullopt},
      {"Super+R", GDK_KEY_r, HeldModifiers{.control = true, .super = true}, std::nullopt},
  };
  // EXPECT rather than ASSERT lets every row run and report.
  for (const Case& c : cases) EXPECT_EQ(reloadShortcut(c.key, c.held), c.reload) << c.name;
}

}  // namespace
}  // namespace lockvale::mainwindow
