/*
 * Sets or unsets one environment variable for an object's lifetime; the constructor records the
 * value it found so the destructor can put it back or remove the variable again.
 */
#include "testsupport/ScopedVariable.h"

#include <stdlib.h>

#include <utility>

namespace lockvale::testsupport {
namespace {

void setOrUnset(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // setenv may invalidate the pointer getenv returned, so the value is copied into saved_ before
  // the variable is changed.
  if (const char* current = ::getenv(name_.c_str())) saved_ = current;
  setOrUnset(name_, value);
}

ScopedVariable::~ScopedVariable() { setOrUnset(name_, saved_); }

}  // namespace lockvale::testsupport
