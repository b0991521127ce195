#include "mainwindow/HiddenMemoryRelease.h"

#include <malloc.h>

#include <optional>

#include "base/Log.h"
#include "base/MainThread.h"
#include "mainwindow/HiddenReleasePlan.h"

namespace lockvale::mainwindow {
namespace {

constexpr const char* kReleaseKey = "lockvale-hidden-memory-release";

class HiddenMemoryRelease {
 public:
  HiddenMemoryRelease(WebKitWebView* view, std::chrono::milliseconds delay) : plan_(delay) {
    // The view is unmapped when its window is hidden and mapped when shown:
    // exactly when the engine itself takes the page off and on screen.
    g_signal_connect(view, "unmap", G_CALLBACK(onUnmap), this);
    g_signal_connect(view, "map", G_CALLBACK(onMap), this);
  }
  HiddenMemoryRelease(const HiddenMemoryRelease&) = delete;
  HiddenMemoryRelease& operator=(const HiddenMemoryRelease&) = delete;
  ~HiddenMemoryRelease() { cancelTimer(); }

 private:
  static void onUnmap(GtkWidget*, gpointer self) {
    auto* release = static_cast<HiddenMemoryRelease*>(self);
    if (std::optional<std::chrono::milliseconds> delay = release->plan_.hidden()) {
      release->cancelTimer();
      release->timer_ = g_timeout_add(static_cast<guint>(delay->count()), onDelayElapsed, self);
    }
  }

  static void onMap(GtkWidget*, gpointer self) {
    auto* release = static_cast<HiddenMemoryRelease*>(self);
    release->plan_.shown();
    release->cancelTimer();
  }

  static gboolean onDelayElapsed(gpointer self) {
    auto* release = static_cast<HiddenMemoryRelease*>(self);
    release->timer_ = 0;
    if (release->plan_.delayElapsed()) releaseNow();
    return G_SOURCE_REMOVE;
  }

  // glibc keeps freed heap for reuse; malloc_trim returns the free pages of
  // every arena to the system (they come back on demand, zeroed).
  static void releaseNow() {
    const int returned = malloc_trim(0);
    logDebug(returned ? "hidden: freed heap returned to the system" : "hidden: no freed heap to return");
  }

  void cancelTimer() {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
  }

  HiddenReleasePlan plan_;
  guint timer_ = 0;
};

}  // namespace

void attachHiddenMemoryRelease(WebKitWebView* view, std::chrono::milliseconds delay) {
  requireMainThread();
  g_object_set_data_full(G_OBJECT(view), kReleaseKey, new HiddenMemoryRelease(view, delay),
                         [](gpointer release) { delete static_cast<HiddenMemoryRelease*>(release); });
}

}  // namespace lockvale::mainwindow
