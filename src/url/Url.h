#pragma once
// URL parsing and serialisation after the WHATWG URL Standard.
// Pure logic: no GTK, no WebKit. The host that the navigation gate and the
// origin rule decide on comes from here, so this is security code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace lockvale::url {

// A tuple origin (scheme, host, port) or an opaque origin.
struct Origin {
  bool opaque = true;
  std::string scheme;            // tuple origins only
  std::string host;              // serialised host, tuple origins only
  std::optional<uint16_t> port;  // tuple origins only; none for the default port

  // "null" for an opaque origin, else scheme "://" host [":" port].
  std::string serialize() const;
};

class Url {
 public:
  // The Standard's getters.
  std::string href() const;
  std::string protocol() const;
  std::string username() const;
  std::string password() const;
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
  Origin origin() const;

  // Raw record fields, for callers that need them.
  const std::string& scheme() const { return scheme_; }
  bool hasHost() const { return host_.has_value(); }

 private:
  friend class Parser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised host
  std::optional<uint16_t> port_;
  bool opaquePath_ = false;
  std::vector<std::string> path_;  // one segment when opaquePath_
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The basic URL parser. Input that is not valid UTF-8 is decoded with
// replacement characters. The error's text names what failed.
Result<Url> parse(std::string_view input);
Result<Url> parse(std::string_view input, const Url& base);

}  // namespace lockvale::url
