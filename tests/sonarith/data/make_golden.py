#!/usr/bin/python3
"""Makes the golden response tables of the filter-design tests.

The sections are designed here afresh from the cookbook formulas (with the
same single-precision steps for the frequency ratio, 2 Q and the crossover
stage frequencies) and evaluated with scipy.signal.sosfreqz, so the C++ side
is checked against an independent design and an independent evaluator.

Run from this folder: /usr/bin/python3 make_golden.py
"""
import math

import numpy as np
from scipy import signal

f32 = np.float32

AP1, LP1, HP1, LS1, HS1, LP2, HP2, LS2, HS2, PEAK, NOTCH, AP2, BP2, BP2_0GAIN = range(14)


def design(ftype, gain_db, q, freq, fs):
    """One section as a row [b0, b1, b2, 1, a1, a2] normalised by a0."""
    A = 10.0 ** (float(gain_db) / 40.0)
    G = 10.0 ** (float(gain_db) / 20.0)
    ratio = float(f32(freq) / f32(fs))
    two_q = float(f32(2.0) * f32(q))
    w0 = 2.0 * math.pi * ratio
    cs, sn = math.cos(w0), math.sin(w0)
    alpha = sn / two_q
    K = math.tan(math.pi * float(f32(freq)) / fs)
    t = (G - 1.0) / 2.0
    v = (K - 1.0) / (K + 1.0)
    sa = 2.0 * math.sqrt(A) * alpha
    a0, a1, a2 = 1.0 + alpha, -2.0 * cs, 1.0 - alpha
    if ftype == AP1:
        b, a = (v, 1.0, 0.0), (1.0, v, 0.0)
    elif ftype == LP1:
        b, a = (K / (K + 1), K / (K + 1), 0.0), (1.0, v, 0.0)
    elif ftype == HP1:
        b, a = (1 / (K + 1), -1 / (K + 1), 0.0), (1.0, v, 0.0)
    elif ftype == LS1:
        c = v if gain_db > 0 else (K - G) / (K + G)
        b, a = (1 + (1 + c) * t, c + (1 + c) * t, 0.0), (1.0, c, 0.0)
    elif ftype == HS1:
        d = v if gain_db > 0 else (G * K - 1) / (G * K + 1)
        b, a = (1 + (1 - d) * t, d - (1 - d) * t, 0.0), (1.0, d, 0.0)
    elif ftype == LP2:
        b, a = ((1 - cs) / 2, 1 - cs, (1 - cs) / 2), (a0, a1, a2)
    elif ftype == HP2:
        b, a = ((1 + cs) / 2, -(1 + cs), (1 + cs) / 2), (a0, a1, a2)
    elif ftype == LS2:
        b = (A * ((A + 1) - (A - 1) * cs + sa), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - sa))
        a = ((A + 1) + (A - 1) * cs + sa, -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - sa)
    elif ftype == HS2:
        b = (A * ((A + 1) + (A - 1) * cs + sa), -2 * A * ((A - 1) + (A + 1) * cs), A * ((A + 1) + (A - 1) * cs - sa))
        a = ((A + 1) - (A - 1) * cs + sa, 2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - sa)
    elif ftype == PEAK:
        b, a = (1 + alpha * A, -2 * cs, 1 - alpha * A), (1 + alpha / A, a1, 1 - alpha / A)
    elif ftype == NOTCH:
        b, a = (1.0, -2 * cs, 1.0), (a0, a1, a2)
    elif ftype == AP2:
        b, a = (1 - alpha, -2 * cs, 1 + alpha), (a0, a1, a2)
    elif ftype == BP2:
        b, a = (sn / 2, 0.0, -sn / 2), (a0, a1, a2)
    elif ftype == BP2_0GAIN:
        b, a = (alpha, 0.0, -alpha), (a0, a1, a2)
    else:
        raise ValueError(ftype)
    n = a[0]
    return [b[0] / n, b[1] / n, b[2] / n, 1.0, a[1] / n, a[2] / n]


