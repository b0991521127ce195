#pragma once
// An image handed to a page: straight RGBA pixels kept in the resource table.
// Menus and tray icons read it by resource id.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <vector>

#include "base/Result.h"
#include "shell/GObjectRef.h"
#include "shell/bridge/ResourceTable.h"
#include "shell/indicator/RgbaImage.h"

namespace lockvale::shell {

class Application;

struct ImageResource : Resource {
  explicit ImageResource(RgbaImage pixels) : image(std::move(pixels)) {}
  RgbaImage image;
};

// The open image with that resource id, or the error a command answers with.
Result<const RgbaImage*> imageById(Application& application, long long rid);

// A pixbuf over a copy of the pixels, for GTK widgets.
GObjectRef<GdkPixbuf> pixbufOf(const RgbaImage& image);

}  // namespace lockvale::shell
