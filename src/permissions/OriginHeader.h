#pragma once
// Locates a request that came over the custom-scheme channel by the
// "Origin" header the engine attached to it.

#include <optional>
#include <string>

#include "base/Result.h"
#include "url/Url.h"

namespace lockvale::permissions {

// Errors, each naming the header: "missing Origin header" when there is
// none, "Origin header value must be a string" when it is not valid UTF-8,
// "Origin header is not a valid URL" when it is not an absolute URL (an
// opaque origin sends "null", which lands here).
Result<url::Url> locateByOriginHeader(const std::optional<std::string>& header);

}  // namespace lockvale::permissions
