/*
 * Maps side buttons 8 and 9 to DOM values and builds the page script for one synthetic event. The
 * script's text is made only of fixed strings and numbers formatted here. It picks its target by
 * point, dispatches, and after a mouseup adds the history step guarded by defaultPrevented.
 */
#include "webview/SyntheticMouseEvent.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace lockvale::webview {
namespace {

constexpr unsigned kBackButton = 8;
constexpr unsigned kForwardButton = 9;

const char* boolean(bool value) { return value ? "true" : "false"; }

std::string integer(long long value) { return std::to_string(value); }

// What the page does after its listeners have seen the event.
const char* afterDispatch(const SyntheticMouseEvent& event) {
  // A mousedown never moves through the history, so it gets no trailing line.
  if (event.type == MouseEventType::Down) return "";
  return event.button == SideButton::Back ? "if (!event.defaultPrevented) window.history.back();\n"
                                          : "if (!event.defaultPrevented) window.history.forward();\n";
}

}  // namespace

std::optional<SideButton> sideButtonFor(unsigned nativeButton) {
  if (nativeButton == kBackButton) return SideButton::Back;
  if (nativeButton == kForwardButton) return SideButton::Forward;
  return std::nullopt;
}

int domButtonFor(SideButton button) { return button == SideButton::Back ? 3 : 4; }

int domButtons(const HeldButtons& held) {
  // Example: primary and back held gives 1 + 8 = 9; all five held gives 31.
  return (held.primary ? 1 : 0) + (held.secondary ? 2 : 0) + (held.middle ? 4 : 0) + (held.back ? 8 : 0) +
         (held.forward ? 16 : 0);
}

long long truncatedPosition(double position) {
  // NaN and both infinities give 0 here, before the clamp could turn an infinity into a limit.
  if (!std::isfinite(position)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // Clamp to the int32 range first, then truncate toward zero: 1e300 gives 2147483647 and -3.7
  // gives -3.
  return static_cast<long long>(std::trunc(std::fmin(std::fmax(position, kLowest), kHighest)));
}

std::string syntheticMouseEventScript(const SyntheticMouseEvent& event) {
  const std::string x = integer(truncatedPosition(event.x));
  const std::string y = integer(truncatedPosition(event.y));
  std::string script;
  script += "(function () {\n";
  script += "const x = " + x + ", y = " + y + ";\n";
  // Falls back to the root element when no element lies at the point, for example outside the
  // viewport; the guard after it covers a document without one.
  script += "const target = document.elementFromPoint(x, y) || document.documentElement;\n";
  script += "if (!target) return;\n";
  script += std::string("const event = new MouseEvent(\"") +
            (event.type == MouseEventType::Down ? "mousedown" : "mouseup") + "\", {\n";
  script += "  view: window, bubbles: true, cancelable: true, composed: true,\n";
  script += "  button: " + integer(domButtonFor(event.button)) + ", buttons: " + integer(event.buttons) + ",\n";
  script += "  clientX: x, clientY: y, screenX: window.screenX + x, screenY: window.screenY + y,\n";
  // A click count of 0 is reported as detail 1.
  script += "  detail: " + integer(event.clickCount == 0 ? 1 : event.clickCount) + ",\n";
  script += std::string("  ctrlKey: ") + boolean(event.modifiers.control) +
            ", shiftKey: " + boolean(event.modifiers.shift) + ", altKey: " + boolean(event.modifiers.alt) +
            ", metaKey: " + boolean(event.modifiers.super) + "\n";
  script += "});\n";
  // The derived positions would otherwise follow the page's scrolling and
  // the target's box; the event reports the view position in all of them.
  script += "for (const name of [\"x\", \"layerX\", \"pageX\"]) Object.defineProperty(event, name, {value: x});\n";
  script += "for (const name of [\"y\", \"layerY\", \"pageY\"]) Object.defineProperty(event, name, {value: y});\n";
  script += "event.cancelBubble = false;\n";
  // dispatchEvent runs the listeners synchronously, so defaultPrevented is settled by the time the
  // history line reads it.
  script += "target.dispatchEvent(event);\n";
  script += afterDispatch(event);
  script += "})();\n";
  return script;
}

}  // namespace lockvale::webview
