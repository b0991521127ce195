#include "webview/DroppedPaths.h"

#include "url/PercentEncoding.h"
#include "url/Utf8.h"

namespace lockvale::webview {
namespace {

constexpr std::string_view kFilePrefix = "file://";

// One U+FFFD for each maximal invalid subpart, as the Encoding Standard's
// decoder does, so a path reads the same here as in the page.
std::string replaceInvalidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char32_t codePoint : url::detail::decodeUtf8(bytes)) url::detail::appendUtf8(text, codePoint);
  return text;
}

}  // namespace

std::string pathFromUri(std::string_view uri) {
  if (uri.starts_with(kFilePrefix)) uri.remove_prefix(kFilePrefix.size());
  return replaceInvalidUtf8(url::detail::percentDecode(uri));
}

std::vector<std::string> pathsFromUris(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  paths.reserve(uris.size());
  for (const std::string& uri : uris) paths.push_back(pathFromUri(uri));
  return paths;
}

}  // namespace lockvale::webview
