/*
 * Builds a tray icon from a description and hands it to the shell. startTrayIconDescription fills
 * in the identifier. createTrayIcon then adds the shell's default window icon, copied into an
 * owned RGBA image, along with the description's menu and tooltip. It then registers the optional
 * menu handler and the native icon with the shell.
 */
#include "shell/TrayIcon.h"

#include "base/FatalStop.h"
#include "shell/indicator/IconLocation.h"

namespace lockvale::shell {

TrayIconDescription startTrayIconDescription() {
  TrayIconDescription description;
  description.identifier = nextTrayIdentifier();
  return description;
}

// Rejects a null buffer, a non-positive width or height, or a byte count other than width × height
// × 4; a 16 by 16 image needs exactly 1024 bytes.
std::optional<RgbaImage> toTrayImage(const RgbaImageView& view) {
  if (!view.pixels || view.width <= 0 || view.height <= 0 ||
      view.size != static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height) * 4) {
    return std::nullopt;
  }
  RgbaImage image;
  image.pixels.assign(view.pixels, view.pixels + view.size);
  image.width = view.width;
  image.height = view.height;
  return image;
}

Result<void> createTrayIcon(Shell& shell, TrayIconDescription description) {
  const auto& icon = shell.configuration().defaultWindowIcon;
  if (!icon) fatalStop("no default window icon for the tray icon");

  NativeTrayIconSpec spec;
  spec.identifier = description.identifier;
  // A default icon whose byte count does not match its size leaves the image empty instead of
  // stopping.
  spec.image = toTrayImage(*icon);
  spec.menu = description.menu;
  spec.tooltip = description.tooltip;
  Result<std::unique_ptr<NativeTrayIcon>> native = NativeTrayIcon::create(spec);
  // On failure nothing reaches the shell, and the menu handler goes away with the description.
  if (!native) return native.error();

  // The handler is registered before the icon; an empty one is skipped.
  if (description.menuHandler) shell.addMenuHandler(std::move(description.menuHandler));
  shell.addTrayIcon(std::move(*native));
  return success();
}

}  // namespace lockvale::shell
