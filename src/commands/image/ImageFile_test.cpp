/*
 * Tests readImageFile and imageFileError in a scratch directory. Regular files and links to them
 * must be read whole, with an inclusive size limit. Every other kind of path must be refused with
 * the one error text, which quotes the path escaped as JSON. Pipes and devices must not even be
 * opened. Refusals are table-driven through RefusalCase, whose make function builds the thing and
 * returns its path, and the open check watches files with inotify.
 */
#include "commands/image/ImageFile.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryDirectory.h"

namespace lockvale::commands {
namespace {

// Only compared byte for byte; no test decodes it.
const std::string kContent = "\x89PNG not really, but bytes all the same";

class ImageFileTest : public testing::Test {
 protected:
  std::string at(const std::string& name) const { return root_ + "/" + name; }

  void writeFile(const std::string& name, const std::string& content) const { std::ofstream(at(name)) << content; }

  testsupport::TemporaryDirectory scratch_{"lv-image-file"};
  // Members are built in declaration order, so scratch_ exists before root_ asks it for its path;
  // swapping the two lines would read a directory not yet made.
  const std::string root_ = scratch_.string();
};

// Turns bytes back into a string so gtest can compare them with kContent and print them on
// failure.
std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(ImageFileTest, RegularFilesAreReadWholeDirectlyOrThroughALink) {
  writeFile("icon.png", kContent);
  ASSERT_EQ(symlink(at("icon.png").c_str(), at("link.png").c_str()), 0);
  // A relative target resolves from the link's own directory, not the working directory, so this
  // checks that stat and open both follow it there.
  ASSERT_EQ(symlink("icon.png", at("relative-link.png").c_str()), 0);
  writeFile("empty.png", "");
  for (const char* name : {"icon.png", "link.png", "relative-link.png"}) {
    Result<std::vector<std::uint8_t>> bytes = readImageFile(at(name));
    ASSERT_TRUE(bytes) << name << ": " << bytes.error().text;
    EXPECT_EQ(text(*bytes), kContent) << name;
  }
  // An empty regular file is a success with no bytes: its size 0 is within any non-negative limit.
  Result<std::vector<std::uint8_t>> empty = readImageFile(at("empty.png"));
  ASSERT_TRUE(empty) << empty.error().text;
  EXPECT_TRUE(empty->empty());
  // The limit is inclusive.
  EXPECT_TRUE(readImageFile(at("icon.png"), static_cast<off_t>(kContent.size())));
}

struct RefusalCase {
  const char* name;
  // Makes the thing to read and gives the path to ask for; "" to skip the
  // case (the system does not allow making it here).
  std::function<std::string(const std::string& root)> make;
};

std::string plainFile(const std::string& path) {
  std::ofstream(path) << kContent;
  return path;
}

std::string linkTo(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str()) == 0 ? path : "";
}

std::string fifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0 ? path : ""; }

// A node of its own for /dev/null's device: nothing else opens it.
std::string nullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? path : "";
}

std::string boundSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  // Copies at most one byte less than sun_path holds, so the zero-initialised last byte ends the
  // name.
  path.copy(name.sun_path, sizeof name.sun_path - 1);
  // Binding leaves a socket file at the path even after the descriptor is closed, which is all the
  // case needs.
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&name), sizeof name) == 0;
  close(fd);
  return bound ? path : "";
}

const RefusalCase kRefusals[] = {
    {"Missing", [](const std::string& root) { return root + "/none.png"; }},
    {"Empty", [](const std::string&) { return std::string(); }},
    {"Directory", [](const std::string& root) { return root; }},
    {"DanglingLink", [](const std::string& root) { return linkTo(root + "/none.png", root + "/dangling.png"); }},
    {"Fifo", [](const std::string& root) { return fifo(root + "/pipe.png"); }},
    {"LinkToFifo",
     [](const std::string& root) { return fifo(root + "/p") == "" ? "" : linkTo(root + "/p", root + "/l.png"); }},
    {"DeviceNode", [](const std::string& root) { return nullDevice(root + "/null.png"); }},
    {"SystemZeroDevice", [](const std::string&) { return std::string("/dev/zero"); }},
    {"LinkToZeroDevice", [](const std::string& root) { return linkTo("/dev/zero", root + "/zero.png"); }},
    {"Socket", [](const std::string& root) { return boundSocket(root + "/s.png"); }},
    {"TrailingSlashOnAFile", [](const std::string& root) { return plainFile(root + "/f.png") + "/"; }},
    // What the system would open is "small.png"; the page named another file.
    {"NulInThePath",
     [](const std::string& root) { return plainFile(root + "/small.png") + std::string(1, '\0') + ".txt"; }},
    {"NulThenClimb",
     [](const std::string& root) {
       // The part after the NUL would climb out of the directory if it were followed; it must be
       // refused, not resolved.
       return plainFile(root + "/small.png") + std::string(1, '\0') + "/../../nonexistent";
     }},
};

