"""Prints the tests that failed in a pytest JUnit XML report, one line each: the
test's name and the first line of its failure (or error) message."""

import sys
import xml.etree.ElementTree as ElementTree


def failures(report):
    for case in ElementTree.parse(report).iter("testcase"):
        for kind in ("failure", "error"):
            problem = case.find(kind)
            if problem is not None:
                name = case.get("classname", "").replace(".", "/") + ".py::" + case.get("name", "")
                message = (problem.get("message") or problem.text or "").strip()
                yield name, kind, message.splitlines()[0][:200] if message else "(no message)"


def main():
    found = list(failures(sys.argv[1]))
    for name, kind, message in found:
        print(f"  {name}  [{kind}] {message}")
    if not found:
        print("  (the report names no failed test)")


if __name__ == "__main__":
    main()
