// The hand-over between a second start and the running instance, over real
// Unix sockets, with this thread's default main context standing in for the
// program's loop.

#include "instance/ShowRequest.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "instance/AcceptGate.h"
#include "instance/DataDirectoryClaim.h"
#include "instance/InstanceRequest.h"
#include "instance/ShowPacing.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryDirectory.h"

namespace lockvale::instance {
namespace {

using namespace std::chrono_literals;

// Runs `work` on another thread while the default main context is iterated
// here, as the program's loop would.
template <typename Work>
auto whileServing(Work work) {
  std::future<decltype(work())> result = std::async(std::launch::async, work);
  while (result.wait_for(0s) != std::future_status::ready) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(2ms);
  }
  return result.get();
}

// Sends raw bytes, ends the sending side unless told to keep it open, and
// reports whether the listener closed the connection (within 5 s).
bool sendRawAndSeeClosed(const InstanceAddress& address, const std::string& bytes, bool endSending = true) {
  g_autoptr(GSocketClient) client = g_socket_client_new();
  g_socket_client_set_timeout(client, 5);
  GObjectRef<GSocketAddress> target = unixSocketAddress(address);
  g_autoptr(GSocketConnection) connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(target.get()), nullptr, nullptr);
  if (!connection) return false;
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  if (!g_output_stream_write_all(output, bytes.data(), bytes.size(), nullptr, nullptr, nullptr)) return false;
  // The peer sees the end of the bytes.
  if (endSending) g_socket_shutdown(g_socket_connection_get_socket(connection), FALSE, TRUE, nullptr);
  // Bytes left unread make the close a reset: closed all the same; only a
  // timeout means the listener kept the connection.
  char buffer[16];
  g_autoptr(GError) error = nullptr;
  gssize count = g_input_stream_read(g_io_stream_get_input_stream(G_IO_STREAM(connection)), buffer, sizeof buffer,
                                     nullptr, &error);
  return count == 0 || (count < 0 && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT));
}

bool shown(const InstanceAddress& address, std::chrono::seconds timeout) {
  return sendShowRequest(address, timeout).outcome == ShowRequestResult::Outcome::Shown;
}

class ShowRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    address_ = chooseInstanceAddress(directory_, std::nullopt, std::nullopt, getuid());
    ASSERT_FALSE(address_.privateDirectory.has_value());
  }

  std::unique_ptr<ShowRequestListener> listen(
      const InstanceAddress& address, std::chrono::milliseconds deadline = ShowRequestListener::kRequestDeadline) {
    auto listener = ShowRequestListener::start(
        address, [this] { ++shows_; }, deadline);
    EXPECT_TRUE(listener) << listener.error().text;
    return listener ? std::move(*listener) : nullptr;
  }

  // An address in a shared directory, as the abstract namespace or a
  // squatted temp directory would be: another user can bind there first.
  InstanceAddress sharedAddress() {
    EXPECT_EQ(chmod(directory_.c_str(), 0711), 0);
    const std::string shared = directory_ + "/shared";
    EXPECT_EQ(mkdir(shared.c_str(), 0700), 0);
    EXPECT_EQ(chmod(shared.c_str(), 01777), 0);
    return InstanceAddress{shared + "/instance.sock", std::nullopt};
  }

  testsupport::TemporaryDirectory scratch_{"lv-show"};
  const std::string directory_ = scratch_.string();
  InstanceAddress address_;
  std::atomic<int> shows_{0};
};

TEST_F(ShowRequestTest, ShowRequestIsHandledAndAnswered) {
  auto listener = listen(address_);
  EXPECT_TRUE(whileServing([this] { return shown(address_, 5s); }));
  EXPECT_EQ(shows_, 1);
  std::this_thread::sleep_for(ShowPacing::kInterval);
  EXPECT_TRUE(whileServing([this] { return shown(address_, 5s); }));
  EXPECT_EQ(shows_, 2);
}

