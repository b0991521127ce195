#include "clipboard/PasteboardOrigin.h"

#include <cstdint>

namespace lockvale::clipboard {
namespace {

// The engine's persistent encoding: numbers little-endian, a string as its
// length in characters (all bits set: a null string), a byte telling 8-bit
// (Latin-1) from 16-bit characters, then the characters.
constexpr std::uint32_t kCustomDataVersion = 1;
constexpr std::uint32_t kNullStringLength = 0xFFFFFFFF;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::uint32_t> number() {
    if (bytes_.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    bytes_.remove_prefix(4);
    return value;
  }

  std::optional<unsigned char> byte() {
    if (bytes_.empty()) return std::nullopt;
    const auto value = static_cast<unsigned char>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }

  // ASCII characters only: an origin serialises to ASCII (its host in
  // punycode), so anything else is not an origin this program compares with.
  std::optional<std::string> asciiString() {
    std::optional<std::uint32_t> length = number();
    if (!length || *length == kNullStringLength) return std::nullopt;
    std::optional<unsigned char> eightBit = byte();
    if (!eightBit || *eightBit > 1) return std::nullopt;
    const std::size_t width = *eightBit ? 1 : 2;
    if (*length > bytes_.size() / width) return std::nullopt;
    std::string text;
    text.reserve(*length);
    for (std::size_t i = 0; i < *length; ++i) {
      const auto low = static_cast<unsigned char>(bytes_[i * width]);
      const auto high = width == 2 ? static_cast<unsigned char>(bytes_[i * width + 1]) : 0;
      if (high != 0 || low == 0 || low > 0x7F) return std::nullopt;
      text.push_back(static_cast<char>(low));
    }
    bytes_.remove_prefix(*length * width);
    return text;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

std::optional<std::string> pasteboardWriterOrigin(std::string_view customData) {
  Reader reader(customData);
  if (reader.number() != kCustomDataVersion) return std::nullopt;
  return reader.asciiString();
}

}  // namespace lockvale::clipboard
