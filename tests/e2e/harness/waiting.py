"""Polling with a deadline: the tests wait for effects that happen in other processes."""

import time


class WaitTimeout(AssertionError):
    """Raised when a condition did not come true in time; an assertion failure for pytest."""


def wait_until(probe, timeout, interval=0.05, what="the condition"):
    """Calls probe() until it returns a truthy value and returns that value.

    Exceptions from probe count as "not yet" until the deadline; the last one is named
    in the failure so that a broken probe is not mistaken for a slow program."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # noqa: BLE001 - reported below
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise WaitTimeout(f"timed out after {timeout} s waiting for {what}{detail}")
        time.sleep(interval)
