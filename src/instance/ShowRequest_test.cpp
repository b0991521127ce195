// The hand-over between a second start and the running instance, over real
// Unix sockets, with this thread's default main context standing in for the
// program's loop.

#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "instance/DataDirectoryClaim.h"
#include "instance/InstanceRequest.h"
#include "instance/ShowRequestListener.h"
#include "instance/ShowRequestSender.h"
#include "instance/UnixSocketAddress.h"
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
  shell::GObjectRef<GSocketAddress> target = unixSocketAddress(address);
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

class ShowRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    address_ = chooseInstanceAddress(directory_, std::nullopt);
    ASSERT_EQ(address_.kind, InstanceAddress::Kind::Path);
  }

  std::unique_ptr<ShowRequestListener> listen(
      const InstanceAddress& address,
      std::chrono::milliseconds deadline = ShowRequestListener::kRequestDeadline) {
    auto listener = ShowRequestListener::start(address, [this] { ++shows_; }, deadline);
    EXPECT_TRUE(listener) << listener.error().text;
    return listener ? std::move(*listener) : nullptr;
  }

  testsupport::TemporaryDirectory scratch_{"lv-show"};
  const std::string directory_ = scratch_.string();
  InstanceAddress address_;
  std::atomic<int> shows_{0};
};

TEST_F(ShowRequestTest, ShowRequestIsHandledAndAnswered) {
  auto listener = listen(address_);
  EXPECT_TRUE(whileServing([this] { return sendShowRequest(address_, 5s); }));
  EXPECT_EQ(shows_, 1);
  EXPECT_TRUE(whileServing([this] { return sendShowRequest(address_, 5s); }));
  EXPECT_EQ(shows_, 2);
}

TEST_F(ShowRequestTest, AbstractAddressWorksTheSame) {
  InstanceAddress abstract{InstanceAddress::Kind::Abstract, "lockvale-test-" + directoryHash(directory_)};
  auto listener = listen(abstract);
  EXPECT_TRUE(whileServing([&] { return sendShowRequest(abstract, 5s); }));
  EXPECT_EQ(shows_, 1);
}

TEST_F(ShowRequestTest, AnythingElseIsClosedWithoutShowing) {
  auto listener = listen(address_);
  for (const std::string& bytes : {std::string("quit\n"), std::string("show"), std::string(100, 's'),
                                   std::string()}) {
    EXPECT_TRUE(whileServing([&] { return sendRawAndSeeClosed(address_, bytes); })) << bytes;
  }
  EXPECT_EQ(shows_, 0);
}

TEST_F(ShowRequestTest, RequestSentInPiecesIsStillRead) {
  auto listener = listen(address_);
  bool closed = whileServing([this] {
    g_autoptr(GSocketClient) client = g_socket_client_new();
    g_socket_client_set_timeout(client, 5);
    shell::GObjectRef<GSocketAddress> target = unixSocketAddress(address_);
    g_autoptr(GSocketConnection) connection =
        g_socket_client_connect(client, G_SOCKET_CONNECTABLE(target.get()), nullptr, nullptr);
    if (!connection) return false;
    GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    for (char byte : kShowRequest) {
      g_output_stream_write_all(output, &byte, 1, nullptr, nullptr, nullptr);
      std::this_thread::sleep_for(20ms);
    }
    char buffer[4];
    return g_input_stream_read(g_io_stream_get_input_stream(G_IO_STREAM(connection)), buffer, sizeof buffer,
                               nullptr, nullptr) == 0;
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
  EXPECT_TRUE(whileServing([this] { return sendShowRequest(address_, 5s); }));
  EXPECT_EQ(shows_, 1);
}

TEST_F(ShowRequestTest, SocketFileLeftByAnEndedInstanceIsReplaced) {
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  address_.name.copy(name.sun_path, sizeof name.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
  close(stale);  // the file stays, nobody listens on it
  EXPECT_FALSE(sendShowRequest(address_, 1s));

  auto listener = listen(address_);
  EXPECT_TRUE(whileServing([this] { return sendShowRequest(address_, 5s); }));
  EXPECT_EQ(shows_, 1);
}

TEST_F(ShowRequestTest, NobodyListeningOrNobodyAnsweringFails) {
  EXPECT_FALSE(sendShowRequest(address_, 1s));
  // Listening but the loop never runs: a stopped or hung instance.
  auto listener = listen(address_);
  EXPECT_FALSE(sendShowRequest(address_, 1s));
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

}  // namespace
}  // namespace lockvale::instance
