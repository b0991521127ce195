// Presses on page elements that carry the drag-region attribute become window
// commands: a single press asks to start dragging the window, a double press
// to toggle its maximised state. Runs as one of the main window's page
// scripts, inside its own function scope, after the command bridge's scripts.
"use strict";

const ATTRIBUTE = "data-lockvale-drag-region";
const bridge = window.__lockvale;
const ElementType = Element;
const getAttribute = Element.prototype.getAttribute;

function isDragRegion(target) {
  if (!(target instanceof ElementType)) return false;
  const value = getAttribute.call(target, ATTRIBUTE);
  return value !== null && value !== "false";
}

// In the bubbling phase on the document, registered before any of the page's
// own scripts run: the pressed element, its ancestors and any capturing
// listener hear the press first; only later listeners on the document and the
// window do not.
document.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (!isDragRegion(event.target)) return;
  // No text cursor or selection starts, and no later listener sees the press.
  event.preventDefault();
  event.stopImmediatePropagation();
  if (!bridge) return;
  const command = event.detail === 2 ? "window/toggle_maximize" : "window/start_dragging";
  // A refused request (the window drag is refused to pages) needs no answer here.
  bridge.invoke(command).catch(() => {});
});
