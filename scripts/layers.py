#!/usr/bin/env python3
"""Checks the include order of the engine's folders.

Every `#include "folder/..."` under source11/ is an edge from the including file's folder to
the named folder. A folder may include its own level and the levels below it:

    foundation < design = device < files < placer, router, timing, config
               < session = draw < script < driver; the desktop program win11/ on top

An edge upward is accepted only when source11/layers.txt lists it with its reason, one line
per including file and header:

    design/phlay.cpp -> timing/tanalyse.h: a layout owns its timing analyser

The list's first line states its ceiling, the most entries it may hold:

    # ceiling: 36

and the check fails when the entries exceed it (or the line is missing): a new upward include
needs an old one mended, and the ceiling only comes down. Two rules take no listing: no engine
file includes a wx header, and none includes the desktop program win11/.

    python3 scripts/layers.py            # check; exit 1 on any problem
    python3 scripts/layers.py --print    # also print the unlisted upward edges in the list's
                                         # form (reason left empty, to be written)

A listed edge that no longer exists, or that the order allows anyway, is a stale entry and
fails the check too, so the list only ever shrinks. Standard library only.
"""

import argparse
import os
import re
import sys

# Level of each folder: a folder may include folders of its own level and below.
LEVELS = {
    "foundation": 0,
    "design": 1, "device": 1,
    "files": 2,
    "placer": 3, "router": 3, "timing": 3, "config": 3,
    "session": 4, "draw": 4,
    "script": 5,
    "driver": 6,
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc", ".ipp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
ENTRY = re.compile(r"^(\S+)\s*->\s*(\S+?):(.*)$")
CEILING = re.compile(r"^#\s*ceiling:\s*(\d+)\s*$")
LIST_NAME = "layers.txt"


class Edge:
    def __init__(self, source, line, header):
        self.source = source      # including file, relative to source11/ ("design/phlay.cpp")
        self.line = line          # line of the #include
        self.header = header      # included file, relative to source11/ ("timing/tanalyse.h")

    @property
    def key(self):
        return (self.source, self.header)

    def folders(self):
        return self.source.split("/")[0], self.header.split("/")[0]


def default_root():
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def source_files(engine):
    for folder, dirs, files in os.walk(engine):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, engine).replace(os.sep, "/")


def resolve(engine, source, written):
    """The included file relative to source11/, or None when it lies outside the engine.

    Paths are taken from source11/ (the include root); a path starting with "." is taken from
    the including file's folder. A "\\" is read as "/"."""
    written = written.replace("\\", "/")
    if written.startswith("."):
        base = os.path.dirname(source)
        joined = os.path.normpath(os.path.join(base, written)).replace(os.sep, "/")
        return None if joined.startswith("..") else joined
    return written


