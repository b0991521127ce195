#pragma once
// Turning the URIs of a file drag into the paths that window drag events
// carry. No GTK here.

#include <string>
#include <string_view>
#include <vector>

namespace lockvale::webview {

// A leading "file://" is removed, then every "%" with two hex digits becomes
// its byte, then bytes that are not UTF-8 become U+FFFD. Anything else in
// the URI (a host, another scheme) is kept as it is.
std::string pathFromUri(std::string_view uri);

std::vector<std::string> pathsFromUris(const std::vector<std::string>& uris);

}  // namespace lockvale::webview
