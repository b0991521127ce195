/*
 * Parses and formats Semantic Versioning strings. parseSemanticVersion takes the build part off at
 * the first '+', then the pre-release part at the first '-' of what remains, and finally requires
 * exactly three numeric core parts. Each part goes through splitDots and then parseIdentifiers or
 * parseNumber. The first failure is returned as an error naming the part. format joins the same
 * pieces with the same separators in the same order.
 */
#include "app/SemanticVersion.h"

#include <charconv>
#include <limits>

namespace lockvale {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only ASCII letters, digits and '-' are allowed. '.' never reaches this check because splitDots
// removed it, so "alpha_1" fails here.
bool isIdentifierChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// A numeric part: digits only, no leading zero unless it is "0".
Result<std::uint64_t> parseNumber(std::string_view text, std::string_view what) {
  // The empty check rejects core parts left empty by "1..0". allDigits rejects signs and spaces.
  if (text.empty() || !allDigits(text)) return Error{std::string(what) + " is not a number"};
  if (text.size() > 1 && text[0] == '0') return Error{std::string(what) + " has a leading zero"};
  std::uint64_t value = 0;
  // from_chars reports out of range past the uint64 maximum: "18446744073709551615" parses, but
  // "18446744073709551616" fails as too large.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return Error{std::string(what) + " is too large"};
  return value;
}

std::vector<std::string_view> splitDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    // Empty parts are kept, not skipped: "" gives one empty part and "1." gives {"1", ""}. Callers
    // rely on these to reject empty identifiers.
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

Result<std::vector<std::string>> parseIdentifiers(std::string_view text, bool numericMustNotLeadWithZero,
                                                  std::string_view what) {
  std::vector<std::string> identifiers;
  for (std::string_view identifier : splitDots(text)) {
    // This catches "alpha..1", and also "1.0.0-" or "1.0.0+", whose part after the separator
    // splits into one empty identifier.
    if (identifier.empty()) return Error{std::string(what) + " has an empty identifier"};
    for (char c : identifier) {
      if (!isIdentifierChar(c)) return Error{std::string(what) + " has an invalid character"};
    }
    // Only the pre-release passes true. Build metadata "001" is accepted, pre-release "01" is
    // rejected, and "0" or "0a" pass.
    if (numericMustNotLeadWithZero && identifier.size() > 1 && identifier[0] == '0' && allDigits(identifier)) {
      return Error{std::string(what) + " has a numeric identifier with a leading zero"};
    }
    identifiers.emplace_back(identifier);
  }
  return identifiers;
}

std::string joinDots(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += '.';
    joined += part;
  }
  return joined;
}

}  // namespace

std::string SemanticVersion::format() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!preRelease.empty()) text += "-" + joinDots(preRelease);
  if (!build.empty()) text += "+" + joinDots(build);
  return text;
}

Result<SemanticVersion> parseSemanticVersion(std::string_view text) {
  SemanticVersion version;
  std::string_view rest = text;

  // Build metadata starts at the first '+'; the pre-release at the first '-'
  // before it ('-' may appear inside identifiers of either part).
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    // Everything after the first '+' is build metadata, so a second '+' lands in it and fails as
    // an invalid character, as in "1.0.0+build+more".
    auto build = parseIdentifiers(rest.substr(plus + 1), false, "build metadata");
    if (!build) return build.error();
    version.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  // The search covers only the text before '+', so dashes inside build metadata such as
  // "21AF26D3----117B344092BD" never start a pre-release.
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre = parseIdentifiers(rest.substr(dash + 1), true, "pre-release");
    if (!pre) return pre.error();
    version.preRelease = std::move(*pre);
    rest = rest.substr(0, dash);
  }

  const auto core = splitDots(rest);
  if (core.size() != 3) return Error{"version must have the form MAJOR.MINOR.PATCH"};
  auto major = parseNumber(core[0], "major version");
  if (!major) return major.error();
  auto minor = parseNumber(core[1], "minor version");
  if (!minor) return minor.error();
  auto patch = parseNumber(core[2], "patch version");
  if (!patch) return patch.error();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace lockvale
