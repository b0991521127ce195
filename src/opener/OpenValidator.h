#pragma once
// Which addresses the open command may hand to the desktop: one compiled
// pattern that is searched for in the address, or the deny form that
// refuses every address. Built once at startup, read-only afterwards, and
// shared by the worker threads without a lock.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/Result.h"

namespace lockvale::opener {

// Named in the refusal text of the deny form: a word followed by the start
// of the text can never match.
inline constexpr std::string_view kDenyMarkerPattern = R"((\w+)^)";

// The opener's setting: absent, a truth value (true: the default pattern,
// false: deny), or a pattern that must match a whole address.
struct OpenerOpenSetting {
  enum class Form { Absent, True, False, Pattern };
  Form form = Form::Absent;
  std::string pattern;  // Pattern only

  static OpenerOpenSetting absent() { return {}; }
  static OpenerOpenSetting truthValue(bool value) { return {value ? Form::True : Form::False, {}}; }
  static OpenerOpenSetting patternText(std::string text) { return {Form::Pattern, std::move(text)}; }
};

class OpenValidator {
 public:
  // The default pattern (defaultOpenPattern: web, mail and telephone
  // addresses), which always compiles.
  OpenValidator();

  // Fails with "invalid regex " + the pattern + ": " + the compiler's reason.
  static Result<OpenValidator> fromPattern(std::string_view pattern);
  static OpenValidator denyAll();

  // Success when the pattern is found in the address; otherwise the
  // refusal text that names the pattern (the deny marker for the deny form).
  Result<void> check(std::string_view address) const;

  // The pattern named in refusals.
  const std::string& patternText() const { return pattern_; }

 private:
  struct Compiled;
  OpenValidator(std::shared_ptr<const Compiled> compiled, std::string pattern);

  std::shared_ptr<const Compiled> compiled_;  // null: the deny form
  std::string pattern_;
};

// The validator the setting asks for. Only a configured pattern can fail.
Result<OpenValidator> buildOpenValidator(const OpenerOpenSetting& setting);

// The opener's entry of the plugin-settings map: JSON object text whose
// member "open" is true, false or a pattern text. No entry, or no member,
// leaves the setting absent.

inline constexpr const char* kOpenerSettingsKey = "opener";

// Fails when the entry is not a JSON object or "open" has another type.
Result<OpenerOpenSetting> readOpenerOpenSetting(const std::map<std::string, std::string>& pluginSettings);

}  // namespace lockvale::opener
