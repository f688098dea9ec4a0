#!/usr/bin/env python3
"""Writes the built-in processing graphs of QVA440 (graph A), QVB440 (graph B)
and QVB540 (graph C) as flow and parameter strings into
sonarith/product/car_audio/tdsp_graphs.cpp.

    python3 scripts/gen_builtin_graphs.py            # rewrite the file
    python3 scripts/gen_builtin_graphs.py --check    # fail when it is stale

Flow strings are written the way the library regenerates them (CR LF after the
FIR, head and end lines, LF after node lines, positions with one decimal), so a
loaded graph regenerates to the same text. Node lines follow the order of the
graph tables, chain by chain where a table row is a whole output chain; the
ports of a sub-flow come first (VIN) and last (VOUT) so that they are numbered
in line order.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "sonarith", "product", "car_audio", "tdsp_graphs.cpp")

# Flow-string limits the parser enforces.
MAX_LINE = 511
MAX_FIELDS = 32
MAX_OUTBUS = 32
MAX_WORDS = 32

COL = 110.0  # canvas distance between stages
ROW = 40.0   # canvas distance between channels

# The 31 graphic-equaliser centre frequencies of the 31-band outputs.
GEQ31 = ["20", "25", "32", "40", "50", "63", "80", "100", "125", "160", "200", "250", "315", "400",
         "500", "630", "800", "1000", "1250", "1600", "2000", "2500", "3150", "4000", "5000", "6300",
         "8000", "10000", "12500", "16000", "20000"]


class Level:
    """One level of a graph: its nodes in line order, with their parameter lines."""

    def __init__(self, name=None, inputs=0, outputs=0):
        self.name = name
        self.inputs = inputs
        self.outputs = outputs
        self.nodes = []   # [name, type, [links], x, y]
        self.params = {}  # node name -> list of parameter lines (without the name)
        self.by_name = {}

    def add(self, name, type_name, col, row, params=None):
        assert name not in self.by_name, name
        node = [name, type_name, [], COL * col + 20.0, ROW * row + 20.0]
        self.nodes.append(node)
        self.by_name[name] = node
        if params is not None:
            self.params[name] = params if isinstance(params, list) else [params]

    def link(self, source, target, out=0, inp=0):
        self.by_name[source][2].append((target, out, inp))


def entry(target, out, inp):
    if out and inp:
        return "%s-#%d@%d" % (target, out, inp)
    if out:
        return "%s-#%d" % (target, out)
    if inp:
        return "%s-@%d" % (target, inp)
    return target


def node_line(node):
    name, type_name, links, x, y = node
    assert len(links) <= MAX_OUTBUS, name
    for target, _, _ in links:
        assert target[:1].isalpha(), (name, target)
    line = "%s,%s,[%s],[%.1f %.1f]" % (name, type_name, " ".join(entry(*l) for l in links), x, y)
    assert len(line) < MAX_LINE, line
    return line + "\n"


def flow_string(top, subflows):
    text = "@FIR,[]\r\n"
    for level in [top] + subflows:
        names = {n[0] for n in level.nodes}
        for n in level.nodes:
            for target, _, _ in n[2]:
                assert target in names, (level.name, n[0], target)
    text += "".join(node_line(n) for n in top.nodes)
    for sub in subflows:
        vins = [n[0] for n in sub.nodes if n[1] == "VIN"]
        vouts = [n[0] for n in sub.nodes if n[1] == "VOUT"]
        assert len(vins) == sub.inputs and len(vouts) == sub.outputs, sub.name
        head = "$%s,SUBFLOW,[%s],[%s]" % (sub.name, " ".join(vins), " ".join(vouts))
        assert len(head) < MAX_LINE
        text += head + "\r\n"
        text += "".join(node_line(n) for n in sub.nodes)
        text += "$%s\r\n" % sub.name
    return text


def param_lines(level):
    text = ""
    for name, type_name, _, _, _ in level.nodes:
        if type_name in ("VIN", "VOUT"):
            continue
        for line in level.params[name]:
            full = "%s %s" % (name, line)
            assert len(full.split()) <= MAX_WORDS, full
            text += full + "\n"
    return text


def param_string(top, subflows):
    text = param_lines(top)
    for sub in subflows:
        text += "$%s:start\r\n" % sub.name
        text += param_lines(sub)
        text += "$%s:end\r\n" % sub.name
    return text


def peq(enable, bands):
    """Head line and band lines; bands are (type, gain, Q, frequency) texts."""
    lines = ["%s %d" % (enable, len(bands))]
    for i, (kind, gain, q, freq) in enumerate(bands):
        lines.append("%d ON %s %s %s %s" % (i, kind, gain, q, freq))
    return lines


def matrix(cols, rows, gain, enable):
    lines = ["%d %d" % (cols, rows)]
    lines += ["%d %s" % (r, " ".join(gain(c, r) for c in range(cols))) for r in range(rows)]
    lines += ["%d EN %s" % (r, " ".join(enable(c, r) for c in range(cols))) for r in range(rows)]
    return lines


def mixer(inputs, item):
    return ["%d" % inputs] + ["%d %s" % (i, item) for i in range(inputs)]


GAIN = "ON 0 0 OFF -90 0"


# ---------------------------------------------------------------------------
# Graph A (QVA440): one level, six input chains, eight matrix columns, six
# output chains and a summed output meter.

def graph_a():
    g = Level()
    for n in range(1, 9):
        g.add("i%d" % n, "INPUT", 0, n - 1, "ON %d" % (n - 1 if n <= 6 else n - 3))
    for n in range(1, 7):
        g.add("In%d_ngt" % n, "NOISEGATE", 1, n - 1, "ON -90 0.005 0.05 0.05")
    for n in range(1, 7):
        g.add("In%d_Gain" % n, "GAIN", 2, n - 1, GAIN)
    tone = [("LS1", "0.00", "0.707", "400"), ("PEAK", "0.00", "0.707", "1200"), ("HS1", "0.00", "0.707", "4000")]
    for n in range(1, 7):
        g.add("In%d_tone" % n, "PEQ", 3, n - 1, peq("ON", tone))
    meq = ["20.0", "41.7", "87.1", "181.7", "379.2", "791.2", "1651.0", "3445.0", "7188.5", "15000.0"]
    for n in range(1, 7):
        g.add("In%d_meq" % n, "PEQ", 4, n - 1, peq("ON", [("PEAK", "0.00", "0.707", f) for f in meq]))

    def a_gain(c, r):
        extra = (4, 6) if r % 2 == 0 else (5, 7)
        return "1" if c == r or (r <= 4 and c in extra) else "0"

    g.add("matrix", "MATRIX", 5, 3, matrix(8, 6, a_gain, lambda c, r: "1"))

    peq15 = ["20.0", "32.1", "51.5", "82.6", "132.6", "212.7", "341.4", "547.7", "878.9", "1410.2",
             "2262.8", "3630.8", "5826.0", "9348.2", "15000.0"]
    stages = [("Out%d_Gain", "GAIN", lambda n: GAIN),
              ("Out%d_Delay", "DELAY", lambda n: "ON 0 0.02"),
              ("Out%d_HPF", "XOVER", lambda n: "ON HP 80 BUTTWORTH SLOPE_24"),
              ("Out%d_LPF", "XOVER", lambda n: "ON LP 80 BUTTWORTH SLOPE_24"),
              # The seventh band of outputs 2 to 6 sits at 341.3 Hz, of output 1 at 341.4 Hz.
              ("Out%d_PEQ", "PEQ", lambda n: peq("ON", [("PEAK", "0.00", "0.707", "341.3" if n > 1 and i == 6 else f)
                                                        for i, f in enumerate(peq15)])),
              ("Out%d_Vol", "GAIN", lambda n: GAIN),
              ("Out%d_lmt", "LIMITER", lambda n: "ON 0.005 0.05 -3")]
    for s, (pattern, type_name, params) in enumerate(stages):
        for n in range(1, 7):
            g.add(pattern % n, type_name, 6 + s, n - 1, params(n))
    for n, channel in enumerate([0, 0, 1, 3, 2, 4], start=1):
        g.add("o%d" % n, "OUTPUT", 13, n - 1, "ON %d" % channel)
    g.add("out_mix", "MIXER", 14, 7, mixer(6, "ON 0.167 0"))
    g.add("out_rms", "RMS-LEVEL", 15, 7, "ON 0.05")

    for n in range(1, 7):
        g.link("i%d" % n, "In%d_ngt" % n)
        g.link("In%d_ngt" % n, "In%d_Gain" % n)
        g.link("In%d_Gain" % n, "In%d_tone" % n)
        g.link("In%d_tone" % n, "In%d_meq" % n)
        g.link("In%d_meq" % n, "matrix", inp=n - 1)
    g.link("i7", "matrix", inp=6)
    g.link("i8", "matrix", inp=7)
    for r in range(6):
        g.link("matrix", "Out%d_Gain" % (r + 1), out=r)
    for n in range(1, 7):
        chain = [p % n for p, _, _ in stages]
        for a, b in zip(chain, chain[1:]):
            g.link(a, b)
        g.link("Out%d_lmt" % n, "o%d" % n)
        g.link("Out%d_lmt" % n, "out_mix", inp=n - 1)
    g.link("out_mix", "out_rms")
    return g, []


# ---------------------------------------------------------------------------
# Graphs B (QVB440) and C (QVB540): inputs, two cores, outputs; the first core
# holds the input side, the matrix and the first three output chains, the
# second core the remaining output chains.

def two_core_top(inputs, outputs):
    g = Level()
    for n in range(1, inputs + 1):
        g.add("INPUT_%d" % n, "INPUT", 0, n - 1, "ON %d" % (n - 1))
    g.add("CPU_0", "CPU", 1, inputs / 2, "ON 0")
    g.add("CPU_1", "CPU", 2, inputs / 2, "ON 1")
    for n in range(1, outputs + 1):
        g.add("OUTPUT_%d" % n, "OUTPUT", 3, n - 1, "ON %d" % (n - 1))
    for n in range(1, inputs + 1):
        g.link("INPUT_%d" % n, "CPU_0", inp=n - 1)
    for i in range(outputs):
        g.link("CPU_0", "CPU_1", out=i, inp=i)
    for i in range(outputs):
        g.link("CPU_1", "OUTPUT_%d" % (i + 1), out=i)
    return g


def add_ports(sub, kind, count, col):
    for n in range(1, count + 1):
        sub.add("%s_%d" % (kind, n), kind, col, n - 1)


def add_chain(sub, n, stages, first_col, row):
    """One output chain: its stages in order, then its VOUT port."""
    names = []
    for s, (pattern, type_name, params) in enumerate(stages):
        sub.add(pattern % n, type_name, first_col + s, row, params)
        names.append(pattern % n)
    for a, b in zip(names, names[1:]):
        sub.link(a, b)
    sub.link(names[-1], "VOUT_%d" % n)
    return names[0]


def second_core(outputs, stages):
    sub = Level("CPU_1", outputs, outputs)
    add_ports(sub, "VIN", outputs, 0)
    for n in range(4, outputs + 1):
        add_chain(sub, n, stages, 1, n - 1)
    add_ports(sub, "VOUT", outputs, len(stages) + 1)
    for n in range(1, 4):
        sub.link("VIN_%d" % n, "VOUT_%d" % n)
    for n in range(4, outputs + 1):
        sub.link("VIN_%d" % n, stages[0][0] % n)
    return sub


def source_mixers(sub, groups, col, row):
    """Source mixers and their peak meters; groups are (name, inputs, item, meter)."""
    for k, (name, inputs, item, _) in enumerate(groups):
        sub.add("mixer_" + name, "MIXER", col, row + k, mixer(inputs, item))
    for k, (name, _, _, meter) in enumerate(groups):
        sub.add("level_" + name, "PEAK-LEVEL", col + 1, row + k, meter)
        sub.link("mixer_" + name, "level_" + name)


def link_input_gates(sub, sources):
    """Feeds every input gate to its source mixer: sources are (mixer, first, last)."""
    for name, first, last in sources:
        for n in range(first, last + 1):
            sub.link("In%d_ngt" % n, "mixer_" + name, inp=n - first)


def graph_b():
    top = two_core_top(8, 8)
    peq31 = peq("ON", [("PEAK", "0", "4.32", f) for f in GEQ31])
    stages = [("Out%d_Gain", "GAIN", GAIN),
              ("Out%d_Delay", "DELAY", "ON 0 1"),
              ("Out%d_HPF", "XOVER", "ON HP 40 BUTTWORTH SLOPE_48"),
              ("Out%d_LPF", "XOVER", "ON LP 20000 BUTTWORTH SLOPE_48"),
              ("Out%d_PEQ", "PEQ", peq31),
              ("Out%d_Vol", "GAIN", GAIN),
              ("Out%d_lmt", "LIMITER", "ON 0.0005 0.1 -3")]

    cpu0 = Level("CPU_0", 8, 8)
    add_ports(cpu0, "VIN", 8, 0)
    for n in range(1, 9):
        cpu0.add("In%d_ngt" % n, "NOISEGATE", 1, n - 1, "ON -90 0.005 0.02 0.05")
    for n in range(1, 9):
        cpu0.add("In%d_Gain" % n, "GAIN", 2, n - 1, GAIN)

    def b_gain(c, r):
        on = c == r % 4 or c in ((4, 6) if r % 2 == 0 else (5, 7))
        # Row 2 keeps its column-4 cell enabled but silent.
        return "1" if on and not (r == 2 and c == 4) else "0"

    def b_enable(c, r):
        return "1" if c == r % 4 or c in ((4, 6) if r % 2 == 0 else (5, 7)) else "0"

    cpu0.add("MATRIX_1", "MATRIX", 3, 3.5, matrix(8, 8, b_gain, b_enable))
    for n in range(1, 4):
        add_chain(cpu0, n, stages, 4, n - 1)
    source_mixers(cpu0, [("analog", 4, "ON 0.25 0", "ON 0.005 0.1"),
                         ("aux", 2, "ON 0.5 0", "ON 0.0005 0.1"),
                         ("bt", 2, "ON 0.5 0", "ON 0.0005 0.1")], 4, 9)
    add_ports(cpu0, "VOUT", 8, 11)

    for n in range(1, 9):
        cpu0.link("VIN_%d" % n, "In%d_ngt" % n)
        cpu0.link("In%d_ngt" % n, "In%d_Gain" % n)
    link_input_gates(cpu0, [("analog", 1, 4), ("aux", 5, 6), ("bt", 7, 8)])
    for n in range(1, 9):
        cpu0.link("In%d_Gain" % n, "MATRIX_1", inp=n - 1)
    for r in range(8):
        cpu0.link("MATRIX_1", "Out%d_Gain" % (r + 1) if r < 3 else "VOUT_%d" % (r + 1), out=r)

    return top, [cpu0, second_core(8, stages)]


def graph_c():
    top = two_core_top(12, 10)
    peq31 = peq("OFF", [("PEAK", "0", "4.32", f) for f in GEQ31])
    tone = peq("OFF", [("LS1", "0", "0.707", "400"), ("PEAK", "0", "0.5", "1200"), ("HS1", "0", "0.707", "4000"),
                       ("HS2", "0", "0.707", "500"), ("HS2", "0", "0.707", "3500")])
    stages = [("Out%d_Delay", "DELAY", "ON 0 0.03"),
              ("Out%d_phase", "DELAY", "ON 0 0.02"),
              ("Out%d_Gain", "GAIN", GAIN),
              ("Out%d_HPF", "XOVER", "ON HP 40 BUTTWORTH SLOPE_48"),
              ("Out%d_LPF", "XOVER", "ON LP 20000 BUTTWORTH SLOPE_48"),
              ("Out%d_PEQ", "PEQ", peq31),
              ("Out%d_tone", "PEQ", tone),
              ("Out%d_Vol", "GAIN", GAIN),
              ("Out%d_lmt", "LIMITER", "ON 0.0005 0.2 -4.8")]

    cpu0 = Level("CPU_0", 12, 10)
    add_ports(cpu0, "VIN", 12, 0)
    for n in range(1, 13):
        cpu0.add("In%d_ngt" % n, "NOISEGATE", 1, n - 1, "ON -90 0.01 0.2 0.05")
    for n in range(1, 13):
        cpu0.add("In%d_Gain" % n, "GAIN", 2, n - 1, GAIN)
    for n in range(1, 13):
        cpu0.add("fixdly%d" % n, "DELAY", 3, n - 1, "OFF 0 0.005")

    def c_cell(c, r):
        return "1" if c in (r % 8, 8 + r % 2, 10 + r % 2) else "0"

    cpu0.add("MATRIX_1", "MATRIX", 4, 5.5, matrix(12, 10, c_cell, c_cell))
    cpu0.add("mixer_outall", "MIXER", 5, 13, mixer(10, "ON 0.1 0"))
    cpu0.add("ngt_outall", "NOISEGATE", 6, 13, "ON -93 0.003 0.5 0.1")
    cpu0.add("level_outall", "PEAK-LEVEL", 7, 13, "ON 0.005 0.05")
    source_mixers(cpu0, [("analog", 8, "ON 0.125 0", "ON 0.02 0.5"),
                         ("aux", 2, "ON 0.5 0", "ON 0.02 0.5"),
                         ("bt", 2, "ON 0.5 0", "ON 0.02 0.5")], 5, 14)
    for n in range(1, 4):
        add_chain(cpu0, n, stages, 5, n - 1)
    add_ports(cpu0, "VOUT", 10, 14)

    for n in range(1, 13):
        cpu0.link("VIN_%d" % n, "In%d_ngt" % n)
        cpu0.link("In%d_ngt" % n, "In%d_Gain" % n)
    link_input_gates(cpu0, [("analog", 1, 8), ("aux", 9, 10), ("bt", 11, 12)])
    for n in range(1, 13):
        cpu0.link("In%d_Gain" % n, "fixdly%d" % n)
        cpu0.link("fixdly%d" % n, "MATRIX_1", inp=n - 1)
    for r in range(10):
        cpu0.link("MATRIX_1", "Out%d_Delay" % (r + 1) if r < 3 else "VOUT_%d" % (r + 1), out=r)
        cpu0.link("MATRIX_1", "mixer_outall", out=r, inp=r)
    cpu0.link("mixer_outall", "ngt_outall")
    cpu0.link("ngt_outall", "level_outall")

    return top, [cpu0, second_core(10, stages)]


# ---------------------------------------------------------------------------

def c_literal(text):
    out = []
    for line in text.splitlines(keepends=True):
        body = line.replace("\\", "\\\\").replace('"', '\\"').replace("\r", "\\r").replace("\n", "\\n")
        out.append('    "%s"' % body)
    return "\n".join(out)


def render():
    parts = [
        "// The built-in processing graphs of QVA440 (graph A), QVB440 (graph B) and\n"
        "// QVB540 (graph C). Written by scripts/gen_builtin_graphs.py; change the\n"
        "// script and run it again rather than editing the texts here.\n"
        '#include "sonarith/product/car_audio/tdsp_graphs.h"\n'
    ]
    for letter, build in (("A", graph_a), ("B", graph_b), ("C", graph_c)):
        top, subs = build()
        parts.append('\nextern "C" const char* const tdsp_graph%s_flowStr =\n%s;\n' % (letter, c_literal(flow_string(top, subs))))
        parts.append('\nextern "C" const char* const tdsp_graph%s_paramStr =\n%s;\n' % (letter, c_literal(param_string(top, subs))))
    return "".join(parts)


def main():
    text = render()
    if "--check" in sys.argv[1:]:
        with open(TARGET, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit("%s is stale: run %s" % (os.path.relpath(TARGET), os.path.relpath(__file__)))
        return
    with open(TARGET, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
