/*
 * Turns dropped URIs into local paths with plain string steps: a case-insensitive scheme test,
 * removal of the scheme and any authority, percent-decoding, then UTF-8 repair. filePathsFromUris
 * keeps the entries that pass isFileUri and maps each one through pathFromUri.
 */
#include "webview/DroppedPaths.h"

#include <algorithm>
#include <cctype>

#include "url/PercentEncoding.h"
#include "url/Utf8.h"

namespace lockvale::webview {
namespace {

constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kAuthorityStart = "//";

// One U+FFFD for each maximal invalid subpart, as the Encoding Standard's
// decoder does, so a path reads the same here as in the page.
std::string replaceInvalidUtf8(std::string_view bytes) {
  std::string text;
  // Only a starting size: each replaced byte becomes the three bytes of U+FFFD, so the result can
  // be longer than the input.
  text.reserve(bytes.size());
  for (char32_t codePoint : url::detail::decodeUtf8(bytes)) url::detail::appendUtf8(text, codePoint);
  return text;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // Casting to unsigned char keeps std::tolower defined for bytes above 0x7F.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool isFileUri(std::string_view uri) { return startsWithIgnoringCase(uri, kFileScheme); }

std::string pathFromUri(std::string_view uri) {
  if (isFileUri(uri)) uri.remove_prefix(kFileScheme.size());
  if (uri.starts_with(kAuthorityStart)) {
    const std::size_t pathStart = uri.find('/', kAuthorityStart.size());
    uri.remove_prefix(pathStart == std::string_view::npos ? uri.size() : pathStart);
  }
  return replaceInvalidUtf8(url::detail::percentDecode(uri));
}

std::vector<std::string> filePathsFromUris(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  paths.reserve(uris.size());
  for (const std::string& uri : uris) {
    if (isFileUri(uri)) paths.push_back(pathFromUri(uri));
  }
  return paths;
}

}  // namespace lockvale::webview
