/*
 * Decides which web answers and engine downloads may become saved files for one web view, and
 * carries each accepted download through a save dialog into a staged file that is then committed
 * or discarded. attach connects the view's load, policy and context-menu signals and the web
 * context's download-started signal. Committed loads and frame answers keep documents_ up to date,
 * and judgeDownload consults it. Each accepted download carries a Save record that the
 * decide-destination, failed and finished handlers share. Only one save dialog may be open at a
 * time (dialogOpen_), and a save from the context menu is recognised when the next download to
 * start matches menuAddress_.
 */
#include "downloads/DownloadSaving.h"

#include <libsoup/soup.h>

#include <optional>
#include <utility>

#include "base/GObjectRef.h"
#include "base/Log.h"
#include "downloads/SafeFileName.h"
#include "downloads/SaveDialog.h"
#include "downloads/SaveFolder.h"
#include "downloads/SaveMenuItems.h"
#include "downloads/StagedFile.h"

namespace lockvale::downloads {

// Per-download state, owned by the WebKitDownload through object data and freed with it; the
// failed and finished handlers and the dialog callback all reach it. An empty staged means no
// destination was chosen yet, and finishSave then does nothing.
struct DownloadSaving::Save {
  std::string name;                  // the name proposed, then the one chosen
  std::optional<StagedFile> staged;  // once the person chose where
  // Whether commit may overwrite an existing file, taken from the person's choice in the dialog.
  bool replace = false;
  bool cancelled = false;  // refused, or the person cancelled: nothing to tell
  // Set by the finished signal, so a dialog answer that arrives later knows the download is
  // already over.
  bool finished = false;
  // Either the engine's error message or a short-body message; once set, the staged file is
  // discarded instead of committed.
  std::optional<std::string> failure;
};

namespace {

// Object-data key under which each download's Save is stored and found by saveOf.
constexpr const char* kSaveKey = "lockvale-save";

DownloadSaving::Save* saveOf(WebKitDownload* download) {
  return static_cast<DownloadSaving::Save*>(g_object_get_data(G_OBJECT(download), kSaveKey));
}

// Yields the Referer header only when the request has one; otherwise nullopt, and judgeDownload is
// told there was no referrer.
std::optional<std::string> referrerOf(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (!referrer) return std::nullopt;
  return std::string(referrer);
}

// True only for a Content-Disposition whose type is "attachment", compared case-insensitively; a
// missing header or a type such as "inline" gives false. The disposition string belongs to the
// caller and is freed here.
bool isAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  char* disposition = nullptr;
  if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  const bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

void logRefusal(const std::string& address, const std::string& why) {
  logDebug("download of " + describeAddress(address) + " refused: " + why);
}

std::string homeFolder() { return g_get_home_dir(); }

// Passes the desktop's download folder when one is set, otherwise nullopt, and lets
// proposedSaveFolder choose, with the home folder as the fallback.
std::string saveFolder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return proposedSaveFolder(downloads ? std::optional<std::string>(downloads) : std::nullopt, homeFolder());
}

// Parent for the save dialog; null when the view is not inside a GtkWindow.
GtkWindow* windowOf(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// The engine reports a body cut short as a failure; a length that still
// falls short of the one announced is taken as one too.
std::optional<std::string> incompleteBody(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  // A content length of 0 means none was announced, so only an announced length can make a body
  // short: announced 1000 and received 800 gives the failure message, received 1000 gives none.
  const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
  if (announced == 0 || webkit_download_get_received_data_length(download) >= announced) return std::nullopt;
  return std::string("the download ended before all of it arrived");
}

// Failures of a cancelled save are dropped, so a refusal or a dismissed dialog shows nothing to
// the person.
void onFailed(WebKitDownload*, GError* error, gpointer data) {
  auto* save = static_cast<DownloadSaving::Save*>(data);
  if (save->cancelled) return;
  save->failure = error && error->message ? error->message : "the download failed";
}

// Runs when the download finishes. A cancelled save, or one with no staged file yet, shows nothing
// here; destinationChosen reports those that end while the dialog is open. On failure the staged
// file is discarded; otherwise it is committed, and the bar shows either the target path or the
// commit error.
void finishSave(WebKitDownload* download, DownloadSaving::Save& save, SaveOutcomeBar& outcomes) {
  if (save.cancelled || !save.staged) return;
  if (!save.failure) save.failure = incompleteBody(download);
  if (save.failure) {
    save.staged->discard();
    outcomes.showFailed(save.name, *save.failure);
    return;
  }
  const std::string target = save.staged->target();
  Result<void> committed = save.staged->commit(save.replace);
  if (committed) {
    outcomes.showSaved(target);
  } else {
    outcomes.showFailed(save.name, committed.error().text);
  }
}

}  // namespace

// The vault host seeds the document tracker; the outcome bar is held by reference, so it must
// outlive this object.
DownloadSaving::DownloadSaving(std::string vaultHost, SaveOutcomeBar& outcomes)
    : documents_(std::move(vaultHost)), outcomes_(outcomes) {}

// The handlers receive this as raw user data, so the object must stay alive as long as the view
// and its context can still emit these signals.
void DownloadSaving::attach(WebKitWebView* view) {
  view_ = view;
  // Files picked for an upload or chosen in a save dialog stay out of the
  // desktop's list of recent files: a vault export's name is nobody's business.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, NULL);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), this);
  // download-started belongs to the web context rather than the view, so onDownloadStarted filters
  // out downloads from any other view.
  g_signal_connect(webkit_web_view_get_context(view), "download-started", G_CALLBACK(onDownloadStarted), this);
}

std::optional<bool> DownloadSaving::judgeSaveNavigation(const url::Url& destination) const {
  // Only blob: and data: destinations are judged here; any other scheme yields nullopt, leaving
  // the decision to the caller. A refusal is logged with its reason.
  if (destination.scheme() != "blob" && destination.scheme() != "data") return std::nullopt;
  const SaveDecision decision = judgeDownload(DownloadRequest{destination.href(), std::nullopt}, documents_);
  if (!decision.save) logRefusal(destination.href(), decision.refusal);
  return decision.save;
}

// --- The window's documents ---------------------------------------------------

namespace {

// A history entry whose document had a frame of another origin is marked, so
// that the document keeps the mark when the back/forward cache brings it back.
constexpr const char* kForeignFrameKey = "lockvale-foreign-frame";

// Null when the view has no back/forward list or that list has no current item.
WebKitBackForwardListItem* currentEntry(WebKitWebView* view) {
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
  return history ? webkit_back_forward_list_get_current_item(history) : nullptr;
}

bool entryHadForeignFrame(WebKitWebView* view) {
  WebKitBackForwardListItem* entry = currentEntry(view);
  return entry && g_object_get_data(G_OBJECT(entry), kForeignFrameKey);
}

// Without a current history entry nothing is marked, and the mark cannot survive a return to the
// page.
void markForeignFrame(WebKitWebView* view) {
  if (WebKitBackForwardListItem* entry = currentEntry(view)) {
    g_object_set_data(G_OBJECT(entry), kForeignFrameKey, GINT_TO_POINTER(1));
  }
}

}  // namespace

void DownloadSaving::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // Only the committed stage is reported: the tracker learns the new top document's address and
  // whether its history entry already carries the foreign-frame mark.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* saving = static_cast<DownloadSaving*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  // An empty or unparsable URI is reported as about:blank.
  Result<url::Url> address = url::parse(uri ? uri : "");
  // An address that does not parse is no vault document.
  saving->documents_.topCommitted(address ? *address : url::parse("about:blank").value(), entryHadForeignFrame(view));
}

