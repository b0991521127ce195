"""Page text that becomes a path, a file name or a C string, from a real vault page:
`image/from_path` reads regular files only, opens no device or pipe, and answers every
failure with one text; text holding NUL is refused, naming the argument, wherever C would
read it cut short."""

import errno
import json
import os

import pytest

from harness.bridge import invoke
from harness.homes import start_on_vault
from harness.launchers import StubLaunchers
from test_bridge import open_page
from test_page_ui import failed, ok, png_bytes


def unreadable(path):
    """The one answer for a path that gives no image, the path quoted as a JSON string."""
    return "no image can be read from the file " + json.dumps(path, ensure_ascii=False)


def nul_refusal(argument, command, index):
    return (f"invalid args `{argument}` for command `{command}`: invalid value: string holds a "
            f"NUL character at index {index}, which a path, name or label cannot hold")


@pytest.fixture(scope="module")
def paths_program(tmp_path_factory, binary, world):
    """One program for the module, its launchers recorded."""
    base = tmp_path_factory.mktemp("paths")
    launchers = StubLaunchers(base / "launchers")
    with start_on_vault(binary, world, base, launchers) as session:
        session.launchers = launchers
        yield session


@pytest.fixture
def page(paths_program, world):
    open_page(paths_program, world.vault_url + "/bridge.html")
    return paths_program.driver


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    """An image, links to it and to a device, a pipe, a text file."""
    directory = tmp_path_factory.mktemp("files")
    (directory / "small.png").write_bytes(png_bytes(2, 3, (1, 2, 3, 255)))
    (directory / "link.png").symlink_to(directory / "small.png")
    (directory / "zero.png").symlink_to("/dev/zero")
    (directory / "pipe-link.png").symlink_to(directory / "pipe.png")
    os.mkfifo(directory / "pipe.png")
    (directory / "notes.txt").write_text("vault-master-password-hint\n")
    return directory


def test_an_image_file_is_read_by_its_name_or_through_a_link(page, files):
    for name in ("small.png", "link.png"):
        rid = ok(invoke(page, "image/from_path", {"path": str(files / name)}))
        assert ok(invoke(page, "image/size", {"rid": rid})) == {"width": 2, "height": 3}


@pytest.mark.parametrize("tail", ["\0.txt", "\0/../../nonexistent"], ids=["suffix", "climb"])
def test_a_path_holding_nul_is_refused_not_read_up_to_it(page, files, tail):
    # Read up to the NUL, both would open small.png, which exists and is an image.
    small = str(files / "small.png")
    error = failed(invoke(page, "image/from_path", {"path": small + tail}))
    assert error == nul_refusal("path", "from_path", len(small))


@pytest.mark.parametrize("name", [
    "/dev/zero", "zero.png", "pipe.png", "pipe-link.png", "missing.png", ".", "notes.txt",
    "small.png/", "quote\"and\nnewline.png",
    # The program's own process files: a pipe or device behind fd 0, files that report no size.
    "/proc/self/fd/0", "/proc/self/environ", "/proc/self/mem",
])
def test_devices_pipes_and_every_other_failure_read_alike(page, files, name):
    path = name if name.startswith("/") else f"{files}/{name}"
    # A pipe with no writer would block an open without O_NONBLOCK: the answer comes back.
    assert failed(invoke(page, "image/from_path", {"path": path})) == unreadable(path)


def test_a_pipe_is_not_left_open_by_the_program(page, files):
    failed(invoke(page, "image/from_path", {"path": str(files / "pipe.png")}))
    # Opening a pipe's write end without blocking fails with ENXIO only while no process
    # has its read end open: the program does not.
    with pytest.raises(OSError) as raised:
        os.close(os.open(files / "pipe.png", os.O_WRONLY | os.O_NONBLOCK))
    assert raised.value.errno == errno.ENXIO


# (command, arguments, argument refused, index of the NUL); "TRAY" and "ITEM" stand for
# the resource ids of a tray icon and a menu item the test makes first.
NUL_TEXTS = [
    ("tray/new", {"title": "Vault\0 hidden"}, "title", 5),
    ("tray/new", {"tooltip": "Vault\0"}, "tooltip", 5),
    ("tray/new", {"tempDirPath": "/tmp\0/elsewhere"}, "tempDirPath", 4),
    ("tray/set_title", {"rid": "TRAY", "title": "\0"}, "title", 0),
    ("tray/set_tooltip", {"rid": "TRAY", "tooltip": "a\0"}, "tooltip", 1),
    ("tray/set_temp_dir_path", {"rid": "TRAY", "path": "/tmp\0"}, "path", 4),
    ("menu/new", {"kind": "item", "text": "Open\0 secret"}, "text", 4),
    ("menu/new", {"kind": "menu", "items": [{"kind": "item", "text": "\0"}]}, "text", 0),
    ("menu/new", {"kind": "item", "text": "Open", "accelerator": "Ctrl+O\0"}, "accelerator", 6),
    ("menu/set_text", {"rid": "ITEM", "text": "a\0b"}, "text", 1),
    ("menu/set_accelerator", {"rid": "ITEM", "accelerator": "Ctrl+\0Q"}, "accelerator", 5),
    ("opener/open", {"path": "https://example.test/\0; rm"}, "path", 21),
    ("opener/open", {"path": "https://example.test/", "with": "firefox\0"}, "with", 7),
]


def test_text_holding_nul_is_refused_naming_the_argument(page, paths_program):
    tray = ok(invoke(page, "tray/new", {"id": "nul-audit"}))["rid"]
    item = ok(invoke(page, "menu/new", {"kind": "item", "text": "Before"}))
    try:
        for key, args, argument, index in NUL_TEXTS:
            args = {name: {"TRAY": tray, "ITEM": item}.get(value, value)
                    if isinstance(value, str) else value for name, value in args.items()}
            error = failed(invoke(page, key, args))
            assert error == nul_refusal(argument, key.split("/")[1], index), key
        # Refused means unchanged, and nothing reached the desktop.
        assert ok(invoke(page, "menu/text", {"rid": item})) == "Before"
        assert paths_program.launchers.calls() == []
        assert ok(invoke(page, "tray/get_by_id", {"id": "nul-audit"})) == tray
    finally:
        invoke(page, "tray/remove_by_id", {"id": "nul-audit"})
        invoke(page, "resource/close", {"rid": item})


def test_a_tray_id_is_the_pages_own_key_and_kept_whole(page):
    # Never handed to C, so a NUL in it changes nothing: no id is read cut short.
    made = ok(invoke(page, "tray/new", {"id": "page\0tray"}))
    try:
        assert made["id"] == "page\0tray"
        assert ok(invoke(page, "tray/get_by_id", {"id": "page"})) is None
        assert ok(invoke(page, "tray/get_by_id", {"id": "page\0tray"})) == made["rid"]
    finally:
        assert ok(invoke(page, "tray/remove_by_id", {"id": "page\0tray"})) is True
