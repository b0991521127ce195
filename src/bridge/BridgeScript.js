// The page side of the command bridge, injected at document start into every
// top-level document before any of the page's own scripts. It gives the page
// window.__lockvale (invoke, listen, unlisten) and window.isLockvaleDesktop.
//
// This half runs in the page's own script world and holds no authority: it
// only hands request texts to the bridge's privileged half (AuthorityScript.js,
// in a script world of its own that page script cannot reach) through an
// event on the document, and takes the replies back the same way. Whatever a
// page does to this half, it can only send its own requests; which commands
// they reach is decided by the privileged half and the native side.
//
// Everything the interface calls later is captured now, before the page can
// replace it, so that a page's changes to built-ins cannot break a
// well-behaved page's requests.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__lockvale")) {
    return;
  }

  var DELIVERY_KEY = "@DELIVERY_KEY@";
  var REQUEST_EVENT = "@REQUEST_EVENT@";
  var REPLY_EVENT = "@REPLY_EVENT@";
  var READY_EVENT = "@READY_EVENT@";

  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseType = Promise;
  var MapType = Map;
  var CustomEventType = CustomEvent;
  var StringType = String;
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;
  var arrayPush = Array.prototype.push;
  var arrayShift = Array.prototype.shift;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var addListener = EventTarget.prototype.addEventListener;
  var call = Function.prototype.call;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var parseNumber = Number;
  var setTimer = window.setTimeout;
  var pageDocument = document;

  var pending = new MapType();  // request id -> {resolve, reject}
  var queued = [];              // request texts sent before the privileged half listened
  var nextId = 1;

  // Dispatched synchronously: the privileged half takes a request by
  // cancelling its event. Nobody took it: the privileged half is not
  // listening yet, so the request waits for its ready event.
  function hand(text) {
    var event = new CustomEventType(REQUEST_EVENT, { detail: text, cancelable: true });
    if (call.call(dispatch, pageDocument, event)) {
      call.call(arrayPush, queued, text);
    }
  }

  function onReady() {
    while (queued.length > 0) {
      hand(call.call(arrayShift, queued));
    }
  }

  // A reply is "<id>:<reply text>", the reply text {"ok":…,"value"|"error":…}.
  function onReply(event) {
    var detail = event.detail;
    if (typeof detail !== "string") {
      return;
    }
    var colon = call.call(indexOf, detail, ":");
    var id = parseNumber(call.call(slice, detail, 0, colon));
    var waiter = call.call(mapGet, pending, id);
    if (colon < 0 || waiter === undefined) {
      return;
    }
    call.call(mapDelete, pending, id);
    var reply;
    try {
      reply = parse(call.call(slice, detail, colon + 1));
    } catch (error) {
      waiter.reject("the command bridge sent a reply that cannot be read");
      return;
    }
    if (reply.ok === true) {
      waiter.resolve(reply.value);
    } else {
      waiter.reject(reply.error);
    }
  }

  function requestText(id, command, args, channel) {
    var argsText = args === undefined ? "{}" : stringify(args);
    if (argsText === undefined) {
      argsText = "null";
    }
    return '{"id":' + id + ',"cmd":' + stringify(StringType(command)) + ',"args":' + argsText +
      ',"channel":' + stringify(channel === "scheme" || channel === "message" ? channel : null) + "}";
  }

  // options.channel ("scheme" or "message") picks the channel; diagnostics only.
  function invoke(command, args, options) {
    var id = nextId++;
    var text;
    try {
      text = requestText(id, command, args, options && options.channel);
    } catch (error) {
      return PromiseType.reject("the arguments cannot be sent: " + StringType(error));
    }
    return new PromiseType(function (resolve, reject) {
      call.call(mapSet, pending, id, { resolve: resolve, reject: reject });
      hand(text);
    });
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

  // Capture listeners on the window run before any listener the page adds on
  // the document.
  call.call(addListener, window, REPLY_EVENT, onReply, true);
  call.call(addListener, window, READY_EVENT, onReady, true);

  var api = freeze({ invoke: invoke, listen: listen, unlisten: unlisten, __deliver: deliver });
  defineProperty(window, "__lockvale", { value: api, enumerable: false, writable: false, configurable: false });
  defineProperty(window, "isLockvaleDesktop", { value: true, enumerable: false, writable: false, configurable: false });
})();
