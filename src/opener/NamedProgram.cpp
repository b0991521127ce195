#include "opener/NamedProgram.h"

#include <glib.h>

#include <array>
#include <string>
#include <utility>

namespace lockvale::opener {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNamedPrograms = {{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"google chrome", "google-chrome"},
    {"chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

// Unicode lower-casing, so a name is judged by the letters it reads as.
// Text that is not UTF-8 names no program.
std::optional<std::string> lowerCased(std::string_view name) {
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::nullopt;
  g_autofree gchar* lowered = g_utf8_strdown(name.data(), static_cast<gssize>(name.size()));
  return std::string(lowered);
}

}  // namespace

std::optional<std::string_view> namedProgram(std::string_view name) {
  const std::optional<std::string> lowered = lowerCased(name);
  if (!lowered) return std::nullopt;
  for (const auto& [accepted, program] : kNamedPrograms) {
    if (*lowered == accepted) return program;
  }
  return std::nullopt;
}

}  // namespace lockvale::opener
