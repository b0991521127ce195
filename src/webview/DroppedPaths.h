#pragma once
// Turning the URIs of a drag into the paths that window drag events carry,
// and telling a drag of files from a drag of addresses. No GTK here.

#include <string>
#include <string_view>
#include <vector>

namespace lockvale::webview {

// Whether the URI names a file: its scheme is "file", in any case. GLib, and
// the engine through it, takes every such URI for a file of this machine,
// with or without a host, so each one counts.
bool isFileUri(std::string_view uri);

// The path of a file URI: "file:" and an authority ("//" up to the next "/")
// are taken off, then every "%" with two hex digits becomes its byte, then
// bytes that are not UTF-8 become U+FFFD.
std::string pathFromUri(std::string_view uri);

// The paths of the file URIs of a list, in its order. Other URIs (a link or
// an address dragged from a page or a browser) have no path and are left out.
std::vector<std::string> filePathsFromUris(const std::vector<std::string>& uris);

}  // namespace lockvale::webview
