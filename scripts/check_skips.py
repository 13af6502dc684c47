#!/usr/bin/env python3
"""Fails a test run that skipped a test for a reason not on the allowed list.

Usage: check_skips.py JUNIT_XML ALLOWED_LIST

JUNIT_XML is what `ctest --output-junit` wrote. A skipped test is one CTest did not run: a
GoogleTest GTEST_SKIP (its reason is the text after "Skipped"), a binary that ended with its
skip status (its reason is its output), or a test disabled in the code. ALLOWED_LIST holds one
regular expression a line (blank lines and lines starting with # are ignored); a skip whose
reason matches one of them (re.search) is allowed. Prints every skip with its reason and
whether it is allowed; exits 1 when any is not, 2 when the file cannot be read.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_SKIP_LINE = re.compile(r":\d+: Skipped$")
GTEST_SKIPPED_MARK = "[  SKIPPED ]"


def skip_reason(output: str, message: str) -> str:
    """The reason a test gave for its skip, on one line."""
    lines = output.splitlines()
    for index, line in enumerate(lines):
        if GTEST_SKIP_LINE.search(line):
            reason = []
            for rest in lines[index + 1:]:
                if rest.startswith(GTEST_SKIPPED_MARK):
                    break
                reason.append(rest.strip())
            return " ".join(part for part in reason if part) or "(no reason given)"
    if message.startswith("SKIP_RETURN_CODE"):
        text = " ".join(line.strip() for line in lines if line.strip())
        return text or "(no output)"
    return message or "(no reason given)"


def read_allowed(path: str) -> list:
    with open(path, encoding="utf-8") as lines:
        return [re.compile(line.strip()) for line in lines
                if line.strip() and not line.lstrip().startswith("#")]


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        suite = ElementTree.parse(sys.argv[1]).getroot()
        allowed = read_allowed(sys.argv[2])
    except (OSError, ElementTree.ParseError, re.error) as error:
        print(f"check_skips: {error}", file=sys.stderr)
        return 2
    refused = 0
    for case in suite.iter("testcase"):
        skipped = case.find("skipped")
        disabled = case.get("status") == "disabled"
        if skipped is None and not disabled:
            continue
        if disabled:
            reason = "disabled in the code"
        else:
            output = case.findtext("system-out") or ""
            reason = skip_reason(output, skipped.get("message", ""))
        ok = any(pattern.search(reason) for pattern in allowed)
        refused += 0 if ok else 1
        verdict = "allowed" if ok else "NOT ALLOWED"
        print(f"skipped ({verdict}): {case.get('name')}: {reason}")
    if refused:
        print(f"check_skips: {refused} test(s) skipped for a reason not in {sys.argv[2]}; "
              "install what they need (scripts/setup.sh) or mend them", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
