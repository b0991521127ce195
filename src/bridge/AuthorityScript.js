// The privileged half of the command bridge. It runs in a script world of the
// bridge's own, injected at document start into top-level documents only:
// page script cannot run in this world, read its variables or change the
// built-ins it uses, although both worlds share the document. Only this world
// can post to the bridge's script-message handler.
//
// A document whose exact origin (scheme, host and port) is the vault origin
// asks the native side for a key of its own and sends its requests with it;
// every other document sends them with the run's remote key, with which the
// native side refuses every command. The page-world half (BridgeScript.js)
// hands requests over as "@REQUEST_EVENT@" events on the document; this half
// takes each by cancelling its event and answers with a "@REPLY_EVENT@" event.
(function () {
  "use strict";
  var VAULT_ORIGIN = "@VAULT_ORIGIN@";
  var REMOTE_KEY = "@REMOTE_KEY@";
  var KEY_REQUEST = "@KEY_REQUEST@";
  var DOCUMENT_GONE = "@DOCUMENT_GONE@";
  var CHANNEL_URL = "@CHANNEL_SCHEME@://localhost/";
  var HANDLER_NAME = "@MESSAGE_HANDLER@";
  var REQUEST_EVENT = "@REQUEST_EVENT@";
  var REPLY_EVENT = "@REPLY_EVENT@";
  var READY_EVENT = "@READY_EVENT@";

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
  var keyFailure = null;
  var waitingForKey = [];
  var schemeChannelWorks = typeof window.fetch === "function";

  function failureText(text) {
    return JSON.stringify({ ok: false, error: text });
  }

  function answer(id, replyText) {
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: id + ":" + replyText }));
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
      answer(request.id, failureText(keyFailure));
      return;
    }
    var text = JSON.stringify({ key: key, cmd: request.cmd, args: request.args });
    var channel = request.channel;
    var sent = channel === "message" || (channel !== "scheme" && !schemeChannelWorks)
      ? post(text)
      : sendByScheme(request.cmd, text);
    sent.then(
      function (replyText) { answer(request.id, replyText); },
      function (error) { answer(request.id, failureText("the command request failed: " + String(error))); });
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
      answer(request.id, failureText("malformed command request: the command is not a string"));
      return;
    }
    if (key === null) {
      waitingForKey.push(request);
      return;
    }
    send(request);
  }

  function keyArrived(replyText) {
    var reply = null;
    try {
      reply = JSON.parse(replyText);
    } catch (error) {
      // Handled below as a failure.
    }
    if (reply !== null && reply.ok === true && typeof reply.value === "string") {
      key = reply.value;
    } else {
      keyFailure = "the command bridge is not available in this document: " +
        (reply !== null ? String(reply.error) : "no key");
    }
  }

  // A document kept in the page cache keeps its key and its listeners; one
  // that is unloaded for good lets the program drop them.
  function onPageHide(event) {
    if (!event.persisted && typeof key === "string" && key !== REMOTE_KEY) {
      post(DOCUMENT_GONE + key).then(null, function () {});
    }
  }

  if (isVaultDocument) {
    window.addEventListener("pagehide", onPageHide, true);
    post(KEY_REQUEST).then(keyArrived, function (error) {
      keyFailure = "the command bridge is not available in this document: " + String(error);
    }).then(function () {
      var waiting = waitingForKey;
      waitingForKey = [];
      waiting.forEach(send);
    });
  }

  window.addEventListener(REQUEST_EVENT, onRequest, true);
  document.dispatchEvent(new CustomEvent(READY_EVENT));
})();
