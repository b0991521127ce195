#include "shell/indicator/NativeTrayIcon.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "base/MainThread.h"

namespace lockvale::shell {
namespace {

IconDirectory iconDirectoryForThisUser() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  std::optional<std::string_view> runtime;
  if (runtimeDir) runtime = runtimeDir;
  return chooseIconDirectory(runtime, g_get_tmp_dir(), geteuid());
}

Result<void> writeIcon(const std::string& path, const RgbaImage& image) {
  Result<std::vector<std::uint8_t>> png = encodePng(image);
  if (!png) return png.error();
  return writeIconFile(path, *png);
}

// The indicator library talks to the host over the session bus; holding the
// same shared connection lets withdraw() flush what it queued. No bus, no
// connection: then there is nothing to flush either.
GObjectRef<GDBusConnection> sessionBusIfAny() {
  g_autoptr(GError) error = nullptr;
  return GObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
}

// With no tray host on the bus, the indicator library falls back to a
// GtkStatusIcon and first looks for the icon's directory in the default icon
// theme's search path. Its search reads on past the end of that list when the
// directory is not in it (under AddressSanitizer, into unmapped memory), and
// then appends the directory. Appending it here first, as the library would,
// ends the search at the entry. The directory is the icon's for its whole
// life, so doing it once, at creation, is enough.
void addToDefaultIconThemePath(const std::string& directory) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme) return;
  g_auto(GStrv) searchPath = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &searchPath, &count);
  for (gint i = 0; i < count; ++i) {
    if (directory == searchPath[i]) return;
  }
  gtk_icon_theme_append_search_path(theme, directory.c_str());
}

void showTooltipAsTitle(const IndicatorApi& api, AppIndicator* indicator, const std::string& tooltip) {
  api.setTitle(indicator, tooltip.empty() ? nullptr : tooltip.c_str());
}

}  // namespace

NativeTrayIcon::NativeTrayIcon(const IndicatorApi& api, std::string identifier, std::string iconPath,
                               std::string tooltip, GObjectRef<AppIndicator> indicator, GObjectRef<GtkWidget> menu,
                               GObjectRef<GDBusConnection> sessionBus, IconDirectory directory)
    : api_(api),
      identifier_(std::move(identifier)),
      iconPath_(std::move(iconPath)),
      tooltip_(std::move(tooltip)),
      indicator_(std::move(indicator)),
      menu_(std::move(menu)),
      sessionBus_(std::move(sessionBus)),
      directory_(std::move(directory)) {}

Result<std::unique_ptr<NativeTrayIcon>> NativeTrayIcon::create(const NativeTrayIconSpec& spec) {
  requireMainThread();
  const IndicatorApi& api = indicatorApi();
  std::string indicatorId = std::string(kIndicatorIdPrefix) + spec.identifier;
  auto indicator =
      GObjectRef<AppIndicator>::adopt(api.newIndicator(indicatorId.c_str(), "", kCategoryApplicationStatus));
  if (!indicator) return Error{"Failed to create the tray indicator"};
  api.setStatus(indicator.get(), kStatusActive);

  IconDirectory directory = spec.directory ? *spec.directory : iconDirectoryForThisUser();
  if (Result<void> prepared = prepareIconDirectory(directory, geteuid()); !prepared) {
    return prepared.error();
  }
  std::string iconPath = iconFilePath(directory, spec.identifier);
  if (spec.image) {
    if (Result<void> written = writeIcon(iconPath, *spec.image); !written) {
      return written.error();
    }
  }
  addToDefaultIconThemePath(directory.path);
  api.setIconThemePath(indicator.get(), directory.path.c_str());
  api.setIconFull(indicator.get(), iconPath.c_str(), "icon");
  showTooltipAsTitle(api, indicator.get(), spec.tooltip);

  GObjectRef<GtkWidget> menu;
  if (spec.menu) {
    menu = GObjectRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(spec.menu)));
    gtk_widget_show_all(menu.get());
    api.setMenu(indicator.get(), GTK_MENU(menu.get()));
  }
  return std::unique_ptr<NativeTrayIcon>(new NativeTrayIcon(api, spec.identifier, std::move(iconPath), spec.tooltip,
                                                            std::move(indicator), std::move(menu), sessionBusIfAny(),
                                                            std::move(directory)));
}

Result<void> NativeTrayIcon::setImage(const std::optional<RgbaImage>& image) {
  requireMainThread();
  if (Result<void> prepared = prepareIconDirectory(directory_, geteuid()); !prepared) return prepared.error();
  std::string path = iconFilePathAt(directory_, identifier_, generation_ + 1);
  if (image) {
    if (Result<void> written = writeIcon(path, *image); !written) return written.error();
  }
  ++generation_;
  api_.setIconThemePath(indicator_.get(), directory_.path.c_str());
  api_.setIconFull(indicator_.get(), path.c_str(), "icon");
  unlink(iconPath_.c_str());
  iconPath_ = std::move(path);
  return success();
}

void NativeTrayIcon::setMenu(GtkWidget* menu) {
  requireMainThread();
  // The indicator library insists on a menu; "no menu" is an empty one.
  GtkWidget* given = menu ? menu : gtk_menu_new();
  menu_ = GObjectRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(given)));
  gtk_widget_show_all(menu_.get());
  api_.setMenu(indicator_.get(), GTK_MENU(menu_.get()));
}

void NativeTrayIcon::setTooltip(std::string tooltip) {
  requireMainThread();
  tooltip_ = std::move(tooltip);
  showTooltipAsTitle(api_, indicator_.get(), tooltip_);
}

void NativeTrayIcon::setLabel(const std::string& label) { api_.setLabel(indicator_.get(), label.c_str(), ""); }

void NativeTrayIcon::setVisible(bool visible) {
  requireMainThread();
  if (withdrawn_) return;
  api_.setStatus(indicator_.get(), visible ? kStatusActive : kStatusPassive);
}

void NativeTrayIcon::withdraw() {
  requireMainThread();
  if (withdrawn_) return;
  withdrawn_ = true;
  api_.setStatus(indicator_.get(), kStatusPassive);
  unlink(iconPath_.c_str());  // absent already (no image, or removed by hand): nothing to do
  if (sessionBus_) {
    g_autoptr(GError) error = nullptr;
    g_dbus_connection_flush_sync(sessionBus_.get(), nullptr, &error);
  }
}

}  // namespace lockvale::shell
