#include "instance/InstanceAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lockvale::instance {
namespace {

using Kind = InstanceAddress::Kind;

// A directory whose "<dir>/instance.sock" is exactly `length` bytes long.
std::string dataDirectoryGivingSocketPath(std::size_t length) {
  const std::string suffix = std::string("/") + kSocketFileName;
  return "/" + std::string(length - suffix.size() - 1, 'd');
}

TEST(InstanceAddressTest, SocketFileInTheDataDirectoryWhileItFitsSunPath) {
  const std::string longest = dataDirectoryGivingSocketPath(kSocketPathCapacity - 1);
  EXPECT_EQ(chooseInstanceAddress(longest, "/run/user/1000"),
            (InstanceAddress{Kind::Path, longest + "/instance.sock"}));
  EXPECT_EQ(chooseInstanceAddress("/home/a/.local/share/app.lockvale.desktop", std::nullopt),
            (InstanceAddress{Kind::Path, "/home/a/.local/share/app.lockvale.desktop/instance.sock"}));
  EXPECT_EQ(chooseInstanceAddress("/data/", std::nullopt), (InstanceAddress{Kind::Path, "/data/instance.sock"}));
}

struct FallbackCase {
  const char* name;
  std::optional<std::string> runtimeDirectory;
  Kind expectedKind;
};

class InstanceAddressFallbackTest : public testing::TestWithParam<FallbackCase> {};

TEST_P(InstanceAddressFallbackTest, TooLongADataDirectoryFallsBackByItsHash) {
  // One byte over: the terminating null no longer fits.
  const std::string directory = dataDirectoryGivingSocketPath(kSocketPathCapacity);
  InstanceAddress address = chooseInstanceAddress(directory, GetParam().runtimeDirectory);
  const std::string hashed = "lockvale-" + directoryHash(directory) + ".sock";
  EXPECT_EQ(address.kind, GetParam().expectedKind);
  if (GetParam().expectedKind == Kind::Path) {
    EXPECT_EQ(address.name, *GetParam().runtimeDirectory + "/" + hashed);
  } else {
    EXPECT_EQ(address.name, hashed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceAddressFallbackTest,
    testing::Values(FallbackCase{"RuntimeDirectory", std::string("/run/user/1000"), Kind::Path},
                    FallbackCase{"NoRuntimeDirectory", std::nullopt, Kind::Abstract},
                    FallbackCase{"EmptyRuntimeDirectory", std::string(), Kind::Abstract},
                    FallbackCase{"RelativeRuntimeDirectory", std::string("run/user"), Kind::Abstract},
                    FallbackCase{"RuntimeDirectoryTooLong", "/" + std::string(100, 'r'), Kind::Abstract}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST(InstanceAddressTest, HashIsStableAndTellsDirectoriesApart) {
  // FNV-1a 64 of the empty string is its offset basis: the same in every build.
  EXPECT_EQ(directoryHash(""), "cbf29ce484222325");
  EXPECT_EQ(directoryHash("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(directoryHash("/home/a/x"), directoryHash("/home/a/x"));
  EXPECT_NE(directoryHash("/home/a/x"), directoryHash("/home/b/x"));
  EXPECT_EQ(directoryHash("/home/a/x").size(), 16u);
}

}  // namespace
}  // namespace lockvale::instance
