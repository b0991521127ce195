// The page side of the command bridge, injected at document start into every
// top-level document before any of the page's own scripts. It gives the page
// window.__lockvale (invoke, listen, unlisten) and window.isLockvaleDesktop.
//
// This half runs in the page's own script world and holds no authority: it
// only hands request texts to the bridge's privileged half (AuthorityScript.js,
// in a script world of its own that page script cannot reach) through an
// event on the document, and takes the replies and the events addressed to
// this document back the same way. Whatever a page does to this half, it can
// only send its own requests; which commands they reach is decided by the
// privileged half and the native side, and which events reach this document
// by the privileged half of this document alone.
//
// Everything the interface calls later is captured now, before the page can
// replace it, so that a page's changes to built-ins cannot break a
// well-behaved page's requests.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__lockvale")) {
    return;
  }

  var REQUEST_EVENT = "@REQUEST_EVENT@";
  var REPLY_EVENT = "@REPLY_EVENT@";
  var READY_EVENT = "@READY_EVENT@";
  var EVENTS_EVENT = "@EVENTS_EVENT@";
  var RELAXED_EVENT = "@RELAXED_EVENT@";
  var RELAXED_REFUSAL = "@RELAXED_REFUSAL@";
  // Requests held back while the privileged half is not listening get their
  // answer within this time, at worst a refusal.
  var UNTAKEN_LIMIT_MS = 1000;

  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseType = Promise;
  var MapType = Map;
  var CustomEventType = CustomEvent;
  var StringType = String;
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;
  var mapForEach = Map.prototype.forEach;
  var arrayPush = Array.prototype.push;
  var arrayShift = Array.prototype.shift;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var addListener = EventTarget.prototype.addEventListener;
  var preventDefault = Event.prototype.preventDefault;
  var call = Function.prototype.call;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var describe = Object.getOwnPropertyDescriptor;
  var parseNumber = Number;
  var setTimer = window.setTimeout;
  var Observer = MutationObserver;
  var observe = MutationObserver.prototype.observe;
  var pageDocument = document;
  var pageLocation = window.location;
  var domainProperty = describe(Document.prototype, "domain");
  var hostnameOf = describe(Location.prototype, "hostname") || describe(pageLocation, "hostname");

  var pending = new MapType();  // request id -> {resolve, reject, command}
  var queued = [];              // {id, text} sent while the privileged half was not listening
  var queueTimer = null;
  var nextId = 1;
  var relaxed = false;          // document.domain was set: no commands, no events
  var relaxedReported = true;   // the privileged half has taken the report

  function relaxedText(command) {
    return "Command " + command + RELAXED_REFUSAL;
  }

  function settle(id, ok, value) {
    var waiter = call.call(mapGet, pending, id);
    if (waiter === undefined) {
      return;
    }
    call.call(mapDelete, pending, id);
    if (ok) {
      waiter.resolve(value);
    } else {
      waiter.reject(value);
    }
  }

  // Dispatched synchronously: the privileged half takes an event by
  // cancelling it.
  function offer(name, detail) {
    var event = new CustomEventType(name, { detail: detail, cancelable: true });
    return !call.call(dispatch, pageDocument, event);
  }

  // Nobody took a request: the privileged half is not listening (not yet,
  // or no longer: document.open() takes every listener off the document).
  // The request waits for its ready event, and gets an answer in any case.
  function hand(id, text) {
    if (offer(REQUEST_EVENT, text)) {
      return;
    }
    call.call(arrayPush, queued, { id: id, text: text });
    listenOnWindow();
    if (queueTimer === null) {
      queueTimer = setTimer(refuseUntaken, UNTAKEN_LIMIT_MS);
    }
  }

  function refuseUntaken() {
    queueTimer = null;
    while (queued.length > 0) {
      settle(call.call(arrayShift, queued).id, false, "the command bridge is not available in this document");
    }
  }

  function onReady() {
    if (!relaxedReported) {
      relaxedReported = offer(RELAXED_EVENT, null);
    }
    var waiting = queued;
    queued = [];
    while (waiting.length > 0) {
      var request = call.call(arrayShift, waiting);
      hand(request.id, request.text);
    }
  }

  // A reply is "<id>:<reply text>", the reply text {"ok":…,"value"|"error":…}.
  // Once the document is relaxed a frame could forge one: none is taken.
  function onReply(event) {
    var detail = event.detail;
    if (typeof detail !== "string" || relaxed) {
      return;
    }
    var colon = call.call(indexOf, detail, ":");
    var id = parseNumber(call.call(slice, detail, 0, colon));
    if (colon < 0 || call.call(mapGet, pending, id) === undefined) {
      return;
    }
    var reply;
    try {
      reply = parse(call.call(slice, detail, colon + 1));
    } catch (error) {
      settle(id, false, "the command bridge sent a reply that cannot be read");
      return;
    }
    settle(id, reply.ok === true, reply.ok === true ? reply.value : reply.error);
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
    if (isRelaxed()) {
      return PromiseType.reject(relaxedText(StringType(command)));
    }
    try {
      text = requestText(id, command, args, options && options.channel);
    } catch (error) {
      return PromiseType.reject("the arguments cannot be sent: " + StringType(error));
    }
    return new PromiseType(function (resolve, reject) {
      call.call(mapSet, pending, id, { resolve: resolve, reject: reject, command: StringType(command) });
      hand(id, text);
    });
  }

  var listeners = new MapType();  // event name -> Map(listener id -> callback)

  function listen(eventName, callback) {
    if (typeof callback !== "function") {
      return PromiseType.reject("listen needs a callback function");
    }
    return invoke("event/listen", { event: eventName }).then(function (id) {
      var ofEvent = call.call(mapGet, listeners, StringType(eventName));
      if (ofEvent === undefined) {
        ofEvent = new MapType();
        call.call(mapSet, listeners, StringType(eventName), ofEvent);
      }
      call.call(mapSet, ofEvent, id, callback);
      return id;
    });
  }

  function unlisten(eventName, id) {
    var ofEvent = call.call(mapGet, listeners, StringType(eventName));
    if (ofEvent !== undefined) {
      call.call(mapDelete, ofEvent, id);
    }
    return invoke("event/unlisten", { event: eventName, eventId: id });
  }

  function runListener(callback, message, id) {
    try {
      callback({ event: message.event, id: id, payload: message.payload });
    } catch (error) {
      // A failing listener must not keep the others from their event.
      setTimer(function () { throw error; }, 0);
    }
  }

  // The events addressed to this document, from its privileged half: one
  // delivery, every listener of each event in the order they were made.
  // The listeners of one event share its payload, as those of a DOM event do.
  function onEvents(event) {
    if (relaxed || typeof event.detail !== "string") {
      return;
    }
    call.call(preventDefault, event);
    var messages;
    try {
      messages = parse(event.detail);
    } catch (error) {
      return;
    }
    for (var m = 0; m < messages.length; m++) {
      var ofEvent = call.call(mapGet, listeners, StringType(messages[m].event));
      if (ofEvent === undefined) {
        continue;
      }
      // The listeners as they are now: one added by a listener waits for the
      // next event.
      var ids = [];
      var callbacks = [];
      call.call(mapForEach, ofEvent, function (callback, id) {
        call.call(arrayPush, ids, id);
        call.call(arrayPush, callbacks, callback);
      });
      for (var i = 0; i < callbacks.length; i++) {
        if (call.call(mapGet, ofEvent, ids[i]) === callbacks[i]) {
          runListener(callbacks[i], messages[m], ids[i]);
        }
      }
    }
  }

  // Setting document.domain, even to the document's own host, lets a frame
  // of a sibling domain that does the same script this document. From then
  // on the document gets no command and no event (the privileged half is
  // told and refuses too); what was asked is refused at once, since a reply
  // could now be forged.
  function isRelaxed() {
    if (!relaxed && domainProperty && hostnameOf &&
        call.call(domainProperty.get, pageDocument) !== call.call(hostnameOf.get, pageLocation)) {
      becomeRelaxed();
    }
    return relaxed;
  }

  function becomeRelaxed() {
    if (relaxed) {
      return;
    }
    relaxed = true;
    relaxedReported = offer(RELAXED_EVENT, null);
    var waiting = [];
    call.call(mapForEach, pending, function (waiter, id) { call.call(arrayPush, waiting, id); });
    for (var i = 0; i < waiting.length; i++) {
      settle(waiting[i], false, relaxedText(call.call(mapGet, pending, waiting[i]).command));
    }
  }

  function watchDomain() {
    if (!domainProperty || typeof domainProperty.set !== "function") {
      return;
    }
    var setDomain = domainProperty.set;
    defineProperty(Document.prototype, "domain", {
      get: domainProperty.get,
      set: function (value) {
        call.call(setDomain, this, value);
        if (this === pageDocument) {
          becomeRelaxed();
        }
      },
      enumerable: domainProperty.enumerable,
      configurable: false
    });
  }

  // Capture listeners on the window run before any listener the page adds on
  // the document. document.open() takes them off; they are put back at once.
  function listenOnWindow() {
    call.call(addListener, window, REPLY_EVENT, onReply, true);
    call.call(addListener, window, READY_EVENT, onReady, true);
    call.call(addListener, window, EVENTS_EVENT, onEvents, true);
  }

  listenOnWindow();
  watchDomain();
  // Runs after the privileged half's own observer: both halves listen again,
  // then what was held back is sent.
  call.call(observe, new Observer(function () {
    listenOnWindow();
    onReady();
  }), pageDocument, { childList: true });

  var api = freeze({ invoke: invoke, listen: listen, unlisten: unlisten });
  defineProperty(window, "__lockvale", { value: api, enumerable: false, writable: false, configurable: false });
  defineProperty(window, "isLockvaleDesktop", { value: true, enumerable: false, writable: false, configurable: false });
})();
