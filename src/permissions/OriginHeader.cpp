#include "permissions/OriginHeader.h"

#include "base/ValidUtf8.h"

namespace lockvale::permissions {

Result<url::Url> locateByOriginHeader(const std::optional<std::string>& header) {
  if (!header) return Error{"missing Origin header"};
  if (!isValidUtf8(*header)) return Error{"Origin header value must be a string"};
  Result<url::Url> parsed = url::parse(*header);
  if (!parsed) return Error{"Origin header is not a valid URL"};
  return parsed;
}

}  // namespace lockvale::permissions