# (family, slope) -> four stages (order, Q, multiplier) or None.
XOVER = {
    (0, 0): [(1, 0.5, 1), None, None, None],
    (0, 1): [(2, 0.707, 1), None, None, None],
    (0, 2): [(2, 1, 1), (1, 0.5, 1), None, None],
    (0, 3): [(2, 1.307, 1), (2, 0.541, 1), None, None],
    (0, 4): [(2, 1.618, 1), (2, 0.618, 1), (1, 0.5, 1), None],
    (0, 5): [(2, 1.931, 1), (2, 0.707, 1), (2, 0.518, 1), None],
    (0, 6): [(2, 2.247, 1), (2, 0.802, 1), (2, 0.555, 1), (1, 0.5, 1)],
    (0, 7): [(2, 2.563, 1), (2, 0.9, 1), (2, 0.601, 1), (2, 0.51, 1)],
    (1, 0): [(1, 0.5, 1), None, None, None],
    (1, 1): [(2, 0.577, 1.2736), None, None, None],
    (1, 2): [(2, 0.691, 1.4524), (1, 0.5, 1.327), None, None],
    (1, 3): [(2, 0.805, 1.5912), (2, 0.522, 1.4192), None, None],
    (1, 4): [(2, 0.916, 1.7607), (2, 0.564, 1.5611), (1, 0.5, 1.5069), None],
    (1, 5): [(2, 1.023, 1.9071), (2, 0.611, 1.6913), (2, 0.51, 1.606), None],
    (1, 6): [(2, 1.126, 2.0507), (2, 0.661, 1.8235), (2, 0.532, 1.7174), (1, 0.5, 1.6853)],
    (1, 7): [(2, 1.226, 2.1954), (2, 0.711, 1.9591), (2, 0.56, 1.8376), (2, 0.506, 1.7838)],
    (2, 0): [(1, 0.5, 1), None, None, None],
    (2, 1): [(2, 0.5, 1), None, None, None],
    (2, 2): [(2, 0.707, 1), (1, 0.5, 1), None, None],
    (2, 3): [(2, 0.707, 1), (2, 0.707, 1), None, None],
    (2, 4): [(2, 1, 1), (2, 0.707, 1), (1, 0.5, 1), None],
    (2, 5): [(2, 1, 1), (1, 0.5, 1), (2, 1, 1), (1, 0.5, 1)],
    (2, 6): [(2, 1.285, 1), (2, 0.55, 1), (2, 1, 1), (1, 0.5, 1)],
    (2, 7): [(2, 1.285, 1), (2, 0.55, 1), (2, 1.285, 1), (2, 0.55, 1)],
    (3, 0): [(1, 0.5, 1), None, None, None],
    (3, 1): [(2, 0.644, 1.107), None, None, None],
    (3, 2): [(2, 0.954, 1.3291), (1, 0.5, 0.8527), None, None],
    (3, 3): [(2, 1.338, 1.6154), (2, 0.607, 0.9045), None, None],
    (3, 4): [(2, 1.759, 1.9041), (2, 0.855, 1.1588), (1, 0.5, 0.7056), None],
    (3, 5): [(2, 2.202, 2.1545), (2, 1.164, 1.4355), (2, 0.602, 0.785), None],
    (3, 6): [(2, 2.657, 2.443), (2, 1.5, 1.7451), (2, 0.839, 1.0385), (1, 0.5, 0.6283)],
    (3, 7): [(2, 3.121, 2.6117), (2, 1.852, 1.9643), (2, 1.132, 1.2824), (2, 0.601, 0.6958)],
    (4, 0): [(1, 0.5, 1), None, None, None],
    (4, 1): [(2, 0.6, 1.21), None, None, None],
    (4, 2): [(2, 0.803, 1.371), (1, 0.5, 1.0459), None, None],
    (4, 3): [(2, 1.065, 1.5865), (2, 0.557, 1.0753), None, None],
    (4, 4): [(2, 1.364, 1.8363), (2, 0.7, 1.248), (1, 0.5, 0.943), None],
    (4, 5): [(2, 1.686, 2.0743), (2, 0.893, 1.4701), (2, 0.551, 0.9807), None],
    (4, 6): [(2, 2.023, 2.3175), (2, 1.114, 1.7177), (2, 0.681, 1.1475), (1, 0.5, 0.8615)],
    (4, 7): [(2, 2.371, 2.533), (2, 1.353, 1.9516), (2, 0.858, 1.3604), (2, 0.549, 0.8996)],
    (5, 0): [(1, 0.5, 1), None, None, None],
    (5, 1): [(2, 0.5, 1.55), None, None, None],
    (5, 2): [(2, 0.82, 1.535), (1, 0.5, 0.963), None, None],
    (5, 3): [(2, 1.043, 1.9363), (2, 0.584, 1.0743), None, None],
    (5, 4): [(2, 1.52, 2.1742), (2, 0.795, 1.2832), (1, 0.5, 0.8131), None],
    (5, 5): [(2, 2.437, 2.1827), (2, 1.091, 1.4549), (2, 0.587, 0.8243), None],
    (5, 6): [(2, 3.732, 2.1681), (2, 1.469, 1.6116), (2, 0.801, 0.986), (1, 0.5, 0.6291)],
    (5, 7): [(2, 5.257, 2.0797), (2, 1.926, 1.6671), (2, 1.085, 1.1226), (2, 0.588, 0.6394)],
    (6, 0): [(1, 0.5, 1), None, None, None],
    (6, 1): [(2, 0.5, 1.55), None, None, None],
    (6, 2): [(2, 0.808, 1.5549), (1, 0.5, 0.9976), None, None],
    (6, 3): [(2, 1.32, 1.6647), (2, 0.592, 0.9399), None, None],
    (6, 4): [(2, 2.26, 1.6086), (2, 0.833, 1.0317), (1, 0.5, 0.665), None],
    (6, 5): [(2, 3.454, 1.5227), (2, 1.18, 1.103), (2, 0.591, 0.6425), None],
    (6, 6): [(2, 4.933, 1.5015), (2, 1.625, 1.1861), (2, 0.818, 0.7495), (1, 0.5, 0.4828)],
    (6, 7): [(2, 6.613, 1.484), (2, 2.155, 1.2405), (2, 1.124, 0.8615), (2, 0.59, 0.498)],
}


