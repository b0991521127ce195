"""The program's own widgets as a screen reader sees them, through AT-SPI: what the
person reads in the window (a bar's text) and where a button is on the screen, to click
it with real input. The program must run without NO_AT_BRIDGE for this; the accessibility
bus is started on the session bus when first asked for."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from .waiting import wait_until  # noqa: E402

# The page's own tree is large and never what is looked for here.
_SKIPPED_ROLES = {"document web"}


def environment_with_bridge(env):
    """env with the accessibility bridge on (the sandbox sets NO_AT_BRIDGE=1)."""
    return {k: v for k, v in env.items() if k != "NO_AT_BRIDGE"}


def application(pid, timeout=20):
    """The application that process pid registered; its name is what a screen reader
    announces for it."""
    def probe():
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_process_id() == pid:
                return app
        return None
    return wait_until(probe, timeout, what=f"the accessible application of pid {pid}")


def descendants(node, depth=0, into_page=False):
    """Every accessible below `node`, depth first, leaving out the web page unless
    `into_page`."""
    if depth > 40:
        return
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        yield child
        if into_page or child.get_role_name() not in _SKIPPED_ROLES:
            yield from descendants(child, depth + 1, into_page)


def find_in_page(app, role, name, timeout=20):
    """The page's element of that role and accessible name, once it is on the screen."""
    def probe():
        for node in descendants(app, into_page=True):
            if node.get_role_name() == role and node.get_name() == name and is_showing(node):
                return node
        return None
    return wait_until(probe, timeout, what=f"the page's {role} {name!r}")


def is_showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def shown_bars(app):
    """The info bars on the screen: (bar, its labels' text, its buttons by name)."""
    bars = []
    for node in descendants(app):
        if node.get_role_name() != "info bar" or not is_showing(node):
            continue
        inside = list(descendants(node))
        texts = [n.get_name() for n in inside if n.get_role_name() == "label"]
        buttons = {n.get_name(): n for n in inside if n.get_role_name() == "push button" and n.get_name()}
        bars.append((node, texts, buttons))
    return bars


def centre_on_screen(node):
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def shown_menu_items(app):
    """The items of the menu on the screen, by label; empty while no menu is shown."""
    return {node.get_name(): node for node in descendants(app)
            if node.get_role_name() == "menu item" and node.get_name() and is_showing(node)}
