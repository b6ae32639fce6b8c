#!/usr/bin/env python3
"""Gives every message of res/messages.txt a name and makes the engine use the names.

A message line has the form "id<TAB>Name<TAB>text"; the build turns each Name into the
constant kMsg<Name> of the generated header "foundation/msgids.h". Lines of the older form
"id<TAB>text" are converted here, and bare message ids in C++ code are replaced by the names.

    scripts/name-message-ids.py                    # convert res/messages.txt, then rewrite source11/
    scripts/name-message-ids.py --dry-run          # only say what would change
    scripts/name-message-ids.py --name 50210=SessionBusy   # choose a name instead of deriving it
    scripts/name-message-ids.py --messages-only    # convert res/messages.txt and stop
    scripts/name-message-ids.py path/to/dir file.cpp   # rewrite these instead of source11/

Converting an old-form line keeps its id and text; the name comes from --name or is made
from the first words of the text (a word is added, then the id, while the name is taken).
A name once in the file is never changed, so running the script again changes nothing.

In C++ code an integer literal equal to a named id becomes kMsg<Name> (tw::kMsg<Name> in a
file that does not open namespace tw); ids inside comments and string literals stay, since
they are the numbers a user reads in the Session Log. A file that gains a name gains the
include of "foundation/msgids.h" beside its other project includes.

Standard library only.
"""

import argparse
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MESSAGES = os.path.join("res", "messages.txt")
INCLUDE = '#include "foundation/msgids.h"'
NAME_RE = re.compile(r"^[A-Z][A-Za-z0-9]*$")
SPEC_RE = re.compile(r"%[-+ #0]*[0-9*]*(?:\.[0-9*]+)?[hlLqjzt]*[a-zA-Z%]")
WORD_LIMIT = 4
# Words that say little in a name; kept only when nothing else is left.
FILLER = {"a", "an", "the", "of", "to", "is", "be", "for", "in", "on", "at", "and", "or",
          "this", "that", "with", "has", "have", "are", "was", "will", "it", "its", "please",
          "by", "as", "from", "there", "line", "s", "d"}


def fail(text):
    sys.stderr.write("name-message-ids: %s\n" % text)
    sys.exit(1)


def words_of(text):
    text = SPEC_RE.sub(" ", text.replace("\\n", " ").replace("\\t", " "))
    text = text.replace("'", "")
    words = [w for w in re.split(r"[^A-Za-z0-9]+", text) if w]
    meaningful = [w for w in words if w.lower() not in FILLER]
    return meaningful or words


def derive_name(text, msg_id, taken):
    words = [w[0].upper() + w[1:].lower() for w in words_of(text)]
    if not words:
        words = ["Text"]
    if words[0][0].isdigit():
        words.insert(0, "N")
    count = min(WORD_LIMIT, len(words))
    while True:
        name = "".join(words[:count])
        if name not in taken:
            return name
        if count >= len(words):
            break
        count += 1
    name = "%s%d" % ("".join(words[:WORD_LIMIT]), msg_id)
    if name in taken:
        fail("cannot make a free name for %d; give one with --name" % msg_id)
    return name


