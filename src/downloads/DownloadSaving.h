#pragma once
// Saving the files that the vault page hands out (exports, attachments):
// every download of the window's view goes through here. One a document of
// the exact vault origin started (see SaveOrigin.h) opens the save dialog;
// any other is cancelled before a byte is written, with one debug line in
// the log. What the person chose is written through a StagedFile, and the
// outcome is shown in the window's SaveOutcomeBar.
//
// Also here: the view's answers that become downloads (attachments, types
// the engine does not show, blob: and data: addresses in the top frame),
// the context menu's items that save (only for addresses that may be saved)
// and the new-window items that never work in this window (removed), and
// the desktop's recent files, which nothing picked or saved here joins.

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "downloads/SaveDialog.h"
#include "downloads/SaveOrigin.h"
#include "downloads/SaveOutcomeBar.h"
#include "url/Url.h"

namespace lockvale::downloads {

class DownloadSaving : public std::enable_shared_from_this<DownloadSaving> {
 public:
  DownloadSaving(std::string vaultHost, SaveOutcomeBar& outcomes);
  DownloadSaving(const DownloadSaving&) = delete;
  DownloadSaving& operator=(const DownloadSaving&) = delete;

  // Connects to the view, its context and the context menu. The view's own
  // navigation handler must already be connected: this one takes the
  // answers that it leaves to the engine. Main thread, once.
  void attach(WebKitWebView* view);

  // For the navigation gate, of a blob: or data: destination, which starts a
  // save when anything (the engine turns a navigation with the download
  // attribute into a download; any other ends as a saved answer): none for
  // other addresses; true when the save may go on; false when it is refused,
  // with the debug line already written.
  std::optional<bool> judgeSaveNavigation(const url::Url& destination) const;

  // The state of one download while it lasts (defined with the handlers).
  struct Save;

 private:
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static gboolean onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer self);
  static void onDownloadStarted(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                                gpointer self);

  void judgeResponse(WebKitResponsePolicyDecision* decision);
  void startSave(WebKitDownload* download);
  void askDestination(WebKitDownload* download, const std::string& suggestedName);
  void destinationChosen(WebKitDownload* download, std::optional<SaveChoice> choice);
  void saveFromMenu(const std::string& address);

  WindowDocuments documents_;
  SaveOutcomeBar& outcomes_;
  WebKitWebView* view_ = nullptr;  // the window's view: it outlives this
  bool dialogOpen_ = false;
  std::string menuAddress_;  // a context menu save on its way to download-started
};

}  // namespace lockvale::downloads
