#pragma once
// The schemes whose addresses go to the desktop, and how such an address
// begins. The navigation gate hands off only these; the link script sends
// only links that begin so; the open command's default pattern accepts only
// addresses that begin so (defaultOpenPattern). A page must not be able to
// make the desktop open local files (file:) or run arbitrary scheme handlers.

#include <array>
#include <string>
#include <string_view>

namespace lockvale::opener {

struct HandedOffScheme {
  std::string_view scheme;  // as the URL parser gives it, without ':'
  std::string_view prefix;  // how a serialised address of it begins
};

// In the order of the default pattern's groups; a secure variant follows its
// plain scheme.
inline constexpr std::array<HandedOffScheme, 4> kHandedOffSchemes = {{
    {"mailto", "mailto:"},
    {"tel", "tel:"},
    {"http", "http://"},
    {"https", "https://"},
}};

// The open command's default pattern, made from the list: one group per
// scheme, a prefix followed by at least one word character, with a secure
// variant folded into its plain scheme's group ("https?://"); then at least
// one more character. Searched for, so anything may follow:
// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
std::string defaultOpenPattern();

}  // namespace lockvale::opener
