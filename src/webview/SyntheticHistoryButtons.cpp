#include "webview/SyntheticHistoryButtons.h"

#include <memory>

#include "webview/SyntheticMouseEvent.h"

namespace lockvale::webview {
namespace {

constexpr const char* kStateKey = "lockvale-side-buttons";

// GDK tracks buttons 1 to 3 in the modifier state; the side buttons are ours.
HeldButtons heldButtons(GdkModifierType state, const SideButtonState& sideButtons) {
  HeldButtons held;
  held.primary = (state & GDK_BUTTON1_MASK) != 0;
  held.middle = (state & GDK_BUTTON2_MASK) != 0;
  held.secondary = (state & GDK_BUTTON3_MASK) != 0;
  held.back = sideButtons.held(SideButton::Back);
  held.forward = sideButtons.held(SideButton::Forward);
  return held;
}

// On X11 the Super key arrives as a real modifier (Mod4); asking the keymap
// for the virtual ones turns it into GDK_SUPER_MASK.
Modifiers modifiersOf(GtkWidget* widget, GdkModifierType state) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(widget));
  gdk_keymap_add_virtual_modifiers(keymap, &state);
  Modifiers modifiers;
  modifiers.control = (state & GDK_CONTROL_MASK) != 0;
  modifiers.shift = (state & GDK_SHIFT_MASK) != 0;
  modifiers.alt = (state & GDK_MOD1_MASK) != 0;
  modifiers.super = (state & GDK_SUPER_MASK) != 0;
  return modifiers;
}

unsigned clickCountOf(const GdkEvent* event) {
  guint count = 0;
  return gdk_event_get_click_count(event, &count) && count > 0 ? count : 1;
}

// GDK reports a double or triple press twice: as a plain press, and right
// after it as a 2- or 3-press of its own. The plain one is passed over when
// its multiple is waiting, so the page sees one "mousedown" per press.
bool multiplePressFollows() {
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> next(gdk_event_peek(), gdk_event_free);
  return next && (next->type == GDK_2BUTTON_PRESS || next->type == GDK_3BUTTON_PRESS);
}

void dispatchToPage(WebKitWebView* view, const SyntheticMouseEvent& event) {
  const std::string script = syntheticMouseEventScript(event);
  // The page's own script world: its listeners see the event and may cancel it.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean onButtonEvent(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  std::optional<SideButton> button = sideButtonFor(event->button);
  if (!button) return FALSE;

  auto* state = static_cast<SideButtonState*>(data);
  const bool release = event->type == GDK_BUTTON_RELEASE;
  if (release) {
    state->release(*button);
  } else {
    state->press(*button);
    if (event->type == GDK_BUTTON_PRESS && multiplePressFollows()) return TRUE;
  }

  SyntheticMouseEvent synthetic;
  synthetic.type = release ? MouseEventType::Up : MouseEventType::Down;
  synthetic.button = *button;
  synthetic.buttons = domButtons(heldButtons(static_cast<GdkModifierType>(event->state), *state));
  synthetic.x = event->x;
  synthetic.y = event->y;
  synthetic.clickCount = clickCountOf(reinterpret_cast<GdkEvent*>(event));
  synthetic.modifiers = modifiersOf(widget, static_cast<GdkModifierType>(event->state));
  dispatchToPage(WEBKIT_WEB_VIEW(widget), synthetic);
  return TRUE;
}

}  // namespace

void installSyntheticHistoryButtons(WebKitWebView* view) {
  auto* state = new SideButtonState();
  g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                         [](gpointer kept) { delete static_cast<SideButtonState*>(kept); });
  g_signal_connect(view, "button-press-event", G_CALLBACK(onButtonEvent), state);
  g_signal_connect(view, "button-release-event", G_CALLBACK(onButtonEvent), state);
}

}  // namespace lockvale::webview
