/*
 * Turns a window size into three name-value lines and back, picks the size a start opens with, and
 * reads and writes that text as a small file. Lines are parsed one by one into Fields, where a
 * duplicate or malformed known line spoils the result. readWindowSize feeds it at most
 * kLongestFile bytes of a regular file, and writeWindowSize hands formatWindowSize's text to GLib
 * to replace the file whole.
 */
#include "mainwindow/WindowSizeMemory.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

namespace lockvale::mainwindow {
namespace {

// The X protocol's largest window edge; anything beyond is not a size that
// was kept but a damaged file.
constexpr int kLargestEdge = 32767;
// The file holds three short lines; a longer one is not ours.
constexpr std::size_t kLongestFile = 1024;

std::optional<int> parseEdge(std::string_view text) {
  // Five characters cover 32767, so a longer text, such as twenty nines, is turned down before
  // parsing. from_chars takes no plus sign and no leading space, so "+1000" and " 1000" fail,
  // while "-1000" parses and then falls to the range check.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kLargestEdge) return std::nullopt;
  return value;
}

std::optional<bool> parseYesNo(std::string_view text) {
  if (text == "yes") return true;
  if (text == "no") return false;
  return std::nullopt;
}

// What the lines have given so far; a line given twice spoils the file.
struct Fields {
  std::optional<int> width;
  std::optional<int> height;
  std::optional<bool> maximised;
  bool spoilt = false;

  template <typename Value>
  void take(std::optional<Value>& field, std::optional<Value> value) {
    // The value is stored even when spoilt; that does not matter, as the loop then stops and the
    // result is none.
    if (field || !value) spoilt = true;
    field = value;
  }
};

void readLine(std::string_view line, Fields& fields) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) {
    // Blank lines are passed over; any other line without a space, such as "width" alone, spoils
    // the file.
    if (!line.empty()) fields.spoilt = true;
    return;
  }
  const std::string_view name = line.substr(0, space);
  // Everything after the first space is the value, so a doubled space or a trailing carriage
  // return stays in it and fails the field's parse.
  const std::string_view value = line.substr(space + 1);
  if (name == "width") {
    fields.take(fields.width, parseEdge(value));
  } else if (name == "height") {
    fields.take(fields.height, parseEdge(value));
  } else if (name == "maximised") {
    fields.take(fields.maximised, parseYesNo(value));
  }
}

bool fits(const WindowSize& size, const AvailableArea& area) {
  return size.width <= area.width && size.height <= area.height;
}

}  // namespace

std::string formatWindowSize(const WindowSize& size) {
  return "width " + std::to_string(size.width) + "\nheight " + std::to_string(size.height) + "\nmaximised " +
         (size.maximised ? "yes" : "no") + "\n";
}

std::optional<WindowSize> parseWindowSize(std::string_view text) {
  Fields fields;
  while (!text.empty() && !fields.spoilt) {
    const std::size_t end = text.find('\n');
    // npos as the length takes the rest, so a last line with no newline is read too.
    readLine(text.substr(0, end), fields);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  if (fields.spoilt || !fields.width || !fields.height || !fields.maximised) return std::nullopt;
  return WindowSize{*fields.width, *fields.height, *fields.maximised};
}

WindowSize chooseStartSize(const std::optional<WindowSize>& kept, const std::optional<AvailableArea>& area) {
  if (!kept) return kFirstStartSize;
  // fits is inclusive: a kept 1920 by 1040 on a 1920 by 1040 area is kept as it is.
  if (area && !fits(*kept, *area)) return WindowSize{kFirstStartSize.width, kFirstStartSize.height, kept->maximised};
  return *kept;
}

std::optional<WindowSize> readWindowSize(const std::string& path) {
  // Non-blocking: a FIFO or a device put in its place must not hold the start.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::string text;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= kLongestFile) {
    // One byte over the limit is asked for, so a file grown since fstat shows as too long instead
    // of being cut short.
    text.resize(kLongestFile + 1);
    const ssize_t got = read(fd, text.data(), text.size());
    // A failed read gives empty text, which parses to none.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  close(fd);
  if (text.size() > kLongestFile) return std::nullopt;
  return parseWindowSize(text);
}

Result<void> writeWindowSize(const std::string& path, const WindowSize& size) {
  const std::string text = formatWindowSize(size);
  g_autoptr(GError) error = nullptr;
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    return Error{error ? error->message : "the file could not be written"};
  }
  return success();
}

}  // namespace lockvale::mainwindow
