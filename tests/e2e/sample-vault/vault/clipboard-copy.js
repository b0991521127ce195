// The copy button of the clipboard pages (vault/clipboard.html, sub/clipboard.html,
// elsewhere/clipboard.html). The page's address says what a click on #copy writes:
//   how=writeText   navigator.clipboard.writeText(text)
//   how=write       navigator.clipboard.write() of one item with text/plain
//   how=copy        document.execCommand("copy"), a copy handler sets text/plain
//   how=cut         document.execCommand("cut") of the selected text field
//   how=selection   document.execCommand("copy") of the selected text field, no handler
//   how=rich        document.execCommand("copy"), the handler sets text/plain and text/html
// with text=… and html=…. The engine lets a page write the clipboard only within a
// person's click, so tests click #copy with real X input. Each click's outcome is
// appended to window.lvCopyResults; a paste into #paste-target is kept in window.lvPasted.
(function () {
  "use strict";
  var query = new URLSearchParams(location.search);
  var how = query.get("how") || "writeText";
  var text = query.get("text") || "";
  var html = query.get("html") || "";
  window.lvCopyResults = [];
  window.lvPasted = null;

  function done(outcome) { window.lvCopyResults.push(outcome); }

  function selectField() {
    var field = document.getElementById("copy-source");
    field.value = text;
    field.focus();
    field.select();
  }

  function copyWithHandler(type) {
    function onCopy(event) {
      event.clipboardData.setData("text/plain", text);
      if (html) event.clipboardData.setData("text/html", html);
      event.preventDefault();
    }
    document.addEventListener(type, onCopy);
    try {
      done(document.execCommand(type) ? "copied" : "refused");
    } finally {
      document.removeEventListener(type, onCopy);
    }
  }

  function copy() {
    if (how === "writeText") {
      navigator.clipboard.writeText(text).then(function () { done("copied"); },
                                               function (error) { done("failed: " + error); });
    } else if (how === "write") {
      var item = new ClipboardItem({ "text/plain": new Blob([text], { type: "text/plain" }) });
      navigator.clipboard.write([item]).then(function () { done("copied"); },
                                             function (error) { done("failed: " + error); });
    } else if (how === "copy" || how === "rich") {
      copyWithHandler("copy");
    } else if (how === "cut") {
      selectField();
      done(document.execCommand("cut") ? "copied" : "refused");
    } else if (how === "selection") {
      selectField();
      done(document.execCommand("copy") ? "copied" : "refused");
    }
  }

  function onPaste(event) {
    var data = event.clipboardData;
    window.lvPasted = { types: Array.from(data.types), text: data.getData("text/plain"),
                        html: data.getData("text/html") };
    event.preventDefault();
  }

  document.addEventListener("DOMContentLoaded", function () {
    document.getElementById("copy").addEventListener("click", copy);
    document.getElementById("paste-target").addEventListener("paste", onPaste);
    var frame = query.get("frame");
    if (frame) {
      var element = document.createElement("iframe");
      element.id = "copy-frame";
      element.src = frame;
      element.width = "600";
      element.height = "300";
      document.body.appendChild(element);
    }
  });
})();
