#pragma once
// The schemes whose addresses go to the desktop, and how such an address
// begins. The navigation gate hands off only these; the link script sends
// only links that begin so. A page must not be able to make the desktop open
// local files (file:) or run arbitrary scheme handlers.

#include <array>
#include <string_view>

namespace lockvale::opener {

struct HandedOffScheme {
  std::string_view scheme;  // as the URL parser gives it, without ':'
  std::string_view prefix;  // how a serialised address of it begins
};

inline constexpr std::array<HandedOffScheme, 4> kHandedOffSchemes = {{
    {"http", "http://"},
    {"https", "https://"},
    {"mailto", "mailto:"},
    {"tel", "tel:"},
}};

}  // namespace lockvale::opener
