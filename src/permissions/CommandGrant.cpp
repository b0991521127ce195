#include "permissions/CommandGrant.h"

#include <fnmatch.h>

namespace lockvale::permissions {
namespace {

// Index just past the "]" that closes a character class such as "[:alpha:]"
// opening at `open` (which points at its "["), or npos when it has none.
std::size_t classEnd(std::string_view pattern, std::size_t open) {
  const char kind = pattern[open + 1];
  const char closing[3] = {kind, ']', '\0'};
  const std::size_t end = pattern.find(closing, open + 2);
  return end == std::string_view::npos ? end : end + 2;
}

// Index of the "]" closing the bracket expression whose "[" is at `open`, or
// npos when the expression is unbalanced.
std::size_t bracketEnd(std::string_view pattern, std::size_t open) {
  std::size_t i = open + 1;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;  // a leading "]" is a member
  while (i < pattern.size() && pattern[i] != ']') {
    const bool opensClass = pattern[i] == '[' && i + 1 < pattern.size() &&
                            (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=');
    if (opensClass) {
      const std::size_t end = classEnd(pattern, i);
      if (end == std::string_view::npos) return end;
      i = end;
    } else {
      ++i;
    }
  }
  return i < pattern.size() ? i : std::string_view::npos;
}

}  // namespace

Result<LabelGlob> LabelGlob::compile(std::string_view pattern) {
  if (pattern.empty()) return Error{"empty label pattern"};
  if (pattern.find('\0') != std::string_view::npos) return Error{"label pattern holds a NUL byte"};
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      ++i;  // the escaped character is literal
    } else if (pattern[i] == '[') {
      const std::size_t end = bracketEnd(pattern, i);
      if (end == std::string_view::npos) {
        return Error{"label pattern \"" + std::string(pattern) + "\" has an unclosed \"[\""};
      }
      i = end;
    }
  }
  return LabelGlob(std::string(pattern));
}

bool LabelGlob::matches(std::string_view text) const { return globMatches(pattern_, text); }

bool globMatches(std::string_view pattern, std::string_view text) {
  if (pattern.find('\0') != std::string_view::npos || text.find('\0') != std::string_view::npos) return false;
  return fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), 0) == 0;
}

}  // namespace lockvale::permissions
