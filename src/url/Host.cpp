/*
 * Parses and serializes URL hosts. parseHost chooses the path by form: bracketed text goes through
 * parseIpv6 and is written back in compressed form; opaque hosts are only checked for forbidden
 * code points and percent-encoded; other hosts are percent-decoded, decoded as UTF-8 and passed
 * through domainToAscii, and when the last label looks numeric they are parsed as IPv4 and written
 * as dotted decimal. The helpers share no state.
 */
#include "url/Host.h"

#include <optional>
#include <vector>

#include "url/Idna.h"
#include "url/PercentEncoding.h"
#include "url/Utf8.h"

namespace lockvale::url::detail {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Always returns at least one part: "a..b" gives "a", "", "b", and a trailing dot gives a final
// empty part.
std::vector<std::string_view> splitOnDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Values past this are all equally invalid; saturating keeps the
// arithmetic in range for arbitrarily long digit strings.
constexpr uint64_t kNumberCeiling = uint64_t{1} << 40;

// The IPv4 number parser: decimal, "0x" hexadecimal or leading-zero octal.
std::optional<uint64_t> parseIpv4Number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // "0x" with nothing after it leaves empty input, so the loop does not run and the value is 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : input) {
    int digit;
    // Decimal digits also pass the hex test, so the second branch only serves radix 10 and 8,
    // where "08" fails because 8 is not below 8.
    if (radix == 16 && isAsciiHexDigit(static_cast<unsigned char>(c))) {
      digit = hexValue(static_cast<unsigned char>(c));
    } else if (isAsciiDigit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    // Once clamped, the next step is at most 2^40 × 16 + 15, far below 2^64, so the arithmetic
    // cannot overflow however many digits follow.
    if (value > kNumberCeiling) value = kNumberCeiling;
  }
  return value;
}

// Returns the length of the longest run of zero pieces and sets runStart to its start; only a
// strictly longer run replaces the best, so ties keep the earlier run, and runStart is untouched
// when no piece is zero.
std::size_t longestZeroRun(const Ipv6Address& address, std::size_t& runStart) {
  std::size_t best = 0;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < address.size() && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      runStart = i;
    }
    i = j;
  }
  return best;
}

Result<std::string> parseOpaqueHost(std::string_view input) {
  for (char c : input) {
    if (isForbiddenHostCodePoint(static_cast<unsigned char>(c))) {
      return Error{"forbidden code point in host"};
    }
  }
  std::string out;
  appendPercentEncodedBytes(out, input, EncodeSet::C0Control);
  return out;
}

std::string decodeToUtf8(std::string_view bytes) {
  std::string out;
  // Decoding to code points and re-encoding each one rewrites the bytes as UTF-8 produced by
  // appendUtf8.
  for (char32_t c : decodeUtf8(bytes)) appendUtf8(out, c);
  return out;
}

}  // namespace

bool endsInNumber(std::string_view domain) {
  std::vector<std::string_view> parts = splitOnDots(domain);
  // One trailing dot is ignored, so "1.2.3.4." checks "4"; a lone empty part ends in no number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool allDigits = true;
    for (char c : last) allDigits = allDigits && isAsciiDigit(c);
    // All digits wins first; otherwise the number parser still accepts forms such as "0x1f", which
    // also count as numeric.
    if (allDigits) return true;
  }
  return parseIpv4Number(last).has_value();
}

Result<uint32_t> parseIpv4(std::string_view input) {
  std::vector<std::string_view> parts = splitOnDots(input);
  // Only one trailing empty part is dropped; "1.2.3.4.." keeps an empty part, which the number
  // parser rejects.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return Error{"IPv4 address has too many parts"};
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    const std::optional<uint64_t> n = parseIpv4Number(part);
    if (!n) return Error{"invalid IPv4 address part"};
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    // Every part but the last must fit in one byte; the last fills the remaining bytes.
    if (numbers[i] > 255) return Error{"IPv4 address part out of range"};
  }
  // limit is 256^(5 - n): with four parts the last must be below 256, with one part below 2^32; n
  // is at least 1 because splitOnDots never returns an empty list.
  const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return Error{"IPv4 address out of range"};
  uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    // Example: "192.168.1" puts 192 at shift 24 and 168 at shift 16, and the last part 1 fills the
    // low bytes, giving 192.168.0.1.
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<uint32_t>(address);
}

