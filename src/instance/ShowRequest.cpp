#include "instance/ShowRequest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/Log.h"
#include "base/PrivateDirectory.h"
#include "instance/AcceptGate.h"
#include "instance/InstanceRequest.h"
#include "instance/ShowPacing.h"

namespace lockvale::instance {

GObjectRef<GSocketAddress> unixSocketAddress(const InstanceAddress& address) {
  return GObjectRef<GSocketAddress>::adopt(g_unix_socket_address_new_with_type(
      address.path.data(), static_cast<gint>(address.path.size()), G_UNIX_SOCKET_ADDRESS_PATH));
}

// --- The running instance's side ----------------------------------------------

namespace {

using CancellableHold = GObjectRef<GCancellable>;
using Clock = std::chrono::steady_clock;

// Connections that wait to be accepted; more fail to connect.
constexpr int kListenBacklog = 16;

struct SourceRelease {
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using SourceHold = std::unique_ptr<GSource, SourceRelease>;

guint milliseconds(std::chrono::milliseconds duration) { return static_cast<guint>(duration.count()); }

}  // namespace

struct ShowRequestListener::State {
  GObjectRef<GSocket> socket;
  AcceptGate gate;
  SourceHold acceptWatch;  // while connections are taken
  SourceHold resumeTimer;  // while accepting pauses after a failure
  ShowPacing pacing;
  SourceHold dueShow;  // a show that waits for its interval
  // Cancelled when the listener ends; each connection's own cancellable follows it.
  GObjectRef<GCancellable> cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  std::chrono::milliseconds deadline{};
  ShowHandler onShow;
  bool stopped = false;
};

namespace {

using State = ShowRequestListener::State;
using StateHold = std::shared_ptr<State>;

void watchForConnections(const StateHold& state);

// One connection being read until its request is complete. Its reads end
// (cancelled) at its deadline or when the listener ends.
struct PendingRequest {
  StateHold state;
  GObjectRef<GSocketConnection> connection;
  CancellableHold cancellable;
  gulong listenerHandler = 0;
  SourceHold deadline;
  std::string received;
  char chunk[kRequestLimit];
};

void readMore(std::unique_ptr<PendingRequest> pending);

void cancelHeld(gpointer hold) { g_cancellable_cancel(static_cast<CancellableHold*>(hold)->get()); }

void releaseHold(gpointer hold) { delete static_cast<CancellableHold*>(hold); }

void onListenerCancelled(GCancellable*, gpointer hold) { cancelHeld(hold); }

gboolean onDeadline(gpointer hold) {
  cancelHeld(hold);
  return G_SOURCE_REMOVE;
}

// Both keep the connection's cancellable alive for themselves, so either may
// fire after the connection is gone.
void watchConnection(PendingRequest& pending) {
  pending.listenerHandler = g_cancellable_connect(pending.state->cancellable.get(), G_CALLBACK(onListenerCancelled),
                                                  new CancellableHold(pending.cancellable), releaseHold);
  pending.deadline.reset(g_timeout_source_new(milliseconds(pending.state->deadline)));
  g_source_set_callback(pending.deadline.get(), onDeadline, new CancellableHold(pending.cancellable), releaseHold);
  g_source_attach(pending.deadline.get(), nullptr);
}

// A connection is done with: its place is free for the next one.
void connectionClosed(const StateHold& state) {
  state->gate.closed();
  watchForConnections(state);
}

void finish(PendingRequest& pending) {
  pending.deadline.reset();
  g_cancellable_disconnect(pending.state->cancellable.get(), pending.listenerHandler);
  g_io_stream_close(G_IO_STREAM(pending.connection.get()), nullptr, nullptr);
  connectionClosed(pending.state);
}

gboolean onDueShow(gpointer data) {
  StateHold state = *static_cast<StateHold*>(data);
  state->dueShow.reset();  // this source; the state is held above
  state->pacing.dueShowDone(ShowPacing::Clock::now());
  if (!state->stopped) state->onShow();
  return G_SOURCE_REMOVE;
}

// Shows at once, or once the pacing interval has passed (see ShowPacing.h).
void requestShow(const StateHold& state) {
  const ShowPacing::TimePoint now = ShowPacing::Clock::now();
  switch (state->pacing.request(now)) {
    case ShowPacing::Decision::ShowNow: state->onShow(); return;
    case ShowPacing::Decision::ShowLater: {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*state->pacing.dueAt() - now);
      state->dueShow.reset(g_timeout_source_new(milliseconds(wait)));
      g_source_set_callback(state->dueShow.get(), onDueShow, new StateHold(state),
                            [](gpointer hold) { delete static_cast<StateHold*>(hold); });
      g_source_attach(state->dueShow.get(), nullptr);
      return;
    }
    case ShowPacing::Decision::AlreadyDue: return;
  }
}

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
  g_autoptr(GError) error = nullptr;
  gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (count < 0) return finish(*pending);
  pending->received.append(pending->chunk, static_cast<std::size_t>(count));
  switch (readRequest(pending->received, count == 0)) {
    case RequestReading::Incomplete: return readMore(std::move(pending));
    case RequestReading::Show:
      if (!pending->state->stopped) requestShow(pending->state);
      break;
    case RequestReading::Ignored: break;
  }
  finish(*pending);
}

void readMore(std::unique_ptr<PendingRequest> pending) {
  GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(pending->connection.get()));
  std::size_t room = kRequestLimit - pending->received.size();
  GCancellable* cancellable = pending->cancellable.get();
  char* chunk = pending->chunk;
  g_input_stream_read_async(input, chunk, room, G_PRIORITY_DEFAULT, cancellable, onRead, pending.release());
}

