"""How deep a page may nest its menus: sixteen levels, whichever command puts the tree
together, and the deepest tree allowed is drawn whole (as a tray icon's menu, which the
indicator host reads level by level)."""

import pytest

from harness.bridge import invoke
from test_bridge import open_page
from test_page_ui import failed, ok

MAX_DEPTH = 16
TOO_DEEP = "menus nest deeper than 16 levels"


@pytest.fixture
def page(lockvale, world):
    open_page(lockvale, world.vault_url + "/bridge.html")
    return lockvale.driver


def appended_chain(page, submenus):
    """A menu with a chain of submenus below it, each put into the one above with
    menu/append; the rids from the menu down."""
    rids = [ok(invoke(page, "menu/new", {"kind": "menu"}))]
    for level in range(1, submenus + 1):
        rids.append(ok(invoke(page, "menu/new", {"kind": "submenu", "text": f"Level {level}"})))
        ok(invoke(page, "menu/append", {"rid": rids[-2], "items": rids[-1]}))
    return rids


@pytest.mark.parametrize("command,args,into", [
    ("menu/append", lambda into, item: {"rid": into, "items": item}, -1),
    ("menu/prepend", lambda into, item: {"rid": into, "items": [item]}, -1),
    ("menu/insert", lambda into, item: {"rid": into, "items": item, "position": 0}, -1),
    # A new menu taking the chain's first submenu (15 levels below it) two levels down.
    ("menu/new", lambda into, item: {"kind": "menu", "items": [
        {"kind": "submenu", "items": [into, item]}]}, 1),
], ids=["append", "prepend", "insert", "new-with-rid"])
def test_no_command_nests_a_menu_past_sixteen_levels(page, command, args, into):
    chain = appended_chain(page, MAX_DEPTH)
    item = ok(invoke(page, "menu/new", {"kind": "item", "id": "too-deep", "text": "Too deep"}))
    assert failed(invoke(page, command, args(chain[into], item))) == TOO_DEEP
    assert ok(invoke(page, "menu/items", {"rid": chain[-1]})) == []
    assert ok(invoke(page, "menu/get", {"rid": chain[0], "id": "too-deep"})) is None


def entry_depth(entry):
    """Levels of submenus below a dbusmenu entry."""
    depth, pending = 0, [(entry, 0)]
    while pending:
        current, level = pending.pop()
        depth = max(depth, level)
        pending.extend((child, level + 1) for child in current.children)
    return depth


def test_the_deepest_menu_allowed_is_drawn_whole(page, tray_host):
    own = tray_host.wait_for_item()
    chain = appended_chain(page, MAX_DEPTH - 1)
    leaf = ok(invoke(page, "menu/new", {"kind": "item", "id": "deep-leaf", "text": "At the bottom"}))
    ok(invoke(page, "menu/append", {"rid": chain[-1], "items": leaf}))
    ok(invoke(page, "tray/new", {"id": "deep-menu", "menu": chain[0]}))
    item = tray_host.wait_for_item(exclude=[own])
    root = tray_host.menu(item)
    assert entry_depth(root) == MAX_DEPTH
    assert any(entry.label == "At the bottom" for entry in root.walk())
    # Still answering.
    assert ok(invoke(page, "menu/get", {"rid": chain[0], "id": "deep-leaf"}))["id"] == "deep-leaf"


TOO_MANY = "a menu would draw more than 10000 items"


def test_a_menu_shared_over_and_over_stops_before_it_draws_too_many_items(page):
    """Each level holds the level below twice: sixteen levels would draw 2^16 items per leaf
    from a handful of resources. The level that would pass the limit is refused, a place
    taken out makes room again, and the largest menu allowed pops up while the program goes
    on answering."""
    below = ok(invoke(page, "menu/new", {"kind": "submenu", "text": "Level 0", "items": [
        {"kind": "item", "id": "leaf", "text": "Leaf"}]}))
    refusal = None
    for level in range(1, MAX_DEPTH):
        above = ok(invoke(page, "menu/new", {"kind": "submenu", "text": f"Level {level}"}))
        answer = invoke(page, "menu/append", {"rid": above, "items": [below, below]})
        if not answer["ok"]:
            refusal = answer["error"]
            break
        below = above
    assert refusal == TOO_MANY, f"no refusal up to level {MAX_DEPTH - 1}"
    assert level < MAX_DEPTH - 1  # refused for its breadth, long before the depth limit
    # The refused level holds its level below once. Taken out, that place no longer
    # counts: put back once, it fits again.
    assert ok(invoke(page, "menu/remove", {"rid": above, "item": below})) is None
    ok(invoke(page, "menu/append", {"rid": above, "items": below}))
    assert failed(invoke(page, "menu/append", {"rid": above, "items": below})) == TOO_MANY
    menu = ok(invoke(page, "menu/new", {"kind": "menu", "items": [above]}))
    ok(invoke(page, "menu/popup", {"rid": menu, "x": 10, "y": 10}))
    assert ok(invoke(page, "menu/get", {"rid": menu, "id": "leaf"}))["id"] == "leaf"
    assert ok(invoke(page, "app/name")) == "Lockvale"
