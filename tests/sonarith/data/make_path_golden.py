#!/usr/bin/python3
"""Makes the golden response of the signal-path test chain.

The chain In -> PEQ -> high-pass -> low-pass -> Gain -> Mixer input 1 -> Out
is designed here afresh (cookbook sections and crossover stages from
make_golden.py, always at 48000 Hz) and evaluated with scipy.signal.sosfreqz;
the gain and the mixer's linear factor add 20 log10 terms. The grid is
log10-spaced from low to high.

Run from this folder: /usr/bin/python3 make_path_golden.py
"""
import math

import numpy as np

from make_golden import design, f32, g, response, xover_sections

FS = 48000

# enable, type, gain_dB, Q, freq_Hz; the last two bands add nothing (off, and at fs / 2).
PEQ_BANDS = [
    (1, 9, 6.0, 1.4, 100.0),     # PEAK
    (1, 7, -3.0, 0.7, 60.0),     # LS2
    (1, 4, 4.0, 0.707, 8000.0),  # HS1
    (1, 10, 0.0, 8.0, 3150.0),   # NOTCH
    (0, 9, 12.0, 2.0, 1000.0),
    (1, 9, 12.0, 2.0, 24000.0),
]
# kind (0 low-pass, 1 high-pass), family, slope, freq_Hz
XOVERS = [(1, 2, 3, 80.0), (0, 0, 2, 5000.0)]
GAIN_DB = -4.5
MIXER_GAIN = 0.5

GRIDS = [(20.0, 20000.0, 61), (1000.0, 20000.0, 1)]


def grid(low, high, n):
    lo = math.log10(f32(low))
    step = (math.log10(f32(high)) - lo) / (n - 1) if n > 1 else 0.0
    return [float(f32(10.0 ** (lo + j * step))) for j in range(n)]


def chain_db(freqs):
    sos = [design(t, gain, q, f, FS) for en, t, gain, q, f in PEQ_BANDS if en and f32(f) < f32(FS // 2)]
    for kind, fam, slope, f in XOVERS:
        sos += xover_sections(fam, slope, f, FS, kind == 1)
    db, _ = response(sos, freqs, FS)
    return db + GAIN_DB + 20.0 * math.log10(MIXER_GAIN)


def main():
    with open("path_golden.txt", "w") as out:
        out.write("# path chain: peq enable type gain Q freq; xover kind family slope freq; gain dB; mixer in 1 gain\n")
        out.write("# per grid: low high points, then per point: f dB\n")
        for b in PEQ_BANDS:
            out.write("peq %d %d %s %s %s\n" % (b[0], b[1], g(b[2]), g(b[3]), g(b[4])))
        for x in XOVERS:
            out.write("xover %d %d %d %s\n" % (x[0], x[1], x[2], g(x[3])))
        out.write("gain %s\n" % g(GAIN_DB))
        out.write("mixer %s\n" % g(MIXER_GAIN))
        for low, high, n in GRIDS:
            freqs = grid(low, high, n)
            out.write("grid %s %s %d\n" % (g(low), g(high), n))
            for f, d in zip(freqs, chain_db(np.array(freqs))):
                out.write("%s %s\n" % (g(f), g(d)))


if __name__ == "__main__":
    main()
