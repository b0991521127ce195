"""Real input: clicks that the X server delivers to the program's window, as a person's
would. WebDriver's element click is synthesized inside the engine and never reaches the
window's widget, so the program cannot tell it from a page's own doing; a test that needs
a click the program counts as the user's uses these."""

import os
import subprocess
import time

from . import xwin
from .waiting import wait_until

WINDOW_TITLE = "Lockvale \u2014 Password Manager"


def xdotool(*args, display_name=None):
    """Runs xdotool on the sandbox's screen (or on `display_name`); returns what it printed."""
    env = {**os.environ, "DISPLAY": display_name} if display_name else None
    return subprocess.run(["xdotool", *map(str, args)], check=True, timeout=30,
                          capture_output=True, text=True, env=env).stdout


def pointer_location(display_name=None):
    output = xdotool("getmouselocation", "--shell", display_name=display_name)
    fields = dict(line.split("=", 1) for line in output.split())
    return int(fields["X"]), int(fields["Y"])


def pointer_to(x, y, display_name=None):
    """Moves the X pointer to (x, y) on the root window and returns once the server has it
    there. (`xdotool mousemove --sync` waits for a motion, so it hangs about 15 s when the
    pointer is already at that point.)"""
    xdotool("mousemove", x, y, display_name=display_name)
    wait_until(lambda: pointer_location(display_name) == (x, y), 10,
               what=f"the pointer to reach {x},{y}")


def _view_origin(pid):
    with xwin.XScreen() as screen:
        geometry = screen.wait_for_window(pid, title=WINDOW_TITLE).geometry()
    return geometry.x, geometry.y


def _centre_in_view(driver, element):
    """The element's centre in the view's coordinates (the view fills the window),
    scrolled into sight first."""
    return driver.execute_script("""
        const element = arguments[0];
        element.scrollIntoView({block: "center"});
        let rect = element.getBoundingClientRect();
        let x = rect.left + rect.width / 2, y = rect.top + rect.height / 2;
        for (let w = element.ownerDocument.defaultView; w.frameElement; w = w.parent) {
          const frame = w.frameElement.getBoundingClientRect();
          x += frame.left; y += frame.top;
        }
        return [Math.round(x), Math.round(y)];""", element)


def click(session, element):
    """A left click of the X server's pointer on the middle of `element` (a WebElement of
    the top document, or of a frame of its origin)."""
    click_at(session, *_centre_in_view(session.driver, element))


def click_at(session, x, y):
    """A left click of the X server's pointer at (x, y) in the view. It asks nothing of
    WebDriver, so it also serves a page whose load has not finished, which WebDriver's
    commands wait for."""
    origin_x, origin_y = _view_origin(session.pid)
    pointer_to(origin_x + x, origin_y + y)
    time.sleep(0.2)  # the pointer's own motion events settle before the press
    xdotool("click", 1)
