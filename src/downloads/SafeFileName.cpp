#include "downloads/SafeFileName.h"

namespace lockvale::downloads {
namespace {

// Length of the UTF-8 sequence starting at `at`, or 0 when it is not a
// well-formed one (overlong forms and surrogates included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

bool isControl(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
  // C1 controls, U+0080 to U+009F.
  return character.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

std::string_view lastPathPart(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

std::string cleanCharacters(std::string_view name) {
  std::string clean;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = utf8SequenceLength(name, at);
    if (length == 0) {
      clean += '_';
      ++at;
      continue;
    }
    const std::string_view character = name.substr(at, length);
    if (!isControl(character)) clean += character;
    at += length;
  }
  return clean;
}

std::string trimmed(const std::string& name) {
  const std::size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return "";
  const std::size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a
// character boundary (text is valid UTF-8 here).
std::string_view prefixOnBoundary(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string shortened(const std::string& name) {
  if (name.size() <= kMaxFileNameBytes) return name;
  constexpr std::size_t kLongestKeptExtension = 16;
  const std::size_t dot = name.rfind('.');
  const bool keepExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= kLongestKeptExtension;
  const std::string_view extension = keepExtension ? std::string_view(name).substr(dot) : std::string_view();
  const std::string_view stem = std::string_view(name).substr(0, keepExtension ? dot : name.size());
  return std::string(prefixOnBoundary(stem, kMaxFileNameBytes - extension.size())) + std::string(extension);
}

}  // namespace

std::string safeFileName(std::string_view suggested) {
  const std::string name = shortened(trimmed(cleanCharacters(lastPathPart(suggested))));
  return name.empty() ? kFallbackFileName : name;
}

}  // namespace lockvale::downloads
