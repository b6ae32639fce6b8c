#!/usr/bin/env python3
"""Writes the Sarnac2 device data: the part list, the die files, the package pin maps and the
delay-parameter files, then reads every written file back the way the program reads it and
checks the family for consistency.

    python3 data/gen/make-device-data.py           # write into data/, then check
    python3 data/gen/make-device-data.py --check   # only check the files in data/

Standard library only. The output is deterministic: running it twice gives the same bytes.
"""

import os
import re
import sys

DATA_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# ---------------------------------------------------------------------------------------------
# The family
# ---------------------------------------------------------------------------------------------

SIDES = ("BOTTOM", "TOP", "LEFT", "RIGHT")          # side codes 0..3
DIE_LETTER = {0: "B", 1: "T", 2: "L", 3: "R"}       # side letters of the die file
PKG_LETTER = {0: "S", 1: "N", 2: "W", 3: "E"}       # side letters of the package file
BOTTOM, TOP, LEFT, RIGHT = range(4)

# Speed grades: the larger number is the faster grade. Loads are capacitances and do not
# change with the grade; every delay and load coefficient is scaled.
GRADE_SCALE = {"2": 1.00, "3": 0.80}


class Package:
    def __init__(self, name, kind, total_pins, stride, offset):
        self.name = name                # package symbol of the part list, e.g. PQ208
        self.kind = kind                # "QFP" (pins numbered around the body) or "BGA"
        self.total_pins = total_pins    # all package pins, supplies included
        self.stride = stride            # every stride-th IOB site is bonded ...
        self.offset = offset            # ... starting at this position on every side

    @property
    def file(self):
        return self.name.lower() + ".pkg"

    def bonded_positions(self, n):
        return [p for p in range(n) if p % self.stride == self.offset]


class Die:
    def __init__(self, device, tiles, clbuf, packages, grades):
        self.device = device
        self.tiles = tiles
        self.n = 16 * tiles
        self.clbuf = clbuf              # chip-length buffer location, None when the die has none
        self.packages = packages        # the first one is the smallest: it bonds every special pin
        self.grades = grades

    @property
    def die_file(self):
        return self.device + ".die"

    def delay_file(self, grade):
        return "%s-%s.dly" % (self.device, grade)


# Die sizes 3, 4, 6 and 8 are the four configuration geometries of the family.
FAMILY = [
    Die("8410", 8, 64, [Package("PQ208", "QFP", 208, 3, 0), Package("BG576", "BGA", 576, 1, 0)],
        ["2", "3"]),
    Die("8406", 6, 48, [Package("HQ240", "QFP", 240, 2, 1)], ["2", "3"]),
    Die("8404", 4, None, [Package("PQ160", "QFP", 160, 2, 1)], ["2", "3"]),
    Die("8403", 3, None, [Package("TQ144", "QFP", 144, 2, 1)], ["2", "3"]),
]

# ---------------------------------------------------------------------------------------------
# Special device pins
# ---------------------------------------------------------------------------------------------

PIN_NAMES = (["RDWR_", "CS_", "OE_", "RESET_", "SERIAL_", "WAIT", "GCLK", "GCLR", "G1", "G2",
              "SHIFTDOUT", "SEDATA", "SECE_", "SERESET", "SECLK", "SECLKEN_", "CONFIGOK"]
             + ["D%d" % i for i in range(32)]
             + ["D%dEN_" % i for i in range(32)]
             + ["A%d" % i for i in range(18)])
assert len(PIN_NAMES) == 99
PIN_CODE = {name: code for code, name in enumerate(PIN_NAMES)}
KIND_VALUE = {"BI": 0, "IN": 1, "OUT": 2, "INT": 3, "INW": 4}


def is_enable_pin(code):
    return code == 15 or 49 <= code <= 80


def data_pin_of(code):
    if code == 15:
        return 14
    if 49 <= code <= 80:
        return code - 32
    return 99


PIN_KIND = {
    "RDWR_": "IN", "CS_": "IN", "OE_": "IN", "RESET_": "INW", "SERIAL_": "INW", "WAIT": "OUT",
    "GCLK": "IN", "GCLR": "IN", "G1": "IN", "G2": "IN", "SHIFTDOUT": "OUT", "SEDATA": "IN",
    "SECE_": "OUT", "SERESET": "OUT", "SECLK": "BI", "SECLKEN_": "INT", "CONFIGOK": "OUT",
}
for _i in range(32):
    PIN_KIND["D%d" % _i] = "BI"
    PIN_KIND["D%dEN_" % _i] = "INT"
for _i in range(18):
    PIN_KIND["A%d" % _i] = "IN"

# Pins spread along each side; the four global-line pins sit at the middle of a side and every
# enable pin shares the site of its data pin.
SIDE_PINS = {
    LEFT: ["RDWR_", "CS_", "OE_", "RESET_", "SERIAL_", "WAIT"] + ["A%d" % i for i in range(9)],
    RIGHT: ["SHIFTDOUT", "SEDATA", "SECE_", "SERESET", "SECLK", "CONFIGOK"]
           + ["A%d" % i for i in range(9, 18)],
    TOP: ["D%d" % i for i in range(16)],
    BOTTOM: ["D%d" % i for i in range(16, 32)],
}
GLOBAL_PIN_SIDE = {"GCLK": LEFT, "GCLR": RIGHT, "G1": TOP, "G2": BOTTOM}


