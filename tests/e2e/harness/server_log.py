"""Reading the sample vault server's request log (one JSON object per request)."""

import json

from .waiting import wait_until


class ServerLog:
    def __init__(self, path):
        self.path = path

    def entries(self):
        with open(self.path, encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def mark(self):
        """A position in the log; entries(since=mark) then shows only later requests."""
        return len(self.entries())

    def requests(self, since=0, host=None, path=None):
        return [e for e in self.entries()[since:]
                if (host is None or e["host"] == host) and (path is None or e["path"] == path)]

    def wait_for_request(self, host, path=None, since=0, timeout=30):
        return wait_until(lambda: self.requests(since, host, path), timeout,
                          what=f"a request for {host}{path or ''}")
