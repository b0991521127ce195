#pragma once
// Where a command request comes from, as the permission table sees it.

#include <string>
#include <utility>

namespace lockvale::permissions {

struct RequestOrigin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Remote;
  // Serialised address of a remote request; empty for a local one.
  std::string address;

  static RequestOrigin local() { return RequestOrigin{Kind::Local, {}}; }
  static RequestOrigin remote(std::string address) { return RequestOrigin{Kind::Remote, std::move(address)}; }
  bool isLocal() const { return kind == Kind::Local; }
};

}  // namespace lockvale::permissions
