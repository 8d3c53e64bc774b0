#!/usr/bin/env python3
"""Prints, for each frequency given, the largest share of a 0.1 s block's
sounding part's energy found at that frequency anywhere in a sound file
(parts under 50 ms are left out): near 1 for a pure
tone that sounded, near 0 for one that never did.

Usage: tones_in_wave.py FILE FREQ...   (the file is read through sox)
"""
import array
import math
import subprocess
import sys

RATE = 8000
BLOCK = RATE // 10
MIN_SOUND = RATE // 20


def samples(path):
    raw = subprocess.run(
        ["sox", "-V1", path, "-t", "raw", "-r", str(RATE), "-c", "1", "-b", "16",
         "-e", "signed-integer", "-"],
        check=True, stdout=subprocess.PIPE).stdout
    data = array.array("h")
    data.frombytes(raw[: len(raw) // 2 * 2])
    if sys.byteorder == "big":
        data.byteswap()
    return data


def share(block, freq):
    coeff = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for x in block:
        s1, s2 = x + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    energy = sum(x * x for x in block)
    return 2 * power / (len(block) * energy)


def main():
    path, freqs = sys.argv[1], [float(f) for f in sys.argv[2:]]
    data = samples(path)
    best = {f: 0.0 for f in freqs}
    for start in range(0, len(data) - BLOCK + 1, BLOCK):
        block = data[start:start + BLOCK]
        loud = [i for i, x in enumerate(block) if abs(x) >= 300]
        # Only the part that sounds, and only when it is long enough to tell
        # tones apart: a few milliseconds of a tone that starts or stops at
        # the block's edge spread over every frequency near it.
        if not loud or loud[-1] - loud[0] < MIN_SOUND:
            continue
        block = block[loud[0]:loud[-1] + 1]
        for f in freqs:
            best[f] = max(best[f], share(block, f))
    for f in freqs:
        print(f"{f:g} {best[f]:.3f}")


if __name__ == "__main__":
    main()
