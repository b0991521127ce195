#pragma once
// The gate that keeps the main window on the vault domain. Every navigation
// the web view is about to make is put to it; destinations off the vault
// domain are refused in the window, and the ones the desktop should open
// are handed to it. Each refusal leaves one debug line in the log saying
// what became of the address.
//
// The road of an external address to the desktop, whatever started it:
//   a link click, a link dropped on the view, location or window.open in a
//   page (the desktop hook, DesktopHookScript.js, turns clicks on external
//   links into location changes) -> the view's decide-policy and create
//   handlers (webview/WebView.cpp) -> NavigationPolicy::decide here ->
//   the hand-off thread and its limits (opener/DesktopHandOff.h), which runs
//   the desktop's launcher. The page command opener/open is the one other
//   road (opener/OpenCommand.h); docs/links.md compares the two.

#include <functional>
#include <string>
#include <string_view>

#include "opener/HandOffScheduler.h"
#include "url/Url.h"

namespace lockvale::mainwindow {

// Whether the scheme is one of the schemes handed to the desktop
// (opener/HandedOffSchemes.h).
bool isDesktopHandOffScheme(std::string_view scheme);

// What became of a refused navigation's address.
enum class RefusalOutcome {
  HandedOff,
  Duplicate,
  RateLimited,
  GesturesRateLimited,
  Busy,
  Stopped,
  GestureUsedUp,
  NotForTheDesktop,  // a scheme the desktop is never asked to open
};

RefusalOutcome refusalOutcomeOf(opener::HandOffAdmission admission);

// The log line for a refused navigation: the address (only the scheme for
// one that is not handed off: a data: address is page content) and why.
std::string describeRefusal(const url::Url& destination, RefusalOutcome outcome);

class NavigationPolicy {
 public:
  // `userGesture`: counted as the user's own (see UserGestureBudget in
  // opener/HandOffScheduler.h).
  using HandOff = std::function<opener::HandOffAdmission(std::string address, bool userGesture)>;

  // Whether a destination off the vault domain starts a save rather than
  // showing a page (a blob: or data: address with which a page saves).
  enum class SaveAnswer {
    NotASave,  // the gate decides as for any address
    Save,      // proceeds: the engine makes a download of it
    Refused,   // refused, and the save path has logged why
  };
  using SaveCheck = std::function<SaveAnswer(const url::Url& destination)>;

  NavigationPolicy(std::string vaultHost, HandOff handOff, SaveCheck startsSave = {});

  // A press of a mouse button, a key or a touch reached the view.
  void userInputArrived() { gestures_.inputArrived(); }

  // True: the navigation proceeds in the window. False: it is refused, and
  // its serialised address has been offered to the desktop when the scheme
  // allows. `engineFlaggedGesture`: the engine says user input started it.
  bool decide(const url::Url& destination, bool engineFlaggedGesture);

 private:
  RefusalOutcome handOff(const url::Url& destination, bool engineFlaggedGesture);

  std::string vaultHost_;
  HandOff handOff_;
  SaveCheck startsSave_;
  opener::UserGestureBudget gestures_;
};

}  // namespace lockvale::mainwindow
