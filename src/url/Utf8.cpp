#include "url/Utf8.h"

namespace lockvale::url::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// State of one multi-byte sequence under way; bounds narrow the first
// continuation byte so overlongs, surrogates and values past U+10FFFF fail.
struct SequenceState {
  char32_t codePoint = 0;
  int needed = 0;
  int seen = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
};

// Starts a sequence from a lead byte; returns false when the byte cannot
// begin one.
bool startSequence(SequenceState& s, unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) {
    s.needed = 1;
    s.codePoint = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    if (b == 0xE0) s.lower = 0xA0;
    if (b == 0xED) s.upper = 0x9F;
    s.needed = 2;
    s.codePoint = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    if (b == 0xF0) s.lower = 0x90;
    if (b == 0xF4) s.upper = 0x8F;
    s.needed = 3;
    s.codePoint = b & 0x07;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::u32string decodeUtf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  SequenceState s;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (s.needed == 0) {
      ++i;
      if (b < 0x80) {
        out.push_back(b);
      } else if (!startSequence(s, b)) {
        out.push_back(kReplacement);
      }
      continue;
    }
    if (b < s.lower || b > s.upper) {
      // The broken sequence yields one replacement; the byte that broke it
      // is looked at again as a possible lead byte.
      s = SequenceState{};
      out.push_back(kReplacement);
      continue;
    }
    ++i;
    s.lower = 0x80;
    s.upper = 0xBF;
    s.codePoint = (s.codePoint << 6) | (b & 0x3F);
    if (++s.seen == s.needed) {
      out.push_back(s.codePoint);
      s = SequenceState{};
    }
  }
  if (s.needed != 0) out.push_back(kReplacement);
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t countCodePoints(std::string_view utf8) {
  std::size_t n = 0;
  for (char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace lockvale::url::detail
