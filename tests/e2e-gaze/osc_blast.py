#!/usr/bin/env python3
"""Sends OSC datagrams at a program's UDP port for the robustness tests.

  osc_blast.py fuzz <port> <count> <seed>
      random and mutated datagrams: truncated, wrong type tags, oversized,
      bundles nested and broken
  osc_blast.py flood <port> <rate> <seconds> <state>
      valid "/regard/position" messages at <rate> a second; argument 0
      counts the messages sent (mod 100000), the last one is exactly 99999
  osc_blast.py triggers <port> <trigger>...
      one gaze message per trigger (argument 2), all within a millisecond
"""
import random
import socket
import struct
import sys
import time


def pad(b):
    b += b"\0"
    return b + b"\0" * (-len(b) % 4)


def message(address, args):
    tags, data = ",", b""
    for tag, value in args:
        tags += tag
        if tag == "i":
            data += struct.pack(">i", value)
        elif tag == "f":
            data += struct.pack(">f", value)
        elif tag == "h":
            data += struct.pack(">q", value)
        elif tag == "s":
            data += pad(value.encode())
        elif tag == "b":
            data += struct.pack(">i", len(value)) + value + b"\0" * (-len(value) % 4)
    return pad(address.encode()) + pad(tags.encode()) + data


def bundle(elements):
    out = pad(b"#bundle") + struct.pack(">II", 0, 1)
    for e in elements:
        out += struct.pack(">i", len(e)) + e
    return out


def gaze(x, y, trigger, state):
    return message("/regard/position", [("i", x), ("i", y), ("i", trigger), ("i", state)])


def random_datagram(rnd):
    kind = rnd.randrange(9)
    good = gaze(rnd.randrange(-5, 2000), rnd.randrange(-5, 2000), rnd.randrange(3), rnd.randrange(6))
    if kind == 0:  # truncated anywhere
        return good[: rnd.randrange(len(good))]
    if kind == 1:  # wrong or unknown type tags
        tags = "".join(rnd.choice("ifshbdtTFNI[]QZ\0,") for _ in range(rnd.randrange(1, 9)))
        return pad(b"/regard/position") + pad(("," + tags).encode()) + bytes(rnd.randrange(0, 40))
    if kind == 2:  # type tags without the comma
        return pad(b"/regard/position") + pad(b"iiii") + bytes(16)
    if kind == 3:  # oversized: near the largest UDP payload
        return good + bytes(rnd.randrange(8000, 65000) // 4 * 4)
    if kind == 4:  # nested bundles, the innermost broken
        inner = good[: rnd.randrange(4, len(good))]
        for _ in range(rnd.randrange(1, 30)):
            inner = bundle([good, inner])
        return inner
    if kind == 5:  # bundle whose element sizes lie
        b = bundle([good, good])
        pos = 16 if rnd.random() < 0.5 else 20 + len(good)
        return b[:pos] + struct.pack(">i", rnd.choice([-1, -4, 0, 3, 1 << 30, len(b)])) + b[pos + 4:]
    if kind == 6:  # random bytes
        return bytes(rnd.randrange(256) for _ in range(rnd.randrange(0, 200)))
    if kind == 7:  # blob claiming more than there is
        return pad(b"/regard/position") + pad(b",b") + struct.pack(">i", rnd.randrange(1, 1 << 31))
    d = bytearray(rnd.choice([good, bundle([good, bundle([good])])]))  # byte flips
    for _ in range(rnd.randrange(1, 8)):
        d[rnd.randrange(len(d))] = rnd.randrange(256)
    return bytes(d)


def main():
    mode, port = sys.argv[1], int(sys.argv[2])
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    to = ("127.0.0.1", port)
    if mode == "fuzz":
        count, rnd = int(sys.argv[3]), random.Random(int(sys.argv[4]))
        start = time.monotonic()
        for i in range(count):
            s.sendto(random_datagram(rnd), to)
            # About 40000 a second, so the socket's buffer is not what drops them.
            if i % 40 == 39:
                lag = start + (i + 1) / 40000 - time.monotonic()
                if lag > 0:
                    time.sleep(lag)
    elif mode == "triggers":
        for t in sys.argv[3:]:
            s.sendto(gaze(0, 0, int(t), 0), to)
    elif mode == "flood":
        rate, seconds, state = int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
        total = int(rate * seconds)
        start = time.monotonic()
        for i in range(total):
            x = 99999 if i == total - 1 else i % 99999
            s.sendto(gaze(x, 500, 0, state), to)
            if i % 20 == 19:
                lag = start + (i + 1) / rate - time.monotonic()
                if lag > 0:
                    time.sleep(lag)
        print(f"sent {total} in {time.monotonic() - start:.2f} s")


if __name__ == "__main__":
    main()
