// The clipboard glue, read top to bottom: reading the offer on the clipboard
// (only answers that come within the call count), the program's own offer in
// place of the engine's, its end, and the triggers that judge the offer.

#include "clipboard/VaultCopyGuard.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/GObjectRef.h"
#include "base/Log.h"
#include "clipboard/ClipboardWatchScript.h"
#include "clipboard/InputSerialWait.h"
#include "clipboard/PasteboardOrigin.h"
#include "clipboard/VaultCopyPolicy.h"

namespace lockvale::clipboard {
namespace {

// --- Reading the offer ------------------------------------------------------

using SelectionData = std::unique_ptr<GtkSelectionData, decltype(&gtk_selection_data_free)>;

// A read of one target. The process answers a read of its own offer within
// the call; any other answer comes later, from the main loop, and is dropped:
// by then the clipboard may hold something else.
struct PendingRead {
  bool answered = false;
  bool abandoned = false;
  GtkSelectionData* data = nullptr;
};

void onReadAnswered(GtkClipboard*, GtkSelectionData* data, gpointer pending) {
  auto* read = static_cast<PendingRead*>(pending);
  if (read->abandoned) {
    delete read;
    return;
  }
  read->answered = true;
  if (data && gtk_selection_data_get_length(data) >= 0) read->data = gtk_selection_data_copy(data);
}

// None when the read was not answered at once; a null pointer when it was
// answered without data.
std::optional<SelectionData> readAtOnce(GtkClipboard* clipboard, GdkAtom target) {
  auto* read = new PendingRead;
  gtk_clipboard_request_contents(clipboard, target, onReadAnswered, read);
  if (!read->answered) {
    read->abandoned = true;
    return std::nullopt;
  }
  SelectionData data(read->data, gtk_selection_data_free);
  delete read;
  return data;
}

std::string bytesOf(GtkSelectionData* data) {
  const gint length = gtk_selection_data_get_length(data);
  const guchar* bytes = gtk_selection_data_get_data(data);
  if (length <= 0 || !bytes) return {};
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

GdkAtom atom(const char* name) { return gdk_atom_intern_static_string(name); }

// What an offer is read as: its facts, and its targets for the take-over.
struct OfferRead {
  ClipboardOffer facts;
  std::vector<GdkAtom> targets;
};

// Whether two reads are of the same offer, as far as the program can tell.
bool sameOffer(const OfferRead& a, const OfferRead& b) {
  return a.facts.heldByThisProcess && b.facts.heldByThisProcess && a.targets == b.targets &&
         a.facts.text == b.facts.text && a.facts.writerOrigin == b.facts.writerOrigin;
}

std::vector<GdkAtom> readTargets(GtkClipboard* clipboard, bool& answered) {
  std::optional<SelectionData> data = readAtOnce(clipboard, atom("TARGETS"));
  answered = data.has_value();
  GdkAtom* atoms = nullptr;
  gint count = 0;
  std::vector<GdkAtom> targets;
  if (data && *data && gtk_selection_data_get_targets(data->get(), &atoms, &count)) {
    targets.assign(atoms, atoms + count);
    g_free(atoms);
  }
  return targets;
}

bool offers(const std::vector<GdkAtom>& targets, GdkAtom target) {
  for (GdkAtom offered : targets) {
    if (offered == target) return true;
  }
  return false;
}

std::optional<std::string> readWriterOrigin(GtkClipboard* clipboard, const std::vector<GdkAtom>& targets) {
  if (!offers(targets, atom(kEngineCustomDataTarget))) return std::nullopt;
  std::optional<SelectionData> data = readAtOnce(clipboard, atom(kEngineCustomDataTarget));
  if (!data || !*data) return std::nullopt;
  return pasteboardWriterOrigin(bytesOf(data->get()));
}

std::optional<std::string> readText(GtkClipboard* clipboard) {
  std::optional<SelectionData> data = readAtOnce(clipboard, atom("UTF8_STRING"));
  if (!data || !*data) return std::nullopt;
  g_autofree guchar* text = gtk_selection_data_get_text(data->get());
  if (!text) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text));
}

// The offer on the clipboard now. `programsOwn` is filled in by the caller.
OfferRead readOffer(GtkClipboard* clipboard) {
  OfferRead offer;
  GdkDisplay* display = gtk_clipboard_get_display(clipboard);
  // Another program's offer would be read through the display server: the
  // program never judges or copies it.
  if (!gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD)) return offer;
  bool answered = false;
  offer.targets = readTargets(clipboard, answered);
  if (!answered) return offer;
  offer.facts.heldByThisProcess = true;
  GdkAtom* atoms = offer.targets.data();
  const gint count = static_cast<gint>(offer.targets.size());
  offer.facts.hasText = gtk_targets_include_text(atoms, count);
  offer.facts.hasImage = gtk_targets_include_image(atoms, count, FALSE);
  if (!offer.facts.hasText || offer.facts.hasImage) return offer;
  offer.facts.writerOrigin = readWriterOrigin(clipboard, offer.targets);
  offer.facts.text = readText(clipboard);
  return offer;
}