def collect(engine):
    """Answers (edges, problems): every include that names a folder, and the rule breaks
    that no listing accepts."""
    edges, problems = [], []
    for source in source_files(engine):
        folder = source.split("/")[0]
        if "/" not in source or folder not in LEVELS:
            problems.append(f"source11/{source}: the folder {folder!r} has no place in the "
                            f"layer order (scripts/layers.py LEVELS)")
            continue
        with open(os.path.join(engine, source), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                quoted, written = match.group(1) == '"', match.group(2).strip()
                where = f"source11/{source}:{number}"
                if written.replace("\\", "/").startswith("wx/"):
                    problems.append(f"{where}: includes the toolkit header {written}: the "
                                    f"engine has no GUI dependency")
                    continue
                header = resolve(engine, source, written)
                if header is None:
                    problems.append(f"{where}: includes {written}, outside source11/")
                    continue
                if "/" not in header:
                    continue    # a file of the same folder, or a system header
                target = header.split("/")[0]
                if target == "win11":
                    problems.append(f"{where}: includes {header}: the engine does not include "
                                    f"the desktop program")
                    continue
                if target not in LEVELS:
                    if quoted:
                        problems.append(f"{where}: includes {header}: the folder {target!r} "
                                        f"has no place in the layer order")
                    continue    # <sys/stat.h> and the like
                edges.append(Edge(source, number, header))
    return edges, problems


def is_upward(edge):
    source, target = edge.folders()
    return LEVELS[target] > LEVELS[source]


def read_list(path, shown):
    """Answers (entries, ceiling, problems); entries maps (source, header) to the entry's line,
    ceiling is the number the first line states (None when it states none). `shown` names the
    list in reports."""
    entries, ceiling, problems = {}, None, []
    if not os.path.exists(path):
        return entries, ceiling, problems
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.strip()
            if number == 1:
                match = CEILING.match(text)
                if match:
                    ceiling = int(match.group(1))
                else:
                    problems.append(f"{shown}:1: the first line does not state the list's "
                                    f"ceiling, as in '# ceiling: 36'")
            if not text or text.startswith("#"):
                continue
            where = f"{shown}:{number}"
            match = ENTRY.match(text)
            if not match:
                problems.append(f"{where}: not of the form 'FILE -> HEADER: reason': {text}")
                continue
            key = (match.group(1), match.group(2))
            if not match.group(3).strip():
                problems.append(f"{where}: {key[0]} -> {key[1]} gives no reason")
            if key in entries:
                problems.append(f"{where}: {key[0]} -> {key[1]} is listed twice "
                                f"(first on line {entries[key]})")
                continue
            entries[key] = number
    return entries, ceiling, problems


def entry_text(edge, reason=""):
    return f"{edge.source} -> {edge.header}:{(' ' + reason) if reason else ''}"


def check(root, list_path=None, print_unlisted=False, out=sys.stdout, err=sys.stderr):
    engine = os.path.join(root, "source11")
    if not os.path.isdir(engine):
        print(f"layers: no source11/ folder in {root}", file=err)
        return 2
    list_path = list_path or os.path.join(engine, LIST_NAME)
    name = os.path.relpath(list_path, root).replace(os.sep, "/")
    if name.startswith(".."):
        name = list_path
    edges, problems = collect(engine)
    entries, ceiling, list_problems = read_list(list_path, name)
    problems += list_problems
    if ceiling is not None and len(entries) > ceiling:
        problems.append(f"{name}:1: {len(entries)} entries, over the list's ceiling of "
                        f"{ceiling}: mend an upward include rather than list it (the ceiling "
                        f"only comes down)")

    upward = [e for e in edges if is_upward(e)]
    unlisted = [e for e in upward if e.key not in entries]
    for edge in unlisted:
        source, target = edge.folders()
        problems.append(f"source11/{edge.source}:{edge.line}: {edge.source} -> {edge.header} "
                        f"goes up the layer order ({source} is below {target}) and is not "
                        f"listed in {name}")

    present = {e.key for e in edges}
    upward_keys = {e.key for e in upward}
    for key, number in sorted(entries.items(), key=lambda item: item[1]):
        if key not in present:
            problems.append(f"{name}:{number}: stale entry: {key[0]} no longer includes "
                            f"{key[1]}; remove the line")
        elif key not in upward_keys:
            problems.append(f"{name}:{number}: stale entry: {key[0]} -> {key[1]} follows the "
                            f"layer order and needs no listing; remove the line")

    if print_unlisted:
        for key in sorted({e.key for e in unlisted}):
            print(f"{key[0]} -> {key[1]}:", file=out)
    for problem in problems:
        print(problem, file=err)
    if problems:
        print(f"layers: {len(problems)} problem(s); {len(upward)} upward include(s), "
              f"{len(unlisted)} of them unlisted", file=err)
        return 1
    if not print_unlisted:
        print(f"layers: {len(edges)} includes name a folder; the {len(upward)} that go up "
              f"the order are listed", file=out)
        if ceiling is not None and len(entries) < ceiling:
            print(f"layers: the list's ceiling can come down from {ceiling} to "
                  f"{len(entries)}", file=out)
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the include order of source11/.")
    parser.add_argument("--root", default=default_root(),
                        help="the tree that holds source11/ (default: this checkout)")
    parser.add_argument("--list", dest="list_path",
                        help="the list of accepted upward includes (default: "
                             "ROOT/source11/layers.txt)")
    parser.add_argument("--print", dest="print_unlisted", action="store_true",
                        help="print the unlisted upward includes in the list's form")
    args = parser.parse_args(argv)
    return check(args.root, args.list_path, args.print_unlisted)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
