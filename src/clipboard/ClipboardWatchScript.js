// The clipboard watch script. It runs in a script world of its own, at
// document start, in top-level documents only: page script cannot run in this
// world, read its variables or replace the built-ins it uses, although both
// worlds share the document. Only this world can post to its message handler.
//
// In a document whose exact origin (scheme, host and port) is the vault
// origin, it reports each copy or cut that the engine fires (a person's
// Ctrl+C or Ctrl+X, the context menu, execCommand) with the text of the
// selection it copies, so that the program can tell the engine's write of
// that selection as the vault's. Copies whose data a page's handler sets, and
// navigator.clipboard writes, carry the engine's record of their origin and
// need no report. The text is posted to the program only: it is never kept
// here.
(function () {
  "use strict";
  var VAULT_ORIGIN = "@VAULT_ORIGIN@";
  var HANDLER_NAME = "@MESSAGE_HANDLER@";
  var LONGEST_TEXT = @LONGEST_TEXT@;
  var NO_BREAK_SPACE = /\u00a0/g;

  if (window.top !== window) {
    return;
  }
  // Both the address and the document's own origin: a sandboxed document on
  // the vault address has an opaque origin and is not the vault's.
  if (window.location.origin !== VAULT_ORIGIN || window.origin !== VAULT_ORIGIN) {
    return;
  }

  function isTextField(element) {
    return element instanceof HTMLTextAreaElement || element instanceof HTMLInputElement;
  }

  // What the engine writes for the selection: a text field's selected
  // characters, else the document's selection as text, with no-break spaces
  // as plain spaces.
  function selectedText() {
    var active = document.activeElement;
    var text = null;
    if (isTextField(active) && typeof active.selectionStart === "number") {
      text = active.value.substring(active.selectionStart, active.selectionEnd);
    } else {
      var selection = window.getSelection();
      text = selection ? selection.toString() : null;
    }
    return text === null ? null : text.replace(NO_BREAK_SPACE, " ");
  }

  function report(text) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    var handler = handlers ? handlers[HANDLER_NAME] : undefined;
    if (handler) {
      handler.postMessage(text).then(null, function () {});
    }
  }

  // Events that page script dispatches itself write nothing and are not
  // reported.
  function onCopy(event) {
    if (!event.isTrusted) {
      return;
    }
    var text = selectedText();
    if (text !== null && text.length <= LONGEST_TEXT) {
      report(text);
    }
  }

  window.addEventListener("copy", onCopy, true);
  window.addEventListener("cut", onCopy, true);
})();