// --- Answers that become downloads ---------------------------------------------

// The view's own handler has left answers to the engine; this takes them.
gboolean DownloadSaving::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self) {
  // Only response decisions are handled here; returning FALSE leaves navigation and new-window
  // decisions to other handlers. Returning TRUE claims the decision, which judgeResponse always
  // settles by use, download or ignore.
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* saving = static_cast<DownloadSaving*>(self);
  saving->judgeResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  return TRUE;
}

void DownloadSaving::judgeResponse(WebKitResponsePolicyDecision* decision) {
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  Result<url::Url> address = url::parse(uri ? uri : "");
  // An answer with no parsable address or no response is ignored outright.
  if (!address || !response) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return;
  }
  const bool topFrame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  // The fate depends on the scheme, whether this is the top frame's main resource, the attachment
  // disposition, and whether the engine can display the MIME type.
  switch (responseFate(address->scheme(), topFrame, isAttachment(response),
                       webkit_response_policy_decision_is_mime_type_supported(decision))) {
    case ResponseFate::Show:
      // A sub-frame answer that is shown is reported to the tracker, and if the tracker then
      // counts a foreign frame, the current history entry is marked.
      if (!topFrame) {
        documents_.frameLoading(*address);
        if (documents_.foreignFrame()) markForeignFrame(view_);
      }
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
      return;
    // The answer becomes an engine download and passes through onDownloadStarted and startSave
    // like any other.
    case ResponseFate::Save: webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision)); return;
    case ResponseFate::Refuse:
      logDebug("frame answer from " + describeAddress(address->href()) + " refused: frames never show it");
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
      return;
  }
}

