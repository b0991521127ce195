// Added to the tray benchmark's copy of the sample vault page; inert until the page is
// first hidden. It tells the sample server (whose log carries the server's clock) what
// the page saw of hiding and showing, and gives the runner a mark on the screen that
// only a frame drawn after Show can carry:
//   hidden   POST /__bench/tray?state=hidden&counter=N&at=WALL_MS, and the mark (a 64 by
//            64 square at the page's top left corner) takes a colour it never had while
//            shown: magenta after the first hiding, cyan after the second, and so on.
//            A hidden page draws nothing, so the mark's new colour reaches the screen
//            only with the first frame the page draws after Show.
//   visible  POST /__bench/tray?state=visible&counter=N&visibleAt=WALL_MS&frameAt=WALL_MS
//            &kept=K, frameAt being the second animation frame after visibilitychange
//            (the first one's rendering update has been painted by then), and K the
//            number of the marks set at the first hiding (a session cookie, local and
//            session storage) that read back: what is released must not lose them.
// window.lvBenchTrayItems = N (set by make-site.sh before this script) gives the page a
// vault's worth of data after its load event: N items held in script, listed in the
// page, with the garbage that decrypting them leaves, and one large decoded image.
// Unset: the plain sample page, and this script makes no request until it is hidden.
(function () {
  const colours = ["rgb(255, 0, 255)", "rgb(0, 255, 255)"];
  let hidings = 0;
  let mark = null;

  function report(values) {
    const query = Object.entries(values).map(([k, v]) => k + "=" + encodeURIComponent(v)).join("&");
    fetch("/__bench/tray?" + query, { method: "POST", cache: "no-store", keepalive: true }).catch(() => {});
  }

  const stored = "bench-tray-" + Date.now();

  function storeMarks() {
    document.cookie = "lvBenchTray=" + stored + "; path=/";
    localStorage.setItem("lvBenchTray", stored);
    sessionStorage.setItem("lvBenchTray", stored);
  }

  function marksKept() {
    return [document.cookie.includes("lvBenchTray=" + stored), localStorage.getItem("lvBenchTray") === stored,
            sessionStorage.getItem("lvBenchTray") === stored].filter(Boolean).length;
  }

  function markNextColour() {
    if (!mark) {
      mark = document.createElement("div");
      mark.id = "bench-tray-mark";
      mark.style.cssText = "position:fixed;left:0;top:0;width:64px;height:64px;z-index:2147483647";
      document.documentElement.appendChild(mark);
    }
    mark.style.background = colours[hidings % colours.length];
    hidings += 1;
  }

  function randomText(length) {
    let text = "";
    while (text.length < length) text += Math.random().toString(36).slice(2);
    return text.slice(0, length);
  }

  // What a vault page holds once it is unlocked: the items, their rows, and on the way
  // the garbage of turning ciphertext into them (here: text built and dropped).
  function loadVault(count) {
    const items = [];
    for (let i = 0; i < count; i++) {
      const sealed = JSON.stringify({ name: randomText(40), login: randomText(24), notes: randomText(400) });
      const item = JSON.parse(sealed);
      item.id = i;
      item.secret = randomText(32);
      item.history = [randomText(32), randomText(32)];
      items.push(item);
    }
    window.lvBenchVault = items;
    const list = document.createElement("ul");
    list.id = "bench-vault";
    for (const item of items) {
      const row = document.createElement("li");
      row.textContent = item.name + " " + item.login;
      list.appendChild(row);
    }
    document.body.appendChild(list);
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1024;
    const paint = canvas.getContext("2d");
    for (let i = 0; i < 64; i++) {
      paint.fillStyle = "hsl(" + i * 5 + ", 60%, 50%)";
      paint.fillRect((i % 8) * 128, Math.floor(i / 8) * 128, 128, 128);
    }
    const image = new Image();
    image.src = canvas.toDataURL("image/png");
    image.style.cssText = "width:256px;height:256px";
    document.body.appendChild(image);
  }

  if (window.lvBenchTrayItems) addEventListener("load", () => loadVault(window.lvBenchTrayItems));

  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") {
      if (hidings === 0) storeMarks();
      markNextColour();
      report({ state: "hidden", counter: window.lvCounter, at: Date.now() });
      return;
    }
    const visibleAt = Date.now();
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        report({ state: "visible", counter: window.lvCounter, visibleAt, frameAt: Date.now(), kept: marksKept() })));
  });
})();
