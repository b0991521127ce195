"""Hostile input stays bounded: what a page or a local process can make the program do by
flooding it, and that the window keeps answering meanwhile.

- Hand-offs of user gestures: a held key (X autorepeat, real input) hands off one address,
  typing hands off at most six in ten seconds, six clicks on six links all go.
- Images: one that declares 16000 x 16000 pixels is refused before it is decoded, and the
  window keeps answering while a page converts the largest image it may have.
- Resources and listeners: a page that makes thousands stops at its bound, with the
  bound's text.
- The instance socket: a local process that holds thousands of connections to it open
  leaves the window answering and the program's descriptors bounded.
"""

import os
import resource
import socket
import subprocess
import sys
import textwrap
import time
import zlib
from pathlib import Path

from selenium.webdriver.common.by import By

from harness import real_input
from harness.bridge import invoke
from harness.png import rgba_png
from harness.waiting import wait_until
from test_bridge import open_page

TITLE = "Lockvale \u2014 Password Manager"
KEYS_PAGE = "https://app.vault.lockvale.test/keys.html"
KEY_PREFIX = "https://elsewhere.test/key?n="
LINK_PREFIX = "https://elsewhere.test/link?n="
GESTURE_HAND_OFF_BOUND = 6  # in ten seconds
HAND_OFF_TIMEOUT = 20


def launched_with(stubs, prefix):
    return [call["args"][0] for call in stubs.calls() if call["args"] and call["args"][0].startswith(prefix)]


def settled_launches(stubs, prefix, quiet=1.5):
    """The launches of `prefix` once no new one has come for `quiet` seconds."""
    seen, since = None, time.monotonic()
    while True:
        now = launched_with(stubs, prefix)
        if now != seen:
            seen, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return seen
        time.sleep(0.2)


def focus_window(session, xscreen):
    window = xscreen.wait_for_window(session.pid, title=TITLE)
    real_input.xdotool("windowfocus", "--sync", window.id)


class TestGestureHandOffs:
    def test_a_key_held_for_three_seconds_hands_off_one_address(self, lockvale, stub_launchers,
                                                                xscreen):
        open_page(lockvale, KEYS_PAGE)
        focus_window(lockvale, xscreen)
        real_input.xdotool("keydown", "x")
        try:
            time.sleep(3)
        finally:
            real_input.xdotool("keyup", "x")
        # The autorepeat reached the page: every repeat asked for an address.
        assert lockvale.driver.execute_script("return window.lvKeydowns") >= 10
        assert settled_launches(stub_launchers, KEY_PREFIX) == [KEY_PREFIX + "1"]

    def test_typing_hands_off_at_most_the_bound(self, lockvale, stub_launchers, xscreen):
        open_page(lockvale, KEYS_PAGE)
        focus_window(lockvale, xscreen)
        real_input.xdotool("type", "--delay", "120", "abcdefghijkl")
        assert lockvale.driver.execute_script("return window.lvKeydowns") == 12
        # Launchers may start in any order; the first six keys are the ones handed off.
        launched = sorted(settled_launches(stub_launchers, KEY_PREFIX), key=lambda a: int(a.rsplit("=", 1)[1]))
        assert launched == [KEY_PREFIX + str(n) for n in range(1, GESTURE_HAND_OFF_BOUND + 1)]

    def test_six_links_clicked_in_a_row_all_open(self, lockvale, stub_launchers):
        open_page(lockvale, KEYS_PAGE)
        started = time.monotonic()
        for n in range(1, 7):
            real_input.click(lockvale, lockvale.driver.find_element(By.ID, f"link-{n}"))
        assert time.monotonic() - started < 10
        wanted = [LINK_PREFIX + str(n) for n in range(1, 7)]
        wait_until(lambda: sorted(launched_with(stub_launchers, LINK_PREFIX)) == wanted,
                   HAND_OFF_TIMEOUT, what="six launches")


# -- the instance socket ------------------------------------------------------------------

FLOOD_CONNECTIONS = 3000
# The usual soft limit of a desktop session; the program's own use is far below it.
PROGRAM_FILE_LIMIT = 1024
# The sockets that the listener may add while it is flooded: the connections it serves
# at once (4), and a little room for any other the program opens meanwhile.
FLOOD_DESCRIPTOR_ROOM = 6

