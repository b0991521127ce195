/*
 * Checks the address choice against a table of cases, comparing both the path and the private
 * directory and checking the general properties of every result. Further tests check that fallback
 * sockets differ between data directories and between users, and that the hash is fixed and 16
 * digits long.
 */
#include "instance/InstanceAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lockvale::instance {
namespace {

// A directory whose "<dir>/instance.sock" is exactly `length` bytes long.
std::string dataDirectoryGivingSocketPath(std::size_t length) {
  // Example: for length 50 the suffix "/instance.sock" is 14 bytes, so 50-14-1 = 35 'd's; "/" plus
  // 35 is 36 bytes, and joined adds 14 more, making 50. The length must be at least 15.
  const std::string suffix = std::string("/") + kSocketFileName;
  return "/" + std::string(length - suffix.size() - 1, 'd');
}

// The longest data directory whose socket file still fits, and one a byte
// longer: the terminating null no longer fits.
const std::string kLongestFitting = dataDirectoryGivingSocketPath(kUnixSocketPathCapacity - 1);
// With its socket file this is exactly kUnixSocketPathCapacity bytes, so the data-directory place
// is refused and each case using it takes a fallback.
const std::string kTooLong = dataDirectoryGivingSocketPath(kUnixSocketPathCapacity);
// Every fallback expectation is built from this value, so the cases check where the hash is placed
// rather than what its digits are.
const std::string kHash = directoryHash(kTooLong);
// Long enough that the runtime and temp candidates built on it are refused, as the cases expect.
const std::string kLongRuntime = "/" + std::string(100, 'r');

struct AddressCase {
  const char* name;
  std::string dataDirectory;
  std::optional<std::string> runtimeDirectory;  // XDG_RUNTIME_DIR
  std::optional<std::string> tempDirectory;     // TMPDIR
  uid_t user;
  InstanceAddress expected;
};

// Cases follow the fallback order. An empty, relative or too long runtime or temp directory always
// ends in /tmp/lockvale-<user>, and only the /tmp and temp-directory places set a private
// directory.
const AddressCase kAddressCases[] = {
    {"ShortPathInTheDataDirectory",
     "/home/a/.local/share/app.lockvale.desktop",
     "/run/user/1000",
     std::nullopt,
     1000,
     {"/home/a/.local/share/app.lockvale.desktop/instance.sock", std::nullopt}},
    {"TrailingSlash", "/data/", std::nullopt, std::nullopt, 1000, {"/data/instance.sock", std::nullopt}},
    {"LongestThatFits",
     kLongestFitting,
     std::nullopt,
     std::nullopt,
     1000,
     {kLongestFitting + "/instance.sock", std::nullopt}},
    {"TooLongWithRuntimeDirectory",
     kTooLong,
     "/run/user/1000",
     std::nullopt,
     1000,
     {"/run/user/1000/lockvale-" + kHash + ".sock", std::nullopt}},
    {"TooLongWithoutRuntimeDirectory",
     kTooLong,
     std::nullopt,
     std::nullopt,
     1000,
     {"/tmp/lockvale-1000/" + kHash + ".sock", "/tmp/lockvale-1000"}},
    {"TooLongWithEmptyRuntimeDirectory",
     kTooLong,
     "",
     std::nullopt,
     1000,
     {"/tmp/lockvale-1000/" + kHash + ".sock", "/tmp/lockvale-1000"}},
    {"TooLongWithRelativeRuntimeDirectory",
     kTooLong,
     "run/user",
     std::nullopt,
     0,
     {"/tmp/lockvale-0/" + kHash + ".sock", "/tmp/lockvale-0"}},
    {"TooLongRuntimeDirectoryToo",
     kTooLong,
     kLongRuntime,
     std::nullopt,
     1000,
     {"/tmp/lockvale-1000/" + kHash + ".sock", "/tmp/lockvale-1000"}},
    {"TooLongWithTempDirectory",
     kTooLong,
     std::nullopt,
     "/var/tmp/",
     1000,
     {"/var/tmp/lockvale-1000/" + kHash + ".sock", "/var/tmp/lockvale-1000"}},
    {"TooLongWithRelativeTempDirectory",
     kTooLong,
     std::nullopt,
     "tmp",
     1000,
     {"/tmp/lockvale-1000/" + kHash + ".sock", "/tmp/lockvale-1000"}},
    {"TooLongWithTooLongTempDirectory",
     kTooLong,
     kLongRuntime,
     kLongRuntime,
     1000,
     {"/tmp/lockvale-1000/" + kHash + ".sock", "/tmp/lockvale-1000"}},
    {"LargestUserId",
     kTooLong,
     std::nullopt,
     std::nullopt,
     4294967295u,
     {"/tmp/lockvale-4294967295/" + kHash + ".sock", "/tmp/lockvale-4294967295"}},
};

TEST(InstanceAddressTest, FirstPlaceOfTheUsersOwnWhoseSocketPathFits) {
  // One test walks the whole table; each failure message carries the case name to tell the cases
  // apart.
  for (const AddressCase& c : kAddressCases) {
    InstanceAddress address = chooseInstanceAddress(c.dataDirectory, c.runtimeDirectory, c.tempDirectory, c.user);
    EXPECT_EQ(address.path, c.expected.path) << c.name;
    EXPECT_EQ(address.privateDirectory, c.expected.privateDirectory) << c.name;
    // Never an abstract name (those start with a null byte), and the path
    // fits sun_path with its terminating null.
    ASSERT_FALSE(address.path.empty()) << c.name;
    EXPECT_EQ(address.path.find('\0'), std::string::npos) << c.name;
    EXPECT_LT(address.path.size(), kUnixSocketPathCapacity) << c.name;
  }
}

TEST(InstanceAddressTest, DataDirectoriesThatShareTheFallbackPlaceGetTheirOwnSockets) {
  // Same length as kTooLong and differing only in its last byte, so both fall to the same /tmp
  // place and only the hash can separate their sockets.
  const std::string other = kTooLong.substr(0, kTooLong.size() - 1) + "e";
  EXPECT_NE(chooseInstanceAddress(kTooLong, std::nullopt, std::nullopt, 1000).path,
            chooseInstanceAddress(other, std::nullopt, std::nullopt, 1000).path);
  // Same data directory for users 1000 and 1001: only the user id in the directory name keeps them
  // apart.
  EXPECT_NE(chooseInstanceAddress(kTooLong, std::nullopt, std::nullopt, 1000).privateDirectory,
            chooseInstanceAddress(kTooLong, std::nullopt, std::nullopt, 1001).privateDirectory);
}

TEST(InstanceAddressTest, HashIsStableAndTellsDirectoriesApart) {
  // FNV-1a 64 of the empty string is its offset basis: the same in every build.
  EXPECT_EQ(directoryHash(""), "cbf29ce484222325");
  // A one-byte input also checks the multiply step, not just the starting value.
  EXPECT_EQ(directoryHash("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(directoryHash("/home/a/x"), directoryHash("/home/a/x"));
  EXPECT_NE(directoryHash("/home/a/x"), directoryHash("/home/b/x"));
  // The value is always zero-padded to 16 hex digits, whatever its size.
  EXPECT_EQ(directoryHash("/home/a/x").size(), 16u);
}

}  // namespace
}  // namespace lockvale::instance
