// The privileged half of the command bridge. It runs in a script world of the
// bridge's own, injected at document start into top-level documents only:
// page script cannot run in this world, read its variables or change the
// built-ins it uses, although both worlds share the document. Only this world
// can post to the bridge's script-message handler.
//
// A document whose exact origin (scheme, host and port) is the vault origin
// asks the native side for a key and an id of its own and sends its requests
// with the key; every other document sends them with the run's remote key,
// with which the native side refuses every command. The page-world half
// (BridgeScript.js) hands requests over as "@REQUEST_EVENT@" events on the
// document; this half takes each by cancelling its event and answers with a
// "@REPLY_EVENT@" event.
//
// Events come the other way: the native side evaluates @DELIVER_FUNCTION@
// in this world of whatever document the view shows, addressed with the id
// of the document that listens. Only that document's half passes them on to
// its page half ("@EVENTS_EVENT@"); any other says "@DELIVERY_ELSEWHERE@", and
// the native side keeps them for the addressed document.
(function () {
  "use strict";
  var VAULT_ORIGIN = "@VAULT_ORIGIN@";
  var REMOTE_KEY = "@REMOTE_KEY@";
  var KEY_REQUEST = "@KEY_REQUEST@";
  var DOCUMENT_GONE = "@DOCUMENT_GONE@";
  var DOCUMENT_HIDDEN = "@DOCUMENT_HIDDEN@";
  var DOCUMENT_SHOWN = "@DOCUMENT_SHOWN@";
  var CHANNEL_URL = "@CHANNEL_SCHEME@://localhost/";
  var HANDLER_NAME = "@MESSAGE_HANDLER@";
  var REQUEST_EVENT = "@REQUEST_EVENT@";
  var REPLY_EVENT = "@REPLY_EVENT@";
  var READY_EVENT = "@READY_EVENT@";
  var EVENTS_EVENT = "@EVENTS_EVENT@";
  var RELAXED_EVENT = "@RELAXED_EVENT@";
  var RELAXED_REFUSAL = "@RELAXED_REFUSAL@";

  if (window.top !== window) {
    return;
  }
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers ? handlers[HANDLER_NAME] : undefined;
  if (!handler) {
    return;
  }

  // Both the address and the document's own origin: a sandboxed document on
  // the vault address has an opaque origin and is not the vault's.
  var isVaultDocument = window.location.origin === VAULT_ORIGIN && window.origin === VAULT_ORIGIN;
  var key = isVaultDocument ? null : REMOTE_KEY;
  var documentId = null;  // the address of this document's events
  var keyFailure = null;
  var waitingForKey = [];
  var schemeChannelWorks = typeof window.fetch === "function";
  var shown = true;
  var relaxed = false;

  function failureText(text) {
    return JSON.stringify({ ok: false, error: text });
  }

  // Once document.domain is set, a frame of a sibling domain that sets it
  // too can script this document: it could dispatch requests here and read
  // what comes back. From then on this document gets no command and no
  // event, and gives up its key. The page half reports a relaxation to its
  // own host (which leaves document.domain as it was); one to a parent
  // domain shows in document.domain itself.
  function isRelaxed() {
    if (!relaxed && document.domain !== window.location.hostname) {
      becomeRelaxed();
    }
    return relaxed;
  }

  function becomeRelaxed() {
    if (relaxed) {
      return;
    }
    relaxed = true;
    if (typeof key === "string" && key !== REMOTE_KEY) {
      post(DOCUMENT_GONE + key).then(null, function () {});
    }
  }

  function relaxedText(command) {
    return "Command " + command + RELAXED_REFUSAL;
  }

  function answer(request, replyText) {
    var text = isRelaxed() ? failureText(relaxedText(request.cmd)) : replyText;
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: request.id + ":" + text }));
  }

  function post(text) {
    return handler.postMessage(text);
  }

  // The scheme channel is tried first; once the page's security policy (or
  // anything else) makes a fetch to it fail, this document uses script
  // messages instead.
  function sendByScheme(command, text) {
    var init = Object.create(null);
    init.method = "POST";
    init.body = text;
    init.cache = "no-store";
    return fetch(CHANNEL_URL + encodeURIComponent(command), init).then(
      function (response) { return response.text(); },
      function () {
        schemeChannelWorks = false;
        return post(text);
      });
  }

  function send(request) {
    if (keyFailure !== null) {
      answer(request, failureText(keyFailure));
      return;
    }
    if (isRelaxed()) {
      answer(request, "");
      return;
    }
    var text = JSON.stringify({ key: key, cmd: request.cmd, args: request.args });
    var channel = request.channel;
    var sent = channel === "message" || (channel !== "scheme" && !schemeChannelWorks)
      ? post(text)
      : sendByScheme(request.cmd, text);
    sent.then(
      function (replyText) { answer(request, replyText); },
      function (error) { answer(request, failureText("the command request failed: " + String(error))); });
  }

  // The request text is the page's: anything that is not a request with a
  // number id and a string command is answered (when it has an id) or ignored.
  function onRequest(event) {
    var text = event.detail;
    event.preventDefault();
    var request;
    try {
      request = JSON.parse(text);
    } catch (error) {
      return;
    }
    if (request === null || typeof request !== "object" || typeof request.id !== "number") {
      return;
    }
    if (typeof request.cmd !== "string") {
      answer(request, failureText("malformed command request: the command is not a string"));
      return;
    }
    if (key === null && !isRelaxed()) {
      waitingForKey.push(request);
      return;
    }
    send(request);
  }

  // Taken: the page half has seen the report (a report that finds nobody
  // listening is sent again by the page half).
  function onRelaxed(event) {
    event.preventDefault();
    becomeRelaxed();
  }

  function keyArrived(replyText) {
    var reply = null;
    try {
      reply = JSON.parse(replyText);
    } catch (error) {
      // Handled below as a failure.
    }
    var value = reply !== null && reply.ok === true ? reply.value : null;
    if (value !== null && typeof value === "object" && typeof value.key === "string" &&
        typeof value.document === "number") {
      key = value.key;
      documentId = value.document;
      if (relaxed) {
        post(DOCUMENT_GONE + key).then(null, function () {});
      }
    } else {
      keyFailure = "the command bridge is not available in this document: " +
        (reply !== null ? String(reply.error) : "no key");
    }
  }

  // Called by the native side, in this world of the document the view
  // shows, for the events addressed to document `address`. The listeners
  // have run when it returns.
  function deliver(address, messagesText) {
    if (documentId === null || address !== documentId || !shown) {
      return "@DELIVERY_ELSEWHERE@";
    }
    if (isRelaxed()) {
      return "@DELIVERY_CLOSED@";
    }
    var event = new CustomEvent(EVENTS_EVENT, { detail: messagesText, cancelable: true });
    return document.dispatchEvent(event) ? "@DELIVERY_CLOSED@" : "@DELIVERY_TAKEN@";
  }

  // A document kept in the page cache keeps its key and its listeners and
  // is handed nothing until it is shown again; one that is unloaded for good
  // lets the program drop them.
  function onPageHide(event) {
    if (typeof key !== "string" || key === REMOTE_KEY || relaxed) {
      return;
    }
    shown = false;
    if (event.persisted) {
      post(DOCUMENT_HIDDEN + key).then(null, function () {});
    } else {
      post(DOCUMENT_GONE + key).then(null, function () {});
    }
  }

  function onPageShow(event) {
    if (!event.persisted) {
      return;
    }
    shown = true;
    if (typeof key === "string" && key !== REMOTE_KEY && !relaxed) {
      post(DOCUMENT_SHOWN + key).then(null, function () {});
    }
  }

  // document.open() takes every listener off the document and the window,
  // this world's too; the observer (which it leaves) puts them back and tells
  // the page half to send what it held back meanwhile.
  function listenOnWindow() {
    window.addEventListener(REQUEST_EVENT, onRequest, true);
    window.addEventListener(RELAXED_EVENT, onRelaxed, true);
    if (isVaultDocument) {
      window.addEventListener("pagehide", onPageHide, true);
      window.addEventListener("pageshow", onPageShow, true);
    }
  }

  Object.defineProperty(window, "@DELIVER_FUNCTION@", { value: deliver });
  if (isVaultDocument) {
    post(KEY_REQUEST).then(keyArrived, function (error) {
      keyFailure = "the command bridge is not available in this document: " + String(error);
    }).then(function () {
      var waiting = waitingForKey;
      waitingForKey = [];
      waiting.forEach(send);
    });
  }

  listenOnWindow();
  new MutationObserver(function () {
    listenOnWindow();
    document.dispatchEvent(new CustomEvent(READY_EVENT));
  }).observe(document, { childList: true });
  document.dispatchEvent(new CustomEvent(READY_EVENT));
})();