// --- Downloads -------------------------------------------------------------------

namespace {

// The bar comes from the user data given at connection; without a Save the download was never
// taken up by startSave, so nothing is reported.
void onFinished(WebKitDownload* download, gpointer bar) {
  DownloadSaving::Save* save = saveOf(download);
  if (!save) return;
  save->finished = true;
  finishSave(download, *save, *static_cast<SaveOutcomeBar*>(bar));
}

}  // namespace

void DownloadSaving::onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* saving = static_cast<DownloadSaving*>(self);
  // The context serves this view alone; anything else would be saved unasked
  // by the engine's own default, so it is stopped.
  if (webkit_download_get_web_view(download) != saving->view_) {
    logDebug("download not started by the window's view refused");
    // This decide-destination handler claims the choice, so no destination is picked for the
    // download before the cancel below takes effect.
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload*, gchar*, gpointer) -> gboolean { return TRUE; }), nullptr);
    webkit_download_cancel(download);
    return;
  }
  saving->startSave(download);
}

void DownloadSaving::startSave(WebKitDownload* download) {
  // The Save is attached before any handler is connected, so every handler can find it; the
  // destroy notify deletes it when the download is finalised.
  auto* save = new Save;
  g_object_set_data_full(G_OBJECT(download), kSaveKey, save, [](gpointer data) { delete static_cast<Save*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), this);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), save);
  // failed receives the Save directly, while finished looks it up by key and receives the outcome
  // bar instead.
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), &outcomes_);

  WebKitURIRequest* request = webkit_download_get_request(download);
  const std::string address = request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
  // A context-menu save is recognised only by the address of the very next download, and
  // menuAddress_ is cleared every time. If the menu saved X and the next download is X, it is
  // accepted without judging; if the next one is Y, the match is lost and Y is judged normally.
  const bool fromMenu = !menuAddress_.empty() && address == menuAddress_;
  menuAddress_.clear();
  SaveDecision decision = fromMenu ? SaveDecision{true, ""} : judgeDownload({address, referrerOf(request)}, documents_);
  // A second accepted download while a dialog is open is refused rather than queued.
  if (decision.save && dialogOpen_) decision = SaveDecision{false, "a save dialog is already open"};
  if (!decision.save) {
    logRefusal(address, decision.refusal);
    // cancelled is set before the cancel so that onFailed, onDecideDestination and finishSave all
    // stay silent for this download.
    save->cancelled = true;
    webkit_download_cancel(download);
  }
}