def special_pin_sites(die):
    """Maps every pin name to (side, position)."""
    n = die.n
    middle = n // 2 - 1
    bonded = die.packages[0].bonded_positions(n)
    assert middle in bonded
    where = {}
    for name, side in GLOBAL_PIN_SIDE.items():
        where[name] = (side, middle)
    for side, names in SIDE_PINS.items():
        free = [p for p in bonded if p != middle]
        k = len(names)
        assert k <= len(free)
        for i, name in enumerate(names):
            where[name] = (side, free[(2 * i + 1) * len(free) // (2 * k)])
    for code, name in enumerate(PIN_NAMES):
        if is_enable_pin(code):
            where[name] = where[PIN_NAMES[data_pin_of(code)]]
    return where


def delay_class(n, position):
    """Sites near a corner have the longer bond and package traces."""
    d = min(position, n - 1 - position)
    if d < 4:
        return 2
    if d < n // 4:
        return 1
    return 0


DELAY_CLASSES = (0, 1, 2)

# ---------------------------------------------------------------------------------------------
# Writers
# ---------------------------------------------------------------------------------------------


def write_text(name, text):
    with open(os.path.join(DATA_DIR, name), "w", newline="\n") as f:
        f.write(text)


def part_list_text():
    lines = [
        "; Sarnac2 parts: device, die file, package, package file, speed grade, delay file.",
        "; The first part is the one chosen when no part is named.",
    ]
    for die in FAMILY:
        for pkg in die.packages:
            for grade in die.grades:
                lines.append("%s %s %s %s %s %s" % (die.device, die.die_file, pkg.name, pkg.file,
                                                      grade, die.delay_file(grade)))
    return "\n".join(lines) + "\n"


def die_text(die):
    n = die.n
    out = [
        "; Sarnac2 die %s: %d x %d cells (%d tiles of 16 x 16 per side)." % (die.device, n, n,
                                                                           die.tiles),
        "; IOB site, partner IOB (NONE: none), pad, output and input delay class.",
        "DIE %s %d" % (die.device, die.tiles),
    ]
    for side in range(4):
        out.append("; %s side" % SIDES[side])
        for p in range(n):
            pos = "%s%d" % (DIE_LETTER[side], p)
            c = delay_class(n, p)
            out.append("IOB %s NONE %s %d %d" % (pos, pos, c, c))
    if die.clbuf is None:
        out.append("CLBUF ; no chip-length buffer on this die")
    else:
        out.append("; chip-length clock buffer, in cells from the driving edge")
        out.append("CLBUF %d" % die.clbuf)
    out.append("; special device pins: name, site, kind")
    where = special_pin_sites(die)
    for name in PIN_NAMES:
        side, p = where[name]
        out.append("%s %s%d %s" % (name, DIE_LETTER[side], p, PIN_KIND[name]))
    return "\n".join(out) + "\n"


BGA_ROWS = (list("ABCDEFGHJKLMNPRTUVWY") + ["A" + c for c in "ABCDEFGHJKLMNPRTUVWY"])


def bga_ball(n, side, p):
    """A perimeter ball grid four balls deep: each die side owns a band of 4 x n/4 balls and
    the four 4 x 4 corner blocks carry the supplies."""
    band = n // 4
    depth, along = p % 4, p // 4
    if side == TOP:
        row, col = 1 + depth, 5 + along
    elif side == BOTTOM:
        row, col = band + 8 - depth, 5 + along
    elif side == LEFT:
        row, col = band + 4 - along, 1 + depth
    else:
        row, col = band + 4 - along, band + 8 - depth
    return "%s%d" % (BGA_ROWS[row - 1], col)


def qfp_pins(n, pkg):
    """Pin 1 at the top of the left side, numbered anticlockwise; supply pins are spread
    evenly over each side of the body."""
    per_side = pkg.total_pins // 4
    bonded = pkg.bonded_positions(n)
    io_per_side = len(bonded)
    others = per_side - io_per_side
    assert others >= 0
    supply = {(2 * i + 1) * per_side // (2 * others) for i in range(others)}
    assert len(supply) == others
    order = [(LEFT, list(reversed(bonded))), (BOTTOM, bonded), (RIGHT, bonded),
             (TOP, list(reversed(bonded)))]
    pins = []
    number = 1
    for side, positions in order:
        it = iter(positions)
        for j in range(per_side):
            if j not in supply:
                pins.append(("P%d" % number, side, next(it)))
            number += 1
    return pins


def package_text(die, pkg):
    n = die.n
    if pkg.kind == "QFP":
        pins = qfp_pins(n, pkg)
        body = pkg.name.rstrip("0123456789")
        body = {"PQ": "PQFP", "HQ": "HQFP", "TQ": "TQFP", "VQ": "VQFP"}.get(body, body)
    else:
        pins = [(bga_ball(n, side, p), side, p) for side in range(4)
                for p in pkg.bonded_positions(n)]
        body = "BGA"
    out = [
        "; Sarnac2 %s in %s: package pins bonded to the pads of the die." % (die.device, pkg.name),
        "; pin <side letter N E S W><position along the side> <package pin name>",
        "package %s %d %s %s A" % (pkg.name, pkg.total_pins, body, die.device),
    ]
    for name, side, p in pins:
        out.append("pin %s%d %s" % (PKG_LETTER[side], p, name))
    return "\n".join(out) + "\n"


# ----- delay parameters -----------------------------------------------------------------------

DIRS = "NSEW"
# The name that a model builds when the select code reads 1 (see the direction prefix rule).
CODE1_PREFIX = {"N": "NN", "S": "ES", "E": "NE", "W": "NW"}
# Small systematic differences between the directions of the same resource.
DIR_SKEW = {"N": 0.00, "S": 0.02, "E": 0.01, "W": 0.03}


class DelaySet:
    def __init__(self):
        self.entries = []               # (kind, name, numbers)

    def rf(self, name, rise, fall):
        self.entries.append(("rf", name, (rise, fall)))

    def rkfk(self, name, rise, rise_k, fall, fall_k):
        self.entries.append(("rkfk", name, (rise, rise_k, fall, fall_k)))

    def plain(self, name, value):
        self.entries.append(("plain", name, (value,)))

    def load(self, name, full, levels):
        """A load seen through a multiplexer tree of that many levels: the whole load when
        selected, smaller partial loads "_k" for the first level k at which the codes differ."""
        self.entries.append(("load", name, (full,)))
        for k in range(1, levels):
            self.entries.append(("load", "%s_%d" % (name, k), (full * 0.5 ** k,)))

    def count(self):
        return sum({"rf": 2, "rkfk": 4, "plain": 1, "load": 1}[kind]
                   for kind, _, _ in self.entries)


def device_delays(die):
    """Delays of the -2 grade in nanoseconds; loads in units of one neighbour input."""
    n = die.n
    s = DelaySet()
    chip = n / 128.0                    # chip-length wires grow with the die

    def mux(name, rise, fall, k=0.18):
        s.rkfk(name, rise, k, fall, k * 1.1)

    # Routing multiplexers of the cells.
    for d in DIRS:
        t = DIR_SKEW[d]
        for prefix, extra in ((d, 0.0), (CODE1_PREFIX[d], -0.1)):
            mux(prefix + "Out", 0.85 + t + extra, 0.95 + t + extra)
            mux(prefix + "COut", 0.70 + t + extra, 0.80 + t + extra)
            mux(prefix + "OutBdry", 1.10 + t + extra, 1.20 + t + extra)
        mux(d + "4Out", 1.60 + t, 1.70 + t, 0.22)
        mux("F" + d + "4Out", 1.30 + t, 1.40 + t, 0.20)
        mux(d + "16Out", 2.40 + t, 2.60 + t, 0.26)
    mux("ClkOut", 1.00, 1.10, 0.20)
    s.rf("ClkInInv", 0.40, 0.45)
    s.rf("EWSecClk", 0.60, 0.65)
    s.rf("MdlSecClk", 0.50, 0.55)
    mux("ClrMux", 1.70, 1.85, 0.24)
    mux("MagicSlow", 1.40, 1.50)
    mux("MagicFast", 1.00, 1.10)
    mux("X2Mux", 0.50, 0.55, 0.12)
    mux("X3Mux", 0.52, 0.57, 0.12)

    # Chip-edge multiplexers; their direction letter is the one pointing into the chip.
    for d in DIRS:
        t = DIR_SKEW[d]
        mux("IOB" + d + "Out", 1.20 + t, 1.30 + t)
        mux("IOB" + d + "4Out", 1.80 + t, 1.90 + t, 0.22)
        mux("IOB" + d + "16Out", 2.80 + t, 3.00 + t, 0.26)
        mux(d + "CLOut", 2.00 + 2.0 * chip + t, 2.10 + 2.1 * chip + t, 0.30)
    mux("IOBClkOut", 1.50, 1.60, 0.20)
    mux("IOBClrOut", 1.60, 1.70, 0.20)

    # Clock skew along chip-length lines: Lin x g - Quad x g^2, g in quarters of a cell count.
    for p in ("NS", "EW"):
        lin, quad = (0.060, 0.0004) if p == "NS" else (0.064, 0.00045)
        for suffix in ("", "0", "1"):
            s.rf(p + "CLSkLin" + suffix, lin, lin * 1.08)
            s.rf(p + "CLSkQuad" + suffix, quad, quad * 1.08)
        s.rkfk(p + "CLBuffer1", 0.90, 0.15, 1.00, 0.17)

    # Loads.
    s.load("MagicLoad", 0.70, 1)
    s.load("X1Load", 0.80, 3)
    s.load("X2Load", 0.75, 3)
    s.load("BdryLoad", 0.90, 3)
    s.load("NBdryLoad", 0.85, 3)
    s.load("NbrLoad", 1.00, 2)
    s.load("NNbrLoad", 0.95, 2)
    s.load("L4Load", 1.20, 4)
    s.load("FL4Load", 1.10, 4)
    s.load("ClkL4Load", 1.30, 4)
    s.load("Clk1Load", 1.00, 2)
    s.load("Clk2Load", 0.90, 2)
    s.load("L16Load", 1.60, 3)
    s.load("ClrLoad", 1.50, 3)
    s.load("IOBLoad", 1.10, 1)
    s.load("IOB4Load", 1.30, 3)
    s.load("IOB16Load", 1.70, 3)
    s.load("IOBCLLoad", 2.00, 3)
    s.load("IOBClkLoad", 1.20, 3)
    s.load("IOBClrLoad", 1.20, 3)
    s.load("YLoad", 0.50, 2)

    # Function unit: cell output, register and the Y multiplexer.
    mux("CSMux", 0.60, 0.70, 0.15)
    s.rf("ClkQ", 1.80, 2.00)
    s.plain("ClrQ", 2.20)
    s.rf("YData", 0.90, 1.00)
    s.rf("QInv", 0.30, 0.35)
    s.rf("X2Y2Inv", 0.35, 0.40)
    s.rf("X3Y3Inv", 0.36, 0.41)
    s.rf("YSelInv", 0.60, 0.70)
    s.rf("YSelNoInv", 0.50, 0.60)
    s.plain("RegSetUp", 1.20)
    s.plain("RegHold", 0.10)
    s.plain("ClkMPW1", 2.50)
    s.plain("ClkMPW0", 2.40)
    s.plain("ClrSetUp", 1.50)
    s.plain("ClrHold", 0.20)
    s.plain("ClrMPW1", 2.60)
    s.plain("ClrMPW0", 2.50)

    # I/O blocks: input buffer (TTL and CMOS thresholds), delay line, output drivers.
    for suffix, extra in [("", 0.0)] + [("%d" % c, 0.15 * c) for c in DELAY_CLASSES]:
        s.rf("InputDly" + suffix, 2.00 + extra, 2.20 + extra)
        s.rf("CInputDly" + suffix, 2.40 + extra, 2.60 + extra)
        s.rf("PinOutDly" + suffix, 5.50 + 2 * extra, 6.00 + 2 * extra)
        s.rf("FPinOutDly" + suffix, 3.50 + extra, 3.80 + extra)
    s.rf("DelayLine", 4.00, 4.20)
    mux("DlyMuxOut", 0.80, 0.90, 0.18)
    s.plain("ODlyZH", 3.00)
    s.plain("ODlyZL", 3.20)
    s.plain("ODlyHZ", 2.80)
    s.plain("ODlyLZ", 2.90)

    # Global-line buffers, named by the pin that feeds the line.
    s.rf("GCLKdly", 1.50 + 1.0 * chip, 1.60 + 1.0 * chip)
    s.rf("GCLRdly", 2.00 + 1.0 * chip, 2.20 + 1.0 * chip)
    s.rf("G1dly", 2.50 + 1.0 * chip, 2.70 + 1.0 * chip)
    s.rf("G2dly", 2.55 + 1.0 * chip, 2.75 + 1.0 * chip)
    return s


def number(v):
    """Three decimals, or two significant digits for the small skew coefficients; never an
    exponent, which the program's reader would not take."""
    if v < 0.05:
        v = float("%.2g" % v)
        text = "%.6f" % v
    else:
        text = "%.3f" % v
    text = text.rstrip("0").rstrip(".")
    return text if text not in ("", "-0") else "0"


def delay_text(die, grade):
    scale = GRADE_SCALE[grade]
    s = device_delays(die)
    out = [
        "# Sarnac2 %s, speed grade -%s: device delay parameters." % (die.device, grade),
        "# Delays in nanoseconds; loads in units of one neighbour-wire input; load coefficients",
        "# in nanoseconds per unit of load.",
        "# rf <base> <rise> <fall>",
        "# rkfk <base> <rise> <rise coefficient> <fall> <fall coefficient>",
        "num_params %d" % s.count(),
    ]
    for kind, name, values in s.entries:
        if kind == "load":
            out.append("%s %s" % (name, number(values[0])))
        else:
            scaled = [number(v * scale) for v in values]
            out.append(" ".join(([kind] if kind != "plain" else []) + [name] + scaled))
    out.append("end_params")
    return "\n".join(out) + "\n"


def write_all():
    write_text("partlist.qn9", part_list_text())
    for die in FAMILY:
        write_text(die.die_file, die_text(die))
        for pkg in die.packages:
            write_text(pkg.file, package_text(die, pkg))
        for grade in die.grades:
            write_text(die.delay_file(grade), delay_text(die, grade))


# ---------------------------------------------------------------------------------------------
# Readers: the program's own rules, so that the check sees what the program will see
# ---------------------------------------------------------------------------------------------

BLANKS = " \t\n\r\v\f"
SYMBOL_CHARS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$&*/[\\]_~")
NAME_CHARS = SYMBOL_CHARS | set(".-")


class CheckError(Exception):
    pass


class Tokens:
    """The s-expression tokenizer: blanks and ";" comments separate tokens; lines are counted."""

    def __init__(self, text, file_name):
        self.text = text
        self.pos = 0
        self.line = 1
        self.file = file_name

    def at_end(self):
        return self.pos >= len(self.text)

    def fail(self, what):
        raise CheckError("%s:%d: %s" % (self.file, self.line, what))

    def skip_blanks(self):
        """The first character after blanks and comments (consumed), None at the end."""
        while True:
            if self.at_end():
                return None
            c = self.text[self.pos]
            self.pos += 1
            if c == ";":
                end = self.text.find("\n", self.pos)
                if end < 0:
                    self.pos = len(self.text)
                else:
                    self.pos = end + 1
                    self.line += 1
                continue
            if c in BLANKS:
                if c == "\n":
                    self.line += 1
                continue
            return c

    def put_back(self):
        self.pos -= 1

    def read_run(self, chars):
        c = self.skip_blanks()
        if c is None:
            return ""
        start = self.pos - 1
        while not self.at_end() and self.text[self.pos] in chars:
            self.pos += 1
        if c not in chars:
            self.put_back()
            return ""
        return self.text[start:self.pos]

    def read_symbol(self):
        return self.read_run(SYMBOL_CHARS)

    def read_name(self):
        return self.read_run(NAME_CHARS)

    def read_integer(self):
        text = self.read_run(set("0123456789"))
        return int(text) if text else None

    def more_on_line(self):
        while True:
            if self.at_end():
                return True     # the end marker counts as more; the next read then fails
            c = self.text[self.pos]
            if c == "\n":
                return False
            if c in BLANKS:
                self.pos += 1
                continue
            return True


def read_part_list(path):
    toks = Tokens(open(path).read(), os.path.basename(path))
    parts = []
    while True:
        device = toks.read_symbol()
        if not device:
            if toks.at_end():
                break
            toks.fail("expected a device name")
        fields = [device, toks.read_name(), toks.read_symbol(), toks.read_name(),
                  toks.read_symbol(), toks.read_name()]
        if not all(fields):
            toks.fail("a part needs six tokens")
        parts.append({"device": fields[0], "dieFile": fields[1], "package": fields[2],
                      "packageFile": fields[3], "speedGrade": fields[4], "delayFile": fields[5],
                      "name": "%s%s-%s" % (fields[0], fields[2], fields[4])})
    return parts


def read_position(toks):
    """(side, position); side 4 and position -1 for NONE."""
    c = toks.skip_blanks()
    if c is None or c not in "BLNRT":
        toks.fail("bad position")
    sym = toks.read_symbol()
    if c == "N":
        if sym != "ONE":
            toks.fail("bad position N%s" % sym)
        return (4, -1)
    if sym and not sym.isdigit():
        toks.fail("bad position %s%s" % (c, sym))
    return ({"B": 0, "T": 1, "L": 2, "R": 3}[c], int(sym) if sym else 0)


def read_delay_class(toks):
    c = toks.skip_blanks()
    if c == "~":
        return 0
    digits = ""
    while c is not None and c.isdigit():
        digits += c
        if toks.at_end():
            toks.fail("delay class at the end of the input")
        c = toks.text[toks.pos]
        toks.pos += 1
    if c is None or c not in BLANKS or not digits:
        toks.fail("bad delay class")
    toks.put_back()
    return int(digits)


class DieData:
    def __init__(self, size, n):
        self.size = size
        self.n = n
        self.iob = {}           # (side, position) -> 10-byte record as a list
        self.pins = {}          # code -> (side, position, kind)
        self.clbuf = -1


def read_die(path):
    toks = Tokens(open(path).read(), os.path.basename(path))
    if toks.read_symbol() != "DIE":
        toks.fail("Missing DIE keyword")
    if not toks.read_symbol():
        toks.fail("Missing name of die")
    if not toks.more_on_line():
        toks.fail("Missing die size (number of 16x16 tiles on the chip) after die name")
    size = toks.read_integer()
    if size is None or not 3 <= size <= 8:
        toks.fail("Invalid die size after die name")
    n = 16 * size
    die = DieData(size, n)
    seen_sites = set()

    def valid(pos):
        return 0 <= pos[0] < 4 and 0 <= pos[1] < n

    while True:
        sym = toks.read_symbol()
        if not sym:
            if toks.at_end():
                break       # nothing but blanks and comments after the last entry
            toks.fail("unreadable entry")
        if sym == "IOB":
            site, serving, pad = read_position(toks), read_position(toks), read_position(toks)
            out_class = in_class = 0
            if toks.more_on_line():
                out_class, in_class = read_delay_class(toks), read_delay_class(toks)
            if not valid(site) or site in seen_sites:
                toks.fail("Bad IOB entry")
            rec = [255] * 10
            for pair, at in ((serving, 0), (pad, 2)):
                if pair[0] != 4:
                    if not valid(pair):
                        toks.fail("Bad IOB entry")
                    rec[at], rec[at + 1] = pair
            if not (0 <= out_class <= 255 and 0 <= in_class <= 255):
                toks.fail("Bad IOB entry")
            rec[6], rec[7] = out_class, in_class
            die.iob[site] = rec
            seen_sites.add(site)
        elif sym == "CLBUF":
            die.clbuf = -1
            if toks.more_on_line() and not toks.at_end() and toks.text[toks.pos] != ";":
                loc = toks.read_integer()
                if loc is None or not 1 <= loc < n - 1:
                    toks.fail("Invalid buffer location")
                if toks.more_on_line():
                    toks.fail("Only one buffer currently supported")
                die.clbuf = loc
        else:
            code = PIN_CODE.get(sym, 99)
            if code == 99:
                toks.fail("Bad Bit type")
            pos = read_position(toks)
            kind = toks.read_symbol().upper()
            if kind not in KIND_VALUE:
                toks.fail("Bad IOB Side or Index for bit")
            if code in die.pins or (pos[0] != 4 and not valid(pos)):
                toks.fail("Bad IOB Side or Index for bit")
            die.pins[code] = (pos[0], pos[1], KIND_VALUE[kind]) if pos[0] != 4 else (4, -1, 0)

    # Completion of the tables.
    for side in range(4):
        for p in range(n):
            if (side, p) not in die.iob:
                raise CheckError("%s: site %s %d missing" % (path, SIDES[side], p))
    if len(die.pins) != 99:
        raise CheckError("%s: %d special pins given, 99 needed" % (path, len(die.pins)))
    for site, rec in sorted(die.iob.items()):
        if rec[2] != 255:
            target = die.iob[(rec[2], rec[3])]
            if target[8] != 255:
                raise CheckError("%s: two sites name the pad %s" % (path, (rec[2], rec[3])))
            target[8], target[9] = site
    for code, (side, p, _) in sorted(die.pins.items()):
        if side != 4 and p != -1:
            byte = 5 if is_enable_pin(code) else 4
            rec = die.iob[(side, p)]
            if rec[byte] != 255:
                raise CheckError("%s: two pins in byte %d at %s %d" % (path, byte, SIDES[side], p))
            rec[byte] = code
    return die


def read_package(path, n):
    toks = Tokens(open(path).read(), os.path.basename(path))
    if toks.read_symbol() != "package":
        toks.fail("Unknown keyword in map file; expected 'package'")
    header = [toks.read_symbol() for _ in range(5)]
    if not all(header):
        toks.fail("package header needs five symbols")
    pins = {}
    keyword = toks.read_symbol()
    if not keyword:
        toks.fail("no pin entries")
    while True:
        if keyword != "pin":
            toks.fail("Unknown keyword in map file: %s; expected 'pin'" % keyword)
        letter = toks.skip_blanks()
        rest = toks.read_symbol()
        m = re.match(r"\d+", rest)
        if letter not in "NESW" or not m or m.group(0) != rest:
            toks.fail("bad pin position %s%s" % (letter, rest))
        position = int(rest)
        name = toks.read_symbol()
        if not name or name == "pin":
            toks.fail("pin entry without a name")
        side = {"S": 0, "N": 1, "W": 2, "E": 3}[letter]
        if not 0 <= position < n:
            toks.fail("pin position %d outside the die" % position)
        if (side, position) in pins:
            toks.fail("two pins at %s %d" % (SIDES[side], position))
        pins[(side, position)] = name
        keyword = toks.read_symbol()
        if not keyword and toks.at_end():
            break
    return header, pins


NUMBER_RE = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def read_delays(path):
    params = {}         # lower-cased name -> value
    declared = None
    ended = False
    with open(path) as f:
        for number_of_line, line in enumerate(f, 1):
            where = "%s:%d" % (os.path.basename(path), number_of_line)
            if len(line.rstrip("\n")) > 255:
                raise CheckError("%s: line too long" % where)
            text = line.lstrip(BLANKS)
            if not text or text.startswith("#"):
                continue
            word, _, rest = text.partition(" ")
            word = word.rstrip(BLANKS)
            key = word.lower()

            def numbers(count, rest):
                values = []
                for _ in range(count):
                    rest = rest.lstrip(BLANKS)
                    if not rest or rest[0] not in "0123456789.-+":
                        raise CheckError("%s: missing or bad number" % where)
                    m = NUMBER_RE.match(rest)
                    if not m or m.group(2):
                        raise CheckError("%s: number the program would misread" % where)
                    values.append(float(m.group(0)))
                    rest = rest[len(re.match(r"[0-9.+-]*", rest).group(0)):]
                return values

            def enter(name, value):
                if name.lower() in params:
                    raise CheckError("%s: parameter %s repeated" % (where, name))
                params[name.lower()] = value

            if key == "end_params":
                ended = True
                break
            if key == "num_params":
                if params:
                    raise CheckError("%s: num_params after parameters" % where)
                declared = int(numbers(1, rest)[0])
            elif key == "rf":
                base, _, rest = rest.lstrip(BLANKS).partition(" ")
                rise, fall = numbers(2, rest)
                enter(base + "_f", fall)
                enter(base + "_r", rise)
            elif key == "rkfk":
                base, _, rest = rest.lstrip(BLANKS).partition(" ")
                rise, rise_k, fall, fall_k = numbers(4, rest)
                enter(base + "_f", fall)
                enter(base + "_kf", fall_k)
                enter(base + "_kr", rise_k)
                enter(base + "_r", rise)
            else:
                enter(word, numbers(1, rest)[0])
    if not ended:
        raise CheckError("%s: missing end_params" % path)
    if declared != len(params):
        raise CheckError("%s: num_params %s, %d parameters" % (path, declared, len(params)))
    return params


# ---------------------------------------------------------------------------------------------
# The names the delay models look up, built from the models' naming rules
# ---------------------------------------------------------------------------------------------


def direction_prefix(code, d):
    if d == "W":
        code = (code & ~3) | ((code & 1) << 1) | ((code >> 1) & 1)
    if code == 1:
        return ("E" if d == "S" else "N") + d
    return d


def required_names(die):
    """name -> "delay" (rise and fall), "load delay" (rise, fall and both coefficients) or
    "single"; every name the delay models of the program can ask for on this die."""
    req = {}

    def load_delay(base):
        req[base] = "load delay"

    def delay(base):
        req[base] = "delay"

    def single(name):
        req[name] = "single"

    def mux_load(name, levels):
        single(name)
        for k in range(1, levels):
            single("%s_%d" % (name, k))

    for d in DIRS:
        for code in range(256):
            load_delay(direction_prefix(code, d) + "COut")
            load_delay(direction_prefix(code, d) + "OutBdry")
            load_delay(direction_prefix(code & 3, d) + "Out")
        for code in range(16):
            a, b = {"N": (9, 11), "S": (8, 12), "E": (4, 12), "W": (0, 2)}[d]
            load_delay(("F" if code in (a, b) else "") + d + "4Out")
        load_delay(d + "16Out")
        load_delay("IOB" + d + "Out")
        load_delay("IOB" + d + "4Out")
        load_delay("IOB" + d + "16Out")
        load_delay(d + "CLOut")
    for name in ("MagicSlow", "MagicFast", "X2Mux", "X3Mux", "ClkOut", "ClrMux", "IOBClkOut",
                 "IOBClrOut", "CSMux", "DlyMuxOut"):
        load_delay(name)
    for name in ("ClkInInv", "EWSecClk", "MdlSecClk", "ClkQ", "YData", "QInv", "X2Y2Inv",
                 "X3Y3Inv", "YSelInv", "YSelNoInv", "DelayLine", "G1dly", "G2dly", "GCLKdly",
                 "GCLRdly"):
        delay(name)
    classes = sorted({rec[6] for rec in die.iob.values()} | {rec[7] for rec in die.iob.values()})
    for c in classes:
        suffix = "" if c == 255 else "%d" % c
        for base in ("InputDly", "CInputDly", "PinOutDly", "FPinOutDly"):
            delay(base + suffix)
    for p in ("NS", "EW"):
        if die.clbuf > 0:
            for digit in "01":
                delay(p + "CLSkQuad" + digit)
                delay(p + "CLSkLin" + digit)
            load_delay(p + "CLBuffer1")
        else:
            delay(p + "CLSkQuad")
            delay(p + "CLSkLin")
    single("MagicLoad")
    for name, levels in (("X1Load", 3), ("X2Load", 3), ("BdryLoad", 3), ("NBdryLoad", 3),
                         ("NbrLoad", 2), ("NNbrLoad", 2), ("L4Load", 4), ("FL4Load", 4),
                         ("ClkL4Load", 4), ("Clk1Load", 2), ("Clk2Load", 2), ("L16Load", 3),
                         ("ClrLoad", 3), ("IOBLoad", 1), ("IOB4Load", 3), ("IOB16Load", 3),
                         ("IOBCLLoad", 3), ("IOBClkLoad", 3), ("IOBClrLoad", 3), ("YLoad", 2)):
        mux_load(name, levels)
    for name in ("ClrQ", "RegSetUp", "RegHold", "ClkMPW1", "ClkMPW0", "ClrSetUp", "ClrHold",
                 "ClrMPW1", "ClrMPW0", "ODlyZH", "ODlyZL", "ODlyHZ", "ODlyLZ"):
        single(name)
    return req


def expand(req):
    names = set()
    for base, kind in req.items():
        if kind == "single":
            names.add(base.lower())
        elif kind == "delay":
            names.update((base + s).lower() for s in ("_r", "_f"))
        else:
            names.update((base + s).lower() for s in ("_r", "_f", "_kr", "_kf"))
    return names


# ---------------------------------------------------------------------------------------------
# The check
# ---------------------------------------------------------------------------------------------


def check_die(die_file, die, expect):
    n = die.n
    # The die: one pad per site at the site's own position, no partner sites, every
    # special pin on a site and every enable pin with its data pin.
    for (side, p), rec in die.iob.items():
        expect(rec[0] == 255 and rec[1] == 255, "%s: site %d %d has a partner" % (die_file,
                                                                                  side, p))
        expect((rec[2], rec[3]) == (side, p), "%s: pad of %d %d elsewhere" % (die_file,
                                                                               side, p))
        expect((rec[8], rec[9]) == (side, p), "%s: pad %d %d not served" % (die_file, side, p))
    for code in range(99):
        side, p, _ = die.pins[code]
        expect(side != 4, "%s: %s has no site" % (die_file, PIN_NAMES[code]))
        if is_enable_pin(code):
            ds, dp, _ = die.pins[data_pin_of(code)]
            expect((ds, dp) == (side, p), "%s: %s apart from its data pin" % (
                die_file, PIN_NAMES[code]))
    gside, gpos, _ = die.pins[PIN_CODE["GCLK"]]
    if die_file == "8410.die":
        expect((gside, gpos) == (LEFT, 63), "8410.die: GCLK must be at L63")
        expect((n, die.size) == (128, 8), "8410.die: the default die is 8 tiles")
    expect(die.clbuf == -1 or 1 <= die.clbuf <= n - 2, "%s: bad CLBUF" % die_file)


def check():
    problems = []

    def expect(cond, text):
        if not cond:
            problems.append(text)

    parts = read_part_list(os.path.join(DATA_DIR, "partlist.qn9"))
    expect(parts and parts[0]["name"] == "8410PQ208-2", "the first part must be 8410PQ208-2")
    names = [p["name"] for p in parts]
    expect(len(names) == len(set(names)), "part names repeat")
    dies, packages, delays = {}, {}, {}
    for part in parts:
        for key in ("dieFile", "packageFile", "delayFile"):
            expect(os.path.isfile(os.path.join(DATA_DIR, part[key])),
                   "%s: %s missing" % (part["name"], part[key]))
    expect(any(p["dieFile"] == "8410.die" for p in parts), "no part uses the default 8410.die")

    for part in parts:
        die_file = part["dieFile"]
        new_die = die_file not in dies
        if new_die:
            dies[die_file] = read_die(os.path.join(DATA_DIR, die_file))
        die = dies[die_file]
        n = die.n
        if new_die:
            check_die(die_file, die, expect)

        # The package: names only existing pads, each once, and bonds every special pin.
        pkg_file = part["packageFile"]
        key = (pkg_file, die_file)
        if key not in packages:
            header, pins = read_package(os.path.join(DATA_DIR, pkg_file), n)
            packages[key] = pins
            expect(header[0] == part["package"], "%s: header names %s" % (pkg_file, header[0]))
            lower = [v.lower() for v in pins.values()]
            expect(len(lower) == len(set(lower)), "%s: pin names repeat" % pkg_file)
            for (side, p) in pins:
                rec = die.iob[(side, p)]
                expect(rec[8] != 255, "%s: pin at %d %d has no pad" % (pkg_file, side, p))
            for code in range(99):
                side, p, _ = die.pins[code]
                expect((side, p) in pins, "%s: %s not bonded" % (pkg_file, PIN_NAMES[code]))
            total = int(header[1])
            expect(len(pins) <= total, "%s: more bonded pads than package pins" % pkg_file)
        part["pins"] = packages[key]

        delay_file = part["delayFile"]
        if delay_file not in delays:
            params = read_delays(os.path.join(DATA_DIR, delay_file))
            delays[delay_file] = params
            need = expand(required_names(die))
            missing = sorted(need - set(params))
            expect(not missing, "%s: missing %s" % (delay_file, ", ".join(missing[:10])))
            for name, value in params.items():
                expect(value > 0, "%s: %s is not above zero" % (delay_file, name))

    # Speed grades: same names for the same die, loads equal, everything else faster.
    by_die = {}
    for part in parts:
        by_die.setdefault(part["dieFile"], {})[part["speedGrade"]] = delays[part["delayFile"]]
    for die_file, grades in by_die.items():
        for slow, fast in (("2", "3"),):
            if slow in grades and fast in grades:
                a, b = grades[slow], grades[fast]
                expect(set(a) == set(b), "%s: grades differ in names" % die_file)
                for name in a:
                    if name not in b:
                        continue
                    if re.search(r"load(_\d)?$", name):
                        expect(a[name] == b[name], "%s: load %s changes" % (die_file, name))
                    else:
                        expect(b[name] < a[name], "%s: %s not faster in -%s" % (die_file, name,
                                                                                fast))

    if problems:
        for p in problems:
            print("check: " + p, file=sys.stderr)
        return False
    summary = []
    for part in parts:
        die = dies[part["dieFile"]]
        summary.append("  %-12s %3d x %-3d cells  %3d bonded pads  %s" % (
            part["name"], die.n, die.n, len(part["pins"]), part["delayFile"]))
    print("device data checked:\n" + "\n".join(summary))
    return True


def main(argv):
    if "--check" not in argv:
        write_all()
    try:
        ok = check()
    except CheckError as e:
        print("check: %s" % e, file=sys.stderr)
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
