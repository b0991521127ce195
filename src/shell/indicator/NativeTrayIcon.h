#pragma once
// The native indicator: one tray icon shown through the desktop's application
// indicator host, with its icon written as a PNG file the host reads and a
// GtkMenu the host opens.
//
// Main thread only. The icon file outlives the object on purpose: only an
// orderly withdraw() deletes it, so a fatal stop or a signal leaves it behind.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "base/GObjectRef.h"
#include "base/Result.h"
#include "shell/indicator/IconLocation.h"
#include "shell/indicator/IndicatorLibrary.h"
#include "shell/indicator/RgbaImage.h"

namespace lockvale::shell {

// Fixed part of the indicator id; the tray identifier follows it.
inline constexpr std::string_view kIndicatorIdPrefix = "lockvale-tray-";

struct NativeTrayIconSpec {
  std::string identifier;  // from nextTrayIdentifier()
  // Absent: no icon file is written, but the indicator still points at the
  // path where it would be.
  std::optional<RgbaImage> image;
  // A GtkMenu. The facility takes its own reference (sinking a floating one)
  // and shows the menu before handing it over: the host exports the items of
  // a hidden menu as hidden.
  GtkWidget* menu = nullptr;
  // The indicator has no tooltip of its own; its title is what hosts show on
  // hover, so the tooltip becomes the title. Empty: the library's default
  // title.
  std::string tooltip;
  // Where the icon file goes; absent: the icon directory of this user.
  std::optional<IconDirectory> directory;
};

class NativeTrayIcon {
 public:
  // Loads the indicator library on first use (fatal stop when it is missing
  // or incomplete), creates the indicator as active, creates the icon
  // directory, writes the icon file, then sets the theme path, the icon and
  // the menu. Directory and file errors are returned.
  static Result<std::unique_ptr<NativeTrayIcon>> create(const NativeTrayIconSpec& spec);

  // Orderly-exit withdrawal: sets the indicator passive, deletes the icon
  // file and flushes the session bus so the host sees the Passive status
  // before the process ends. Calling it again does nothing.
  void withdraw();

  // Changes made while the icon is shown (page-created tray icons). A new
  // image goes to a file of the next generation, and the previous file is
  // deleted once the indicator points at the new one. No image: the
  // indicator keeps pointing at a path where no file is.
  Result<void> setImage(const std::optional<RgbaImage>& image);
  // The directory of the files written from now on.
  void setDirectory(IconDirectory directory) { directory_ = std::move(directory); }
  // Replaces the menu (taken as NativeTrayIconSpec::menu is); null leaves an empty one.
  void setMenu(GtkWidget* menu);
  void setLabel(const std::string& label);
  void setTooltip(std::string tooltip);
  // Active or passive: a passive indicator is not shown by the host.
  void setVisible(bool visible);

  // Releases the indicator and the menu; leaves the icon file in place.
  ~NativeTrayIcon() = default;

  NativeTrayIcon(const NativeTrayIcon&) = delete;
  NativeTrayIcon& operator=(const NativeTrayIcon&) = delete;

  const std::string& identifier() const { return identifier_; }
  const std::string& iconPath() const { return iconPath_; }
  const std::string& tooltip() const { return tooltip_; }

 private:
  NativeTrayIcon(const IndicatorApi& api, std::string identifier, std::string iconPath, std::string tooltip,
                 GObjectRef<AppIndicator> indicator, GObjectRef<GtkWidget> menu, GObjectRef<GDBusConnection> sessionBus,
                 IconDirectory directory);

  const IndicatorApi& api_;
  std::string identifier_;
  std::string iconPath_;
  std::string tooltip_;
  GObjectRef<AppIndicator> indicator_;
  GObjectRef<GtkWidget> menu_;
  GObjectRef<GDBusConnection> sessionBus_;
  IconDirectory directory_;
  unsigned long generation_ = 0;
  bool withdrawn_ = false;
};

}  // namespace lockvale::shell