// --- The program's own offer --------------------------------------------------

constexpr guint kTextInfo = 0;
constexpr guint kHintInfo = 1;
constexpr guint kFirstRawInfo = 2;
constexpr const char* kHeldOfferKey = "lockvale-vault-offer";
constexpr std::string_view kSecretHintValue = "secret";

// One target of the engine's offer other than its text, byte for byte.
struct RawTarget {
  GdkAtom target;
  GdkAtom type;
  gint format;
  std::string bytes;
};

struct HeldOffer {
  VaultCopyGuard::State* guard;
  std::string text;
  std::vector<RawTarget> raw;
};

// Targets that say something about the selection rather than hold data.
bool isProtocolTarget(GdkAtom target) {
  for (const char* name : {"TIMESTAMP", "TARGETS", "MULTIPLE", "SAVE_TARGETS", "DELETE", kPasswordManagerHint}) {
    if (target == atom(name)) return true;
  }
  return false;
}

bool isTextTarget(GdkAtom target) { return gtk_targets_include_text(&target, 1); }

// Every data target but the text ones (GTK serves those from the text), read
// at once; none when one cannot be read.
std::optional<std::vector<RawTarget>> readRawTargets(GtkClipboard* clipboard, const std::vector<GdkAtom>& targets) {
  std::vector<RawTarget> raw;
  for (GdkAtom target : targets) {
    if (isProtocolTarget(target) || isTextTarget(target)) continue;
    std::optional<SelectionData> data = readAtOnce(clipboard, target);
    if (!data) return std::nullopt;
    if (!*data) continue;
    raw.push_back(RawTarget{target, gtk_selection_data_get_data_type(data->get()),
                            gtk_selection_data_get_format(data->get()), bytesOf(data->get())});
  }
  return raw;
}

void serveHeldOffer(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
  const auto* held = static_cast<const HeldOffer*>(g_object_get_data(G_OBJECT(owner), kHeldOfferKey));
  if (!held) return;
  if (info == kTextInfo) {
    gtk_selection_data_set_text(data, held->text.data(), static_cast<gint>(held->text.size()));
  } else if (info == kHintInfo) {
    gtk_selection_data_set(data, atom(kPasswordManagerHint), 8,
                           reinterpret_cast<const guchar*>(kSecretHintValue.data()),
                           static_cast<gint>(kSecretHintValue.size()));
  } else if (info - kFirstRawInfo < held->raw.size()) {
    const RawTarget& raw = held->raw[info - kFirstRawInfo];
    gtk_selection_data_set(data, raw.type, raw.format, reinterpret_cast<const guchar*>(raw.bytes.data()),
                           static_cast<gint>(raw.bytes.size()));
  }
}

void heldOfferCleared(GtkClipboard*, gpointer owner);

}  // namespace

struct VaultCopyGuard::State {
  VaultCopyPolicy policy;
  std::chrono::milliseconds lifetime;
  GtkClipboard* clipboard;
  // Wayland: the take-over and the clearing wait for a newer input event.
  bool waitsForInput = false;
  GObjectRef<GObject> owner;  // of the program's offer while it is on the clipboard
  guint lifetimeTimer = 0;
  gulong ownerChangeHandler = 0;
  InputSerialWait inputWait;
  std::optional<OfferRead> offerToMark;    // the vault's offer, while it waits
  std::optional<OfferRead> lastAnnounced;  // the offer at the latest owner change
  std::set<guint16> keysDown;              // to tell a key's repeats from new presses

  OfferRead currentOffer() const;
  void ownerChanged();
  void settle(const OfferRead& offer);
  void guard(const OfferRead& offer);
  void inputArrived(InputEvent event);
  void lifetimeOver();
  void takeOver(const OfferRead& offer);
  void offerCleared(GObject* clearedOwner);
  void clearOwnOffer();
  void stopTimer();
  bool holdsOwnOffer() const { return owner && gtk_clipboard_get_owner(clipboard) == owner.get(); }
};

namespace {

void heldOfferCleared(GtkClipboard*, gpointer owner) {
  const auto* held = static_cast<const HeldOffer*>(g_object_get_data(G_OBJECT(owner), kHeldOfferKey));
  if (held) held->guard->offerCleared(G_OBJECT(owner));
}

gboolean onLifetimeOver(gpointer data) {
  auto* state = static_cast<VaultCopyGuard::State*>(data);
  state->lifetimeTimer = 0;
  state->lifetimeOver();
  return G_SOURCE_REMOVE;
}

GtkTargetList* heldOfferTargets(const HeldOffer& held) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, kTextInfo);
  gtk_target_list_add(list, atom(kPasswordManagerHint), 0, kHintInfo);
  for (guint i = 0; i < held.raw.size(); ++i) gtk_target_list_add(list, held.raw[i].target, 0, kFirstRawInfo + i);
  return list;
}

}  // namespace

