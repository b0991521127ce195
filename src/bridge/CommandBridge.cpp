/*
 * Takes command requests from web views on two channels, the command URI scheme and script
 * messages posted from the bridge's own script world, and sends both into handleRequest, each
 * wrapped in an Answer that knows how to reply on its channel. handleRequest bounds the size,
 * decodes the envelope, lets judgeAuthority weigh the key, view, channel and Origin header, then
 * asks the permission set whether the command may run before dispatching it to its family's
 * handler. Handlers reply through replyOnMainThread, which lets only the first reply through and
 * delivers it on the main thread. Script messages also carry key requests and document life
 * changes, which feed DocumentKeys and the EventHub, while process termination and view
 * destruction clear what the bridge kept for a view.
 */
#include "bridge/CommandBridge.h"

#include <libsoup/soup.h>

#include <atomic>
#include <cstdio>
#include <exception>

#include "base/EventLoop.h"
#include "base/GObjectRef.h"
#include "base/MainThread.h"
#include "bridge/BridgeScript.h"
#include "bridge/Envelope.h"
#include "bridge/RunKey.h"
#include "permissions/Admission.h"

namespace lockvale::bridge {
namespace {

// A request larger than kMaxEnvelopeBytes (refused on the scheme channel
// before it is read whole, on the message channel before it is parsed), or
// one that cannot be read.
constexpr const char* kTooLargeText = "the command request is too large or cannot be read";
// Dropped requests are kept unanswered, up to this many; older ones are
// ended with an error.
constexpr std::size_t kMaxUnanswered = 64;
// Used by the abandon half of each channel's Answer, when dropUnanswered lets go of a request it
// was keeping open.
constexpr const char* kAbandonedText = "the command request was not answered";

// User data of the script-message signal, so the static handler knows both the bridge and the
// view; owned by the view's user content manager, which deletes it through g_object_set_data_full.
struct ViewLink {
  CommandBridge* bridge;
  WebKitWebView* view;
};

// Reads the body in 64 KiB chunks until end of stream. No body gives an empty string; a read error
// gives nullopt, and so does passing kMaxEnvelopeBytes, checked after each chunk so reading stops
// within one chunk of the limit rather than after the whole body.
std::optional<std::string> readRequestBody(WebKitURISchemeRequest* request) {
  g_autoptr(GInputStream) body = webkit_uri_scheme_request_get_http_body(request);
  std::string text;
  if (!body) return text;
  char buffer[64 * 1024];
  for (;;) {
    const gssize got = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kMaxEnvelopeBytes) return std::nullopt;
  }
}

// Every reply is HTTP 200 with a JSON body, errors included, since the reply text itself carries
// "ok". The request's Origin is echoed in Access-Control-Allow-Origin ("null" when there was none)
// so the page may read the reply, and no-store keeps replies out of caches.
void respond(WebKitURISchemeRequest* request, const std::string& text, const std::string& origin) {
  g_autoptr(GBytes) bytes = g_bytes_new(text.data(), text.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.empty() ? "null" : origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// The view's pointer value, so DocumentKeys can match a view without holding a reference to it.
ViewId viewId(WebKitWebView* view) { return reinterpret_cast<ViewId>(view); }

// A message of the form "<prefix><key>" about a document's life.
std::optional<std::pair<CommandBridge::DocumentChange, std::string>> documentChangeOf(const std::string& text) {
  using Change = CommandBridge::DocumentChange;
  // Prefixes are tried in this order; the first that begins the text wins and the rest is taken as
  // the document key. For example, kDocumentGonePrefix followed by "abc" gives {Gone, "abc"}; text
  // with none of the prefixes is not a document change.
  for (const auto& [prefix, change] : {std::pair{std::string_view(kDocumentGonePrefix), Change::Gone},
                                       std::pair{std::string_view(kDocumentHiddenPrefix), Change::Hidden},
                                       std::pair{std::string_view(kDocumentShownPrefix), Change::Shown}}) {
    if (text.starts_with(prefix)) return std::pair{change, text.substr(prefix.size())};
  }
  return std::nullopt;
}

}  // namespace

// One remote key per bridge, handed to every non-vault document through the authority script.
// Document keys come from the same maker, and each document let go of also loses its event
// listeners.
CommandBridge::CommandBridge(EventLoop& loop, BridgeSettings settings)
    : loop_(loop),
      settings_(std::move(settings)),
      remoteKey_(newRunKey()),
      documentKeys_(newRunKey, [this](DocumentId document) { events_.forgetDocument(document); }) {}

CommandBridge::~CommandBridge() = default;

// The name is copied before the family is moved, because both are used in the same call; a family
// added again under the same name replaces the earlier one whole.
void CommandBridge::addFamily(CommandFamily family) {
  std::string name = family.name;
  families_.insert_or_assign(std::move(name), std::move(family));
}

// Order follows the two maps: by family name, then by command name within a family.
std::vector<std::string> CommandBridge::commandKeys() const {
  std::vector<std::string> keys;
  for (const auto& [name, family] : families_) {
    for (const auto& [command, handler] : family.commands) keys.push_back(name + "/" + command);
  }
  return keys;
}

// The privileged half first: it is then listening before the page-side
// interface exists (the interface also waits for it should it come later).
std::vector<BridgePageScript> CommandBridge::pageScripts() const {
  // The authority script gets the frontend location and the remote key and runs in kBridgeWorld;
  // the page-side script has an empty world, the page's own.
  return {
      BridgePageScript{authorityScript(settings_.originRule.frontendLocation, remoteKey_), kBridgeWorld},
      BridgePageScript{bridgeScript(), {}},
  };
}

void CommandBridge::attachView(WebKitWebView* view, const std::string& windowLabel, const std::string& webviewLabel) {
  // handleRequest looks these labels up for admission; a view that was never attached is judged
  // with empty labels.
  views_[view] = ViewLabels{windowLabel, webviewLabel};
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // Stored on the manager under one data key, so the link is deleted when the manager goes or when
  // the key is set again.
  auto* link = new ViewLink{this, view};
  g_object_set_data_full(G_OBJECT(manager), "lockvale-bridge-link", link,
                         [](gpointer data) { delete static_cast<ViewLink*>(data); });
  // The detailed signal name limits onScriptMessage to messages sent to the bridge's own handler.
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(onScriptMessage), link);
  // In the bridge's own world only: no page or frame can post to it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeMessageHandler, kBridgeWorld);
  // Both handlers get the bridge as a raw pointer, so the bridge has to outlive every view
  // attached to it.
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  g_signal_connect(view, "destroy", G_CALLBACK(onViewDestroyed), this);
}

// Every document the view had is gone with its process.
void CommandBridge::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer bridge) {
  // Only keys go here, and with them each document's listeners through the documentGone callback;
  // the view's labels stay, since the view lives on and may load again.
  static_cast<CommandBridge*>(bridge)->documentKeys_.forgetView(viewId(view));
}

