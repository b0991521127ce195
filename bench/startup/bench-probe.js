// Added to the benchmark's copy of the sample vault page. It tells the sample server
// (whose request log carries the server's clock) when the page's load event ran, and
// then does what bench-mode.json asks for:
//   {"navigate": ADDRESS}  time a refused navigation: assign location.href = ADDRESS,
//                          then navigate to bench-after.html on the next timer tick;
//                          that page reports the times. ADDRESS null: the baseline,
//                          the second navigation alone.
//   {"delay_ms": N}        wait that long after the load report before doing so (the
//                          runner's control run stops the program in between).
(function () {
  function report(path, values) {
    const query = Object.entries(values).map(([k, v]) => k + "=" + encodeURIComponent(v)).join("&");
    return fetch(path + "?" + query, { method: "POST", cache: "no-store", keepalive: true });
  }

  // A refused navigation leaves no trace in the page, so a second navigation, to a vault
  // page, follows it on the next timer tick: the program decides navigations in order, so
  // the second page runs only after the refused one's decision returned. With address
  // null only the second navigation runs (the baseline).
  function timeRefusedNavigation(address) {
    const start = Date.now();
    if (address) location.href = address;
    setTimeout(() => {
      const tick = Date.now() - start;
      location.href = "bench-after.html?t0=" + start + "&tick=" + tick + "&refused=" + (address ? 1 : 0);
    }, 0);
  }

  addEventListener("load", () => {
    const t = performance.timing;
    report("/__bench/load", {
      navigationStart: t.navigationStart,
      fetchStart: t.fetchStart,
      connectStart: t.connectStart,
      responseStart: t.responseStart,
      domContentLoaded: t.domContentLoadedEventStart,
      loadEventStart: t.loadEventStart,
    })
      .then(() => fetch("bench-mode.json", { cache: "no-store" }))
      .then((reply) => (reply.ok ? reply.json() : {}))
      .then((mode) => {
        if ("navigate" in mode) setTimeout(() => timeRefusedNavigation(mode.navigate), mode.delay_ms || 0);
      })
      .catch(() => {});
  });
})();
