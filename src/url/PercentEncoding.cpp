/*
 * Builds the URL Standard's percent-encode sets as 128-entry ASCII lookup tables at compile time,
 * each one derived from a smaller set plus extra characters. It uses them to percent-encode single
 * code points or whole UTF-8 strings, and to decode %XX escapes. table() maps the EncodeSet value
 * to its table. The encoders always escape any byte or code point at or above 0x80, so the tables
 * need no entries past ASCII. Escapes are written with uppercase hex digits.
 */
#include "url/PercentEncoding.h"

#include <array>

#include "url/Utf8.h"

namespace lockvale::url::detail {

namespace {

using SetTable = std::array<bool, 128>;

constexpr SetTable makeC0ControlSet() {
  SetTable t{};
  // Marks 0x00 to 0x1F; together with 0x7F below, this makes the C0 control set.
  for (int i = 0; i < 0x20; ++i) t[i] = true;
  t[0x7F] = true;
  return t;
}

constexpr SetTable withExtra(SetTable t, std::string_view extra) {
  for (char c : extra) t[static_cast<unsigned char>(c)] = true;
  return t;
}

constexpr SetTable kC0Control = makeC0ControlSet();
constexpr SetTable kFragment = withExtra(kC0Control, " \"<>`");
constexpr SetTable kQuery = withExtra(kC0Control, " \"#<>");
constexpr SetTable kSpecialQuery = withExtra(kQuery, "'");
constexpr SetTable kPath = withExtra(kQuery, "?^`{}");
constexpr SetTable kUserinfo = withExtra(kPath, "/:;=@[\\]|");

const SetTable& table(EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control: return kC0Control;
    case EncodeSet::Fragment: return kFragment;
    case EncodeSet::Query: return kQuery;
    case EncodeSet::SpecialQuery: return kSpecialQuery;
    case EncodeSet::Path: return kPath;
    case EncodeSet::Userinfo: return kUserinfo;
  }
  return kUserinfo;
}

void appendEncodedByte(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  // High nibble first, then low: byte 0xE9 gives "%E9".
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0x0F]);
}

}  // namespace

bool inEncodeSet(EncodeSet set, unsigned char byte) { return byte >= 0x80 || table(set)[byte]; }

void appendPercentEncoded(std::string& out, char32_t codePoint, EncodeSet set) {
  if (codePoint < 0x80) {
    const auto b = static_cast<unsigned char>(codePoint);
    if (table(set)[b]) {
      appendEncodedByte(out, b);
    } else {
      out.push_back(static_cast<char>(b));
    }
    return;
  }
  // A code point past ASCII is always UTF-8 encoded, and every resulting byte is escaped, so
  // U+00E9 becomes "%C3%A9" whatever the set.
  std::string bytes;
  appendUtf8(bytes, codePoint);
  for (char b : bytes) appendEncodedByte(out, static_cast<unsigned char>(b));
}

void appendPercentEncodedBytes(std::string& out, std::string_view utf8, EncodeSet set) {
  for (char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    if (inEncodeSet(set, b)) {
      appendEncodedByte(out, b);
    } else {
      out.push_back(ch);
    }
  }
}

bool isAsciiHexDigit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}

std::string percentDecode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    // A "%" is decoded only when two hex digits follow it: "%4" at the end or "%zz" stay as
    // written, while "%41" becomes "A".
    if (c == '%' && i + 2 < input.size() && isAsciiHexDigit(static_cast<unsigned char>(input[i + 1])) &&
        isAsciiHexDigit(static_cast<unsigned char>(input[i + 2]))) {
      out.push_back(static_cast<char>(hexValue(static_cast<unsigned char>(input[i + 1])) * 16 +
                                      hexValue(static_cast<unsigned char>(input[i + 2]))));
      // Skips the two hex digits already used; the loop's ++i then moves past the second.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace lockvale::url::detail