// Clears the view from all three tables: its own listeners, its document keys (and their
// documents' listeners), and its labels.
void CommandBridge::onViewDestroyed(GtkWidget* view, gpointer data) {
  auto* bridge = static_cast<CommandBridge*>(data);
  bridge->events_.forgetView(WEBKIT_WEB_VIEW(view));
  bridge->documentKeys_.forgetView(viewId(WEBKIT_WEB_VIEW(view)));
  bridge->views_.erase(WEBKIT_WEB_VIEW(view));
}

// Returning TRUE tells the engine the message is handled and its reply will come through the held
// reply object, possibly after the signal has returned.
gboolean CommandBridge::onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                        gpointer data) {
  auto* link = static_cast<ViewLink*>(data);
  // An extra reference keeps the reply valid after this returns, since handlers may answer later;
  // send and abandon share it, and it is released when the last copy of the Answer goes.
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                 webkit_script_message_reply_unref);
  // The context is retained because the reply string is made in it when the answer is sent, which
  // may be later.
  auto context = GObjectRef<JSCContext>::retain(jsc_value_get_context(value));
  Answer answer{[held, context](const std::string& text) {
                  g_autoptr(JSCValue) replyValue = jsc_value_new_string(context.get(), text.c_str());
                  webkit_script_message_reply_return_value(held.get(), replyValue);
                },
                [held] { webkit_script_message_reply_return_error_message(held.get(), kAbandonedText); }};
  // A message that is not a string, or one that cannot be converted, leaves the text empty.
  std::string text;
  if (jsc_value_is_string(value)) {
    g_autofree char* chars = jsc_value_to_string(value);
    if (chars) text = chars;
  }
  // A key request, a document change, or else a command request on the Message channel, which
  // never has an Origin header.
  if (text == kDocumentKeyRequest) {
    link->bridge->answerKeyRequest(link->view, std::move(answer));
  } else if (auto change = documentChangeOf(text)) {
    link->bridge->followDocument(link->view, change->first, change->second);
    // A document change is acknowledged with a null value whatever followDocument decided.
    answer.send(encodeReply(nlohmann::json(nullptr)));
  } else {
    link->bridge->handleRequest(text, link->view, RequestChannel::Message, std::nullopt, std::move(answer));
  }
  return TRUE;
}