// Every refusal reads the same, whatever the thing was: the page learns only
// that no image came back.
TEST_F(ImageFileTest, AnythingButARegularFileGetsTheOneText) {
  for (const RefusalCase& c : kRefusals) {
    const std::string path = c.make(root_);
    // Only Empty asks for an empty path on purpose; for any other case an empty path means the
    // thing could not be made here.
    if (path.empty() && std::string(c.name) != "Empty") {
      std::cout << "skipped " << c.name << ": cannot be made here\n";
      continue;
    }
    Result<std::vector<std::uint8_t>> bytes = readImageFile(path);
    ASSERT_FALSE(bytes) << c.name;
    // Comparing with imageFileError of the same path holds the claim that the cause never shows in
    // the text.
    EXPECT_EQ(bytes.error().text, imageFileError(path).text) << c.name;
  }
}

TEST_F(ImageFileTest, TooLargeAFileIsNotRead) {
  writeFile("big.png", kContent);
  // A limit one byte under the content size makes the file too large by exactly one byte.
  Result<std::vector<std::uint8_t>> bytes = readImageFile(at("big.png"), static_cast<off_t>(kContent.size() - 1));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().text, imageFileError(at("big.png")).text);
}

TEST_F(ImageFileTest, TheTextQuotesThePathAsGivenEscaped) {
  EXPECT_EQ(imageFileError("/home/a/icon.png").text, "no image can be read from the file \"/home/a/icon.png\"");
  // Quote, backslash and newline get short escapes and other control bytes become escaped code
  // points.
  EXPECT_EQ(imageFileError("a\"b\\c\nd\x01").text, "no image can be read from the file \"a\\\"b\\\\c\\nd\\u0001\"");
  // The length 14 keeps the NUL inside the string; a plain literal would stop at it.
  EXPECT_EQ(imageFileError(std::string("small.png\0.txt", 14)).text,
            "no image can be read from the file \"small.png\\u0000.txt\"");
  // Valid UTF-8 passes through as raw bytes, not escaped.
  EXPECT_EQ(imageFileError("caf\xc3\xa9.png").text, "no image can be read from the file \"caf\xc3\xa9.png\"");
}

// Read as an ordinary user: root reads every file.
TEST_F(ImageFileTest, AFileTheUserCannotReadGetsTheSameText) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  // The other user must be able to search the directory, so the refusal comes from the file's own
  // mode and not from the way to it.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  writeFile("private.png", kContent);
  ASSERT_EQ(chmod(at("private.png").c_str(), 0600), 0);
  const std::string expected = imageFileError(at("private.png")).text;
  // Changing ids in the test process would last for the other tests, so the switch runs in a child
  // and only its exit status comes back: 0 passed, 1 wrong answer, 2 could not switch.
  const int status = testsupport::exitStatusInChild([&] {
    // The group is changed first: once the user id is no longer root, setgid would be refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
    Result<std::vector<std::uint8_t>> bytes = readImageFile(at("private.png"));
    return !bytes && bytes.error().text == expected ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// Whether `read` opened the file at `path`, told by inotify: a pipe or a
// device must not even be opened (opening one can block or make it act).
bool opensWhileReading(const std::string& watched, const std::string& asked) {
  int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // IN_OPEN on the file reports an open of it by any name, including through a link.
  if (notify < 0 || inotify_add_watch(notify, watched.c_str(), IN_OPEN) < 0) {
    ADD_FAILURE() << "cannot watch " << watched;
    // Answering true makes the callers' EXPECT_FALSE fail too, so a watch that cannot be set never
    // passes as not opened.
    return true;
  }
  (void)readImageFile(asked);
  pollfd event{notify, POLLIN, 0};
  // Timeout 0 only looks: any open event is already queued when readImageFile returns.
  const bool opened = poll(&event, 1, 0) > 0;
  close(notify);
  return opened;
}

TEST_F(ImageFileTest, PipesAndDevicesAreNeverOpened) {
  writeFile("plain.png", kContent);
  ASSERT_EQ(mkfifo(at("pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(symlink(at("pipe.png").c_str(), at("link.png").c_str()), 0);
  // The watch sees opens at all: a regular file is opened.
  EXPECT_TRUE(opensWhileReading(at("plain.png"), at("plain.png")));
  EXPECT_FALSE(opensWhileReading(at("pipe.png"), at("pipe.png")));
  // Through the link the pipe is still only looked up with stat, never opened.
  EXPECT_FALSE(opensWhileReading(at("pipe.png"), at("link.png")));
  // Making a device node usually needs privilege, so this check runs only where the node could be
  // made.
  if (!nullDevice(at("null.png")).empty()) {
    EXPECT_FALSE(opensWhileReading(at("null.png"), at("null.png")));
  }
}

}  // namespace
}  // namespace lockvale::commands
