#pragma once
// Sets (or unsets) one variable of the real process environment for the
// lifetime of the object and puts the previous state back afterwards, so that
// a test that changes PATH or XDG_* cannot leak the change into the next one.

#include <optional>
#include <string>

namespace lockvale::testsupport {

class ScopedVariable {
 public:
  // Sets `name` to `value`, or unsets it when `value` is empty (std::nullopt).
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();

  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace lockvale::testsupport