def convert_messages(path, chosen, dry_run):
    """Converts old-form lines; answers {id: name} of every named line."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    parsed = []          # (index, id, name or None, text)
    ids = {}
    names = {}
    for index, line in enumerate(lines):
        body = line[:-1] if line.endswith("\r") else line
        if not body or body.startswith("#"):
            continue
        fields = body.split("\t")
        if not fields[0].isdigit() or len(fields) not in (2, 3):
            fail("%s:%d: not a message line: %r" % (path, index + 1, body))
        msg_id = int(fields[0])
        if msg_id in ids:
            fail("%s:%d: id %d is given twice" % (path, index + 1, msg_id))
        ids[msg_id] = index
        name = fields[1] if len(fields) == 3 else None
        if name is not None:
            if not NAME_RE.match(name):
                fail("%s:%d: %r is not a name (a capital letter, then letters and digits)"
                     % (path, index + 1, name))
            if name in names:
                fail("%s:%d: the name %s is given to %d already" % (path, index + 1, name,
                                                                      names[name]))
            names[name] = msg_id
        parsed.append((index, msg_id, name, fields[-1]))
    for msg_id, name in chosen.items():
        if msg_id not in ids:
            fail("--name %d=%s: there is no message %d" % (msg_id, name, msg_id))
    changed = 0
    for index, msg_id, name, text in parsed:
        if name is not None:
            if msg_id in chosen and chosen[msg_id] != name:
                print("%s: %d keeps its name %s (--name %s ignored)"
                      % (MESSAGES, msg_id, name, chosen[msg_id]))
            continue
        if not text:
            fail("%s:%d: message %d has no text" % (path, index + 1, msg_id))
        if msg_id in chosen:
            name = chosen[msg_id]
            if not NAME_RE.match(name) or name in names:
                fail("--name %d=%s: not a free name" % (msg_id, name))
        else:
            name = derive_name(text, msg_id, names)
        names[name] = msg_id
        ending = "\r" if lines[index].endswith("\r") else ""
        lines[index] = "%d\t%s\t%s%s" % (msg_id, name, text, ending)
        print("%s: %d named %s" % (MESSAGES, msg_id, name))
        changed += 1
    if changed and not dry_run:
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write("\n".join(lines))
    return {msg_id: name for name, msg_id in names.items()}


def code_spans(text):
    """Yields (start, end) of the stretches of C++ text outside comments and literals."""
    i = 0
    start = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            yield start, i
            end = text.find("\n", i)
            i = n if end < 0 else end
            start = i
        elif c == "/" and text.startswith("/*", i):
            yield start, i
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            start = i
        elif c == '"' or c == "'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isdigit():
                i += 1
                continue
            yield start, i
            raw = re.match(r'"([^()\\ ]{0,16})\(', text[i:i + 20])
            if c == '"' and i > 0 and text[i - 1] == "R" and raw:
                close = ")" + raw.group(1) + '"'
                end = text.find(close, i)
                i = n if end < 0 else end + len(close)
            else:
                i += 1
                while i < n and text[i] != c and text[i] != "\n":
                    i += 2 if text[i] == "\\" else 1
                i += 1
            start = i
        else:
            i += 1
    yield start, n


def add_include(text):
    lines = text.split("\n")
    quoted = [k for k, line in enumerate(lines) if line.startswith('#include "')]
    if not quoted:
        anchor = [k for k, line in enumerate(lines) if line.startswith("#include")]
        at = anchor[-1] + 1 if anchor else next(
            (k + 1 for k, line in enumerate(lines) if line.startswith("#pragma once")), 0)
        lines[at:at] = ["", INCLUDE]
        return "\n".join(lines)
    # The last run of project includes; the own header alone at the top is not that run.
    last = quoted[-1]
    first = last
    while first - 1 in quoted:
        first -= 1
    own_only = first == last == quoted[0] and any(
        lines[k].startswith("#include <") for k in range(last + 1, len(lines)))
    if own_only:
        system = [k for k, line in enumerate(lines) if line.startswith("#include <")]
        lines[system[-1] + 1:system[-1] + 1] = ["", INCLUDE]
        return "\n".join(lines)
    at = first
    while at <= last and lines[at] < INCLUDE:
        at += 1
    lines.insert(at, INCLUDE)
    return "\n".join(lines)


def rewrite_source(path, names, dry_run):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    qualify = not re.search(r"^\s*(namespace tw\b|using namespace tw;)", text, re.M)
    prefix = "tw::kMsg" if qualify else "kMsg"
    pieces = []
    done = 0
    count = 0
    for start, end in code_spans(text):
        for m in re.finditer(r"(?<![\w.])\d+(?![\w.])", text[start:end]):
            msg_id = int(m.group(0))
            if msg_id not in names:
                continue
            at = start + m.start()
            pieces.append(text[done:at])
            pieces.append(prefix + names[msg_id])
            done = start + m.end()
            count += 1
            line = text.count("\n", 0, at) + 1
            print("%s:%d: %d -> %s%s" % (os.path.relpath(path, ROOT), line, msg_id, prefix,
                                         names[msg_id]))
    if count == 0:
        return 0
    pieces.append(text[done:])
    text = "".join(pieces)
    if INCLUDE not in text and not path.endswith("msgids.h"):
        text = add_include(text)
    if not dry_run:
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
    return count


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, _, files in os.walk(path):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("paths", nargs="*", help="C++ folders or files (default: source11)")
    parser.add_argument("--name", action="append", default=[], metavar="ID=Name",
                        help="the name of an old-form line instead of one made from its text")
    parser.add_argument("--messages-only", action="store_true",
                        help="convert res/messages.txt, leave the code alone")
    parser.add_argument("--dry-run", action="store_true", help="change no file")
    args = parser.parse_args()
    chosen = {}
    for item in args.name:
        msg_id, _, name = item.partition("=")
        if not msg_id.isdigit() or not name:
            fail("--name wants ID=Name, not %r" % item)
        chosen[int(msg_id)] = name
    names = convert_messages(os.path.join(ROOT, MESSAGES), chosen, args.dry_run)
    if args.messages_only:
        return
    paths = args.paths or [os.path.join(ROOT, "source11")]
    total = sum(rewrite_source(p, names, args.dry_run) for p in source_files(paths))
    print("%d bare message id(s) %s" % (total, "found" if args.dry_run else "named"))


if __name__ == "__main__":
    main()
