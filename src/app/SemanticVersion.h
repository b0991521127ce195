#pragma once
// Semantic Versioning 2.0.0: MAJOR.MINOR.PATCH with optional pre-release
// and build-metadata parts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace lockvale {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers
  std::vector<std::string> build;       // dot-separated identifiers

  std::string format() const;
  bool operator==(const SemanticVersion&) const = default;
};

Result<SemanticVersion> parseSemanticVersion(std::string_view text);

}  // namespace lockvale
