#!/usr/bin/env python3
"""Fails when a file or a library reaches up a layer of the house.

Each directory of the tree is a room, and a room may use only itself and
the rooms below it: the table "The layers and what each may include" in
docs/design.md says which, and this script reads it from there. files/ and
console/ stand side by side on host/, as checker/ and editor/ do on
settings/: neither of a pair uses the other. A test file (*_test.cc,
*_testing.h) may also use the helpers in tests/, but what it reaches
through them counts as its own: a helper that includes platform/ is no
helper for host/.

What a file reaches is what the compiler says it reaches: every source
and header of the rooms is run through the compiler's dependency output
(-MM, with -MG so that another host's system headers need not be there),
which follows every include form (quoted, angle, a ".." path) to the end.
What a library links is the list CMake wrote at configure time
(layer_links.txt in the build directory: one target a line, its source
directory and the targets it links).

    scripts/layer_check.py SOURCE_DIR [--compiler CXX] [--links FILE]
"""
import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys

TABLE_TITLE = "## The layers and what each may include"


def read_table(root):
    """The rooms and what each may use, from docs/design.md."""
    with open(os.path.join(root, "docs", "design.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.find(TABLE_TITLE)
    if start < 0:
        raise SystemExit(f"layer_check: no table '{TABLE_TITLE}' in docs/design.md")
    rows = []
    for line in text[start:].splitlines()[1:]:
        if rows and not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or cells[0] in ("directory", "") or set(cells[0]) <= set("-"):
            continue
        rooms = re.findall(r"`([a-z_]+)/`", cells[0])
        rows.append((rooms, cells[2]))
    every = {room for rooms, _ in rows for room in rooms}
    allowed = {}
    for rooms, may in rows:  # "and below" names rooms of the rows above
        if may.startswith("anything but"):
            uses = every - set(re.findall(r"`([a-z_]+)/`", may))
        elif may == "anything":
            uses = set(every)
        else:
            uses = set()
            for named in re.findall(r"`([a-z_]+)/`", may):
                uses.add(named)
                if "and below" in may:
                    uses |= allowed.get(named, set())
        for room in rooms:
            allowed[room] = uses - {room}
    return allowed


def is_test(name):
    return name.endswith("_test.cc") or name.endswith("_testing.h")


def sources(root, rooms):
    for room in sorted(rooms):
        for dirpath, _, names in os.walk(os.path.join(root, room)):
            for name in sorted(names):
                if name.endswith((".cc", ".h")):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def dependencies(root, compiler, path):
    """Every file under root that the compiler says path reaches."""
    command = shlex.split(compiler) + ["-x", "c++", "-std=c++20", "-I", root, "-MM", "-MG",
                                       "-MT", "x", os.path.join(root, path)]
    done = subprocess.run(command, cwd=root, capture_output=True, text=True)
    if done.returncode != 0:
        return None, done.stderr.strip()
    words = done.stdout.replace("\\\n", " ").split()[1:]
    deps = set()
    for word in words:
        full = os.path.normpath(os.path.join(root, word))
        rel = os.path.relpath(full, root)
        if not rel.startswith("..") and rel != path:
            deps.add(rel)
    return deps, None


def room_of(path):
    return path.split(os.sep, 1)[0] if os.sep in path else ""


def check_includes(root, compiler, allowed):
    paths = list(sources(root, allowed))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        found = dict(zip(paths, pool.map(lambda p: dependencies(root, compiler, p), paths)))
    faults = []
    bad = {}
    for path, (deps, error) in found.items():
        if deps is None:
            faults.append(f"{path}: the compiler could not list its includes: {error}")
            continue
        room = room_of(path)
        uses = allowed[room] | {room}
        if is_test(os.path.basename(path)):
            uses = uses | {"tests"}
        bad[path] = {d for d in deps if room_of(d) in allowed and room_of(d) not in uses}
    for path in sorted(bad):
        deps = found[path][0]
        for dep in sorted(bad[path]):
            # Said once, where the way up begins: not again for each file
            # further on that reaches it through another that is wrong.
            # (Files in a circle of includes reach each other: all are said.)
            def reaches(a, b):
                return b in (found.get(a, (None,))[0] or ())

            through = [h for h in deps if h != dep and reaches(h, dep) and not reaches(dep, h)
                       and (h in bad[path] or dep in bad.get(h, ()))]
            if through:
                continue
            room = room_of(path)
            faults.append(f"{path}: reaches {dep}, and {room}/ may not use {room_of(dep)}/ "
                          f"(a layer up or beside)")
    return faults


def check_links(root, links, allowed):
    """The link lines: one target a line, "name<TAB>source dir<TAB>a;b;c"."""
    targets = {}
    with open(links, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3:
                directory = os.path.relpath(parts[1], root) if os.path.isabs(parts[1]) else parts[1]
                targets[parts[0]] = (room_of(directory + os.sep),
                                     [lib for lib in parts[2].split(";") if lib])
    faults = []
    for name, (room, libs) in sorted(targets.items()):
        if room not in allowed:
            continue
        for lib in libs:
            lib_room = targets.get(lib, ("", []))[0]
            if lib_room in allowed and lib_room != room and lib_room not in allowed[room]:
                faults.append(f"link: {name} ({room}/) links {lib} ({lib_room}/), "
                              f"which {room}/ may not use")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--compiler", default=os.environ.get("CXX", "c++"))
    parser.add_argument("--links", help="layer_links.txt of a configured build")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    allowed = read_table(root)
    faults = check_includes(root, args.compiler, allowed)
    if args.links:
        faults += check_links(root, args.links, allowed)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer_check: {len(faults)} use(s) against the layers")
        return 1
    print("layer_check: every include and link points down or within its room")
    return 0


if __name__ == "__main__":
    sys.exit(main())