# Keeps up to N connections to the socket open, making new ones as fast as they are
# refused or closed, until killed.
FLOODER = textwrap.dedent("""
    import resource, socket, sys, time
    path, wanted = sys.argv[1], int(sys.argv[2])
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted + 100, wanted + 100))
    held = []
    while True:
        held = [s for s in held if s.fileno() >= 0]
        while len(held) < wanted:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(path)
            except OSError:
                s.close()
                break
            held.append(s)
        alive = []
        for s in held:
            try:
                if s.recv(1) == b"":
                    s.close()
                    continue
            except BlockingIOError:
                pass
            except OSError:
                s.close()
                continue
            alive.append(s)
        held = alive
        time.sleep(0.001)
""")


def instance_socket(pid):
    """The path of the Unix socket that the program listens on (where it is depends on
    the length of the home's path)."""
    inodes = {os.readlink(f"/proc/{pid}/fd/{fd}") for fd in os.listdir(f"/proc/{pid}/fd")}
    with open("/proc/net/unix") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            # Num RefCount Protocol Flags Type St Inode Path; St 01 is listening
            if len(fields) == 8 and fields[5] == "01" and f"socket:[{fields[6]}]" in inodes \
                    and fields[7].endswith(".sock"):
                return Path(fields[7])
    return None


# Sends "show" on new connections as fast as it can, from N processes, until killed.
SHOW_FLOODER = textwrap.dedent("""
    import socket, sys
    while True:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            client.connect(sys.argv[1])
            client.sendall(b"show\\n")
            client.recv(1)
        except OSError:
            pass
        client.close()
""")


def socket_descriptors(pid):
    """The program's open sockets. (Its other descriptors come and go on their own: the
    engine's memory monitor opens files below /proc and /sys now and then.)"""
    targets = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            targets.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except FileNotFoundError:
            pass  # closed meanwhile
    return sum(target.startswith("socket:") for target in targets)


def round_trip(driver):
    started = time.monotonic()
    assert invoke(driver, "app/name") == {"ok": True, "value": "Lockvale"}
    return time.monotonic() - started


def ask_to_show(path):
    """Sends a show request; True when the listener took it (closed the connection). The
    queue may still hold the flood's last connections: a refused connect is tried again."""
    def connected():
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.settimeout(10)
        try:
            client.connect(str(path))
            return client
        except BlockingIOError:
            client.close()
            return None
    with wait_until(connected, 10, what="a connection to the instance socket") as client:
        client.sendall(b"show\n")
        return client.recv(1) == b""


class TestInstanceSocketFlood:
    def test_the_window_answers_and_descriptors_stay_bounded(self, lockvale, tmp_path):
        path = wait_until(lambda: instance_socket(lockvale.pid), 30, what="the instance socket")
        resource.prlimit(lockvale.pid, resource.RLIMIT_NOFILE,
                         (PROGRAM_FILE_LIMIT, PROGRAM_FILE_LIMIT))
        round_trip(lockvale.driver)
        before = socket_descriptors(lockvale.pid)

        flooder = subprocess.Popen([sys.executable, "-c", FLOODER, str(path), str(FLOOD_CONNECTIONS)])
        try:
            time.sleep(1)  # the flood is in full swing
            most, slowest = before, 0.0
            deadline = time.monotonic() + 4
            while time.monotonic() < deadline:
                most = max(most, socket_descriptors(lockvale.pid))
                slowest = max(slowest, round_trip(lockvale.driver))
            assert flooder.poll() is None, "the flood ran throughout"
        finally:
            flooder.kill()
            flooder.wait()
        assert slowest < 1.0, f"a command took {slowest:.2f} s while the socket was flooded"
        assert most <= before + FLOOD_DESCRIPTOR_ROOM, (before, most)
        # Once the flood has ended, a second start's request is taken again.
        assert ask_to_show(path)
        log = (tmp_path / "webdriver-0.log").read_text(errors="replace")
        assert log.count("Too many open files") <= 1


# -- images ---------------------------------------------------------------------------------

IMAGE_SIDE = 256
TOO_LARGE = "image size {w}x{h} is too large: an image may be at most 256x256 pixels"
GIB = 1024 ** 3


