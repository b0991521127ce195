/*
 * Checks proposedSaveFolder inside a temporary home that holds a Downloads directory and a plain
 * file.
 */
#include "downloads/SaveFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/TemporaryDirectory.h"

namespace lockvale::downloads {
namespace {

TEST(SaveFolder, TheDownloadFolderWhenItIsADirectoryElseHome) {
  testsupport::TemporaryDirectory home;
  const std::string downloads = home.string() + "/Downloads";
  const std::string file = home.string() + "/not-a-folder";
  std::filesystem::create_directory(downloads);
  std::ofstream(file) << "x";

  EXPECT_EQ(proposedSaveFolder(downloads, home.string()), downloads);
  EXPECT_EQ(proposedSaveFolder(std::nullopt, home.string()), home.string());
  // A missing path, a regular file and a relative name each fall back to home; the relative one
  // does so even though it names the existing Downloads folder under home.
  EXPECT_EQ(proposedSaveFolder(home.string() + "/missing", home.string()), home.string());
  EXPECT_EQ(proposedSaveFolder(file, home.string()), home.string());
  EXPECT_EQ(proposedSaveFolder(std::string("Downloads"), home.string()), home.string()) << "relative";
}

}  // namespace
}  // namespace lockvale::downloads
