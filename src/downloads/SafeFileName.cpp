/*
 * Turns a suggested download name into one plain file name in four passes, in a fixed order: keep
 * what follows the last slash or backslash, clean the characters, trim dots and spaces, then
 * shorten to the byte limit. Cleaning runs before trimming so that a control character cannot
 * shield a leading dot: "\x01.bashrc" loses the control first and then its dot, giving "bashrc". A
 * name that ends up empty becomes kFallbackFileName.
 */
#include "downloads/SafeFileName.h"

#include "base/ValidUtf8.h"

namespace lockvale::downloads {
namespace {

// Takes one whole UTF-8 sequence. Only one-byte C0 controls and DEL, and the two-byte sequences
// 0xC2 0x80 to 0xC2 0x9F, count as controls.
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
    // A byte that starts no valid sequence becomes one '_' and the scan moves on by a single byte,
    // so "a\xff\xfe.txt" gives "a__.txt".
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
  // Dots are dropped only at the front and spaces at both ends, so "report.pdf  " keeps its
  // extension and ".." alone leaves nothing.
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
  // An extension is kept only when the last dot is not the first byte and the dot plus the
  // extension take at most 16 bytes; otherwise the whole name is cut as one stem.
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
