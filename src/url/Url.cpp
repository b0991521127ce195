/*
 * Turns a parsed Url record into the Standard's getter strings and works out its origin. href()
 * writes scheme, credentials, host and port, path, query and fragment in that order, reusing
 * host() and pathname(). The other getters each render one field and add their "?" or "#" prefix
 * only when that field is non-empty.
 */
#include "url/Url.h"

namespace lockvale::url {

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme;
  out += "://";
  out += host;
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    // The "@" goes in when either credential is non-empty; a password on its own still gets its
    // ":", as in "//:p@h".
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += "@";
    }
    out += host();
  } else if (!opaquePath_ && path_.size() > 1 && path_[0].empty()) {
    // Without it "/.//p" would read back as a URL with host "p".
    out += "/.";
  }
  out += pathname();
  // A query that is present but empty still writes "?" here, while search() returns an empty
  // string for it.
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::username() const { return username_; }

std::string Url::password() const { return password_; }

std::string Url::host() const {
  if (!host_) return std::string();
  if (!port_) return *host_;
  std::string out = *host_;
  out += ':';
  out += std::to_string(*port_);
  return out;
}

std::string Url::hostname() const { return host_.value_or(std::string()); }

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const {
  // An opaque path is stored as one segment and printed without a leading slash, so "mailto:a@b"
  // gives "a@b".
  if (opaquePath_) return path_.empty() ? std::string() : path_[0];
  std::string out;
  for (const std::string& segment : path_) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  if (!query_ || query_->empty()) return std::string();
  std::string out = "?";
  out += *query_;
  return out;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return std::string();
  std::string out = "#";
  out += *fragment_;
  return out;
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL shares the origin of the web address it was made for.
    const Result<Url> inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return Origin{};
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    Origin tuple;
    tuple.opaque = false;
    tuple.scheme = scheme_;
    tuple.host = host_.value_or(std::string());
    tuple.port = port_;
    return tuple;
  }
  return Origin{};
}

}  // namespace lockvale::url
