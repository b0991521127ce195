// Checks addresses for the open command against a PCRE2 pattern. fromPattern compiles a pattern
// into a Compiled that copies of the validator share. check searches the address and, on a miss,
// returns refusal text naming the pattern. denyAll holds no code, so every check fails.
// buildOpenValidator turns the setting's form into a validator, anchoring a configured pattern at
// both ends, and readOpenerOpenSetting parses that setting from the plugin's JSON text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "opener/OpenValidator.h"

#include <pcre2.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "opener/HandedOffSchemes.h"

namespace lockvale::opener {

// UTF-8 text with Unicode character properties, so that \w takes letters
// and digits of any script; a line feed is the only newline, so "." stops
// at nothing else; "$" means the end of the address, never "before a final
// line feed".
struct OpenValidator::Compiled {
  // Takes ownership of code and frees it in the destructor; copying is deleted so the code is
  // freed once, and validators share it through shared_ptr.
  explicit Compiled(pcre2_code* code) : code(code) {}
  ~Compiled() { pcre2_code_free(code); }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  pcre2_code* code;
};

namespace {

constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;

// Falls back to the numeric code when the library gives no message; a non-positive length means no
// text was written.
std::string compileErrorText(int errorCode, PCRE2_SIZE offset) {
  PCRE2_UCHAR message[256];
  const int length = pcre2_get_error_message(errorCode, message, sizeof message);
  std::string text = length > 0 ? std::string(reinterpret_cast<const char*>(message), static_cast<size_t>(length))
                                : "error " + std::to_string(errorCode);
  return text + " at offset " + std::to_string(offset);
}

Result<pcre2_code*> compile(std::string_view pattern) {
  // The context carries only the newline setting; unique_ptr frees it on every return, while the
  // compiled code outlives it.
  std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
      pcre2_compile_context_create(nullptr), pcre2_compile_context_free);
  if (!context) return Error{"out of memory"};
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // The length is passed, so the pattern need not be NUL-terminated.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kCompileOptions,
                                   &errorCode, &errorOffset, context.get());
  if (!code) return Error{compileErrorText(errorCode, errorOffset)};
  return code;
}

// A search from the start of the address, anchored only where the pattern
// says so. An address that is not valid UTF-8 is never found.
bool found(pcre2_code* code, std::string_view address) {
  // Match data sized from the pattern; if it cannot be allocated the address counts as not found
  // and is refused.
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
  if (!match) return false;
  // Any negative result, whether no match or a match error, counts as not found.
  const int result =
      pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(address.data()), address.size(), 0, 0, match.get(), nullptr);
  return result >= 0;
}

Error validationFailed(const std::string& pattern) {
  return Error{"Scoped command argument at position 0 was found, but failed regex validation " + pattern};
}

}  // namespace

// Dereferenced without a check, so the default pattern must always compile.
OpenValidator::OpenValidator() : OpenValidator(*fromPattern(defaultOpenPattern())) {}

OpenValidator::OpenValidator(std::shared_ptr<const Compiled> compiled, std::string pattern)
    : compiled_(std::move(compiled)), pattern_(std::move(pattern)) {}

Result<OpenValidator> OpenValidator::fromPattern(std::string_view pattern) {
  Result<pcre2_code*> code = compile(pattern);
  if (!code) return Error{"invalid regex " + std::string(pattern) + ": " + code.error().text};
  return OpenValidator(std::make_shared<const Compiled>(*code), std::string(pattern));
}

// No compiled code, so check always refuses and names kDenyMarkerPattern.
OpenValidator OpenValidator::denyAll() { return OpenValidator(nullptr, std::string(kDenyMarkerPattern)); }

Result<void> OpenValidator::check(std::string_view address) const {
  // A null compiled_ is the deny form.
  if (compiled_ && found(compiled_->code, address)) return success();
  return validationFailed(pattern_);
}

Result<OpenValidator> buildOpenValidator(const OpenerOpenSetting& setting) {
  switch (setting.form) {
    case OpenerOpenSetting::Form::False: return OpenValidator::denyAll();
    // With "$" meaning only the end of the address, the whole address must match: the setting
    // tel:\d+ accepts "tel:12" but not "tel:12x".
    case OpenerOpenSetting::Form::Pattern: return OpenValidator::fromPattern("^" + setting.pattern + "$");
    // Absent and True both fall through to the default pattern.
    case OpenerOpenSetting::Form::Absent:
    case OpenerOpenSetting::Form::True: break;
  }
  return OpenValidator();
}

// --- The opener's setting ---

Result<OpenerOpenSetting> readOpenerOpenSetting(const std::map<std::string, std::string>& pluginSettings) {
  const auto entry = pluginSettings.find(kOpenerSettingsKey);
  if (entry == pluginSettings.end()) return OpenerOpenSetting::absent();
  // Parsed without exceptions: bad text becomes a discarded value, which is no object and is
  // refused with the raw text quoted.
  const nlohmann::json settings = nlohmann::json::parse(entry->second, nullptr, false);
  if (!settings.is_object()) return Error{"the opener settings are not a JSON object: " + entry->second};
  const auto open = settings.find("open");
  // A missing or null open key counts as absent, the same as having no opener settings.
  if (open == settings.end() || open->is_null()) return OpenerOpenSetting::absent();
  if (open->is_boolean()) return OpenerOpenSetting::truthValue(open->get<bool>());
  if (open->is_string()) return OpenerOpenSetting::patternText(open->get<std::string>());
  return Error{"the opener setting `open` must be true, false or a pattern, not " + open->dump()};
}

}  // namespace lockvale::opener
