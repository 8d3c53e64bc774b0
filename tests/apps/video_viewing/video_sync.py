#!/usr/bin/env python3
"""Picture against sound, both on the wall clock, for a program that plays
videos whose white flashes coincide with gaps in their tone.

  video_sync.py probe WAVE X Y LOG
      Until SIGTERM: reads the screen pixel (X, Y) every 2 ms and writes
      "on T" to LOG when it turns bright; also follows the growth of the
      wave file OpenAL Soft writes in real time, and writes "origin T", the
      wall time of its first sample, on exit.
  video_sync.py check WAVE LOG KEYS FREQ...
      KEYS holds "Return T" and "BackSpace T" lines: the recorded playbacks,
      one per FREQ in order. For each, every flash shown in it must be
      matched by the start of a gap in the sound within 60 ms, and every
      0.1 s outside the gaps must hold that video's tone.
"""
import array
import ctypes
import math
import os
import signal
import struct
import subprocess
import sys
import time

# The tone reader is shared by the sound scripts, in tests/support.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import tones_in_wave  # noqa: E402
from tones_in_wave import RATE, samples  # noqa: E402

SYNC_LIMIT = 0.06
GAP_LENGTH = 0.2   # the fixture videos' gaps and flashes


def wave_layout(path):
    """(offset of the data, bytes per second) or None while incomplete."""
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError:
        return None
    if len(head) < 12 or head[:4] != b"RIFF":
        return None
    pos, per_second = 12, None
    while pos + 8 <= len(head):
        kind, size = head[pos:pos + 4], struct.unpack("<I", head[pos + 4:pos + 8])[0]
        if kind == b"fmt " and pos + 16 <= len(head):
            per_second = struct.unpack("<I", head[pos + 16:pos + 20])[0]
        if kind == b"data":
            return (pos + 8, per_second) if per_second else None
        pos += 8 + size + (size & 1)
    return None


def probe(wave, x, y, log_path):
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("probe: no display")
    root = x11.XDefaultRootWindow(display)

    log = open(log_path, "w", buffering=1)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    layout, origin, bright = None, None, False
    while not stop:
        now = time.time()
        image = x11.XGetImage(display, root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if image:
            value = x11.XGetPixel(image, 0, 0)
            x11.XDestroyImage(image)
            level = max(value >> 16 & 255, value >> 8 & 255, value & 255)
            if level > 160 and not bright:
                log.write(f"on {now:.4f}\n")
            bright = level > 160 if level > 160 or level < 60 else bright
        # The writer keeps pace with the clock and never runs ahead of it:
        # the smallest "now - seconds written" is the time of sample 0.
        layout = layout or wave_layout(wave)
        if layout:
            try:
                written = (os.path.getsize(wave) - layout[0]) / layout[1]
                origin = min(origin, now - written) if origin is not None else now - written
            except OSError:
                pass
        time.sleep(0.002)
    if origin is not None:
        log.write(f"origin {origin:.4f}\n")


def share(block, freq):
    """Share of the block's energy at freq; 0 for silence."""
    if sum(v * v for v in block) < len(block) * 300 ** 2 / 4:
        return 0.0
    return tones_in_wave.share(block, freq)


def gap_starts(data):
    """Wave times (s) where a tone falls silent for at least 50 ms."""
    win = RATE // 200  # 5 ms
    loud = [max(abs(v) for v in data[i:i + win]) > 1000 for i in range(0, len(data) - win, win)]
    starts = []
    for i in range(1, len(loud) - 10):
        if loud[i - 1] and not any(loud[i:i + 10]):
            starts.append(i * win / RATE)
    return starts


def check(wave, log_path, keys_path, freqs):
    flashes, origin = [], None
    for line in open(log_path):
        kind, t = line.split()
        if kind == "on":
            flashes.append(float(t))
        elif kind == "origin":
            origin = float(t)
    if origin is None:
        sys.exit("FAIL: the wave file was never written")
    returns = [float(l.split()[1]) for l in open(keys_path) if l.startswith("Return")]
    ends = [float(l.split()[1]) for l in open(keys_path) if l.startswith("BackSpace")]
    if len(returns) != len(freqs) or len(ends) != len(freqs):
        sys.exit("FAIL: keys log does not match the videos")
    data = samples(wave)
    gaps = [origin + g for g in gap_starts(data)]
    failed = False
    for k, (start, end, freq) in enumerate(zip(returns, ends, freqs), 1):
        shown = [f for f in flashes if start + 0.05 < f < end]
        if not shown:
            print(f"video {k}: no flash seen while recorded")
            failed = True
        for f in shown:
            nearest = min(gaps, key=lambda g: abs(g - f), default=None)
            offset = None if nearest is None else nearest - f
            print(f"video {k}: flash at +{f - start:.3f} s, sound gap at "
                  f"{'none' if offset is None else f'{offset * 1000:+.0f} ms'}")
            if offset is None or abs(offset) > SYNC_LIMIT:
                failed = True
        # The tone over the whole recorded playback, gaps left out.
        silent = []
        t = start + 0.15
        while t + 0.1 <= end:
            if not any(f - 0.05 < t + 0.1 and t < f + GAP_LENGTH + 0.05 for f in shown):
                first = int((t - origin) * RATE)
                block = data[first:first + RATE // 10]
                if len(block) < RATE // 10 or share(block, freq) < 0.3:
                    silent.append(round(t - start, 2))
            t += 0.1
        if silent:
            print(f"video {k}: {freq:g} Hz missing at +{silent} s of its recorded playback")
            failed = True
        else:
            print(f"video {k}: {freq:g} Hz over its whole recorded playback ({end - start:.1f} s)")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if sys.argv[1] == "probe":
        probe(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4], [float(f) for f in sys.argv[5:]])
