/*
 * Tests pasteboardWriterOrigin on data built by helpers that follow the engine's layout: a version
 * number, then the origin as a length, a width byte and its characters. A well-formed origin must
 * come back whatever follows it, and data that is cut short, in another version, null, of a bad
 * width or holding characters outside ASCII must yield none.
 */
#include "clipboard/PasteboardOrigin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lockvale::clipboard {
namespace {

std::string number(std::uint32_t value) {
  std::string bytes;
  // Little-endian, so number(1) gives the bytes 01 00 00 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// Width byte 1 marks 8-bit characters, one byte each.
std::string latin1(const std::string& text) { return number(static_cast<std::uint32_t>(text.size())) + '\x01' + text; }

std::string utf16(const std::u16string& text) {
  // Width byte 0 marks 16-bit characters, each written low byte first.
  std::string bytes = number(static_cast<std::uint32_t>(text.size())) + '\x00';
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The engine's data for navigator.clipboard.writeText("secret") on the
// sample vault, as read from the X clipboard.
const std::string kEngineWriteText =
    std::string("\x01\x00\x00\x00\x1b\x00\x00\x00\x01", 9) + "https://vault.lockvale.test" +
    std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8) + std::string("\x0a\x00\x00\x00\x01", 5) + "text/plain" +
    std::string("\xff\xff\xff\xff", 4);

TEST(PasteboardOrigin, ReadsTheWritersOriginFromTheEnginesData) {
  struct Case {
    const char* name;
    std::string data;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"the engine's own data", kEngineWriteText, "https://vault.lockvale.test"},
      {"a subdomain", number(1) + latin1("https://app.vault.lockvale.test") + "rest",
       "https://app.vault.lockvale.test"},
      {"another port", number(1) + latin1("https://vault.lockvale.test:8443"), "https://vault.lockvale.test:8443"},
      {"an opaque origin", number(1) + latin1("null:4b1c"), "null:4b1c"},
      {"16-bit characters", number(1) + utf16(u"https://vault.lockvale.test"), "https://vault.lockvale.test"},
      {"the origin only, nothing after it", number(1) + latin1("https://a.test"), "https://a.test"},
  };
  // Bytes after the origin are never read, so the trailing "rest" in the subdomain case has no
  // effect.
  for (const Case& c : cases) EXPECT_EQ(pasteboardWriterOrigin(c.data), c.origin) << c.name;
}

TEST(PasteboardOrigin, DataNotInTheEnginesLayoutNamesNoOrigin) {
  const std::string origin = "https://vault.lockvale.test";
  struct Case {
    const char* name;
    std::string data;
  };
  // For the overflow case, the reader compares the length with the remaining bytes divided by the
  // width, here 2 / 2 = 1 against 0x80000001, so it rejects the data without multiplying the
  // length.
  const Case cases[] = {
      {"empty", ""},
      {"a version only", number(1)},
      {"another version", number(2) + latin1(origin)},
      {"a truncated version", std::string("\x01\x00", 2)},
      {"a null origin", number(1) + number(0xFFFFFFFF)},
      {"no character width", number(1) + number(5)},
      {"a width byte that is neither", number(1) + number(1) + '\x02' + "a"},
      {"fewer characters than the length", number(1) + number(40) + '\x01' + origin},
      {"a length that overflows with 16-bit characters", number(1) + number(0x80000001) + '\x00' + "ab"},
      {"a Latin-1 character", number(1) + latin1("https://v\xe4ult.test")},
      {"a NUL character", number(1) + latin1(std::string("https://vault.lockvale.test\0x", 29))},
      {"a 16-bit character beyond ASCII", number(1) + utf16(u"https://v\u00e4ult.test")},
      {"text, not the engine's data", "https://vault.lockvale.test"},
  };
  // Each malformed input must yield no origin at all, never a partial one.
  for (const Case& c : cases) EXPECT_EQ(pasteboardWriterOrigin(c.data), std::nullopt) << c.name;
}

}  // namespace
}  // namespace lockvale::clipboard
