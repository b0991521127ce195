#pragma once
// An image handed to a page: straight RGBA pixels kept in the resource table.
// Menus and tray icons read it by resource id.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <vector>

#include "base/GObjectRef.h"
#include "base/Result.h"
#include "bridge/ResourceTable.h"
#include "shell/indicator/RgbaImage.h"

namespace lockvale::shell {
class Shell;
}  // namespace lockvale::shell

namespace lockvale::commands {

// The pixels never change once made, so a worker may read them while the
// resource is held.
struct ImageResource : bridge::Resource {
  explicit ImageResource(shell::RgbaImage pixels) : image(std::move(pixels)) {}
  std::size_t heldBytes() const override { return image.pixels.size(); }
  const shell::RgbaImage image;
};

// The open image with that resource id, or the error a command answers with.
// Holding it keeps the pixels even when the page closes the resource.
Result<std::shared_ptr<ImageResource>> imageById(shell::Shell& shell, long long rid);

// A pixbuf over a copy of the pixels, for GTK widgets.
GObjectRef<GdkPixbuf> pixbufOf(const shell::RgbaImage& image);

}  // namespace lockvale::commands
