#!/usr/bin/python3
"""Sums the JUnit reports of the test suites and prints the verdict.

    junit_summary.py REPORT_DIR NAME=STATUS...

For each suite NAME it reads REPORT_DIR/NAME.xml (written by ctest or pytest); an entry E
of it that ran a whole test program counts as the cases of REPORT_DIR/NAME/E.xml, which
the program wrote (GoogleTest's GTEST_OUTPUT). A suite that failed (non-zero STATUS)
without reporting a failed test - it did not build, or crashed before or after its tests -
counts as one failed test, so that a broken suite can never look green. Prints one line per suite, then "N passed, N failed" on a line of its
own, and exits 1 if anything failed."""

import os
import re
import sys
import xml.etree.ElementTree as ET

# Characters XML does not allow. GoogleTest writes a parameter's bytes as they are (an
# invalid UTF-8 byte, U+FFFF) when a case's parameter is such a text.
NOT_XML = re.compile("[^\t\n\r\x20-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]")


def parse_report(path):
    with open(path, "rb") as report:
        text = report.read().decode("utf-8", "replace")
    return ET.fromstring(NOT_XML.sub("\ufffd", text))


def case_outcome(case):
    kinds = {child.tag for child in case}
    if kinds & {"failure", "error"}:
        return "failed"
    if "skipped" in kinds or case.get("status") in ("notrun", "disabled"):
        return "skipped"
    return "passed"


def count_cases(path, detail_dir=None):
    """(passed, failed, skipped) over the test cases of one JUnit file.

    An entry that ran a whole test program which wrote its own report,
    DETAIL_DIR/ENTRY.xml, counts as that report's cases; and as one failure
    more when the entry failed but its cases did not (the program crashed or
    leaked after its last test)."""
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    for case in parse_report(path).iter("testcase"):
        outcome = case_outcome(case)
        detail = os.path.join(detail_dir, case.get("name", "") + ".xml") if detail_dir else None
        if detail and os.path.exists(detail):
            passed, failed, skipped = count_cases(detail)
            if outcome == "failed" and failed == 0:
                failed = 1
            counts["passed"] += passed
            counts["failed"] += failed
            counts["skipped"] += skipped
        else:
            counts[outcome] += 1
    return counts["passed"], counts["failed"], counts["skipped"]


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
                passed, failed, skipped = count_cases(path, os.path.join(report_dir, name))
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
