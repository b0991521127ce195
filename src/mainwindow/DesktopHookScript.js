// Evaluated in the vault page after every finished load. New-window
// requests never reach the native navigation gate, so links and
// window.open calls that leave the vault domain are turned into ordinary
// navigations of this window; the gate refuses them and hands them to the
// desktop. Anything on the vault domain is left to the page.
(function () {
  if (window._lvDesktopHooked) {
    return;
  }
  window._lvDesktopHooked = true;

  // The vault domain: the vault host and every host under it.
  function onVaultDomain(host) {
    return host === "@LOCKVALE_VAULT_HOST@" || host.endsWith(".@LOCKVALE_VAULT_HOST@");
  }

  // Capture phase on document: runs before the page's own handlers and the
  // opener's link script, and stopPropagation keeps them from seeing an
  // external click at all.
  document.addEventListener("click", function (event) {
    var target = event.target;
    var link = target && typeof target.closest === "function" ? target.closest("a") : null;
    if (!link) {
      return;
    }
    var href = link.href;
    // Empty, or not an address string at all (an SVG link's animated value).
    if (!href || typeof href !== "string") {
      return;
    }
    // javascript: runs in the page; blob: and data: links are files the page
    // saves, which the engine takes from the link itself (its download name).
    if (href.startsWith("javascript:") || href.startsWith("blob:") || href.startsWith("data:")) {
      return;
    }
    try {
      if (!onVaultDomain(new URL(href).hostname)) {
        event.preventDefault();
        event.stopPropagation();
        window.location.href = link.href;
      }
    } catch (error) {
      // An address the URL constructor rejects takes its ordinary course.
    }
  }, true);

  var previousOpen = window.open;
  window.open = function (url, target, features) {
    if (!url) {
      return previousOpen.call(window, url, target, features);
    }
    try {
      var parsed = new URL(url, location.href);
      if (!onVaultDomain(parsed.hostname)) {
        window.location.href = parsed.href;
        return null;
      }
    } catch (error) {
      // A rejected address goes to the page's own window.open.
    }
    return previousOpen.call(window, url, target, features);
  };
})();
