// The page side of the command bridge, injected at document start into every
// top-level document before any of the page's own scripts. It gives the page
// window.__lockvale (invoke, listen, unlisten) and window.isLockvaleDesktop.
//
// The run key lives only in this closure: it is never stored where another
// script or frame could read it, and it is written into request text by
// concatenation so that no page-defined toJSON or replacer ever sees it.
// Everything the bridge calls later is captured now, before the page can
// replace it.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__lockvale")) {
    return;
  }

  var REQUEST_KEY = "@REQUEST_KEY@";
  var DELIVERY_KEY = "@DELIVERY_KEY@";
  var CHANNEL_URL = "@CHANNEL_SCHEME@://localhost/";
  var HANDLER_NAME = "@MESSAGE_HANDLER@";

  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseType = Promise;
  var MapType = Map;
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;
  var call = Function.prototype.call;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var encode = encodeURIComponent;
  var fetchFunction = typeof window.fetch === "function" ? window.fetch : null;
  var responseText = typeof Response === "function" ? Response.prototype.text : null;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var messageHandler = handlers ? handlers[HANDLER_NAME] : null;
  var postMessage = messageHandler ? messageHandler.postMessage : null;
  var setTimer = window.setTimeout;

  function invokeMethod(method, target, argument) {
    return call.call(method, target, argument);
  }

  // The scheme channel is tried first; once the page's security policy (or
  // anything else) makes a fetch to it fail, this document uses script
  // messages instead.
  var schemeChannelWorks = fetchFunction !== null && responseText !== null;

  function requestText(command, args) {
    var argsText = args === undefined ? "{}" : stringify(args);
    if (argsText === undefined) {
      argsText = "null";
    }
    return '{"key":"' + REQUEST_KEY + '","cmd":' + stringify(String(command)) + ',"args":' + argsText + "}";
  }

  function settle(replyText) {
    var reply = parse(replyText);
    if (reply.ok === true) {
      return reply.value;
    }
    throw reply.error;
  }

  function sendByMessage(text) {
    if (postMessage === null) {
      return PromiseType.reject("the command bridge is not available in this document");
    }
    return invokeMethod(postMessage, messageHandler, text).then(settle);
  }

  function sendByScheme(command, text) {
    var options = { method: "POST", body: text, cache: "no-store" };
    return fetchFunction(CHANNEL_URL + encode(String(command)), options).then(
      function (response) {
        return invokeMethod(responseText, response).then(settle);
      },
      function () {
        schemeChannelWorks = false;
        return sendByMessage(text);
      });
  }

  // options.channel ("scheme" or "message") picks the channel; diagnostics only.
  function invoke(command, args, options) {
    var text;
    try {
      text = requestText(command, args);
    } catch (error) {
      return PromiseType.reject("the arguments cannot be sent: " + String(error));
    }
    var channel = options && options.channel;
    if (channel === "message" || (channel !== "scheme" && !schemeChannelWorks)) {
      return sendByMessage(text);
    }
    return sendByScheme(command, text);
  }

  var listeners = new MapType();

  function listen(eventName, callback) {
    if (typeof callback !== "function") {
      return PromiseType.reject("listen needs a callback function");
    }
    return invoke("event/listen", { event: eventName }).then(function (id) {
      call.call(mapSet, listeners, id, callback);
      return id;
    });
  }

  function unlisten(eventName, id) {
    call.call(mapDelete, listeners, id);
    return invoke("event/unlisten", { event: eventName, eventId: id });
  }

  // Called by the native side, with its own key, for each event that reaches
  // one of this document's listeners.
  function deliver(key, message) {
    if (key !== DELIVERY_KEY || message === null || typeof message !== "object") {
      return false;
    }
    var callback = call.call(mapGet, listeners, message.id);
    if (typeof callback !== "function") {
      return false;
    }
    try {
      callback({ event: message.event, id: message.id, payload: message.payload });
    } catch (error) {
      // A failing listener must not keep the others from their event.
      setTimer(function () { throw error; }, 0);
    }
    return true;
  }

  var api = freeze({ invoke: invoke, listen: listen, unlisten: unlisten, __deliver: deliver });
  defineProperty(window, "__lockvale", { value: api, enumerable: false, writable: false, configurable: false });
  defineProperty(window, "isLockvaleDesktop", { value: true, enumerable: false, writable: false, configurable: false });
})();
