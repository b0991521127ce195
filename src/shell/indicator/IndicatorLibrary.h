#pragma once
// The application-indicator library, loaded at run time so that the program
// starts (and fails with a clear message) where it is missing. Only the few
// functions the tray icon needs are declared here, with the library's C ABI.

#include <gtk/gtk.h>

#include <span>

namespace lockvale::shell {

// The library's instance type, a GObject subclass; only handled by pointer.
struct AppIndicator;

// AppIndicatorCategory and AppIndicatorStatus: C enums numbered from 0 in
// their declared order (category APPLICATION_STATUS is the first; status
// runs PASSIVE, ACTIVE, ATTENTION).
enum AppIndicatorCategory : unsigned int { kCategoryApplicationStatus = 0 };
enum AppIndicatorStatus : unsigned int { kStatusPassive = 0, kStatusActive = 1 };

struct IndicatorApi {
  // Transfer full: the caller owns the returned reference.
  AppIndicator* (*newIndicator)(const gchar* id, const gchar* iconName, AppIndicatorCategory category) = nullptr;
  void (*setStatus)(AppIndicator* self, AppIndicatorStatus status) = nullptr;
  void (*setIconThemePath)(AppIndicator* self, const gchar* iconThemePath) = nullptr;
  void (*setIconFull)(AppIndicator* self, const gchar* iconName, const gchar* iconDescription) = nullptr;
  void (*setMenu)(AppIndicator* self, GtkMenu* menu) = nullptr;
  // The text beside the icon; `guide` is the longest text expected (a width hint).
  void (*setLabel)(AppIndicator* self, const gchar* label, const gchar* guide) = nullptr;
  // The item's title, which hosts show on hover and screen readers announce;
  // null gives back the library's default (the program's name).
  void (*setTitle)(AppIndicator* self, const gchar* title) = nullptr;
};

// Tried in this order; the first that loads is used.
inline constexpr const char* kIndicatorLibraryNames[] = {
    "libayatana-appindicator3.so.1",
    "libappindicator3.so.1",
    "libayatana-appindicator3.so",
    "libappindicator3.so",
};

// Loads the first of `libraryNames` that the dynamic loader accepts and looks
// up every function. Fatal stop (status 101) when none loads, listing each
// loader error on its own line, or when a function is missing. The library
// stays loaded for the rest of the process.
IndicatorApi loadIndicatorApi(std::span<const char* const> libraryNames);

// The process's one copy, loaded from kIndicatorLibraryNames on first use.
const IndicatorApi& indicatorApi();

}  // namespace lockvale::shell
