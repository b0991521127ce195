#!/usr/bin/python3
"""Runs inside tests/e2e/sandbox: starts a program, watches it open the sample
vault, and writes what it saw to OUT_DIR/probe.json for the test to judge.

    vault_probe.py [--hide DIR]... PROGRAM OUT_DIR

Each --hide DIR is covered with an empty file system first (the sandbox has a
mount namespace of its own), so that a packaged program cannot lean on files
of the build tree it came from.

It waits, for at most two minutes (a loaded machine starts it slowly), until
the program has a visible window titled like the main window and the sample
server has served the vault page's style sheet and script, then until that
window is painted; or until the program ends. probe.json holds: "status"
(the exit status if the program ended by itself, else null),
"window_titles" (of the program's visible windows), "painted" (the window
had the page's colours in it), "requests" (the sample server's log: method,
host, path). The program's output goes to
OUT_DIR/program.log, the window's picture to OUT_DIR/window.png.
"""

import argparse
import json
import os
import pathlib
import subprocess
import time

TITLE = "Lockvale \u2014 Password Manager"
PAGE_PARTS = {"/vault.css", "/page-life.js"}
WINDOW_SHOT = pathlib.Path(__file__).resolve().parents[2] / "scripts/lib/window_shot.py"


def hide(directory):
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "tmpfs", directory],
                   check=True)


def server_requests():
    with open(os.environ["LV_VAULT_SERVER_LOG"], encoding="utf-8") as log:
        return [json.loads(line) for line in log if line.strip()]


def visible_windows(pid):
    """(id, title) of every visible window the process owns."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout.split()
    windows = []
    for window in ids:
        title = subprocess.run(["xdotool", "getwindowname", window],
                               capture_output=True, text=True).stdout.rstrip("\n")
        windows.append((window, title))
    return windows


def vault_page_shown(pid):
    served = {r["path"] for r in server_requests() if r["host"] == os.environ["LV_VAULT_HOST"]}
    titled = [w for w, title in visible_windows(pid) if title == TITLE]
    return titled[0] if titled and PAGE_PARTS <= served else None


def wait_for_vault_page(program, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and program.poll() is None:
        window = vault_page_shown(program.pid)
        if window:
            return window
        time.sleep(0.2)
    return None


def is_painted(window, picture):
    return subprocess.run(["/usr/bin/python3", str(WINDOW_SHOT), "--until-painted", "60",
                           window, str(picture)], capture_output=True).returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hide", action="append", default=[])
    parser.add_argument("program")
    parser.add_argument("out_dir", type=pathlib.Path)
    args = parser.parse_args()

    for directory in args.hide:
        hide(directory)
    with open(args.out_dir / "program.log", "wb") as log:
        program = subprocess.Popen([args.program], stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
    window = wait_for_vault_page(program, 120)
    painted = bool(window) and is_painted(window, args.out_dir / "window.png")
    result = {
        "status": program.poll(),
        "window_titles": [title for _, title in visible_windows(program.pid)],
        "painted": painted,
        "requests": server_requests(),
    }
    program.terminate()
    program.wait()
    (args.out_dir / "probe.json").write_text(json.dumps(result, indent=1))


if __name__ == "__main__":
    main()
