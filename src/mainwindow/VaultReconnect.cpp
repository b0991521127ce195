/*
 * Keeps one object per web view that turns the view's load signals, key presses, network-monitor
 * changes and a GLib timer into calls on a LoadRetry plan, then loads whatever address the plan
 * hands back. A failed load is classified and may arm a single timer; the timer firing, the
 * network returning or a reload key lets the plan pick a page to load again. A TLS failure is
 * remembered until the next load-failed so that its error is reported as a bad certificate.
 */
#include "mainwindow/VaultReconnect.h"

#include <gio/gio.h>

#include <optional>
#include <string>
#include <utility>

#include "base/Log.h"
#include "base/MainThread.h"
#include "mainwindow/LoadRetry.h"
#include "mainwindow/ReloadShortcut.h"

namespace lockvale::mainwindow {
namespace {

// LoadRetry knows the engine's codes without its header; they must agree.
static_assert(WEBKIT_NETWORK_ERROR_FAILED == 399 && WEBKIT_NETWORK_ERROR_TRANSPORT == 300 &&
              WEBKIT_NETWORK_ERROR_CANCELLED == 302);

// There is one key per view: attaching again replaces the data, and GLib runs the destroy notify
// on the object it held.
constexpr const char* kReconnectKey = "lockvale-vault-reconnect";

class VaultReconnect {
 public:
  VaultReconnect(WebKitWebView* view, const std::string& vaultHost) : view_(view), plan_(vaultHost) {
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(onTlsFailure), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view, "key-press-event", G_CALLBACK(onKeyPress), this);
    // The monitor is process-wide and outlives the view, so its handler id is kept for the
    // destructor to disconnect.
    networkHandler_ =
        g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(onNetworkChanged), this);
  }
  VaultReconnect(const VaultReconnect&) = delete;
  VaultReconnect& operator=(const VaultReconnect&) = delete;
  ~VaultReconnect() {
    cancelTimer();
    g_signal_handler_disconnect(g_network_monitor_get_default(), networkHandler_);
  }

 private:
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer self) {
    auto* reconnect = static_cast<VaultReconnect*>(self);
    const std::string address = failingUri ? failingUri : "";
    LoadError reported{g_quark_to_string(error->domain), error->code};
    // The remembered TLS address is cleared on every failure, matching or not, so it cannot taint
    // a later, unrelated one.
    if (std::exchange(reconnect->tlsFailedAddress_, std::nullopt) == address) {
      reported = LoadError{g_quark_to_string(G_TLS_ERROR), G_TLS_ERROR_BAD_CERTIFICATE};
    }
    reconnect->loadFailed(address, reported);
    return FALSE;  // the engine shows its own error page
  }

  // The engine follows this signal with "load-failed" for the same address,
  // whose error need not say TLS: it is taken for the TLS failure it is.
  static gboolean onTlsFailure(WebKitWebView*, gchar* failingUri, GTlsCertificate*, GTlsCertificateFlags,
                               gpointer self) {
    static_cast<VaultReconnect*>(self)->tlsFailedAddress_ = failingUri ? failingUri : "";
    return FALSE;  // refused as before: the engine shows its error
  }

  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED && committedFromNetwork(view))
      static_cast<VaultReconnect*>(self)->plan_.pageLoaded();
  }

  static gboolean onKeyPress(GtkWidget*, GdkEventKey* key, gpointer self) {
    // Aggregate order is control, shift, alt, super; GDK_MOD1_MASK is the Alt key's mask.
    const HeldModifiers held{(key->state & GDK_CONTROL_MASK) != 0, (key->state & GDK_SHIFT_MASK) != 0,
                             (key->state & GDK_MOD1_MASK) != 0, (key->state & GDK_SUPER_MASK) != 0};
    std::optional<ReloadKind> reload = reloadShortcut(key->keyval, held);
    if (!reload) return FALSE;
    static_cast<VaultReconnect*>(self)->reload(*reload);
    // TRUE stops the key from reaching the page; every other key is passed on.
    return TRUE;
  }

  static void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self) {
    if (available) static_cast<VaultReconnect*>(self)->networkChanged();
  }

  static gboolean onDelayElapsed(gpointer self) {
    auto* reconnect = static_cast<VaultReconnect*>(self);
    // Cleared first: the source ends when this returns G_SOURCE_REMOVE, and cancelTimer must not
    // remove its id again.
    reconnect->timer_ = 0;
    if (std::optional<std::string> address = reconnect->plan_.delayElapsed()) reconnect->load(*address, "retrying");
    return G_SOURCE_REMOVE;
  }

  // The engine's error page is a document too, but one that no server sent:
  // it has no HTTP status.
  static bool committedFromNetwork(WebKitWebView* view) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    // A committed error page, or a view with no main resource or response yet, gives false and
    // leaves the plan untouched.
    return response && webkit_uri_response_get_status_code(response) != 0;
  }

  void loadFailed(const std::string& failingUri, const LoadError& error) {
    Result<url::Url> address = url::parse(failingUri);
    // An address that does not parse is dropped: nothing is logged, and any pending timer stays.
    if (!address) return;
    const LoadFailureKind kind = classifyLoadFailure(error);
    std::optional<LoadRetry::Delay> delay = plan_.loadFailed(*address, kind);
    logDebug("load of " + address->href() + " failed (" + std::string(error.domain) + " " + std::to_string(error.code) +
             "); " + (delay ? "loading it again in " + std::to_string(delay->count()) + " ms" : "not retried"));
    // At most one retry is pending: the old timer goes even when this failure gets no delay.
    cancelTimer();
    if (delay) timer_ = g_timeout_add(static_cast<guint>(delay->count()), onDelayElapsed, this);
  }

  void networkChanged() {
    if (std::optional<std::string> address = plan_.networkChanged()) load(*address, "the network changed; retrying");
  }

  void reload(ReloadKind kind) {
    // An address from the plan is loaded afresh instead of reloading what the view now shows;
    // Reload and BypassingCache act alike then.
    if (std::optional<std::string> address = plan_.addressToReload()) {
      load(*address, "reloading the failed page");
    } else if (kind == ReloadKind::BypassingCache) {
      webkit_web_view_reload_bypass_cache(view_);
    } else {
      webkit_web_view_reload(view_);
    }
  }

  void load(const std::string& address, const char* why) {
    // Any explicit load supersedes a pending retry.
    cancelTimer();
    logDebug(std::string(why) + ": " + address);
    webkit_web_view_load_uri(view_, address.c_str());
  }

  void cancelTimer() {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
  }

  WebKitWebView* view_;  // owns this object
  LoadRetry plan_;
  guint timer_ = 0;
  gulong networkHandler_ = 0;
  std::optional<std::string> tlsFailedAddress_;
};

}  // namespace

void attachVaultReconnect(WebKitWebView* view, const std::string& vaultHost) {
  requireMainThread();
  // The view owns the new object through its data; nothing else keeps the pointer.
  g_object_set_data_full(G_OBJECT(view), kReconnectKey, new VaultReconnect(view, vaultHost),
                         [](gpointer reconnect) { delete static_cast<VaultReconnect*>(reconnect); });
}

}  // namespace lockvale::mainwindow