// The socket's directory is the user's own, but a data directory that
// existed before may be shared with others.
bool fromThisUser(GSocket* socket) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GCredentials) credentials = g_socket_get_credentials(socket, &error);
  if (!credentials) return false;
  uid_t peer = g_credentials_get_unix_user(credentials, &error);
  return error == nullptr && peer == getuid();
}

void serve(const StateHold& state, GObjectRef<GSocket> socket) {
  state->gate.accepted();
  if (!fromThisUser(socket.get())) {
    g_socket_close(socket.get(), nullptr);
    state->gate.closed();
    return;
  }
  auto pending = std::make_unique<PendingRequest>();
  pending->state = state;
  pending->connection =
      GObjectRef<GSocketConnection>::adopt(g_socket_connection_factory_create_connection(socket.get()));
  pending->cancellable = CancellableHold::adopt(g_cancellable_new());
  watchConnection(*pending);
  readMore(std::move(pending));
}

gboolean onResume(gpointer data) {
  StateHold state = *static_cast<StateHold*>(data);
  state->resumeTimer.reset();  // this source; the state is held above
  watchForConnections(state);
  return G_SOURCE_REMOVE;
}

// The gate holds the pause; the timer only brings the watch back then. GLib
// counts whole microseconds, so a timer may end a hair before the gate's
// time: it is then set again for the rest.
void resumeLater(const StateHold& state, Clock::duration wait) {
  state->resumeTimer.reset(g_timeout_source_new(milliseconds(std::chrono::ceil<std::chrono::milliseconds>(wait))));
  g_source_set_callback(state->resumeTimer.get(), onResume, new StateHold(state),
                        [](gpointer data) { delete static_cast<StateHold*>(data); });
  g_source_attach(state->resumeTimer.get(), nullptr);
}

void pauseAfterFailure(const StateHold& state, const GError* error) {
  if (state->gate.acceptFailed(Clock::now())) {
    logWarning(std::string("the instance socket cannot take a connection: ") +
               (error ? error->message : "unknown error"));
  }
  state->acceptWatch.reset();
  watchForConnections(state);
}

// Takes the connections waiting, while there is room. Stops watching when
// there is none: a close makes room again.
void acceptWhileRoom(const StateHold& state) {
  while (!state->stopped && state->gate.mayAccept(Clock::now())) {
    g_autoptr(GError) error = nullptr;
    GSocket* accepted = g_socket_accept(state->socket.get(), nullptr, &error);
    if (!accepted) {
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) pauseAfterFailure(state, error);
      return;
    }
    serve(state, GObjectRef<GSocket>::adopt(accepted));
  }
  state->acceptWatch.reset();
}

