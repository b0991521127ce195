// Runs at the start of every top-level document (inside a function scope of
// its own). A click on a link meant for a new browsing context (target
// exactly "_blank") with a web, mail or telephone address is cancelled and
// the address is sent to the desktop through the open command instead.
//
// Links that leave the vault domain never get here: the desktop hook's
// capture listener on document stops them first.

// The prefixes of the schemes handed to the desktop, written in by the program.
var sentPrefixes = @HANDED_OFF_PREFIXES@;

function hasSentPrefix(href) {
  for (var i = 0; i < sentPrefixes.length; i++) {
    if (href.startsWith(sentPrefixes[i])) {
      return true;
    }
  }
  return false;
}

function sendToDesktop(event, href) {
  try {
    // The reply is never looked at: a refusal ends as an unhandled rejection
    // in this page, and the click stays cancelled all the same.
    window.__lockvale.invoke("opener/open", { path: href });
  } finally {
    event.preventDefault();
  }
}

// Only the innermost anchor counts: if it does not qualify, an outer one is
// not tried. An SVG link's href is no string, so startsWith throws and the
// click keeps its default action. The click is never stopped: the page's own
// listeners further up still see it, marked as default-prevented.
function onBodyClick(event) {
  for (var element = event.target; element; element = element.parentElement) {
    if (element.matches("a")) {
      var href = element.href;
      if (href !== "" && hasSentPrefix(href) && element.target === "_blank") {
        sendToDesktop(event, href);
      }
      return;
    }
  }
}

// The listener goes on the body that exists once the document is parsed.
function installClickListener() {
  var body = document.querySelector("body");
  if (!body) {
    return;
  }
  body.addEventListener("click", onBodyClick);
}

if (document.readyState === "complete" || document.readyState === "interactive") {
  installClickListener();
} else {
  window.addEventListener("DOMContentLoaded", installClickListener, true);
}
