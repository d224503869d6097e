#!/usr/bin/env python3
"""Fails when an include goes up a layer of the house.

Each directory of the tree is a room, and a room may include only itself
and the rooms below it (docs/design.md has the same table). files/ and
console/ stand side by side on host/, as checker/ and editor/ do on
settings/: neither of a pair includes the other. A test file (*_test.cc,
*_testing.h) may also include the helpers in tests/, never a room its own
room may not.

    scripts/layer_check.py [SOURCE_DIR]
"""
import os
import re
import sys

BELOW = {
    "host": set(),
    "files": {"host"},
    "console": {"host"},
    "platform": {"host", "files", "console"},
    "support": {"host", "files", "console", "platform"},
    "settings": {"host", "files", "console", "platform", "support"},
    "checker": {"host", "files", "console", "platform", "support", "settings"},
    "editor": {"host", "files", "console", "platform", "support", "settings"},
}
ROOMS = set(BELOW)
# The fixture tools and benchmarks may use any room, never the tests' helpers.
TOP = {"tools", "bench"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')


def is_test(name):
    return name.endswith("_test.cc") or name.endswith("_testing.h")


def check(root):
    faults = []
    for room in sorted(ROOMS | TOP):
        base = os.path.join(root, room)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith((".cc", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                if room in TOP:
                    allowed = ROOMS | TOP
                else:
                    allowed = BELOW[room] | {room}
                    if is_test(name):
                        allowed = allowed | {"tests"}
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) not in allowed and (
                                m.group(1) in ROOMS | TOP or m.group(1) == "tests"):
                            rel = os.path.relpath(path, root)
                            faults.append(f"{rel}:{number}: includes {m.group(1)}/, "
                                          f"which {room}/ may not (a layer up or beside)")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer_check: {len(faults)} include(s) against the layers")
        return 1
    print("layer_check: every include points down or within its room")
    return 0


if __name__ == "__main__":
    sys.exit(main())
