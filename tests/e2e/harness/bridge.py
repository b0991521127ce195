"""Calling the page command bridge the way a page does, through WebDriver.

The page's own `window.__lockvale.invoke` is called, so the request takes the same way
as a vault page's: its run key, its channel, the shell's permission check."""

_INVOKE = """
const done = arguments[arguments.length - 1];
const [key, args, channel] = arguments;
window.__lockvale.invoke(key, args === null ? undefined : args, channel ? {channel} : undefined)
  .then(value => done({ok: true, value}), error => done({ok: false, error: String(error)}));
"""


def invoke(driver, key, args=None, channel=None):
    """Invokes command `key` from the page shown in `driver`; returns {"ok": True, "value"}
    or {"ok": False, "error"}. `channel` ("scheme" or "message") picks the transport;
    None leaves the choice to the page script."""
    return driver.execute_async_script(_INVOKE, key, args, channel)
