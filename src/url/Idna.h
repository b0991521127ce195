#pragma once
// Domain to ASCII: UTS #46 processing through ICU, then the URL Standard's
// own checks on the result.

#include <string>
#include <string_view>

#include "base/Result.h"

namespace lockvale::url::detail {

// The Standard's "domain to ASCII" with beStrict false. ASCII input without
// "xn--" labels is only lower-cased, which is what UTS #46 yields for it.
Result<std::string> domainToAscii(std::string_view domain);

// True when the code point may not appear in a domain.
bool isForbiddenDomainCodePoint(char32_t c);

// True when the code point may not appear in any host.
bool isForbiddenHostCodePoint(char32_t c);

}  // namespace lockvale::url::detail