def xover_sections(family, slope, freq, fs, high_pass):
    """The enabled sections of a crossover, as sos rows."""
    rows = []
    if family == 7:
        return rows
    for stage in XOVER[(family, slope)]:
        if stage is None:
            continue
        order, q, m = stage
        f = f32(freq) / f32(m) if high_pass else f32(freq) * f32(m)
        if not f < f32(fs // 2):
            continue
        ftype = (HP1 if order == 1 else HP2) if high_pass else (LP1 if order == 1 else LP2)
        rows.append(design(ftype, 0.0, q, f, fs))
    return rows


def response(sos, freqs, fs):
    """dB and phase of a cascade at the given frequencies (Hz)."""
    if not sos:
        return np.zeros(len(freqs)), np.zeros(len(freqs))
    _, h = signal.sosfreqz(np.array(sos), worN=np.array(freqs, dtype=np.float64), fs=fs)
    with np.errstate(divide="ignore"):
        return 20.0 * np.log10(np.abs(h)), np.angle(h)


def log_axis(low, high, n):
    lo = math.log2(low)
    span = math.log2(high) - lo
    return [float(f32(2.0 ** (lo + j * span / (n - 1)))) for j in range(n)]


def g(x):
    return "%.17g" % x


def write_bqf(path):
    cases = []
    for fs in (48000, 96000):
        for ftype in range(14):
            gains = (6.0, -9.5) if ftype in (LS1, HS1, LS2, HS2, PEAK) else (0.0,)
            for gain in gains:
                for q, freq in ((0.707, 1000.0), (4.32, 63.5), (1.7, 15000.0)):
                    cases.append((ftype, gain, q, freq, fs))
    freqs = log_axis(10.0, 20000.0, 31)
    with open(path, "w") as out:
        out.write("# case type gain_dB Q freq_Hz fs points / b0 b1 b2 a1 a2 / per point: f dB phase\n")
        for ftype, gain, q, freq, fs in cases:
            sos = design(ftype, gain, q, freq, fs)
            pts = freqs + [float(f32(freq))]
            db, ph = response([sos], pts, fs)
            out.write("case %d %s %s %s %d %d\n" % (ftype, g(gain), g(q), g(freq), fs, len(pts)))
            out.write("coef %s %s %s %s %s\n" % tuple(g(c) for c in (sos[0], sos[1], sos[2], sos[4], sos[5])))
            for f, d, p in zip(pts, db, ph):
                out.write("%s %s %s\n" % (g(f), g(d), g(p)))


def write_xover(path):
    cases = [(fam, slope, 1000.0, 48000) for fam in range(7) for slope in range(8)]
    cases += [(1, 7, 12000.0, 48000), (3, 7, 9000.0, 48000), (6, 6, 40.0, 96000), (0, 5, 20000.0, 96000)]
    freqs = log_axis(10.0, 20000.0, 41)
    with open(path, "w") as out:
        out.write("# xover direction family slope freq_Hz fs points sections / per point: f dB\n")
        for fam, slope, freq, fs in cases:
            for direction in (0, 1):
                sos = xover_sections(fam, slope, freq, fs, direction == 1)
                db, _ = response(sos, freqs, fs)
                out.write("xover %d %d %d %s %d %d %d\n" % (direction, fam, slope, g(freq), fs, len(freqs), len(sos)))
                for f, d in zip(freqs, db):
                    out.write("%s %s\n" % (g(f), g(d)))


# One channel as the plot holds it: equaliser bands, then the low-pass (31)
# and the high-pass (32) crossover. (band, enable, type, gain, Q, freq)
CHANNEL_BANDS = [
    (0, 1, PEAK, 6.0, 1.41, 100.0),
    (1, 1, PEAK, -4.5, 4.32, 1250.0),
    (2, 1, LS2, 3.0, 0.707, 60.0),
    (3, 1, HS1, -6.0, 0.707, 6000.0),
    (4, 0, PEAK, 12.0, 2.0, 3000.0),
    (5, 1, NOTCH, 0.0, 8.0, 400.0),
    (6, 1, AP2, 0.0, 0.9, 2500.0),
    (7, 1, PEAK, 2.0, 0.5, 23999.0),
    (30, 1, HS2, 4.0, 0.9, 10000.0),
]
# (band, enable, direction, family, freq, slope)
CHANNEL_XOVERS = [
    (31, 1, 0, 2, 8000.0, 3),
    (32, 1, 1, 0, 80.0, 2),
]


def write_channel(path, fs):
    freqs = log_axis(20.0, 20000.0, 800)
    eq = [design(t, gain, q, f, fs) for _, en, t, gain, q, f in CHANNEL_BANDS if en and f32(f) < f32(fs // 2)]
    xo = []
    for _, en, direction, fam, f, slope in CHANNEL_XOVERS:
        if en:
            xo += xover_sections(fam, slope, f, fs, direction == 1)
    all_db, _ = response(eq + xo, freqs, fs)
    xo_db, _ = response(xo, freqs, fs)
    with open(path, "w") as out:
        out.write("# channel at fs; bqf band enable type gain Q freq; xover band enable direction family freq slope;\n")
        out.write("# per point: f, dB of the whole cascade, dB of the crossovers alone\n")
        out.write("fs %d\n" % fs)
        for b in CHANNEL_BANDS:
            out.write("bqf %d %d %d %s %s %s\n" % (b[0], b[1], b[2], g(b[3]), g(b[4]), g(b[5])))
        for x in CHANNEL_XOVERS:
            out.write("xover %d %d %d %d %s %d\n" % (x[0], x[1], x[2], x[3], g(x[4]), x[5]))
        out.write("points %d\n" % len(freqs))
        for f, a, x in zip(freqs, all_db, xo_db):
            out.write("%s %s %s\n" % (g(f), g(a), g(x)))


if __name__ == "__main__":
    write_bqf("bqf_golden.txt")
    write_xover("xover_golden.txt")
    write_channel("channel_golden_48k.txt", 48000)
    write_channel("channel_golden_96k.txt", 96000)
