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
  osc_blast.py structured <port> <count> <seed> [rate] [cache]
      messages and bundles built by their structure, most then mutated:
      padding that is not NUL, missing terminators, hostile sizes,
      truncation, bit flips, nested and broken bundles (rate: a second,
      default 40000; cache: a file that keeps the datagrams made, so that
      several runs send the same ones without making them again)
  osc_blast.py shifted <port>
      the 32-byte datagram whose string padding "A\0XX" once made the
      parser read far past the datagram
  osc_blast.py bundles <port> <rate> <seconds>
      65 KB bundles packed with 5457 empty messages, <rate> a second
  osc_blast.py wide <port> <count> <rate>
      datagrams of 65504 bytes, each one message with 65498 arguments of
      type 'T' (no bytes in the datagram, a slot each once parsed)
  osc_blast.py gaze <host> <port> <x> <y> <trigger> <state>
      one gaze message to an IPv4 or IPv6 address (oscsend sends over IPv4
      only)
"""
import os
import pickle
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


class Built:
    """Bytes with the places a mutation aims at: string terminators, their
    padding bytes and 4-byte size fields."""

    def __init__(self, data=b"", marks=()):
        self.data, self.marks = bytes(data), list(marks)

    def __add__(self, other):
        n = len(self.data)
        return Built(self.data + other.data, self.marks + [(k, p + n) for k, p in other.marks])


def built_string(text):
    raw = text + b"\0"
    padding = -len(raw) % 4
    marks = [("term", len(text))] + [("pad", len(raw) + i) for i in range(padding)]
    return Built(raw + b"\0" * padding, marks)


def built_message(rnd):
    address = rnd.choice([b"/regard/position", b"/", b"/a/b", b"/regard/Position",
                          b"/" + bytes(rnd.randrange(33, 127) for _ in range(rnd.randrange(0, 12)))])
    tags, args = ",", Built()
    for _ in range(rnd.randrange(0, 9)):
        tag = rnd.choice("iiiifsbhdtTFNIcmrS[]")
        tags += tag
        if tag in "ifcmr":
            args += Built(struct.pack(">i", rnd.randrange(-(1 << 31), 1 << 31)))
        elif tag in "hdt":
            args += Built(struct.pack(">q", rnd.randrange(-(1 << 63), 1 << 63)))
        elif tag in "sS":
            args += built_string(bytes(rnd.randrange(1, 256) for _ in range(rnd.randrange(0, 10))))
        elif tag == "b":
            blob = bytes(rnd.randrange(256) for _ in range(rnd.randrange(0, 10)))
            args += Built(struct.pack(">i", len(blob)), [("size", 0)]) + Built(blob + b"\0" * (-len(blob) % 4))
    if rnd.random() < 0.3:
        tags, args = ",iiii", Built(struct.pack(">iiii", rnd.randrange(2000), rnd.randrange(2000),
                                                 rnd.randrange(3), rnd.randrange(6)))
    return built_string(address) + built_string(tags.encode()) + args


def built_bundle(rnd, depth):
    out = built_string(b"#bundle") + Built(struct.pack(">II", rnd.randrange(1 << 32), rnd.randrange(1 << 32)))
    for _ in range(rnd.randrange(0, 5)):
        element = built_element(rnd, depth + 1)
        out += Built(struct.pack(">i", len(element.data)), [("size", 0)]) + element
    return out


def built_element(rnd, depth=0):
    if depth < 4 and rnd.random() < 0.3:
        return built_bundle(rnd, depth)
    return built_message(rnd)


HOSTILE_SIZES = [-4, -1, 0, 1, 2, 3, 5, 0x7FFFFFFC, 0x7FFFFFFF, -0x80000000, 0x40000000, 65536, 65532]


def mutate(rnd, b):
    d = bytearray(b.data)
    kind = rnd.randrange(8)
    pick = lambda k: [p for m, p in b.marks if m == k]
    if kind == 0 and pick("pad"):  # padding that is not NUL
        d[rnd.choice(pick("pad"))] = rnd.randrange(1, 256)
    elif kind == 1 and pick("term"):  # a string without its terminator
        at = rnd.choice(pick("term"))
        for i in range(at, (at + 4) // 4 * 4):
            d[i] = rnd.randrange(1, 256)
    elif kind == 2 and pick("size"):  # a size that lies
        at = rnd.choice(pick("size"))
        value = rnd.choice(HOSTILE_SIZES + [len(d) - at, len(d) - at - 4, len(d)])
        d[at:at + 4] = struct.pack(">I", value & 0xFFFFFFFF)
    elif kind == 3:  # cut short, on a word boundary or not
        d = d[:rnd.randrange(len(d) + 1)]
    elif kind == 4:  # bit flips
        for _ in range(rnd.randrange(1, 6)):
            if d:
                d[rnd.randrange(len(d))] ^= 1 << rnd.randrange(8)
    elif kind == 5:  # deeply nested, the innermost broken
        inner = bytes(d[:max(4, len(d) - 4 * rnd.randrange(1, 4))])
        levels = min(rnd.randrange(1, 400), (60000 - len(inner)) // 20)
        head = pad(b"#bundle") + struct.pack(">II", 0, 1)
        d = bytearray(b"".join(head + struct.pack(">i", len(inner) + 20 * (levels - 1 - i))
                               for i in range(levels)) + inner)
    elif kind == 6:  # an element size that runs past the bundle
        d = bytearray(bundle([bytes(d)]))
        d[16:20] = struct.pack(">I", (len(d) - 20 + 4 * rnd.randrange(1, 1000)) & 0xFFFFFFFF)
    else:  # bytes added at the end
        d += bytes(rnd.randrange(256) for _ in range(rnd.randrange(1, 12)))
    return bytes(d)


def structured_datagram(rnd):
    b = built_element(rnd)
    if rnd.random() < 0.1:
        return b.data
    d = mutate(rnd, b)
    if rnd.random() < 0.2:
        d = mutate(rnd, Built(d))
    return d[:65507]


def shifted_layout():
    return pad(b"/") + pad(b",sibb") + b"A\0XX" + struct.pack(">iiII", 256, 4, 0x7FFFFFF0, 0)


def empty_messages_bundle():
    return bundle([pad(b"/") + pad(b",")] * 5457)


def wide_message():
    return pad(b"/t") + pad(b"," + b"T" * 65498)


def paced(s, to, datagrams, rate):
    start = time.monotonic()
    sent = 0
    for i, d in enumerate(datagrams):
        try:
            s.sendto(d, to)
            sent += 1
        except OSError:
            pass  # a datagram the loopback refuses (too long) is not sent
        if i % 20 == 19:
            lag = start + (i + 1) / rate - time.monotonic()
            if lag > 0:
                time.sleep(lag)
    return sent, time.monotonic() - start


def main():
    mode = sys.argv[1]
    if mode == "gaze":
        host, port = sys.argv[2], int(sys.argv[3])
        family, _, _, _, to = socket.getaddrinfo(host, port, type=socket.SOCK_DGRAM)[0]
        socket.socket(family, socket.SOCK_DGRAM).sendto(gaze(*map(int, sys.argv[4:8])), to)
        return
    port = int(sys.argv[2])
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
    elif mode == "structured":
        count, rnd = int(sys.argv[3]), random.Random(int(sys.argv[4]))
        rate = float(sys.argv[5]) if len(sys.argv) > 5 else 40000
        cache = sys.argv[6] if len(sys.argv) > 6 else None
        if cache and os.path.exists(cache):
            with open(cache, "rb") as f:
                datagrams = pickle.load(f)
        else:
            datagrams = [structured_datagram(rnd) for _ in range(count)]
            if cache:
                with open(cache, "wb") as f:
                    pickle.dump(datagrams, f)
        sent, took = paced(s, to, datagrams, rate)
        print(f"sent {sent} structured datagrams in {took:.2f} s")
    elif mode == "shifted":
        s.sendto(shifted_layout(), to)
    elif mode == "bundles":
        rate, seconds = float(sys.argv[3]), float(sys.argv[4])
        flood = empty_messages_bundle()
        sent, took = paced(s, to, (flood for _ in range(int(rate * seconds))), rate)
        print(f"sent {sent} bundles of {len(flood)} bytes in {took:.2f} s")
    elif mode == "wide":
        count, rate = int(sys.argv[3]), float(sys.argv[4])
        wide = wide_message()
        # Paced datagram by datagram: a burst would mostly overflow the
        # socket's buffer, each datagram being 64 KB.
        start, sent = time.monotonic(), 0
        for i in range(count):
            lag = start + i / rate - time.monotonic()
            if lag > 0:
                time.sleep(lag)
            try:
                s.sendto(wide, to)
                sent += 1
            except OSError:
                pass
        took = time.monotonic() - start
        print(f"sent {sent} datagrams of {len(wide)} bytes in {took:.2f} s")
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