def png(width, height, limit=None):
    """An RGBA PNG of one colour, its data cut at `limit` bytes (after the header): a file
    that declares its size and holds a few hundred kilobytes of rows."""
    compressor = zlib.compressobj(9)
    row = b"\x00" + b"\x20\x40\x60\xff" * width
    data = b""
    for _ in range(height):
        data += compressor.compress(row)
        if limit is not None and len(data) >= limit:
            break
    data = (data + compressor.flush())[:limit] if limit else data + compressor.flush()
    return rgba_png(width, height, data, end=limit is None)


def peak_memory(pid):
    """The program's peak resident memory so far, in bytes (VmHWM)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


# Asks for images as large as the program gives, and reads their pixels back, for
# `seconds`: first the sizes a page might try (3000 x 3000, then 1024 x 1024), then the
# largest the program takes. Starts at once; window.lvConverted gets what became of each
# try and how often the largest was read.
START_CONVERTING = """
const [tries, largest, seconds] = arguments;
const bridge = window.__lockvale;
window.lvConverted = null;
(async () => {
  const outcomes = [];
  for (const bytes of tries) {
    try {
      const rid = await bridge.invoke("image/from_bytes", {bytes});
      await bridge.invoke("image/rgba", {rid});
      outcomes.push("converted");
    } catch (error) { outcomes.push(String(error)); }
  }
  const rid = await bridge.invoke("image/from_bytes", {bytes: largest});
  let rounds = 0;
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const pixels = await bridge.invoke("image/rgba", {rid});
    if (pixels.length !== 256 * 256 * 4) throw new Error("got " + pixels.length + " bytes");
    rounds += 1;
  }
  return {outcomes, rounds};
})().then(result => { window.lvConverted = result; },
          error => { window.lvConverted = {error: String(error)}; });