// Only the privileged half of a vault document asks: it alone can post here,
// and it asks only after checking its document's exact origin. The document
// starts as the one its view shows; its events are addressed by its id.
void CommandBridge::answerKeyRequest(WebKitWebView* view, Answer answer) {
  // issue may first let go of the view's oldest document if the view already holds kKeysPerView
  // keys. The new document is marked as shown in this view before its key and id are sent back.
  const std::string key = documentKeys_.issue(viewId(view));
  const DocumentId document = documentKeys_.owner(key)->document;
  events_.documentShown(view, document);
  answer.send(encodeReply(nlohmann::json{{"key", key}, {"document", document}}));
}

// A vault document's privileged half says when it goes into the page cache,
// comes back from it, or is gone for good (unloaded, or relaxed so that it
// wants no more commands): its key and its listeners go with it then.
void CommandBridge::followDocument(WebKitWebView* view, DocumentChange change, const std::string& key) {
  std::optional<KeyOwner> owner = documentKeys_.owner(key);
  // An unknown key, or one made for another view, is ignored without error.
  if (!owner || owner->view != viewId(view)) return;
  switch (change) {
    // Revoking also forgets the document's listeners through the documentGone callback; Hidden and
    // Shown keep the key and only pause or resume the document's events.
    case DocumentChange::Gone: documentKeys_.revoke(key); break;
    case DocumentChange::Hidden: events_.documentHidden(owner->document); break;
    case DocumentChange::Shown: events_.documentShown(view, owner->document); break;
  }
}

void CommandBridge::onSchemeRequest(WebKitURISchemeRequest* request, gpointer bridge) {
  static_cast<CommandBridge*>(bridge)->handleSchemeRequest(request);
}

void CommandBridge::handleSchemeRequest(WebKitURISchemeRequest* request) {
  // The extra reference keeps the request alive inside the Answer closures, because a handler may
  // answer after this returns.
  auto held = GObjectRef<WebKitURISchemeRequest>::retain(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* originValue = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  std::optional<std::string> origin;
  if (originValue) origin = std::string(originValue);
  // An absent Origin stays nullopt for judgeAuthority and becomes an empty string here, which
  // respond turns into "null".
  const std::string allowOrigin = origin.value_or("");
  Answer answer{[held, allowOrigin](const std::string& text) { respond(held.get(), text, allowOrigin); },
                [held] {
                  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, kAbandonedText);
                  webkit_uri_scheme_request_finish_error(held.get(), error);
                }};

  // An oversized or unreadable body is answered with an error before any envelope or key is looked
  // at.
  std::optional<std::string> body = readRequestBody(request);
  if (!body) {
    answer.send(encodeReply(Error{kTooLargeText}));
    return;
  }
  handleRequest(*body, webkit_uri_scheme_request_get_web_view(request), RequestChannel::Scheme, std::move(origin),
                std::move(answer));
}

