/*
 * Connects the desktop session's lock and sleep signals on D-Bus to the page event hub.
 * watchDesktopSession makes a shared SessionWatch, starts it, and registers its stop as an exit
 * cleanup. start asks for the system and session buses asynchronously; each bus callback keeps its
 * connection and subscribes to logind (PrepareForSleep, and Lock/Unlock of the program's own
 * session) or to the screensavers' ActiveChanged. Signals go to ScreenLock and SleepGuard, and
 * carryOut turns the steps they return into event offers and into taking or closing a logind delay
 * inhibitor. Bus, session-path and inhibitor replies carry a heap weak handle, so a reply that
 * arrives after the watch is gone does nothing, while signal subscriptions carry a raw pointer
 * that stop unsubscribes.
 */
#include "session/DesktopSession.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/GObjectRef.h"
#include "base/Log.h"
#include "session/SessionState.h"

namespace lockvale::session {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";
// Passed as the "why" argument of logind's Inhibit call, next to the application name as "who".
constexpr const char* kInhibitReason = "Lock the vault before sleep";
// How long the sleep waits for the pages' "app:suspending" listeners.
constexpr int kSuspendingLimitMs = 1000;

// The screensavers that say whether the screen is locked, by bus name; each
// uses its name as its interface too.
constexpr const char* kScreensavers[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};

// Null-safe: a missing GError gives a fixed text instead of a null dereference.
std::string errorText(const GError* error) { return error ? error->message : "unknown error"; }

// One inhibitor's file descriptor: logind holds the sleep back until it is closed.
class InhibitorFd {
 public:
  InhibitorFd() = default;
  // Takes ownership of fd; a negative value, which g_unix_fd_list_get returns on failure, means
  // nothing is held.
  explicit InhibitorFd(int fd) : fd_(fd) {}
  InhibitorFd(const InhibitorFd&) = delete;
  InhibitorFd& operator=(const InhibitorFd&) = delete;
  // Closes whatever this already holds before taking the other's descriptor, and leaves the other
  // at -1 so its destructor closes nothing; with no move constructor declared, the type can only
  // be move-assigned.
  InhibitorFd& operator=(InhibitorFd&& other) noexcept {
    close();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~InhibitorFd() { close(); }
  // Idempotent: after the first call fd_ is -1, so stop, releaseInhibitor and the destructor may
  // each call it.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Must be owned by a shared_ptr before start runs, because start and the async calls use
// weak_from_this.
class SessionWatch : public std::enable_shared_from_this<SessionWatch> {
 public:
  // The cancellable is shared by every async call, so that one cancel in stop aborts them all
  // together.
  explicit SessionWatch(shell::Shell& shell)
      : events_(shell.bridge().events()),
        appName_(shell.configuration().package.name),
        cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {}

  // Registration changes are followed from the start, before any bus exists; each bus request
  // carries its own heap weak handle, which withWatch frees.
  void start() {
    events_.watchAppRegistrations([this] { registrationsChanged(); });
    g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), onSystemBus, new std::weak_ptr<SessionWatch>(weak_from_this()));
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), onSessionBus, new std::weak_ptr<SessionWatch>(weak_from_this()));
  }

  // Cancelling first makes pending replies end with an error; dropping the subscriptions stops
  // later use of the raw this; clearing inhibitorWanted_ makes an Inhibit reply still in flight
  // drop its descriptor; closing the inhibitor lets a held-back sleep go on.
  void stop() {
    g_cancellable_cancel(cancellable_.get());
    events_.watchAppRegistrations(nullptr);
    for (auto& [connection, id] : subscriptions_) g_dbus_connection_signal_unsubscribe(connection.get(), id);
    subscriptions_.clear();
    inhibitorWanted_ = false;
    inhibitor_.close();
  }

 private:
  using Weak = std::weak_ptr<SessionWatch>;

  // Runs `method` on the watch if it still exists; frees the weak handle.
  template <typename Method>
  static void withWatch(gpointer data, Method method) {
    // The unique_ptr frees the weak handle on every path, whether or not the watch still exists,
    // so each callback must reach withWatch exactly once.
    std::unique_ptr<Weak> weak(static_cast<Weak*>(data));
    if (std::shared_ptr<SessionWatch> watch = weak->lock()) method(*watch);
  }

  // --- The buses --------------------------------------------------------------

  static void onSystemBus(GObject*, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    withWatch(data, [&](SessionWatch& watch) {
      if (!connection) {
        logDebug("no system bus (" + errorText(error) + "): no lock or sleep signals from logind");
        return;
      }
      // Adopting the reference and then nulling the local hands it to system_; the unref below
      // runs only when the watch was already gone, so the reference is dropped exactly once.
      watch.system_ = GObjectRef<GDBusConnection>::adopt(connection);
      connection = nullptr;
      watch.followLogind();
    });
    if (connection) g_object_unref(connection);
  }

  // Handles the session bus and the screensavers with the same ownership steps as onSystemBus.
  static void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    withWatch(data, [&](SessionWatch& watch) {
      if (!connection) {
        logDebug("no session bus (" + errorText(error) + "): no screensaver signals");
        return;
      }
      watch.session_ = GObjectRef<GDBusConnection>::adopt(connection);
      connection = nullptr;
      watch.followScreensavers();
    });
    if (connection) g_object_unref(connection);
  }

  // A null member or path matches any; the raw this is the callback's user data until stop
  // unsubscribes, and the connection is stored with the id so the unsubscribe reaches the bus it
  // was made on.
  void subscribe(const GObjectRef<GDBusConnection>& connection, const char* sender, const char* interface,
                 const char* member, const char* path, GDBusSignalCallback callback) {
    const guint id = g_dbus_connection_signal_subscribe(connection.get(), sender, interface, member, path, nullptr,
                                                        G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
    subscriptions_.emplace_back(connection, id);
  }

  // Says in the debug log which source is not there (it is followed anyway:
  // it may start later).
  void reportMissing(const GObjectRef<GDBusConnection>& connection, const char* name, const char* what) {
    // Copied into strings and kept on the heap for the duration of the async call; the reply
    // callback frees it.
    struct Query {
      std::string name;
      std::string what;
    };
    // Asks the bus daemon whether the name has an owner; a failed or cancelled call leaves present
    // FALSE, so it is also logged as missing.
    g_dbus_connection_call(
        connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Query> query(static_cast<Query*>(data));
          g_autoptr(GError) error = nullptr;
          g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          gboolean present = FALSE;
          if (reply) g_variant_get(reply, "(b)", &present);
          if (!present) logDebug("no " + query->what + " (" + query->name + ") on the bus");
        },
        new Query{name, what});
  }

  // --- logind -------------------------------------------------------------------

  void followLogind() {
    // Subscribed before any check, so a logind that starts later still delivers PrepareForSleep.
    subscribe(system_, kLogind, kLogindManager, "PrepareForSleep", kLogindPath, onPrepareForSleep);
    reportMissing(system_, kLogind, "logind");
    // Looks up the logind session that holds this process by PID; the object path arrives in
    // onSessionPath, where the Lock/Unlock subscription is made.
    g_dbus_connection_call(system_.get(), kLogind, kLogindPath, kLogindManager, "GetSessionByPID",
                           g_variant_new("(u)", static_cast<guint32>(getpid())), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), onSessionPath, new Weak(weak_from_this()));
    // A page may have registered before the bus was there: the inhibitor it
    // wanted is taken now.
    if (inhibitorWanted_) takeInhibitor();
    registrationsChanged();
  }

  // With no reply (no logind, no session for the PID, or cancellation), only the lock signals are
  // lost; sleep handling is unaffected.
  static void onSessionPath(GObject* source, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    withWatch(data, [&](SessionWatch& watch) {
      if (!reply) {
        logDebug("no logind session for the program (" + errorText(error) + "): no session lock signals");
        return;
      }
      const char* path = nullptr;
      // &o borrows the path from reply without copying it; reply is freed only when this function
      // returns, which is after the subscribe call.
      g_variant_get(reply, "(&o)", &path);
      // With member null every signal of the session interface arrives, and onSessionSignal picks
      // out Lock and Unlock by name.
      watch.subscribe(watch.system_, kLogind, kLogindSession, nullptr, path, onSessionSignal);
    });
  }

  static void onSessionSignal(GDBusConnection*, const char*, const char*, const char*, const char* member, GVariant*,
                              gpointer self) {
    // Any other member is ignored.
    const std::string signal = member;
    if (signal == "Lock") static_cast<SessionWatch*>(self)->lockReported(true);
    if (signal == "Unlock") static_cast<SessionWatch*>(self)->lockReported(false);
  }

  static void onPrepareForSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer self) {
    // Parameters of an unexpected type are dropped rather than read with the wrong format.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    auto* watch = static_cast<SessionWatch*>(self);
    // Example: true while a page is registered for suspending yields OfferSuspending, with the
    // inhibitor still held; false yields Release, Resumed and Take, or a subset of them.
    watch->carryOut(watch->sleep_.prepareForSleep(sleeping));
  }

  // --- The screensavers -------------------------------------------------------

  void followScreensavers() {
    // Both screensaver names are subscribed; when both report, ScreenLock passes on only the first
    // change.
    for (const char* name : kScreensavers) {
      subscribe(session_, name, name, "ActiveChanged", nullptr, onActiveChanged);
      reportMissing(session_, name, "screensaver");
    }
  }

  static void onActiveChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                              GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    static_cast<SessionWatch*>(self)->lockReported(active);
  }

  // --- To the pages -------------------------------------------------------------

  void lockReported(bool locked) {
    // Example: logind's Lock followed by ActiveChanged true gives Locked and then nothing, so
    // pages receive "session-locked" once.
    std::optional<LockChange> change = screenLock_.report(locked);
    if (!change) return;
    // No answer callback is given: nothing waits on the lock events.
    events_.offerAppEvent(*change == LockChange::Locked ? "session-locked" : "session-unlocked", kSuspendingLimitMs,
                          nullptr);
  }

  // Called by the hub on each registration change and once from followLogind; the guard turns the
  // two flags into at most one take or release.
  void registrationsChanged() {
    carryOut(
        sleep_.registrationsChanged(events_.hasAppRegistration("suspending"), events_.hasAppRegistration("resumed")));
  }

  // Steps run in the guard's order; after a resume this is Release, Resumed, Take, so the old
  // descriptor is closed before a new Inhibit is sent.
  void carryOut(const std::vector<SleepStep>& steps) {
    for (SleepStep step : steps) {
      switch (step) {
        case SleepStep::TakeInhibitor: takeInhibitor(); break;
        case SleepStep::ReleaseInhibitor: releaseInhibitor(); break;
        case SleepStep::OfferSuspending:
          // The answer callback holds a weak handle because it may run after the watch is gone; it
          // feeds suspendingAnswered, whose Release step closes the inhibitor.
          events_.offerAppEvent("suspending", kSuspendingLimitMs, [weak = weak_from_this()] {
            if (auto watch = weak.lock()) watch->carryOut(watch->sleep_.suspendingAnswered());
          });
          break;
        case SleepStep::OfferResumed: events_.offerAppEvent("resumed", kSuspendingLimitMs, nullptr); break;
      }
    }
  }

  // --- The inhibitor ------------------------------------------------------------

  void takeInhibitor() {
    // Records the wish first, so that followLogind (bus arriving later) and onInhibit (reply in
    // flight) can see the inhibitor is still wanted.
    inhibitorWanted_ = true;
    // Without logind there is nothing to hold (the pages are still offered
    // the events of any other source).
    if (!system_ || inhibitorPending_) return;
    // At most one Inhibit call is in flight; a Take that arrives while one is pending is absorbed.
    inhibitorPending_ = true;
    // In delay mode logind waits, up to its own limit, for the returned descriptor to be closed
    // before sleeping; the reply's handle is an index into the returned fd list.
    g_dbus_connection_call_with_unix_fd_list(
        system_.get(), kLogind, kLogindPath, kLogindManager, "Inhibit",
        g_variant_new("(ssss)", "sleep", appName_.c_str(), kInhibitReason, "delay"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, cancellable_.get(), onInhibit, new Weak(weak_from_this()));
  }

  static void onInhibit(GObject* source, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    GUnixFDList* fds = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
    // Adopted before withWatch so that the list is unreffed even when the watch is gone.
    GObjectRef<GUnixFDList> fdList = GObjectRef<GUnixFDList>::adopt(fds);
    withWatch(data, [&](SessionWatch& watch) {
      // Cleared on every reply, failed ones included, so that a later Take can try again.
      watch.inhibitorPending_ = false;
      if (!reply || !fdList) {
        logDebug("no sleep inhibitor from logind (" + errorText(error) + ")");
        return;
      }
      gint32 index = -1;
      g_variant_get(reply, "(h)", &index);
      // g_unix_fd_list_get returns a duplicate, so this descriptor is owned here independently of
      // fdList.
      InhibitorFd fd(g_unix_fd_list_get(fdList.get(), index, nullptr));
      // Released while it was being taken: closing it now is the release.
      if (watch.inhibitorWanted_) watch.inhibitor_ = std::move(fd);
    });
  }

  // Closing the descriptor is all logind needs; clearing inhibitorWanted_ also makes an Inhibit
  // reply still in flight drop its descriptor.
  void releaseInhibitor() {
    inhibitorWanted_ = false;
    inhibitor_.close();
  }

  bridge::EventHub& events_;
  std::string appName_;
  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> system_;
  GObjectRef<GDBusConnection> session_;
  // Each signal subscription with the connection it was made on, kept so stop can undo it.
  std::vector<std::pair<GObjectRef<GDBusConnection>, guint>> subscriptions_;
  ScreenLock screenLock_;
  SleepGuard sleep_;
  InhibitorFd inhibitor_;
  // The latest decision from the guard; it can be true with nothing held while the bus or the
  // Inhibit reply is still pending.
  bool inhibitorWanted_ = false;
  // An Inhibit call is in flight.
  bool inhibitorPending_ = false;
};

}  // namespace

void watchDesktopSession(shell::Shell& shell) {
  auto watch = std::make_shared<SessionWatch>(shell);
  watch->start();
  // The cleanup lambda's copy of the shared_ptr keeps the watch alive until the exit, so weak
  // handles lock until then.
  shell.addExitCleanup([watch] { watch->stop(); });
}

}  // namespace lockvale::session
