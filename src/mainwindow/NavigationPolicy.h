#pragma once
// The gate that keeps the main window on the vault domain. Every navigation
// the web view is about to make is put to it; destinations off the vault
// domain are refused in the window, and the ones the desktop should open
// are handed to it.

#include <functional>
#include <string>
#include <string_view>

#include "url/Url.h"

namespace lockvale::mainwindow {

// True when host is vaultHost itself or a subdomain of it at any depth.
// Byte-for-byte and case-sensitive: the URL parser has already lowered and
// normalised the host, and anything else must not be trusted.
bool isVaultDomainHost(std::string_view host, std::string_view vaultHost);

// Only these schemes are handed to the desktop: web pages, mail and phone
// addresses. A page must not be able to make the desktop open local files
// (file:) or run arbitrary scheme handlers by navigating to them.
bool isDesktopHandOffScheme(std::string_view scheme);

class NavigationPolicy {
 public:
  // `userGesture`: the user's own input started the navigation.
  using HandOff = std::function<void(std::string address, bool userGesture)>;

  NavigationPolicy(std::string vaultHost, HandOff handOff);

  // True: the navigation proceeds in the window. False: it is refused, and
  // its serialised address has been handed off when the scheme allows.
  bool decide(const url::Url& destination, bool userGesture) const;

 private:
  std::string vaultHost_;
  HandOff handOff_;
};

}  // namespace lockvale::mainwindow
