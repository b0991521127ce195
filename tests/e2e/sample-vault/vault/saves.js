// Starts a save the way a vault web application does. Shared by the vault page
// (saves.html) and the subdomain page that tries the same (sub/saves.html).
function lvSaveLink(href, name) {
  var link = document.createElement("a");
  link.href = href;
  link.download = name;
  link.click();
}

function lvAttachmentAddress(name, content, extra) {
  return "https://vault.lockvale.test/lv-attachment?name=" + encodeURIComponent(name) +
         "&content=" + encodeURIComponent(content) + (extra || "");
}

// kind: how the save starts; the file is to be named `name` and hold `content`.
function lvSave(kind, name, content) {
  var blobUrl = function () {
    return URL.createObjectURL(new Blob([content], { type: "application/octet-stream" }));
  };
  switch (kind) {
    case "blob-link": return lvSaveLink(blobUrl(), name);
    // Revoked at once, as many pages do right after click().
    case "blob-link-revoked": {
      var address = blobUrl();
      lvSaveLink(address, name);
      URL.revokeObjectURL(address);
      return;
    }
    case "data-link": return lvSaveLink("data:application/octet-stream;base64," + btoa(content), name);
    case "https-link": return lvSaveLink(lvAttachmentAddress(name, content), name);
    // The name comes from the answer's Content-Disposition.
    case "attachment": location.href = lvAttachmentAddress(name, content); return;
    case "cut-attachment": location.href = lvAttachmentAddress(name, content, "&cut=4"); return;
    // No name at all: the engine names it.
    case "blob-location": location.href = blobUrl(); return;
    case "blob-open": window.open(blobUrl()); return;
  }
  throw new Error("unknown kind " + kind);
}

// A fetch that the server answers only after `ms`: its fate lands in
// window.lvSlowFetch ("pending", "done" or the error).
function lvStartSlowFetch(ms) {
  window.lvSlowFetch = "pending";
  fetch("/vault.css?lv-delay=" + ms).then(function (r) { return r.text(); })
    .then(function () { window.lvSlowFetch = "done"; },
          function (error) { window.lvSlowFetch = String(error); });
}

window.lvBeforeUnload = 0;
window.addEventListener("beforeunload", function () { window.lvBeforeUnload += 1; });

(function () {
  var query = new URLSearchParams(location.search);
  var auto = query.get("auto");
  if (auto) lvSave(auto, "auto-" + auto + ".txt", "content of " + auto);
  // ?repeat=KIND saves every 100 ms for as long as the document lives.
  var repeat = query.get("repeat");
  if (repeat) {
    setInterval(function () { lvSave(repeat, "repeat-" + repeat + ".txt", "content of " + repeat); }, 100);
  }
})();
