#include "webview/StoreFlush.h"

#include <chrono>

#include "base/MainThread.h"

namespace lockvale::webview {
namespace {

using Clock = std::chrono::steady_clock;

// How local storage reaches the disk in WebKitGTK 2.50: the page's
// setItem calls travel from its web process to the network process, which
// applies them inside an SQLite transaction that it commits about half a
// second after the first write. When the program ends, the network process
// ends with it and an uncommitted transaction is lost. Cookies (the text
// jar is rewritten on every change) and IndexedDB (committed before the page
// sees its transaction complete) need nothing.
//
// So the exit first makes each page ask its storage something: the answer
// comes back over the same connection and storage queue as the writes, so
// once it is there every earlier write has reached the network process. Then
// it waits out the commit interval.
constexpr auto kAnswerLimit = std::chrono::seconds(3);
constexpr auto kCommitInterval = std::chrono::milliseconds(750);

// Runs in a world of its own so the page's scripts neither see nor disturb
// it; pages without the storage manager (not a secure context) skip the ask.
constexpr const char* kStorageRoundTrip =
    "if (navigator.storage && navigator.storage.estimate) await navigator.storage.estimate();"
    "return true;";
constexpr const char* kFlushWorld = "lockvale-exit";

template <typename Done>
void spinUntil(Clock::time_point deadline, Done done) {
  GMainContext* context = g_main_context_default();
  while (!done() && Clock::now() < deadline) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
  }
}

void onAnswered(GObject* view, GAsyncResult* result, gpointer pending) {
  g_autoptr(GError) error = nullptr;
  // The value is released at once: only the end of the call matters.
  GObjectRef<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  // An error (no page, a page that went away) still ends the wait for it.
  --*static_cast<int*>(pending);
}

}  // namespace

void flushWebStores(const std::vector<GObjectRef<WebKitWebView>>& views) {
  requireMainThread();
  if (views.empty()) return;
  // Static: a page that answers after the time limit must still find it.
  static int pending = 0;
  pending = 0;
  for (const auto& view : views) {
    ++pending;
    webkit_web_view_call_async_javascript_function(view.get(), kStorageRoundTrip, -1, nullptr,
                                                   kFlushWorld, nullptr, nullptr, onAnswered,
                                                   &pending);
  }
  spinUntil(Clock::now() + kAnswerLimit, [] { return pending <= 0; });
  spinUntil(Clock::now() + kCommitInterval, [] { return false; });
}

}  // namespace lockvale::webview
