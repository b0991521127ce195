#pragma once
// The origin rule the tests share: the vault at https://vault.lockvale.test/
// with the shell's two schemes.

#include <gtest/gtest.h>

#include <string>

#include "permissions/ClassifyOrigin.h"
#include "url/Url.h"

namespace lockvale::permissions::testing {

inline url::Url parsedUrl(const std::string& text) {
  Result<url::Url> parsed = url::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : url::Url{};
}

inline OriginRule vaultRule() {
  return OriginRule{parsedUrl("https://vault.lockvale.test/"), "lvasset", {"lvasset", "lvipc"}};
}

}  // namespace lockvale::permissions::testing