"""


def command_round_trip(driver):
    started = time.monotonic()
    result = invoke(driver, "window/title")
    assert result == {"ok": True, "value": TITLE}, result
    return time.monotonic() - started


class TestImages:
    def test_an_image_declaring_16000_pixels_a_side_is_refused_before_decoding(self, lockvale):
        data = png(16000, 16000, limit=400 * 1024)
        assert len(data) < 512 * 1024
        result = invoke(lockvale.driver, "image/from_bytes", {"bytes": list(data)})
        assert result == {"ok": False, "error": TOO_LARGE.format(w=16000, h=16000)}
        assert peak_memory(lockvale.pid) < GIB

    def test_the_window_answers_while_a_page_converts_the_largest_image(self, lockvale):
        driver = lockvale.driver
        tries = [list(png(3000, 3000)), list(png(1024, 1024))]
        largest = list(png(IMAGE_SIDE, IMAGE_SIDE))
        driver.execute_script(START_CONVERTING, tries, largest, 4)
        slowest = 0.0
        deadline = time.monotonic() + 4
        while time.monotonic() < deadline:
            slowest = max(slowest, command_round_trip(driver))
        result = wait_until(lambda: driver.execute_script("return window.lvConverted"), 60,
                            what="the page's conversions to end")
        assert slowest < 1.0, f"a command took {slowest:.2f} s while images were converted"
        assert result.get("outcomes") == [TOO_LARGE.format(w=3000, h=3000),
                                          TOO_LARGE.format(w=1024, h=1024)], result
        assert result["rounds"] >= 2, result


# -- resources ------------------------------------------------------------------------------

RESOURCES_PER_PAGE = 1000
RESOURCE_BOUND_TEXT = ("a page may hold at most 1000 resources at once; close some with "
                       "resource/close")

# Makes `count` 1 x 1 images as fast as the page can ask; resolves with how many were
# made and the first refusal.
MAKE_IMAGES = """
const [count, done] = arguments;
(async () => {
  const made = [];
  let refusal = null;
  for (let n = 0; n < count; n += 1) {
    try {
      made.push(await window.__lockvale.invoke("image/new", {rgba: [1, 2, 3, 4], width: 1, height: 1}));
    } catch (error) { refusal = refusal || String(error); }
  }
  return {made, refusal};
})().then(done, error => done({error: String(error)}));
"""


class TestResourceFlood:
    def test_a_flood_of_images_stops_at_the_bound(self, lockvale):
        driver = lockvale.driver
        driver.set_script_timeout(120)
        result = driver.execute_async_script(MAKE_IMAGES, RESOURCES_PER_PAGE + 200)
        assert len(result["made"]) == RESOURCES_PER_PAGE, {k: v for k, v in result.items() if k != "made"}
        assert result["refusal"] == RESOURCE_BOUND_TEXT
        # A closed one makes room for one more, and for no more than one.
        assert invoke(driver, "resource/close", {"rid": result["made"][0]}) == {"ok": True, "value": None}
        again = driver.execute_async_script(MAKE_IMAGES, 2)
        assert len(again["made"]) == 1 and again["refusal"] == RESOURCE_BOUND_TEXT, again


# -- listeners ------------------------------------------------------------------------------

LISTENERS_PER_PAGE = 10000
LISTENER_BOUND_TEXT = ("a page may have at most 10000 event listeners at once; remove some "
                       "with unlisten")
REGISTRATIONS_PER_PAGE = 100
REGISTRATION_BOUND_TEXT = ("a page may have at most 100 application-event registrations at once; "
                           "remove some with app/remove_listener")

# Calls `key` with `args` `count` times, 200 at once; resolves with the ids it got and
# the distinct refusals.
FLOOD_CALLS = """
const [key, args, count, done] = arguments;
(async () => {
  const ids = [];
  const refusals = new Set();
  for (let start = 0; start < count; start += 200) {
    const batch = [];
    for (let n = start; n < Math.min(count, start + 200); n += 1) {
      batch.push(window.__lockvale.invoke(key, args).then(id => ids.push(id),
                                                         error => refusals.add(String(error))));
    }
    await Promise.all(batch);
  }
  return {ids, refusals: [...refusals]};
})().then(done, error => done({error: String(error)}));
"""


def flood_calls(driver, key, args, count):
    driver.set_script_timeout(180)
    return driver.execute_async_script(FLOOD_CALLS, key, args, count)


class TestListenerFlood:
    def test_a_flood_of_listeners_stops_at_the_bound(self, lockvale):
        driver = lockvale.driver
        result = flood_calls(driver, "event/listen", {"event": "flood"}, LISTENERS_PER_PAGE + 500)
        assert len(result["ids"]) == LISTENERS_PER_PAGE, result["refusals"]
        assert result["refusals"] == [LISTENER_BOUND_TEXT]
        # One removed makes room for one.
        freed = invoke(driver, "event/unlisten", {"event": "flood", "eventId": result["ids"][0]})
        assert freed == {"ok": True, "value": None}
        again = flood_calls(driver, "event/listen", {"event": "flood"}, 2)
        assert len(again["ids"]) == 1 and again["refusals"] == [LISTENER_BOUND_TEXT], again

    def test_a_flood_of_registrations_stops_at_the_bound(self, lockvale):
        result = flood_calls(lockvale.driver, "app/register_listener", {"event": "exit-requested"},
                             REGISTRATIONS_PER_PAGE + 50)
        assert len(result["ids"]) == REGISTRATIONS_PER_PAGE, result["refusals"]
        assert result["refusals"] == [REGISTRATION_BOUND_TEXT]

    def test_event_names_are_short(self, lockvale):
        driver = lockvale.driver
        assert invoke(driver, "event/listen", {"event": "n" * 128})["ok"]
        assert invoke(driver, "event/listen", {"event": "n" * 129}) == {
            "ok": False, "error": "invalid args `event` for command `listen`: event names may be "
                                  "at most 128 characters long"}

    def test_a_flood_of_show_requests_leaves_the_window_answering(self, lockvale):
        path = wait_until(lambda: instance_socket(lockvale.pid), 30, what="the instance socket")
        flooders = [subprocess.Popen([sys.executable, "-c", SHOW_FLOODER, str(path)]) for _ in range(4)]
        try:
            time.sleep(1)
            slowest = 0.0
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                slowest = max(slowest, round_trip(lockvale.driver))
            assert all(flooder.poll() is None for flooder in flooders), "the flood ran throughout"
        finally:
            for flooder in flooders:
                flooder.kill()
                flooder.wait()
        assert slowest < 1.0, f"a command took {slowest:.2f} s while show requests flooded in"