gboolean onAcceptable(GSocket*, GIOCondition, gpointer data) {
  StateHold state = *static_cast<StateHold*>(data);
  acceptWhileRoom(state);
  // Still watching unless acceptWhileRoom let go of this source.
  return state->acceptWatch ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void watchForConnections(const StateHold& state) {
  if (state->stopped || state->acceptWatch || state->resumeTimer) return;
  const Clock::time_point now = Clock::now();
  if (now < state->gate.resumeAt()) return resumeLater(state, state->gate.resumeAt() - now);
  if (!state->gate.mayAccept(now)) return;  // a close makes room again
  state->acceptWatch.reset(g_socket_create_source(state->socket.get(), G_IO_IN, nullptr));
  g_source_set_callback(state->acceptWatch.get(), G_SOURCE_FUNC(onAcceptable), new StateHold(state),
                        [](gpointer data) { delete static_cast<StateHold*>(data); });
  g_source_attach(state->acceptWatch.get(), nullptr);
}

void removeStaleSocket(const InstanceAddress& address) {
  struct stat info {};
  if (lstat(address.path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(address.path.c_str());
}

// The fallback directory in the shared temp directory is made here, or used
// only if it is still the user's alone: anyone could have made the name first.
Result<void> preparePrivateDirectory(const InstanceAddress& address) {
  if (!address.privateDirectory) return success();
  return ensureSoleUserDirectory(*address.privateDirectory, getuid(), "instance socket directory");
}

Result<GObjectRef<GSocket>> listeningSocket(const InstanceAddress& address) {
  g_autoptr(GError) error = nullptr;
  auto socket = GObjectRef<GSocket>::adopt(
      g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, &error));
  GObjectRef<GSocketAddress> bindAddress = unixSocketAddress(address);
  if (socket) {
    g_socket_set_blocking(socket.get(), FALSE);
    g_socket_set_listen_backlog(socket.get(), kListenBacklog);
  }
  if (!socket || !g_socket_bind(socket.get(), bindAddress.get(), FALSE, &error) ||
      !g_socket_listen(socket.get(), &error)) {
    return Error{"cannot listen on " + address.path + ": " + (error ? error->message : "unknown error")};
  }
  return socket;
}

}  // namespace

Result<std::unique_ptr<ShowRequestListener>> ShowRequestListener::start(const InstanceAddress& address,
                                                                        ShowHandler onShow,
                                                                        std::chrono::milliseconds deadline) {
  if (Result<void> prepared = preparePrivateDirectory(address); !prepared) {
    return Error{"cannot listen on " + address.path + ": " + prepared.error().text};
  }
  removeStaleSocket(address);
  Result<GObjectRef<GSocket>> socket = listeningSocket(address);
  if (!socket) return socket.error();
  auto state = std::make_shared<State>();
  state->socket = std::move(*socket);
  state->deadline = deadline;
  state->onShow = std::move(onShow);
  watchForConnections(state);
  return std::unique_ptr<ShowRequestListener>(new ShowRequestListener(std::move(state)));
}

ShowRequestListener::ShowRequestListener(std::shared_ptr<State> state) : state_(std::move(state)) {}

ShowRequestListener::~ShowRequestListener() {
  state_->stopped = true;
  state_->acceptWatch.reset();
  state_->resumeTimer.reset();
  state_->dueShow.reset();
  g_socket_close(state_->socket.get(), nullptr);
  // Reads still pending end with an error and close their connections.
  g_cancellable_cancel(state_->cancellable.get());
}

// --- A second start's side ------------------------------------------------------

namespace {

using Outcome = ShowRequestResult::Outcome;

// The user of the process that listens: the kernel recorded it when the
// listener called listen(), so the listener cannot pretend to be another.
// -1 when the credentials cannot be read.
long long listenerUser(GSocketConnection* connection) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GCredentials) credentials = g_socket_get_credentials(g_socket_connection_get_socket(connection), &error);
  if (!credentials) return -1;
  uid_t user = g_credentials_get_unix_user(credentials, &error);
  if (error) return -1;
  return static_cast<long long>(user);
}

bool writeAndAwaitClose(GSocketConnection* connection) {
  g_autoptr(GError) error = nullptr;
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  if (!g_output_stream_write_all(output, kShowRequest.data(), kShowRequest.size(), nullptr, nullptr, &error)) {
    return false;
  }
  // The instance sends nothing back: its close is the answer.
  GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  char ignored[16];
  for (;;) {
    gssize count = g_input_stream_read(input, ignored, sizeof ignored, nullptr, &error);
    if (count == 0) return true;
    if (count < 0) return false;
  }
}

}  // namespace

ShowRequestResult sendShowRequest(const InstanceAddress& address, std::chrono::seconds timeout) {
  g_autoptr(GSocketClient) client = g_socket_client_new();
  // The socket's timeout: it bounds the connect and every read and write.
  g_socket_client_set_timeout(client, static_cast<guint>(timeout.count()));
  GObjectRef<GSocketAddress> target = unixSocketAddress(address);
  g_autoptr(GSocketConnection) connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(target.get()), nullptr, nullptr);
  if (!connection) return {Outcome::NoAnswer, -1};

  const long long user = listenerUser(connection);
  if (user < 0 || user != static_cast<long long>(getuid())) return {Outcome::ForeignListener, user};
  if (!writeAndAwaitClose(connection)) return {Outcome::NoAnswer, user};
  return {Outcome::Shown, user};
}

}  // namespace lockvale::instance
