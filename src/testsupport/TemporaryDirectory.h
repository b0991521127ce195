#pragma once
// A fresh directory under the system temporary directory that lives as long as
// its owner: tests that touch the file system get a place of their own and
// leave nothing behind, whether they pass, fail or stop at an assertion.

#include <filesystem>
#include <string>
#include <string_view>

namespace lockvale::testsupport {

class TemporaryDirectory {
 public:
  // Creates "<temp>/<prefix>-XXXXXX" with mode 0700; throws std::system_error
  // when it cannot, which GoogleTest reports as a failure of the test.
  explicit TemporaryDirectory(std::string_view prefix = "lv-test");
  // Removes the directory and everything below it, without following links.
  ~TemporaryDirectory();

  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace lockvale::testsupport
