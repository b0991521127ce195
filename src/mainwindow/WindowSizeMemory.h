#pragma once
// The size and maximised state of the window `main`, kept from one run to the
// next in the web data directory; not its position, which the desktop places.
// The text format, the choice of the size a start opens with, and the file
// itself. No GTK.

#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace lockvale::mainwindow {

// The window as it was left, in logical pixels: the size it has when not
// maximised (its content area, the size the window is opened with) and
// whether it was maximised.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool maximised = false;
  bool operator==(const WindowSize&) const = default;
};

// What a start opens the window with when nothing, or nothing usable, was kept.
inline constexpr WindowSize kFirstStartSize{1200, 800, false};

// The name of the file in the web data directory.
inline constexpr const char* kWindowSizeFileName = "window-size";

// The file's text: "width N", "height N", "maximised yes|no", one per line.
std::string formatWindowSize(const WindowSize& size);

// The size a text holds; none unless each of the three lines is there once and
// well formed with a positive size. Lines with other names are passed over,
// so that a later version may add some.
std::optional<WindowSize> parseWindowSize(std::string_view text);

// The logical size of the monitor's work area the window opens on.
struct AvailableArea {
  int width = 0;
  int height = 0;
};

// The size a start opens with: the kept one, unless none was kept or its size
// no longer fits the work area (a smaller monitor now), when the first
// start's size is taken; the maximised state is kept either way. Without a
// known work area a kept size is taken as it is.
WindowSize chooseStartSize(const std::optional<WindowSize>& kept, const std::optional<AvailableArea>& area);

// Reads the kept size at `path`. Whatever is wrong with the file (missing, not
// a regular file, too long, unreadable, malformed) gives none: the start goes
// on with the first start's size. Never blocks on a file that is not a
// regular one.
std::optional<WindowSize> readWindowSize(const std::string& path);

// Writes the size to `path` so that a crash leaves either the old or the new
// file, never a torn one: a temporary file beside it, synced, then renamed
// over it. Owner-only.
Result<void> writeWindowSize(const std::string& path, const WindowSize& size);

}  // namespace lockvale::mainwindow