gboolean DownloadSaving::onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer self) {
  Save* save = saveOf(download);
  // Handled either way: the engine's own choice of destination never runs.
  if (!save || save->cancelled) return TRUE;
  static_cast<DownloadSaving*>(self)->askDestination(download, suggestedName ? suggestedName : "");
  return TRUE;
}

// The proposed name is sanitised first. dialogOpen_ stays true until the dialog answers. The
// download is retained so it is still alive then, and shared_from_this keeps this object alive
// too, so it must be owned by a shared_ptr.
void DownloadSaving::askDestination(WebKitDownload* download, const std::string& suggestedName) {
  Save* save = saveOf(download);
  save->name = safeFileName(suggestedName);
  dialogOpen_ = true;
  auto held = GObjectRef<WebKitDownload>::retain(download);
  askWhereToSave(windowOf(view_), saveFolder(), save->name,
                 [self = shared_from_this(), held](std::optional<SaveChoice> choice) {
                   self->dialogOpen_ = false;
                   self->destinationChosen(held.get(), std::move(choice));
                 });
}

void DownloadSaving::destinationChosen(WebKitDownload* download, std::optional<SaveChoice> choice) {
  Save* save = saveOf(download);
  if (!save) return;
  // It failed while the dialog was open.
  if (save->finished) {
    // finishSave returned early because no staged file existed, so the failure is shown only here,
    // and only if the person picked a place; dismissing the dialog after a failure shows nothing.
    if (choice && save->failure) outcomes_.showFailed(save->name, *save->failure);
    return;
  }
  // No choice means the dialog was dismissed; the download is cancelled quietly.
  if (!choice) {
    save->cancelled = true;
    webkit_download_cancel(download);
    return;
  }
  // The reported name becomes the basename of the chosen path, so /home/a/report.csv is shown as
  // report.csv.
  g_autofree char* chosenName = g_path_get_basename(choice->path.c_str());
  save->name = chosenName;
  // If the staging file cannot be created, the download is cancelled and the error is shown under
  // the chosen name.
  Result<StagedFile> staged = StagedFile::create(choice->path);
  if (!staged) {
    save->cancelled = true;
    webkit_download_cancel(download);
    outcomes_.showFailed(save->name, staged.error().text);
    return;
  }
  save->replace = choice->replace;
  save->staged.emplace(std::move(*staged));
  // The engine writes into the staging path; finishSave later commits it to the target,
  // overwriting only when replace is set.
  webkit_download_set_destination(download, save->staged->stagingPath().c_str());
}

// --- The context menu --------------------------------------------------------------

gboolean DownloadSaving::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                       gpointer self) {
  auto* saving = static_cast<DownloadSaving*>(self);
  // The menu item holds only a weak pointer, so activating it after this object is gone does
  // nothing.
  std::weak_ptr<DownloadSaving> weak = saving->weak_from_this();
  fitContextMenu(menu, hit, saving->documents_.vaultHost(), [weak](const std::string& address) {
    if (auto saving = weak.lock()) saving->saveFromMenu(address);
  });
  // Returning FALSE lets the fitted menu be shown.
  return FALSE;
}

void DownloadSaving::saveFromMenu(const std::string& address) {
  // While a dialog is open, a menu save is refused and menuAddress_ stays untouched.
  if (dialogOpen_) {
    logRefusal(address, "a save dialog is already open");
    return;
  }
  // Recorded before the download is started, so that startSave can match it against this
  // download's address.
  menuAddress_ = address;
  // The download goes on without this reference: the engine holds its own.
  (void)GObjectRef<WebKitDownload>::adopt(webkit_web_view_download_uri(view_, address.c_str()));
}

}  // namespace lockvale::downloads
