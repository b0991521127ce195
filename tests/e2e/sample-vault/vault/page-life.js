// Proves to a test that the document was not reloaded: lvLoadId is new for every load of
// a document, lvCounter only grows while the same document lives.
window.lvLoadId = Math.random().toString(36).slice(2) + Date.now().toString(36);
window.lvCounter = 0;
window.lvOpenResults = [];

// A recording spy in front of the page's own window.open, installed while the document
// loads and so before the desktop hook wraps window.open: lvOpenSpyCalls shows which calls
// reached the page's previous window.open, with what arguments and receiver.
window.lvOpenSpyCalls = [];
const lvPageOpen = window.open;
let lvCurrentOpen = function (...args) {
  window.lvOpenSpyCalls.push({
    args: args.map((a) => (a === undefined ? "<undefined>" : a === null ? "<null>" : String(a))),
    receiverIsWindow: this === window,
  });
  return lvPageOpen.apply(this, args);
};

// What later scripts install in this document: every replacement of window.open
// (lvOpenReplacements) and every capture-phase click listener added to document
// (lvCaptureClickListeners). A hook installed twice in one document shows up here.
window.lvOpenReplacements = 0;
Object.defineProperty(window, "open", {
  configurable: true,
  get: () => lvCurrentOpen,
  set: (value) => { window.lvOpenReplacements += 1; lvCurrentOpen = value; },
});
window.lvCaptureClickListeners = 0;
const lvAddListener = document.addEventListener;
document.addEventListener = function (type, listener, options) {
  const capture = options === true || (typeof options === "object" && options !== null && !!options.capture);
  if (type === "click" && capture) window.lvCaptureClickListeners += 1;
  return lvAddListener.call(this, type, listener, options);
};

function lvOpen(...args) {
  const opened = window.open(...args);
  window.lvOpenResults.push(opened === null || opened === undefined ? null : "window");
  return opened;
}

setInterval(() => {
  window.lvCounter += 1;
  const shown = document.getElementById("counter");
  if (shown) shown.textContent = String(window.lvCounter);
}, 100);

document.addEventListener("DOMContentLoaded", () => {
  const id = document.getElementById("load-id");
  if (id) id.textContent = window.lvLoadId;
});
