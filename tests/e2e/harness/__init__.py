"""Helpers with which the end-to-end tests drive the real lockvale-desktop program.

Everything here expects to run inside tests/e2e/sandbox (an X display, a session bus,
the sample vault on https://vault.lockvale.test/, a throwaway HOME)."""