void VaultCopyGuard::State::stopTimer() {
  if (lifetimeTimer) g_source_remove(lifetimeTimer);
  lifetimeTimer = 0;
}

// The same data as the engine's offer, plus the hint; no storing target is
// ever added (gtk_clipboard_set_can_store is not called). The previous
// owner is kept until the clipboard has let go of it.
void VaultCopyGuard::State::takeOver(const OfferRead& offer) {
  std::optional<std::vector<RawTarget>> raw = readRawTargets(clipboard, offer.targets);
  if (!raw || !offer.facts.text) return;
  auto newOwner = GObjectRef<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  auto* held = new HeldOffer{this, *offer.facts.text, std::move(*raw)};
  g_object_set_data_full(newOwner.get(), kHeldOfferKey, held,
                         [](gpointer data) { delete static_cast<HeldOffer*>(data); });

  GtkTargetList* list = heldOfferTargets(*held);
  gint count = 0;
  GtkTargetEntry* entries = gtk_target_table_new_from_list(list, &count);
  const bool taken = gtk_clipboard_set_with_owner(clipboard, entries, static_cast<guint>(count), serveHeldOffer,
                                                  heldOfferCleared, newOwner.get());
  gtk_target_table_free(entries, count);
  gtk_target_list_unref(list);
  if (!taken) {
    logWarning("could not mark the vault's copy on the clipboard as a secret");
    return;
  }
  stopTimer();
  inputWait.clearDropped();
  owner = std::move(newOwner);
  lifetimeTimer = g_timeout_add(static_cast<guint>(lifetime.count()), onLifetimeOver, this);
  logDebug("marked the vault's copy on the clipboard as a secret");
}

// The clipboard let go of one of the program's offers: someone copied, or
// the program cleared it.
void VaultCopyGuard::State::offerCleared(GObject* clearedOwner) {
  if (clearedOwner != owner.get()) return;
  stopTimer();
  inputWait.clearDropped();
  owner = GObjectRef<GObject>();
}

// Only while the offer is still the program's: a later copy is never touched.
void VaultCopyGuard::State::clearOwnOffer() {
  if (!holdsOwnOffer()) return;
  logDebug("cleared the vault's copy from the clipboard");
  gtk_clipboard_clear(clipboard);
}

void VaultCopyGuard::State::lifetimeOver() {
  if (!holdsOwnOffer()) return;
  if (waitsForInput) {
    inputWait.clearWanted();
    return;
  }
  clearOwnOffer();
}

OfferRead VaultCopyGuard::State::currentOffer() const {
  OfferRead offer = readOffer(clipboard);
  offer.facts.programsOwn = holdsOwnOffer();
  return offer;
}

// The display announces every offer on the clipboard, again each time the
// window gets the keyboard back.
void VaultCopyGuard::State::ownerChanged() {
  if (holdsOwnOffer()) return;
  lastAnnounced = currentOffer();
  settle(*lastAnnounced);
}

void VaultCopyGuard::State::settle(const OfferRead& offer) {
  if (offerToMark && sameOffer(*offerToMark, offer)) {
    if (lastAnnounced && sameOffer(*lastAnnounced, offer)) inputWait.offerAnnounced();
    return;
  }
  if (offerToMark) {
    offerToMark.reset();
    inputWait.markDropped();
  }
  if (policy.judge(offer.facts, Clock::now()) == OfferVerdict::Guard) guard(offer);
}

void VaultCopyGuard::State::guard(const OfferRead& offer) {
  if (!waitsForInput) {
    takeOver(offer);
    return;
  }
  offerToMark = offer;
  inputWait.markWanted(lastAnnounced && sameOffer(*lastAnnounced, offer));
  logDebug("the vault's copy on the clipboard waits for an input event to be marked");
}

// The offer is marked only if it is still the one that was judged.
void VaultCopyGuard::State::inputArrived(InputEvent event) {
  switch (inputWait.inputArrived(event)) {
    case InputAction::Mark: {
      const OfferRead judged = std::move(*offerToMark);
      offerToMark.reset();
      if (sameOffer(judged, currentOffer())) takeOver(judged);
      break;
    }
    case InputAction::Clear: clearOwnOffer(); break;
    case InputAction::Nothing: break;
  }
}

// --- Triggers -------------------------------------------------------------------