// Requests as fast as a process can send them: one show per interval, and
// the last request is still followed by a show.
TEST_F(ShowRequestTest, AFloodOfShowRequestsShowsOncePerInterval) {
  auto listener = listen(address_);
  const auto started = std::chrono::steady_clock::now();
  const int answered = whileServing([this, started] {
    int count = 0;
    while (std::chrono::steady_clock::now() - started < 4 * ShowPacing::kInterval) count += shown(address_, 5s);
    return count;
  });
  const auto sent = std::chrono::steady_clock::now() - started;
  EXPECT_GE(answered, 20);
  whileServing([] {
    std::this_thread::sleep_for(ShowPacing::kInterval + 50ms);
    return 0;
  });
  const int intervals = static_cast<int>(sent / ShowPacing::kInterval) + 1;
  EXPECT_LE(shows_, intervals + 1);
  EXPECT_GE(shows_, 2);  // the first at once, and one after the last request
}

TEST_F(ShowRequestTest, PrivateFallbackDirectoryIsMadeByTheListener) {
  const std::string privateDirectory = directory_ + "/lockvale-" + std::to_string(getuid());
  InstanceAddress fallback{privateDirectory + "/" + directoryHash(directory_) + ".sock", privateDirectory};
  auto listener = listen(fallback);
  struct stat info {};
  ASSERT_EQ(lstat(privateDirectory.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
  EXPECT_TRUE(whileServing([&] { return shown(fallback, 5s); }));
  EXPECT_EQ(shows_, 1);
}

TEST_F(ShowRequestTest, FallbackDirectoryOthersCanReachIsNotListenedIn) {
  const std::string privateDirectory = directory_ + "/lockvale-" + std::to_string(getuid());
  ASSERT_EQ(mkdir(privateDirectory.c_str(), 0700), 0);
  ASSERT_EQ(chmod(privateDirectory.c_str(), 0755), 0);
  InstanceAddress fallback{privateDirectory + "/x.sock", privateDirectory};
  auto listener = ShowRequestListener::start(fallback, [] {});
  ASSERT_FALSE(listener);
  EXPECT_NE(listener.error().text.find("is open to other users (mode 0755)"), std::string::npos)
      << listener.error().text;
  EXPECT_FALSE(std::filesystem::exists(fallback.path));
}

TEST_F(ShowRequestTest, AnythingElseIsClosedWithoutShowing) {
  auto listener = listen(address_);
  for (const std::string& bytes : {std::string("quit\n"), std::string("show"), std::string(100, 's'), std::string()}) {
    EXPECT_TRUE(whileServing([&] { return sendRawAndSeeClosed(address_, bytes); })) << bytes;
  }
  EXPECT_EQ(shows_, 0);
}

TEST_F(ShowRequestTest, RequestSentInPiecesIsStillRead) {
  auto listener = listen(address_);
  bool closed = whileServing([this] {
    g_autoptr(GSocketClient) client = g_socket_client_new();
    g_socket_client_set_timeout(client, 5);
    GObjectRef<GSocketAddress> target = unixSocketAddress(address_);
    g_autoptr(GSocketConnection) connection =
        g_socket_client_connect(client, G_SOCKET_CONNECTABLE(target.get()), nullptr, nullptr);
    if (!connection) return false;
    GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    for (char byte : kShowRequest) {
      g_output_stream_write_all(output, &byte, 1, nullptr, nullptr, nullptr);
      std::this_thread::sleep_for(20ms);
    }
    char buffer[4];
    return g_input_stream_read(g_io_stream_get_input_stream(G_IO_STREAM(connection)), buffer, sizeof buffer, nullptr,
                               nullptr) == 0;
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(shows_, 1);
}

TEST_F(ShowRequestTest, ClientThatStopsSendingIsClosedAtTheDeadline) {
  auto listener = listen(address_, 200ms);
  // Nothing at all, a request cut short, and the whole request without its end.
  const std::string partialShow = std::string(kShowRequest).substr(0, 2);
  for (const std::string& bytes : {std::string(), partialShow, std::string("show")}) {
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(whileServing([&] { return sendRawAndSeeClosed(address_, bytes, /*endSending=*/false); }))
        << '"' << bytes << '"';
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms) << '"' << bytes << '"';
  }
  EXPECT_EQ(shows_, 0);
  // The listener still answers the next client in time.
  EXPECT_TRUE(whileServing([this] { return shown(address_, 5s); }));
  EXPECT_EQ(shows_, 1);
}

// A plain connection made without waiting for the listener: it is in the
// kernel's queue until accepted. -1 when the queue is full.
int connectIdle(const InstanceAddress& address) {
  int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  address.path.copy(name.sun_path, sizeof name.sun_path - 1);
  if (connect(client, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0) {
    close(client);
    return -1;
  }
  return client;
}

// Whether the listener has closed the connection (it reads the end).
bool closedByPeer(int client) {
  char byte;
  return recv(client, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(ShowRequestTest, AFloodOfIdleConnectionsIsServedAFewAtATime) {
  constexpr auto deadline = 300ms;
  constexpr int flood = 10;
  auto listener = listen(address_, deadline);
  std::vector<int> clients;
  for (int n = 0; n < flood; ++n) clients.push_back(connectIdle(address_));
  ASSERT_EQ(std::count(clients.begin(), clients.end(), -1), 0);
  const auto closedCount = [&clients] { return std::count_if(clients.begin(), clients.end(), closedByPeer); };
  // Until the first ones reach their deadline, no more than a few have been
  // taken: the others are closed a deadline later, and so on.
  whileServing([&] {
    std::this_thread::sleep_for(deadline + deadline / 2);
    return 0;
  });
  EXPECT_LE(closedCount(), static_cast<long>(AcceptGate::kMaxConnections));
  EXPECT_GE(closedCount(), 1);
  // All are served in the end, and a request after them is answered.
  const auto started = std::chrono::steady_clock::now();
  whileServing([&] {
    while (closedCount() < flood && std::chrono::steady_clock::now() - started < 10s) std::this_thread::sleep_for(10ms);
    return 0;
  });
  EXPECT_EQ(closedCount(), flood);
  for (int client : clients) close(client);
  EXPECT_TRUE(whileServing([this] { return shown(address_, 5s); }));
  EXPECT_EQ(shows_, 1);
}

// The process is out of descriptors while connections wait: each accept
// fails. The listener must neither spin nor fill the log, and must take the
// connections once descriptors are free again.
TEST_F(ShowRequestTest, AcceptFailuresAreLoggedOnceASecondAndOvercome) {
  const int status = testsupport::exitStatusInChild([this] {
    static int warnings = 0;
    g_log_set_writer_func(
        [](GLogLevelFlags level, const GLogField*, gsize, gpointer) {
          if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) ++warnings;
          return G_LOG_WRITER_HANDLED;
        },
        nullptr, nullptr);
    auto listener = ShowRequestListener::start(
        address_, [] {}, 200ms);
    if (!listener) return 10;
    int client = connectIdle(address_);
    if (client < 0) return 11;
    // No descriptor can be made from here on.
    rlimit original{};
    getrlimit(RLIMIT_NOFILE, &original);
    // The lowest free number is the next descriptor's: a limit there leaves
    // the open ones open and lets no new one be made.
    const int lowestFree = dup(0);
    close(lowestFree);
    rlimit tight = original;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    if (setrlimit(RLIMIT_NOFILE, &tight) != 0) return 12;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < 2500ms) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    getrusage(RUSAGE_SELF, &after);
    const int failuresLogged = warnings;
    if (failuresLogged < 1 || failuresLogged > 3) return 20 + failuresLogged;
    // Descriptors again: the waiting connection is taken and closed at its deadline.
    setrlimit(RLIMIT_NOFILE, &original);
    const auto resumed = std::chrono::steady_clock::now();
    while (!closedByPeer(client) && std::chrono::steady_clock::now() - resumed < 5s) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    return closedByPeer(client) ? 0 : 13;
  });
  EXPECT_EQ(status, 0) << "20 + n: n warnings logged in 2.5 s";
}

TEST_F(ShowRequestTest, SocketFileLeftByAnEndedInstanceIsReplaced) {
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  address_.path.copy(name.sun_path, sizeof name.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
  close(stale);  // the file stays, nobody listens on it
  EXPECT_FALSE(shown(address_, 1s));

  auto listener = listen(address_);
  EXPECT_TRUE(whileServing([this] { return shown(address_, 5s); }));
  EXPECT_EQ(shows_, 1);
}

TEST_F(ShowRequestTest, NobodyListeningOrNobodyAnsweringFails) {
  EXPECT_FALSE(shown(address_, 1s));
  // Listening but the loop never runs: a stopped or hung instance.
  auto listener = listen(address_);
  EXPECT_FALSE(shown(address_, 1s));
  EXPECT_EQ(shows_, 0);
}

TEST_F(ShowRequestTest, FreeDirectoryIsClaimedWithItsLock) {
  DataDirectoryClaim claim = claimDataDirectory(directory_, address_);
  EXPECT_EQ(claim.outcome, DataDirectoryClaim::Outcome::Run);
  ASSERT_TRUE(claim.lock.has_value());
  EXPECT_EQ(claim.lock->state(), InstanceLock::State::Held);
  EXPECT_TRUE(claim.notice.empty());
  EXPECT_EQ(InstanceLock::tryAcquire(directory_).state(), InstanceLock::State::Busy);
}

TEST_F(ShowRequestTest, SecondClaimAsksTheRunningInstanceAndLeaves) {
  DataDirectoryClaim running = claimDataDirectory(directory_, address_);
  auto listener = listen(address_);
  DataDirectoryClaim second = whileServing([this] { return claimDataDirectory(directory_, address_); });
  EXPECT_EQ(second.outcome, DataDirectoryClaim::Outcome::Leave);
  EXPECT_FALSE(second.lock.has_value());
  EXPECT_TRUE(second.notice.empty()) << second.notice;
  EXPECT_EQ(shows_, 1);
}

TEST_F(ShowRequestTest, HeldDirectoryWithNobodyAnsweringLeavesWithANotice) {
  DataDirectoryClaim running = claimDataDirectory(directory_, address_);
  DataDirectoryClaim second = claimDataDirectory(directory_, address_);
  EXPECT_EQ(second.outcome, DataDirectoryClaim::Outcome::Leave);
  EXPECT_EQ(second.notice, "another Lockvale Desktop is using " + directory_);
}

TEST_F(ShowRequestTest, LockReleasedDuringThePauseIsTakenOver) {
  std::optional<DataDirectoryClaim> running = claimDataDirectory(directory_, address_);
  std::thread releaser([&running] {
    std::this_thread::sleep_for(300ms);
    running.reset();
  });
  DataDirectoryClaim second = claimDataDirectory(directory_, address_);
  releaser.join();
  EXPECT_EQ(second.outcome, DataDirectoryClaim::Outcome::Run);
  ASSERT_TRUE(second.lock.has_value());
  EXPECT_EQ(second.lock->state(), InstanceLock::State::Held);
}

TEST_F(ShowRequestTest, LockThatCannotBeTakenStartsUnguardedWithANotice) {
  ASSERT_EQ(symlink("/nonexistent", (directory_ + "/" + kLockFileName).c_str()), 0);
  DataDirectoryClaim claim = claimDataDirectory(directory_, address_);
  EXPECT_EQ(claim.outcome, DataDirectoryClaim::Outcome::Run);
  EXPECT_FALSE(claim.lock.has_value());
  EXPECT_NE(claim.notice.find("without the one-instance check"), std::string::npos) << claim.notice;
}

// A listener of another user on the instance address, in a child process
// that has become `nobody` before it binds (the kernel records the
// listener's user at listen()). It takes every connection and reads it to
// its end; when told to stop, it reports how many connections it took and
// how many bytes they carried.
class ForeignListener {
 public:
  static constexpr uid_t kNobody = 65534;

  explicit ForeignListener(const std::string& socketPath) {
    int ready[2], stop[2], report[2];
    if (pipe(ready) != 0 || pipe(stop) != 0 || pipe(report) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(stop[1]);
      close(report[0]);
      _exit(serve(socketPath, ready[1], stop[0], report[1]));
    }
    close(ready[1]);
    close(stop[0]);
    close(report[1]);
    stop_ = stop[1];
    report_ = report[0];
    char status = 0;
    const bool listening = read(ready[0], &status, 1) == 1 && status == 'L';
    close(ready[0]);
    if (!listening) throw std::runtime_error("the other user's listener did not start");
  }

  // Connections taken and bytes received, once the child has stopped.
  std::pair<int, long> finish() {
    close(stop_);
    long counts[2] = {-1, -1};
    if (read(report_, counts, sizeof counts) != sizeof counts) counts[0] = -1;
    close(report_);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return {static_cast<int>(counts[0]), counts[1]};
  }

  ~ForeignListener() {
    if (child_ > 0) finish();
  }

 private:
  static int serve(const std::string& socketPath, int ready, int stop, int report) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 2;
    int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    socketPath.copy(name.sun_path, sizeof name.sun_path - 1);
    if (bind(listening, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 || listen(listening, 8) != 0) return 3;
    if (write(ready, "L", 1) != 1) return 4;
    long counts[2] = {0, 0};
    for (;;) {
      // A connection already waiting is taken before a stop is obeyed: the
      // test stops the listener right after its last connect, and under load
      // this child may not have run since.
      pollfd waiting[2] = {{listening, POLLIN, 0}, {stop, POLLIN, 0}};
      if (poll(waiting, 2, 30000) <= 0) break;
      if ((waiting[0].revents & POLLIN) == 0) break;
      int connection = accept(listening, nullptr, nullptr);
      if (connection < 0) continue;
      ++counts[0];
      char buffer[64];
      pollfd incoming{connection, POLLIN, 0};
      while (poll(&incoming, 1, 2000) > 0) {
        ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        counts[1] += got;
      }
      close(connection);
    }
    return write(report, counts, sizeof counts) == sizeof counts ? 0 : 5;
  }

  pid_t child_ = -1;
  int stop_ = -1;
  int report_ = -1;
};

TEST_F(ShowRequestTest, AnotherUsersListenerIsSentNothingAndTheStartIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to start a listener as another user";
  const InstanceAddress squatted = sharedAddress();
  ASSERT_FALSE(HasFailure());

  ForeignListener other(squatted.path);
  ShowRequestResult asked = sendShowRequest(squatted, 5s);
  EXPECT_EQ(asked.outcome, ShowRequestResult::Outcome::ForeignListener);
  EXPECT_EQ(asked.listenerUser, ForeignListener::kNobody);

  // This user's instance holds the lock; the second start meets the squatter.
  DataDirectoryClaim running = claimDataDirectory(directory_, squatted);
  ASSERT_EQ(running.outcome, DataDirectoryClaim::Outcome::Run);
  DataDirectoryClaim second = claimDataDirectory(directory_, squatted);
  EXPECT_EQ(second.outcome, DataDirectoryClaim::Outcome::Refuse);
  EXPECT_FALSE(second.lock.has_value());
  EXPECT_EQ(second.notice, "a process of another user (uid 65534) listens on the instance socket " + squatted.path +
                               " in place of this user's running Lockvale Desktop; nothing was sent to it. Not "
                               "starting a second instance on " +
                               directory_ + ", which is in use");

  // Both reached the listener, and neither sent it a byte.
  auto [connections, bytes] = other.finish();
  EXPECT_EQ(connections, 2);
  EXPECT_EQ(bytes, 0);
}

TEST_F(ShowRequestTest, ForeignListenerSeesTheRequestOfItsOwnUser) {
  // The counter-check: the same listener, asked by a process of its own
  // user, does receive "show"; so a zero above means nothing was sent.
  if (getuid() != 0) GTEST_SKIP() << "needs root to start a listener as another user";
  const InstanceAddress squatted = sharedAddress();
  ASSERT_FALSE(HasFailure());

  ForeignListener other(squatted.path);
  const int status = testsupport::exitStatusInChild([&] {
    if (setgid(ForeignListener::kNobody) != 0 || setuid(ForeignListener::kNobody) != 0) return 2;
    // The listener never closes first, so the request reads as unanswered.
    return sendShowRequest(squatted, 1s).outcome == ShowRequestResult::Outcome::ForeignListener ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
  auto [connections, bytes] = other.finish();
  EXPECT_EQ(connections, 1);
  EXPECT_EQ(bytes, static_cast<long>(kShowRequest.size()));
}

}  // namespace
}  // namespace lockvale::instance
