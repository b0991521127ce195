#pragma once
// For tests only: the full processing behind domainToAscii's short cut.

#include <string>
#include <string_view>

#include "base/Result.h"

namespace lockvale::url::detail {

// domainToAscii, always through ICU, so that the short cut for plain ASCII
// can be checked against the full processing.
Result<std::string> domainToAsciiThroughIcu(std::string_view domain);

}  // namespace lockvale::url::detail
