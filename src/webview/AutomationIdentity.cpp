/*
 * Answers WebDriver automation for one engine context: connectAutomation hooks the context's
 * automation-started signal, and each new session is then given the program's name and version and
 * pointed at the entry's main view. The entry passed as signal data is read again by both handlers
 * later, so it must outlive the context.
 */
#include "webview/AutomationIdentity.h"

#include "base/BuildSettings.h"
#include "webview/WebContextRegistry.h"

namespace lockvale::webview {
namespace {

// The program never opens a second view: the session drives the main one.
WebKitWebView* existingMainView(WebKitAutomationSession*, gpointer data) {
  return static_cast<WebContextEntry*>(data)->mainView;
}

// Sets the session's application info and routes each create-web-view request of this session to
// existingMainView with the same entry.
void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, kAutomationBrowserName);
  webkit_application_info_set_version(info, build::kVersionMajor, build::kVersionMinor, build::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(existingMainView), data);
}

}  // namespace

void connectAutomation(WebContextEntry& entry) {
  g_signal_connect(entry.context.get(), "automation-started", G_CALLBACK(onAutomationStarted),
                   &entry);
}

}  // namespace lockvale::webview
