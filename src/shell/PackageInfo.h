#pragma once
// What the program is, as its packages and its pages see it. Filled from the
// build settings by the configuration; read by the app command family and
// the application menu.

#include <string>

namespace lockvale::shell {

struct PackageInfo {
  std::string name;     // the product name people see
  std::string version;  // semantic version text
  std::string authors;  // the vendor
  std::string description;
  std::string packageName;  // the name of the program file and of its packages
};

}  // namespace lockvale::shell
