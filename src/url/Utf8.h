#pragma once
// UTF-8 in and out of code point strings. The parser works on code points
// so that its pointer arithmetic matches the Standard's state machine.

#include <string>
#include <string_view>

namespace lockvale::url::detail {

// Decodes bytes as the Encoding Standard's UTF-8 decoder does: every
// maximal invalid subpart becomes one U+FFFD. A byte order mark is kept.
std::u32string decodeUtf8(std::string_view bytes);

// Appends the UTF-8 form of one scalar value.
void appendUtf8(std::string& out, char32_t codePoint);

// Number of code points in valid UTF-8 text.
std::size_t countCodePoints(std::string_view utf8);

}  // namespace lockvale::url::detail