namespace {

void onOwnerChange(GtkClipboard*, GdkEvent*, gpointer state) {
  static_cast<VaultCopyGuard::State*>(state)->ownerChanged();
}

using EventCopy = std::unique_ptr<GdkEvent, decltype(&gdk_event_free)>;

// Whether an event from the display brings a serial to change the clipboard
// with: presses, releases and the keyboard coming to the window do; motion
// does not, nor do a key's repeats (GDK makes them up) or crossings (GTK
// makes some up while the pointer moves). The keyboard leaving brings one
// too, but a compositor may well refuse the clipboard to a window that has
// lost the keyboard, and the engine's offer would be gone with it.
bool bringsSerial(const GdkEvent& event, std::set<guint16>& keysDown) {
  switch (event.type) {
    case GDK_KEY_PRESS: return keysDown.insert(event.key.hardware_keycode).second;
    case GDK_KEY_RELEASE: keysDown.erase(event.key.hardware_keycode); return true;
    case GDK_FOCUS_CHANGE: keysDown.clear(); return event.focus_change.in;
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_END: return true;
    default: return false;
  }
}

// What reaches the view is judged by the event GTK is handling: for the
// focus changes it sends the view, the display's own.
gboolean onViewInput(GtkWidget*, GdkEvent*, gpointer data) {
  auto* state = static_cast<VaultCopyGuard::State*>(data);
  EventCopy current(gtk_get_current_event(), gdk_event_free);
  if (!current || current->any.send_event) return FALSE;
  state->inputArrived(InputEvent{gdk_event_get_time(current.get()), bringsSerial(*current, state->keysDown)});
  return FALSE;
}

gboolean onSelectionCopied(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<VaultCopyGuard::State*>(data);
  if (jsc_value_is_string(value)) {
    g_autofree char* text = jsc_value_to_string(value);
    if (text) {
      state->policy.selectionCopied(text, Clock::now());
      if (!state->holdsOwnOffer()) state->settle(state->currentOffer());
    }
  }
  g_autoptr(JSCValue) none = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, none);
  return TRUE;
}

}  // namespace

VaultCopyGuard::VaultCopyGuard(std::unique_ptr<State> state) : state_(std::move(state)) {}

// On Wayland a client may set or clear the clipboard only with the serial of
// an input event newer than the one that set it, and GDK uses the newest it
// has read. The engine's offer has used the copy's own, so an offer put in
// its place at once would be refused (seen on weston, whose own clipboard
// then keeps the engine's text alone): there the take-over and the clearing
// wait for the next press or release in the view, or the keyboard's coming
// back to the window (InputSerialWait).
std::shared_ptr<VaultCopyGuard> VaultCopyGuard::start(const VaultCopySettings& settings) {
  GdkDisplay* display = gdk_display_get_default();
  const bool wayland = display && GDK_IS_WAYLAND_DISPLAY(display);
  if (!display || (!wayland && !GDK_IS_X11_DISPLAY(display))) {
    logDebug("the vault's copies stay on the clipboard as the engine makes them on this display");
    return std::shared_ptr<VaultCopyGuard>(new VaultCopyGuard(nullptr));
  }
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  auto state = std::unique_ptr<State>(new State{VaultCopyPolicy(settings.vaultOrigin),
                                                settings.lifetime,
                                                clipboard,
                                                wayland,
                                                GObjectRef<GObject>(),
                                                0,
                                                0,
                                                {},
                                                {},
                                                {},
                                                {}});
  state->ownerChangeHandler = g_signal_connect(clipboard, "owner-change", G_CALLBACK(onOwnerChange), state.get());
  return std::shared_ptr<VaultCopyGuard>(new VaultCopyGuard(std::move(state)));
}

VaultCopyGuard::~VaultCopyGuard() {
  if (!state_) return;
  g_signal_handler_disconnect(state_->clipboard, state_->ownerChangeHandler);
  state_->stopTimer();
  if (state_->holdsOwnOffer()) gtk_clipboard_clear(state_->clipboard);
}

void VaultCopyGuard::watchView(WebKitWebView* view) {
  if (!state_) return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string signal = std::string("script-message-with-reply-received::") + kClipboardWatchHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(onSelectionCopied), state_.get());
  if (state_->waitsForInput) g_signal_connect(view, "event", G_CALLBACK(onViewInput), state_.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kClipboardWatchHandler,
                                                                         kClipboardWatchWorld);
}

void VaultCopyGuard::clearAtExit() {
  if (!state_) return;
  State& state = *state_;
  state.stopTimer();
  const bool vaultsCopy = state.holdsOwnOffer() || state.offerToMark ||
                          state.policy.judge(state.currentOffer().facts, Clock::now()) == OfferVerdict::Guard;
  if (!vaultsCopy) return;
  gtk_clipboard_clear(state.clipboard);
  // The loop has ended: nothing else sends the request to the display.
  gdk_display_flush(gtk_clipboard_get_display(state.clipboard));
  logDebug("cleared the vault's copy from the clipboard at exit");
}

}  // namespace lockvale::clipboard
