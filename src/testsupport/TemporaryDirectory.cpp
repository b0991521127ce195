#include "testsupport/TemporaryDirectory.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace lockvale::testsupport {

TemporaryDirectory::TemporaryDirectory(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot create a directory like " + pattern);
  }
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // A test may have left the tree half-broken on purpose; whatever cannot be
  // removed must not turn into a second failure at the end of the test.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace lockvale::testsupport