Result<Ipv6Address> parseIpv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // at() yields -1 past the end, so each lookahead needs no separate bounds check.
  const auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  const Error invalid{"invalid IPv6 address"};

  // A leading colon must start "::"; compress records the piece index where the zero run will be
  // inserted.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return invalid;
    p += 2;
    compress = ++pieceIndex;
  }
  while (at(p) != -1) {
    if (pieceIndex == 8) return invalid;
    if (at(p) == ':') {
      // Reaching a colon here means "::"; a second one is invalid.
      if (compress) return invalid;
      ++p;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits form a piece; a fifth is left unread and fails the checks below.
    while (length < 4 && at(p) != -1 && isAsciiHexDigit(static_cast<char32_t>(at(p)))) {
      value = value * 0x10 + static_cast<unsigned>(hexValue(static_cast<char32_t>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address fills the last two pieces.
      if (length == 0) return invalid;
      // The digits just read as hex are read again as the first decimal number of an embedded IPv4
      // address.
      p -= length;
      // The embedded address needs two pieces, so at most six may precede it.
      if (pieceIndex > 6) return invalid;
      int numbersSeen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> ipv4Piece;
        if (numbersSeen > 0) {
          if (at(p) == '.' && numbersSeen < 4) {
            ++p;
          } else {
            return invalid;
          }
        }
        if (at(p) == -1 || !isAsciiDigit(static_cast<char>(at(p)))) return invalid;
        while (at(p) != -1 && isAsciiDigit(static_cast<char>(at(p)))) {
          const unsigned number = static_cast<unsigned>(at(p) - '0');
          if (!ipv4Piece) {
            ipv4Piece = number;
          } else if (*ipv4Piece == 0) {
            return invalid;
          } else {
            ipv4Piece = *ipv4Piece * 10 + number;
          }
          if (*ipv4Piece > 255) return invalid;
          ++p;
        }
        address[pieceIndex] = static_cast<uint16_t>(address[pieceIndex] * 0x100 + *ipv4Piece);
        ++numbersSeen;
        // Two dotted numbers fill one 16-bit piece: "1.2" gives 0x0102.
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return invalid;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the very end is invalid.
      if (at(p) == -1) return invalid;
    } else if (at(p) != -1) {
      return invalid;
    }
    address[pieceIndex] = static_cast<uint16_t>(value);
    ++pieceIndex;
  }
  if (compress) {
    // swaps counts the pieces written after the compression point; they move to the end. Example:
    // "1::2" has compress 1 and pieceIndex 2, so one swap moves piece 1 to piece 7, giving 1, 0,
    // …, 0, 2.
    std::size_t swaps = pieceIndex - *compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[pieceIndex], address[*compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return invalid;
  }
  return address;
}

std::string serializeIpv4(uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

std::string serializeIpv6(const Ipv6Address& address) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t runStart = 0;
  const std::size_t runLength = longestZeroRun(address, runStart);
  // A single zero piece is written as "0"; only runs of two or more become "::".
  const bool compressing = runLength >= 2;
  std::string out;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (compressing && i == runStart) {
      // At the start "::" supplies both colons; elsewhere the previous piece already wrote one,
      // and a run that reaches the end leaves e.g. "1::".
      out += (i == 0) ? "::" : ":";
      i += runLength - 1;
      continue;
    }
    std::string piece;
    // Digits are produced least significant first, so there are no leading zeros and 0 gives "0".
    for (uint16_t v = address[i];; v >>= 4) {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      if (v < 0x10) break;
    }
    out += piece;
    if (i != 7) out.push_back(':');
  }
  return out;
}

Result<std::string> parseHost(std::string_view input, bool isOpaque) {
  if (!input.empty() && input.front() == '[') {
    // The brackets are stripped before parsing and put back around the serialized address.
    if (input.back() != ']' || input.size() < 2) return Error{"unclosed IPv6 address"};
    const Result<Ipv6Address> address = parseIpv6(input.substr(1, input.size() - 2));
    if (!address) return address.error();
    std::string out = "[";
    out += serializeIpv6(*address);
    out += ']';
    return out;
  }
  // Opaque hosts skip percent-decoding, UTF-8 decoding and domainToAscii.
  if (isOpaque) return parseOpaqueHost(input);
  const Result<std::string> domain = domainToAscii(decodeToUtf8(percentDecode(input)));
  if (!domain) return domain;
  // A numeric last label commits to IPv4: "example.0x1" ends in a number, but "example" is not an
  // IPv4 part, so the whole host fails.
  if (endsInNumber(*domain)) {
    const Result<uint32_t> address = parseIpv4(*domain);
    if (!address) return address.error();
    return serializeIpv4(*address);
  }
  return domain;
}

}  // namespace lockvale::url::detail
