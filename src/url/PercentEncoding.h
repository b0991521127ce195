#pragma once
// The percent-encode sets of the URL Standard and percent-decoding.

#include <string>
#include <string_view>

namespace lockvale::url::detail {

// Each set contains the one before it, except that SpecialQuery adds to
// Query and Path adds to Query as well.
enum class EncodeSet {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
};

// True when the ASCII byte must be percent-encoded in the set. Bytes past
// ASCII are in every set.
bool inEncodeSet(EncodeSet set, unsigned char byte);

// Appends one code point, UTF-8 percent-encoded with the set.
void appendPercentEncoded(std::string& out, char32_t codePoint, EncodeSet set);

// Appends every byte of UTF-8 text, percent-encoded with the set.
void appendPercentEncodedBytes(std::string& out, std::string_view utf8, EncodeSet set);

// Turns each "%" followed by two hex digits into its byte; leaves
// everything else, stray "%" included, as it is.
std::string percentDecode(std::string_view input);

bool isAsciiHexDigit(char32_t c);
int hexValue(char32_t c);

}  // namespace lockvale::url::detail
