// Added to the benchmark's copy of the sample vault page. It tells the sample server
// (whose request log carries the server's clock) when the page's load event ran, and
// then does what bench-mode.json asks for:
//   {"navigate": ADDRESS}  time a refused navigation: assign location.href = ADDRESS,
//                          then report when the next timer tick ran and when a
//                          fragment navigation queued behind it completed.
(function () {
  function report(path, values) {
    const query = Object.entries(values).map(([k, v]) => k + "=" + encodeURIComponent(v)).join("&");
    return fetch(path + "?" + query, { method: "POST", cache: "no-store", keepalive: true });
  }

  function timeRefusedNavigation(address) {
    const start = performance.now();
    let tick = -1;
    addEventListener("hashchange", () => {
      report("/__bench/navigation", { tick: tick.toFixed(1), reply: (performance.now() - start).toFixed(1) });
    }, { once: true });
    location.href = address;
    setTimeout(() => {
      tick = performance.now() - start;
      location.hash = "bench-after-navigation";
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
      .then((mode) => { if (mode.navigate) timeRefusedNavigation(mode.navigate); })
      .catch(() => {});
  });
})();
