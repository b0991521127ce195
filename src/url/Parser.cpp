// The basic URL parser: the Standard's state machine over code points.
// State overrides (the setters' entry points) are not needed here, so the
// machine always starts in the scheme start state.

#include <optional>
#include <string>
#include <string_view>

#include "url/Host.h"
#include "url/PercentEncoding.h"
#include "url/Schemes.h"
#include "url/Url.h"
#include "url/Utf8.h"

namespace lockvale::url {

namespace {

using detail::EncodeSet;

// Sentinel above the Unicode range. codePointAt returns it for any index outside the input, and
// run() stops only after a state has processed it.
constexpr char32_t kEof = 0xFFFFFFFF;

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool isAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiAlphanumeric(char32_t c) { return isAsciiAlpha(c) || isAsciiDigit(c); }
char32_t asciiLower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Strips leading and trailing C0 controls and spaces, then every tab and
// newline anywhere, as the parser's input is defined to be.
std::u32string preprocess(std::string_view bytes) {
  const std::u32string decoded = detail::decodeUtf8(bytes);
  // begin and end bracket the code points left after trimming everything up to U+0020 at both
  // ends; for example " a\tb\n " trims to "a\tb", and the loop below then drops the tab, giving
  // "ab".
  std::size_t begin = 0;
  std::size_t end = decoded.size();
  while (begin < end && decoded[begin] <= 0x20) ++begin;
  while (end > begin && decoded[end - 1] <= 0x20) --end;
  std::u32string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const char32_t c = decoded[i];
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// Works on bytes already collected into a buffer: exactly two of them, a letter followed by ':' or
// '|'.
bool isWindowsDriveLetter(std::string_view s) {
  return s.size() == 2 && isAsciiAlpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool isNormalizedWindowsDriveLetter(std::string_view s) { return isWindowsDriveLetter(s) && s[1] == ':'; }

bool startsWithWindowsDriveLetter(const std::u32string& in, std::size_t pos) {
  if (pos + 2 > in.size()) return false;
  if (!isAsciiAlpha(in[pos]) || (in[pos + 1] != ':' && in[pos + 1] != '|')) return false;
  if (pos + 2 == in.size()) return true;
  const char32_t third = in[pos + 2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(static_cast<unsigned char>(a[i])) != asciiLower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Path segments are percent-encoded before this check runs, so "%2e" in either case has to count
// as a dot.
bool isSingleDotSegment(std::string_view s) { return s == "." || equalsIgnoringAsciiCase(s, "%2e"); }

bool isDoubleDotSegment(std::string_view s) {
  return s == ".." || equalsIgnoringAsciiCase(s, ".%2e") || equalsIgnoringAsciiCase(s, "%2e.") ||
         equalsIgnoringAsciiCase(s, "%2e%2e");
}

}  // namespace

class Parser {
 public:
  // Preprocesses once. base may be null; it is only borrowed, so it has to outlive run().
  Parser(std::string_view input, const Url* base) : input_(preprocess(input)), base_(base) {}

  // Each pass reads c_ at pointer_ and runs one state. A state that decrements pointer_ makes the
  // next pass see the same code point in its new state, and pointer_ = -1 restarts at index 0.
  // Because the loop breaks only after a pass at or beyond the end, kEof can be handed to several
  // states in turn.
  Result<Url> run() {
    for (pointer_ = 0;; ++pointer_) {
      c_ = codePointAt(pointer_);
      Result<void> step = runState();
      if (!step) return step.error();
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
    }
    return std::move(url_);
  }

 private:
  char32_t codePointAt(std::ptrdiff_t i) const {
    return (i >= 0 && i < static_cast<std::ptrdiff_t>(input_.size())) ? input_[static_cast<std::size_t>(i)] : kEof;
  }
  // The code point `offset` places after the current one.
  char32_t remaining(std::ptrdiff_t offset = 0) const { return codePointAt(pointer_ + 1 + offset); }
  // Depends on url_.scheme_, so it is false until a scheme has been stored.
  bool special() const { return isSpecialScheme(url_.scheme_); }
  // The query and fragment states append to the component, so it is made
  // present (empty) whenever one of them is entered.
  void enterQuery() {
    url_.query_ = std::string();
    state_ = State::Query;
  }
  void enterFragment() {
    url_.fragment_ = std::string();
    state_ = State::Fragment;
  }
  // A backslash separates segments only in special schemes.
  bool isSlash(char32_t c) const { return c == '/' || (special() && c == '\\'); }
  bool endsAuthority(char32_t c) const { return c == kEof || c == '?' || c == '#' || isSlash(c); }

  Result<void> runState() {
    switch (state_) {
      case State::SchemeStart: return schemeStartState();
      case State::Scheme: return schemeState();
      case State::NoScheme: return noSchemeState();
      case State::SpecialRelativeOrAuthority: return specialRelativeOrAuthorityState();
      case State::PathOrAuthority: return pathOrAuthorityState();
      case State::Relative: return relativeState();
      case State::RelativeSlash: return relativeSlashState();
      case State::SpecialAuthoritySlashes: return specialAuthoritySlashesState();
      case State::SpecialAuthorityIgnoreSlashes: return specialAuthorityIgnoreSlashesState();
      case State::Authority: return authorityState();
      case State::Host: return hostState();
      case State::Port: return portState();
      case State::File: return fileState();
      case State::FileSlash: return fileSlashState();
      case State::FileHost: return fileHostState();
      case State::PathStart: return pathStartState();
      case State::Path: return pathState();
      case State::OpaquePath: return opaquePathState();
      case State::Query: return queryState();
      case State::Fragment: return fragmentState();
    }
    // Reached only for a value outside the enumerators.
    return Error{"internal parser state"};
  }

  Result<void> schemeStartState() {
    if (isAsciiAlpha(c_)) {
      // The scheme is lower-cased while it is being collected, so "HTTP:" is stored as "http".
      buffer_.push_back(static_cast<char>(asciiLower(c_)));
      state_ = State::Scheme;
    } else {
      state_ = State::NoScheme;
      --pointer_;
    }
    return success();
  }

  Result<void> schemeState() {
    if (isAsciiAlphanumeric(c_) || c_ == '+' || c_ == '-' || c_ == '.') {
      buffer_.push_back(static_cast<char>(asciiLower(c_)));
      return success();
    }
    if (c_ != ':') {
      // Not a scheme after all: read the whole input again as relative.
      buffer_.clear();
      state_ = State::NoScheme;
      // After the loop's increment, reading starts again at index 0; for example "foo/bar" turns
      // out to have no scheme and is reparsed against the base.
      pointer_ = -1;
      return success();
    }
    url_.scheme_ = std::move(buffer_);
    buffer_.clear();
    if (url_.scheme_ == "file") {
      state_ = State::File;
    } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (special()) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (remaining() == '/') {
      state_ = State::PathOrAuthority;
      ++pointer_;
    } else {
      url_.opaquePath_ = true;
      // An opaque path is kept as one segment that opaquePathState appends to.
      url_.path_.assign(1, std::string());
      state_ = State::OpaquePath;
    }
    return success();
  }

  Result<void> noSchemeState() {
    // Against a base with an opaque path, only a fragment-only reference such as "#x" can be
    // resolved.
    if (base_ == nullptr || (base_->opaquePath_ && c_ != '#')) {
      return Error{"relative URL without a base"};
    }
    if (base_->opaquePath_) {
      url_.scheme_ = base_->scheme_;
      url_.opaquePath_ = true;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      enterFragment();
    } else {
      state_ = base_->scheme_ == "file" ? State::File : State::Relative;
      --pointer_;
    }
    return success();
  }

  Result<void> specialRelativeOrAuthorityState() {
    // The increment consumes the second slash, and the loop's own increment moves past it.
    if (c_ == '/' && remaining() == '/') {
      state_ = State::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = State::Relative;
      --pointer_;
    }
    return success();
  }

  Result<void> pathOrAuthorityState() {
    if (c_ == '/') {
      state_ = State::Authority;
    } else {
      state_ = State::Path;
      --pointer_;
    }
    return success();
  }

  void copyAuthorityFromBase() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  // For any other code point the base query is dropped and its last segment removed before the
  // path is merged; a base path [a, b] with input "c" gives [a, c].
  Result<void> relativeState() {
    url_.scheme_ = base_->scheme_;
    if (isSlash(c_)) {
      state_ = State::RelativeSlash;
      return success();
    }
    copyAuthorityFromBase();
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c_ == '?') {
      enterQuery();
    } else if (c_ == '#') {
      enterFragment();
    } else if (c_ != kEof) {
      url_.query_.reset();
      shortenPath();
      state_ = State::Path;
      --pointer_;
    }
    return success();
  }

  Result<void> relativeSlashState() {
    if (special() && (c_ == '/' || c_ == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c_ == '/') {
      state_ = State::Authority;
    } else {
      // A non-special "/x" keeps the base's authority and replaces only the path.
      copyAuthorityFromBase();
      state_ = State::Path;
      --pointer_;
    }
    return success();
  }

  Result<void> specialAuthoritySlashesState() {
    // With "//" the pair is consumed; otherwise the code point is read again, so
    // "http:example.com" still reaches the authority.
    if (c_ == '/' && remaining() == '/') {
      ++pointer_;
    } else {
      --pointer_;
    }
    state_ = State::SpecialAuthorityIgnoreSlashes;
    return success();
  }

  Result<void> specialAuthorityIgnoreSlashesState() {
    // Any number of further slashes or backslashes is skipped here.
    if (c_ != '/' && c_ != '\\') {
      state_ = State::Authority;
      --pointer_;
    }
    return success();
  }

  // Moves the text before an "@" into username and password.
  void takeCredentials() {
    // A second '@' means the earlier one belonged to the credentials, so it goes back in as "%40"
    // at the front of this buffer.
    if (atSignSeen_) buffer_.insert(0, "%40");
    atSignSeen_ = true;
    for (char ch : buffer_) {
      // Only the first ':' splits username from password; any later ':' is password data.
      if (ch == ':' && !passwordTokenSeen_) {
        passwordTokenSeen_ = true;
        continue;
      }
      std::string& target = passwordTokenSeen_ ? url_.password_ : url_.username_;
      // Encodes one UTF-8 byte at a time, so a multi-byte character is handled byte by byte.
      detail::appendPercentEncodedBytes(target, std::string_view(&ch, 1), EncodeSet::Userinfo);
    }
    buffer_.clear();
  }

  Result<void> authorityState() {
    if (c_ == '@') {
      takeCredentials();
    } else if (endsAuthority(c_)) {
      // Input such as "user@/" names credentials but no host.
      if (atSignSeen_ && buffer_.empty()) return Error{"credentials without a host"};
      // Everything since the last "@" is the host: read it again.
      pointer_ -= static_cast<std::ptrdiff_t>(detail::countCodePoints(buffer_)) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      detail::appendUtf8(buffer_, c_);
    }
    return success();
  }

  Result<void> setHostFromBuffer() {
    // Hosts of non-special schemes are parsed as opaque.
    Result<std::string> host = detail::parseHost(buffer_, !special());
    if (!host) return host.error();
    url_.host_ = std::move(*host);
    buffer_.clear();
    return success();
  }

  Result<void> hostState() {
    // A ':' inside brackets belongs to an IPv6 address, not to a port.
    if (c_ == ':' && !insideBrackets_) {
      // ":80" with no host is rejected for every scheme.
      if (buffer_.empty()) return Error{"missing host"};
      state_ = State::Port;
      return setHostFromBuffer();
    }
    if (endsAuthority(c_)) {
      --pointer_;
      // Only special schemes require a host here; a non-special URL may end up with an empty one.
      if (special() && buffer_.empty()) return Error{"missing host"};
      state_ = State::PathStart;
      return setHostFromBuffer();
    }
    if (c_ == '[') insideBrackets_ = true;
    if (c_ == ']') insideBrackets_ = false;
    detail::appendUtf8(buffer_, c_);
    return success();
  }

  Result<void> portState() {
    if (isAsciiDigit(c_)) {
      buffer_.push_back(static_cast<char>(c_));
      return success();
    }
    // Anything other than digits before the authority ends, as in "h:8a", is an invalid port.
    if (!endsAuthority(c_)) return Error{"invalid port"};
    if (!buffer_.empty()) {
      uint32_t port = 0;
      for (char digit : buffer_) {
        // Checking after each digit keeps the value far from uint32_t overflow: "65536" fails on
        // its last digit, while leading zeros, as in "0080", are accepted.
        port = port * 10 + static_cast<uint32_t>(digit - '0');
        if (port > 65535) return Error{"port out of range"};
      }
      const std::optional<uint16_t> defaultPort = defaultPortOf(url_.scheme_);
      if (defaultPort && *defaultPort == port) {
        url_.port_.reset();
      } else {
        url_.port_ = static_cast<uint16_t>(port);
      }
      buffer_.clear();
    }
    state_ = State::PathStart;
    --pointer_;
    return success();
  }

  bool baseIsFile() const { return base_ != nullptr && base_->scheme_ == "file"; }

  Result<void> fileState() {
    url_.scheme_ = "file";
    // File URLs always have a host, even if it is empty.
    url_.host_ = std::string();
    if (c_ == '/' || c_ == '\\') {
      state_ = State::FileSlash;
      return success();
    }
    if (!baseIsFile()) {
      state_ = State::Path;
      --pointer_;
      return success();
    }
    url_.host_ = base_->host_;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c_ == '?') {
      enterQuery();
    } else if (c_ == '#') {
      enterFragment();
    } else if (c_ != kEof) {
      url_.query_.reset();
      // An input starting with a drive letter, as in "C:/x", replaces the base path entirely
      // rather than being merged into it.
      if (startsWithWindowsDriveLetter(input_, static_cast<std::size_t>(pointer_))) {
        url_.path_.clear();
      } else {
        shortenPath();
      }
      state_ = State::Path;
      --pointer_;
    }
    return success();
  }

  Result<void> fileSlashState() {
    if (c_ == '/' || c_ == '\\') {
      state_ = State::FileHost;
      return success();
    }
    if (baseIsFile()) {
      url_.host_ = base_->host_;
      if (!startsWithWindowsDriveLetter(input_, static_cast<std::size_t>(pointer_)) && !base_->path_.empty() &&
          isNormalizedWindowsDriveLetter(base_->path_[0])) {
        url_.path_.push_back(base_->path_[0]);
      }
    }
    state_ = State::Path;
    --pointer_;
    return success();
  }

  Result<void> fileHostState() {
    if (c_ != kEof && c_ != '/' && c_ != '\\' && c_ != '?' && c_ != '#') {
      detail::appendUtf8(buffer_, c_);
      return success();
    }
    // The terminator is read again by the next state.
    --pointer_;
    if (isWindowsDriveLetter(buffer_)) {
      // "file://C:/" names a drive, not a host; the buffer becomes the
      // first path segment.
      state_ = State::Path;
      return success();
    }
    state_ = State::PathStart;
    if (buffer_.empty()) {
      url_.host_ = std::string();
      return success();
    }
    Result<void> host = setHostFromBuffer();
    // "localhost" is stored as the empty host.
    if (host && url_.host_ == "localhost") url_.host_ = std::string();
    return host;
  }

  Result<void> pathStartState() {
    if (special()) {
      state_ = State::Path;
      // In special schemes a leading slash or backslash is taken as a separator and consumed.
      if (c_ != '/' && c_ != '\\') --pointer_;
    } else if (c_ == '?') {
      enterQuery();
    } else if (c_ == '#') {
      enterFragment();
    } else if (c_ != kEof) {
      state_ = State::Path;
      if (c_ != '/') --pointer_;
    }
    return success();
  }

  void shortenPath() {
    // A file path whose only segment is a drive letter is never shortened, so ".." cannot climb
    // above "C:".
    if (url_.scheme_ == "file" && url_.path_.size() == 1 && isNormalizedWindowsDriveLetter(url_.path_[0])) {
      return;
    }
    if (!url_.path_.empty()) url_.path_.pop_back();
  }

  // Ends the segment in the buffer at a slash, "?", "#" or the end.
  void finishSegment() {
    const bool slash = isSlash(c_);
    if (isDoubleDotSegment(buffer_)) {
      shortenPath();
      // When ".." ends the path, an empty segment keeps the trailing slash: "/a/b/.." gives [a,
      // ""], serialised as "/a/".
      if (!slash) url_.path_.emplace_back();
    } else if (isSingleDotSegment(buffer_)) {
      if (!slash) url_.path_.emplace_back();
    } else {
      // Only the first segment of a file path is normalised, so "C|" becomes "C:".
      if (url_.scheme_ == "file" && url_.path_.empty() && isWindowsDriveLetter(buffer_)) buffer_[1] = ':';
      url_.path_.push_back(buffer_);
    }
    buffer_.clear();
  }

  Result<void> pathState() {
    if (c_ == kEof || isSlash(c_) || c_ == '?' || c_ == '#') {
      finishSegment();
      if (c_ == '?') {
        enterQuery();
      } else if (c_ == '#') {
        enterFragment();
      }
      return success();
    }
    // Segments are encoded while they are collected, which is why the dot checks also accept
    // "%2e".
    detail::appendPercentEncoded(buffer_, c_, EncodeSet::Path);
    return success();
  }

  Result<void> opaquePathState() {
    if (c_ == '?') {
      enterQuery();
    } else if (c_ == '#') {
      enterFragment();
    } else if (c_ == ' ') {
      // A space right before the query or fragment would be lost to
      // trimming when the URL is serialised and parsed again.
      const char32_t next = remaining();
      url_.path_[0] += (next == '?' || next == '#') ? "%20" : " ";
    } else if (c_ != kEof) {
      // Opaque paths are encoded only for C0 controls and above, unlike hierarchical paths.
      detail::appendPercentEncoded(url_.path_[0], c_, EncodeSet::C0Control);
    }
    return success();
  }

  Result<void> queryState() {
    if (c_ == '#') {
      enterFragment();
    } else if (c_ != kEof) {
      // Special schemes use their own query encode set.
      detail::appendPercentEncoded(*url_.query_, c_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
    }
    return success();
  }

  Result<void> fragmentState() {
    if (c_ != kEof) detail::appendPercentEncoded(*url_.fragment_, c_, EncodeSet::Fragment);
    return success();
  }

  // Preprocessed code points; pointer_ indexes this array, not bytes.
  const std::u32string input_;
  const Url* const base_;
  Url url_;
  State state_ = State::SchemeStart;
  // Signed so that it can hold -1 for a restart from index 0.
  std::ptrdiff_t pointer_ = 0;
  char32_t c_ = kEof;
  // Shared UTF-8 scratch text for the scheme, authority, host, port and path states; each state
  // clears it when it hands the contents on.
  std::string buffer_;
  // These three flags are never reset within one parse; they carry state across the characters of
  // a single authority.
  bool atSignSeen_ = false;
  bool insideBrackets_ = false;
  bool passwordTokenSeen_ = false;
};

// Without a base, any input lacking a scheme fails in noSchemeState.
Result<Url> parse(std::string_view input) { return Parser(input, nullptr).run(); }

// base is read only while the parse runs; the fields the result needs are copied from it.
Result<Url> parse(std::string_view input, const Url& base) { return Parser(input, &base).run(); }

}  // namespace lockvale::url
