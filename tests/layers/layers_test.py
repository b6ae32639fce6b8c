#!/usr/bin/env python3
"""The layer checker (scripts/layers.py) on a small tree: data/layers-fixture holds one listed
upward include, one new upward include that is not listed and two stale list entries, under a
ceiling of three entries."""

import io
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FIXTURE = os.path.join(HERE, "data", "layers-fixture")
sys.dont_write_bytecode = True   # leaves no cache beside the checker
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import layers  # noqa: E402


def run(root, print_unlisted=False):
    out, err = io.StringIO(), io.StringIO()
    code = layers.check(root, print_unlisted=print_unlisted, out=out, err=err)
    return code, out.getvalue(), err.getvalue()


def write(root, relative, text, append=False):
    path = os.path.join(root, "source11", relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a" if append else "w", encoding="utf-8") as f:
        f.write(text)


class FixtureTest(unittest.TestCase):
    def test_new_upward_include_and_stale_entries_fail(self):
        code, _, err = run(FIXTURE)
        self.assertEqual(code, 1)
        self.assertIn("source11/device/die.cpp:3: device/die.cpp -> config/confset.h goes up", err)
        self.assertIn("source11/layers.txt:3: stale entry: design/block.cpp no longer includes "
                      "router/gone.h", err)
        self.assertIn("source11/layers.txt:4: stale entry: device/die.h -> design/block.h "
                      "follows the layer order", err)
        # The listed edge, same-level and downward includes, system headers and a commented
        # include are not problems.
        self.assertEqual(err.count("\n"), 4, err)

    def test_print_gives_the_unlisted_edges_in_the_list_form(self):
        code, out, _ = run(FIXTURE, print_unlisted=True)
        self.assertEqual(code, 1)
        self.assertEqual(out, "device/die.cpp -> config/confset.h:\n")


class RefreshedTreeTest(unittest.TestCase):
    """A copy of the fixture whose list was refreshed from --print; each case then changes one
    thing."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layers-")
        shutil.copytree(FIXTURE, self.root, dirs_exist_ok=True)
        _, printed, err = run(self.root, print_unlisted=True)
        stale = {int(line.split(":")[1]) for line in err.splitlines()
                 if line.startswith("source11/layers.txt:") and ": stale entry: " in line}
        self.assertEqual(len(stale), 2, err)
        listed = os.path.join(self.root, "source11", "layers.txt")
        with open(listed, encoding="utf-8") as f:
            kept = [line for number, line in enumerate(f, 1) if number not in stale]
        with open(listed, "w", encoding="utf-8") as f:
            f.writelines(kept)
            for line in printed.splitlines():
                f.write(line + " the die sets the device size\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def listed(self):
        return os.path.join(self.root, "source11", "layers.txt")

    def test_refreshed_list_passes(self):
        code, out, err = run(self.root)
        self.assertEqual((code, err), (0, ""))
        self.assertIn("the 2 that go up the order are listed", out)
        self.assertIn("the list's ceiling can come down from 3 to 2", out)

    def test_list_grown_past_its_ceiling_fails(self):
        # Two new upward includes, each listed with its reason: the third entry reaches the
        # ceiling, the fourth goes over it.
        write(self.root, "design/layinst.cpp", '#include "session/edsess.h"\n')
        write(self.root, "layers.txt", "design/layinst.cpp -> session/edsess.h: a reason\n",
              append=True)
        code, out, err = run(self.root)
        self.assertEqual((code, err), (0, ""))
        self.assertNotIn("can come down", out)
        write(self.root, "design/layinst.cpp", '#include "script/journal.h"\n', append=True)
        write(self.root, "layers.txt", "design/layinst.cpp -> script/journal.h: a reason\n",
              append=True)
        code, _, err = run(self.root)
        self.assertEqual(code, 1)
        self.assertEqual(err.splitlines()[0], "source11/layers.txt:1: 4 entries, over the "
                         "list's ceiling of 3: mend an upward include rather than list it (the "
                         "ceiling only comes down)")
        self.assertEqual(len(err.splitlines()), 2, err)   # and the summary line

    def test_first_line_states_the_ceiling(self):
        with open(self.listed(), encoding="utf-8") as f:
            lines = f.readlines()
        cases = [
            # (first line, passes)
            ("# ceiling: 3\n", True),
            ("#ceiling:2  \n", True),
            ("# ceiling: 1\n", False),
            ("# ceiling: three\n", False),
            ("# The accepted upward includes.\n", False),
            ("\n", False),
        ]
        for first, passes in cases:
            with self.subTest(first=first):
                with open(self.listed(), "w", encoding="utf-8") as f:
                    f.writelines([first] + lines[1:])
                code, _, err = run(self.root)
                self.assertEqual(code, 0 if passes else 1, err)
                if not passes:
                    self.assertIn("source11/layers.txt:1: ", err)

    def test_cases(self):
        cases = [
            # (file, text, passes, what the report says)
            ("design/layinst.cpp", '#include "session/edsess.h"\n', False,
             "design/layinst.cpp -> session/edsess.h goes up"),
            ("design/layinst.cpp", "#include <session/edsess.h>\n", False,
             "design/layinst.cpp -> session/edsess.h goes up"),
            ("design/layinst.cpp", '#include "../session/edsess.h"\n', False,
             "design/layinst.cpp -> session/edsess.h goes up"),
            ("foundation/paths.cpp", '  #  include "files/reader.h"\n', False,
             "foundation is below files"),
            ("design/layinst.cpp", '#include "files/reader.h"\n', False,
             "design is below files"),
            ("session/edsess.cpp", '#include "script/journal.h"\n', False,
             "session is below script"),
            ("device/gui.cpp", "#include <wx/window.h>\n", False, "toolkit header wx/window.h"),
            ("device/frame.cpp", '#include "win11/wframe.h"\n', False,
             "the engine does not include the desktop program"),
            ("session/edsess.cpp", '#include "win11/draw/drawman.h"\n', False,
             "the engine does not include the desktop program"),
            ("draw/drawman.cpp", "#include <wx/dc.h>\n", False,
             "source11/draw/drawman.cpp:1: includes the toolkit header wx/dc.h"),
            ("draw/drawman.cpp", '#include "session/edsess.h"\n#include "device/phcoord.h"\n',
             True, ""),
            ("session/edsess.cpp", '#include "draw/drawman.h"\n', True, ""),
            ("device/drawpt.cpp", '#include "draw/drawman.h"\n', False, "device is below draw"),
            ("draw/drawman.cpp", '#include "script/journal.h"\n', False,
             "draw is below script"),
            ("gizmo/gizmo.cpp", '#include "foundation/util.h"\n', False,
             "'gizmo' has no place in the layer order"),
            ("design/layinst.cpp", '#include "gizmo/gizmo.h"\n', False,
             "'gizmo' has no place in the layer order"),
            ("design/layinst.cpp", '#include "../../outside.h"\n', False, "outside source11/"),
            ("session/edsess.cpp", '#include "config/confset.h"\n#include "driver/x.h"\n',
             False, "session is below driver"),
            ("router/laysinks.cpp", '#include "timing/dlyparam.h"\n#include "device/die.h"\n',
             True, ""),
            ("layers.txt", "design/block.cpp -> script/journal.h:\n", False, "gives no reason"),
            ("layers.txt", "design/block.cpp -> session/edsess.h: again\n", False,
             "listed twice"),
            ("layers.txt", "design/block.cpp session/edsess.h\n", False, "not of the form"),
        ]
        for relative, text, passes, report in cases:
            with self.subTest(file=relative, text=text):
                listed = os.path.join(self.root, "source11", "layers.txt")
                with open(listed, encoding="utf-8") as f:
                    saved = f.read()
                write(self.root, relative, text, append=relative == "layers.txt")
                try:
                    code, _, err = run(self.root)
                    self.assertEqual(code, 0 if passes else 1, err)
                    self.assertIn(report, err)
                finally:
                    if relative == "layers.txt":
                        with open(listed, "w", encoding="utf-8") as f:
                            f.write(saved)
                    else:
                        os.remove(os.path.join(self.root, "source11", relative))


if __name__ == "__main__":
    unittest.main()
