#include "base/Log.h"

#include <glib.h>

#include <cstdio>

namespace lockvale {
namespace {

// The syslog priority that GLib's own g_log_structured() gives each level,
// so that the journal files the messages the same way.
const char* priorityOf(GLogLevelFlags level) {
  switch (level) {
    case G_LOG_LEVEL_WARNING: return "4";
    default: return "7";
  }
}

void logAt(GLogLevelFlags level, std::string_view message) {
  const std::string text = printableLogText(message);
  const GLogField fields[] = {
      {"GLIB_DOMAIN", kLogDomain, -1},
      {"PRIORITY", priorityOf(level), -1},
      {"MESSAGE", text.c_str(), -1},
  };
  g_log_structured_array(level, fields, G_N_ELEMENTS(fields));
}

}  // namespace

std::string printableLogText(std::string_view message) {
  std::string text;
  text.reserve(message.size());
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

void logDebug(std::string_view message) { logAt(G_LOG_LEVEL_DEBUG, message); }
void logWarning(std::string_view message) { logAt(G_LOG_LEVEL_WARNING, message); }

}  // namespace lockvale