void CommandBridge::handleRequest(const std::string& text, WebKitWebView* view, RequestChannel channel,
                                  std::optional<std::string> originHeader, Answer answer) {
  // Checked again because message-channel text never passes through readRequestBody.
  if (text.size() > kMaxEnvelopeBytes) {
    answer.send(encodeReply(Error{kTooLargeText}));
    return;
  }
  Result<Envelope> envelope = decodeEnvelope(text);
  if (!envelope) {
    answer.send(encodeReply(Error{"malformed command request: " + envelope.error().text}));
    return;
  }
  const RequestFacts facts{envelope->key, viewId(view), channel, std::move(originHeader)};
  RequestAuthority authority = judgeAuthority(facts, documentKeys_, remoteKey_, settings_.originRule);
  // The revocation happens whatever the kind, so a key that turned up where it does not belong is
  // dropped even when the request is also refused or dropped.
  if (authority.revokeKey) documentKeys_.revoke(envelope->key);
  if (authority.kind == RequestAuthority::Kind::Drop) {
    std::fputs("lockvale: dropped a command request that carried a wrong run key\n", stderr);
    // The request is kept open with no reply at all rather than answered with an error.
    dropUnanswered(std::move(answer));
    return;
  }
  if (authority.kind == RequestAuthority::Kind::Reject) {
    answer.send(encodeReply(Error{authority.errorText}));
    return;
  }

  const permissions::RequestOrigin& origin = authority.origin;
  auto labels = views_.find(view);
  const ViewLabels viewLabels = labels == views_.end() ? ViewLabels{} : labels->second;
  // Admission uses the envelope's full "family/command" key, the view's labels and the origin
  // judgeAuthority derived.
  permissions::RequestVerdict verdict = permissions::judgeRequest(*settings_.permissions, envelope->command,
                                                                  viewLabels.window, viewLabels.webview, origin);
  if (verdict.outcome != permissions::Enforcement::Dispatch) {
    answer.send(encodeReply(Error{verdict.errorText}));
    return;
  }

  // call.command is left for dispatch, which is where the key is split.
  CommandCall call;
  call.key = envelope->command;
  call.args = std::move(envelope->args);
  call.windowLabel = viewLabels.window;
  call.webviewLabel = viewLabels.webview;
  call.view = view;
  call.document = authority.document;
  call.grants = std::move(verdict.grants);
  dispatch(std::move(call), std::move(answer));
}

void CommandBridge::dispatch(CommandCall call, Answer answer) {
  // An unknown family and an unknown command within a known family both give the same "not found"
  // reply.
  const permissions::CommandKey key = permissions::splitCommandKey(call.key);
  auto family = families_.find(key.family);
  const CommandHandler* handler = nullptr;
  if (family != families_.end()) {
    auto command = family->second.commands.find(key.command);
    if (command != family->second.commands.end()) handler = &command->second;
  }
  if (!handler) {
    answer.send(encodeReply(Error{permissions::commandNotFoundText(call.key)}));
    return;
  }
  call.command = key.command;
  // The wrapper is made before the handler runs, so the handler may keep the reply and call it
  // later from any thread.
  CommandReply reply = replyOnMainThread(std::move(answer));
  try {
    (*handler)(call, reply);
  } catch (const std::exception& error) {
    // A handler that throws has not answered: a second reply is ignored.
    reply(Error{"command " + call.key + " failed: " + error.what()});
  }
}

CommandReply CommandBridge::replyOnMainThread(Answer answer) {
  // Shared by every copy of the reply; exchange lets only the first call through even across
  // threads, so a reply from a worker racing the exception path below sends once.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto shared = std::make_shared<Answer>(std::move(answer));
  EventLoop* loop = &loop_;
  return [answered, shared, loop](Result<nlohmann::json> result) {
    if (answered->exchange(true)) return;
    std::string text = encodeReply(result);
    // On the main thread the answer goes out at once; otherwise it is posted to the loop with the
    // encoded text, and the shared Answer keeps the channel's request alive until then.
    if (onMainThread()) {
      shared->send(text);
      return;
    }
    loop->post([shared, text = std::move(text)] { shared->send(text); });
  };
}

void CommandBridge::dropUnanswered(Answer answer) {
  dropped_.push_back(std::move(answer));
  // With kMaxUnanswered at 64, the 65th dropped request pushes out the first, which is ended
  // through abandon (when set) before it is destroyed.
  if (dropped_.size() <= kMaxUnanswered) return;
  if (dropped_.front().abandon) dropped_.front().abandon();
  dropped_.pop_front();
}

}  // namespace lockvale::bridge
