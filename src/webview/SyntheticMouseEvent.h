#pragma once
// The page-side half of the mouse's back and forward side buttons: which
// buttons are held, the DOM `buttons` value, and the script that dispatches
// the synthetic mouse event and then moves through the history. No GTK here.

#include <optional>
#include <string>

namespace lockvale::webview {

// The two side buttons, as X and GDK number them (8 and 9).
enum class SideButton { Back, Forward };

std::optional<SideButton> sideButtonFor(unsigned nativeButton);

// The DOM `button` value a side button is reported with: 3 or 4.
int domButtonFor(SideButton button);

// The buttons held at the moment of an event, as the DOM `buttons` member
// counts them.
struct HeldButtons {
  bool primary = false;
  bool secondary = false;
  bool middle = false;
  bool back = false;
  bool forward = false;
};

// 1 primary, 2 secondary, 4 middle, 8 back, 16 forward, summed.
int domButtons(const HeldButtons& held);

// The side buttons' held state. The engine never sees these buttons, so no
// one else keeps track of them.
class SideButtonState {
 public:
  void press(SideButton button) { set(button, true); }
  void release(SideButton button) { set(button, false); }
  bool held(SideButton button) const { return button == SideButton::Back ? back_ : forward_; }

 private:
  void set(SideButton button, bool held) { (button == SideButton::Back ? back_ : forward_) = held; }
  bool back_ = false;
  bool forward_ = false;
};

// A position as the page is given it: truncated toward zero; not a number
// (or not finite) gives 0, and the value is kept within 32 bits so that it
// always formats as a plain integer.
long long truncatedPosition(double position);

struct Modifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
};

enum class MouseEventType { Down, Up };

struct SyntheticMouseEvent {
  MouseEventType type = MouseEventType::Down;
  SideButton button = SideButton::Back;
  int buttons = 0;  // the DOM `buttons`, after this event's change
  double x = 0;     // pointer position in the view
  double y = 0;
  unsigned clickCount = 1;
  Modifiers modifiers;
};

// The script evaluated in the page: it dispatches a MouseEvent at the element
// under the pointer and, after an uncancelled "mouseup", goes back (button 3)
// or forward (button 4) one history entry. Only numbers and booleans formatted
// here go into its text.
std::string syntheticMouseEventScript(const SyntheticMouseEvent& event);

}  // namespace lockvale::webview
