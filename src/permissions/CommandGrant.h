#pragma once
// One permission for one command, and the glob patterns its labels use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace lockvale::permissions {

struct CommandGrant {
  enum class OriginKind { Local, Remote };
  OriginKind originKind = OriginKind::Local;
  // Remote grants only: a glob (fnmatch(3), no flags) over the request's
  // serialised address.
  std::string remoteUrlPattern;
  // Globs over the requesting window's and web view's labels; the grant
  // applies when any one of either list matches. Validated through
  // LabelGlob::compile when the table is built.
  std::vector<std::string> windowLabelPatterns;
  std::vector<std::string> webviewLabelPatterns;
  // Reference into the scope tables, for the command's handler.
  std::optional<std::string> scope;
};

// A validated fnmatch(3) pattern. Compiling rejects what fnmatch would
// silently read another way: an empty pattern, and a "[" that opens a
// bracket expression without its closing "]" (fnmatch would take it as a
// literal "[", which is not what the author of "[ab" meant).
class LabelGlob {
 public:
  static Result<LabelGlob> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  explicit LabelGlob(std::string pattern) : pattern_(std::move(pattern)) {}
  std::string pattern_;
};

// fnmatch(3) with no flags; false for any text holding a NUL byte, which a
// C pattern cannot see past.
bool globMatches(std::string_view pattern, std::string_view text);

}  // namespace lockvale::permissions
