#pragma once
// The clipboard while the vault's text is on it. When VaultCopyPolicy finds
// that the offer on the clipboard is the vault's, the program takes the offer
// over: it offers the same data (text, HTML, the engine's own data, so that
// pasting anywhere, the vault included, works as before) plus the target
// kPasswordManagerHint with the data "secret", the convention by which
// clipboard-history tools skip an entry, and it never asks a clipboard
// manager to keep the offer (no SAVE_TARGETS, nothing stored at exit). It
// clears the offer when its lifetime is over and at the orderly exit, but
// only while the offer is still its own: whatever anyone copies later
// replaces it and is never touched.
//
// The offer is judged whenever the clipboard changes hands, and when the
// watch script reports a copy of a selection, whichever comes first. Only an
// offer of this process whose every part is read within the call is taken
// over, so what the program offers is exactly what the engine wrote. On
// Wayland the take-over and the clearing wait for the next press or release
// in the view (or the keyboard's coming back), whose serial lets a client
// change the clipboard (see start).
// Main thread only; GTK glue over VaultCopyPolicy and InputSerialWait.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <string>

namespace lockvale::clipboard {

inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";

struct VaultCopySettings {
  std::string vaultOrigin;  // serialised, e.g. "https://vault.example"
  std::chrono::milliseconds lifetime;
};

class VaultCopyGuard {
 public:
  // Starts watching the display's clipboard; on a display that is neither
  // X11 nor Wayland the guard does nothing. After GTK is initialised.
  static std::shared_ptr<VaultCopyGuard> start(const VaultCopySettings& settings);
  ~VaultCopyGuard();
  VaultCopyGuard(const VaultCopyGuard&) = delete;
  VaultCopyGuard& operator=(const VaultCopyGuard&) = delete;

  // Hears the watch script of `view` (which runs the script as a page script
  // in kClipboardWatchWorld), and on Wayland the view's input. Once per view.
  void watchView(WebKitWebView* view);

  // At the orderly exit: the vault's text leaves the clipboard with the
  // program, and no clipboard manager is left holding it.
  void clearAtExit();

  struct State;

 private:
  explicit VaultCopyGuard(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace lockvale::clipboard
