#!/usr/bin/python3
"""Sums the JUnit reports of the test suites and prints the verdict.

    junit_summary.py REPORT_DIR NAME=STATUS...

For each suite NAME it reads REPORT_DIR/NAME.xml (written by ctest or pytest). A suite
that failed (non-zero STATUS) without reporting a failed test - it did not build, or
crashed before or after its tests - counts as one failed test, so that a broken suite can
never look green. Prints one line per suite, then "N passed, N failed" on a line of its
own, and exits 1 if anything failed."""

import os
import sys
import xml.etree.ElementTree as ET


def count_cases(path):
    """(passed, failed, skipped) over the test cases of one JUnit file."""
    passed = failed = skipped = 0
    for case in ET.parse(path).getroot().iter("testcase"):
        kinds = {child.tag for child in case}
        if kinds & {"failure", "error"}:
            failed += 1
        elif "skipped" in kinds or case.get("status") in ("notrun", "disabled"):
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main(report_dir, suites):
    total_passed = total_failed = 0
    for entry in suites:
        name, _, status = entry.partition("=")
        status = int(status)
        path = os.path.join(report_dir, name + ".xml")
        passed = failed = skipped = 0
        note = ""
        if os.path.exists(path):
            try:
                passed, failed, skipped = count_cases(path)
            except ET.ParseError as error:
                note = f" (unreadable report: {error})"
        else:
            note = " (no report)"
        if status != 0 and failed == 0:
            failed = 1
            note += f" (suite exited with {status})"
        print(f"{name}: {passed} passed, {failed} failed, {skipped} skipped{note}")
        total_passed += passed
        total_failed += failed
    print(f"{total_passed} passed, {total_failed} failed")
    return 1 if total_failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
