#!/usr/bin/env python3
"""One gaze program under hostile input on its port, measured.

  gaze_flood.py <program> <executable> <frame_times.so> <work folder> <fuzz count>

The flood: 65 KB bundles of 5457 empty messages, 2000 a second for 10 s.
Reported: updates a second before it, in its slowest second, on average in
it and in the second after it; the longest time between two frames in it;
memory before, at its peak and after; how long a valid gaze message sent as
the flood ends takes to show on the console (gaze_curve, zone_reveal).
Then <fuzz count> datagrams built by their structure and mutated, at 40000
a second: the program must still run, its memory growth is reported, and a
valid message must still show.
"""
import os
import re
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.environ["SUITE_SOURCE_DIR"], "tests", "gaze"))
import osc_blast  # noqa: E402

PORT = 12345
TO = ("127.0.0.1", PORT)


def rss(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def wait_for(test, seconds, step=0.01):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(step)
    return test()


class Program:
    def __init__(self, name, exe, preload, work):
        self.name, self.work = name, work
        self.frames = os.path.join(work, name + ".frames")
        self.out = os.path.join(work, name + ".out")
        self.err = os.path.join(work, name + ".err")
        env = dict(os.environ, FRAME_TIMES=self.frames, LD_PRELOAD=preload)
        self.process = subprocess.Popen(["stdbuf", "-oL", exe], env=env,
                                        stdout=open(self.out, "w"), stderr=open(self.err, "w"))
        bound = lambda: subprocess.run(["ss", "-Hlun", f"sport = :{PORT}"], capture_output=True,
                                       text=True).stdout.strip() != ""
        if not wait_for(bound, 30, 0.05):
            sys.exit(f"{name} did not bind UDP port {PORT}")
        wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                                        capture_output=True).returncode == 0, 30, 0.05)
        subprocess.run(["xdotool", "mousemove", "--sync", "10", "10", "mousemove", "--sync", "500", "400"])
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.tag = 4000

    def alive(self):
        return self.process.poll() is None

    def console_has(self, pattern, since):
        with open(self.out, errors="replace") as f:
            f.seek(since)
            return re.search(pattern, f.read(), re.M) is not None

    def valid_message_delay(self, limit=5.0):
        """Seconds until a valid gaze message shows; None where nothing shows."""
        if self.name not in ("gaze_curve", "zone_reveal"):
            return None
        self.tag += 1
        since = os.path.getsize(self.out)
        start = time.monotonic()
        while time.monotonic() - start < limit:
            if self.name == "gaze_curve":
                self.socket.sendto(osc_blast.gaze(self.tag, 333, 0, 3), TO)
                pattern = rf"^3 a: {self.tag} b : "
            else:  # the throttle drops what comes within 10 updates of a used message
                self.socket.sendto(osc_blast.gaze(0, 0, self.tag, 0), TO)
                pattern = rf"^ a: {self.tag}$"
            if wait_for(lambda: self.console_has(pattern, since), 0.02, 0.002):
                if self.name == "zone_reveal":
                    self.socket.sendto(osc_blast.gaze(0, 0, 0, 0), TO)
                return time.monotonic() - start
        return float("inf")

    def frame_times(self):
        with open(self.frames) as f:
            return [float(line) for line in f if line.strip()]

    def stop(self):
        self.process.terminate()
        self.process.wait(20)
        with open(self.err, errors="replace") as f:
            tally = [line.strip() for line in f if "closed UDP port" in line]
        return tally[-1] if tally else "(no tally)"


def sample_rss(program, samples, stop):
    while not stop.is_set() and program.alive():
        samples.append((time.monotonic(), rss(program.process.pid)))
        time.sleep(0.1)


def count(times, a, b):
    return sum(1 for t in times if a <= t < b)


def main():
    name, exe, preload, work, fuzz_count = sys.argv[1:6]
    fuzz_count = int(fuzz_count)
    p = Program(name, exe, preload, work)
    time.sleep(3)
    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=sample_rss, args=(p, samples, stop))
    sampler.start()
    time.sleep(0.5)

    flood = osc_blast.empty_messages_bundle()
    start = time.monotonic()
    sent, took = osc_blast.paced(p.socket, TO, (flood for _ in range(20000)), 2000)
    end = time.monotonic()
    delay = p.valid_message_delay()
    time.sleep(3)
    stop.set()
    sampler.join()
    if not p.alive():
        sys.exit(f"{name} ended in the flood")

    times = p.frame_times()
    before = count(times, start - 3, start) / 3
    seconds = [count(times, start + i, start + i + 1) for i in range(int(end - start))]
    inside = [t for t in times if start <= t < end]
    gaps = [b - a for a, b in zip([start] + inside, inside + [end])]
    after = count(times, end, end + 1)
    rss_before = max(k for t, k in samples if t < start)
    rss_peak = max(k for t, k in samples)
    rss_after = samples[-1][1]
    print(f"{name}: flood of {sent} bundles of {len(flood)} bytes in {took:.1f} s "
          f"({sent / took:.0f} a second)")
    print(f"  updates a second: {before:.0f} before; in the flood {min(seconds)} in its slowest second, "
          f"{len(inside) / (end - start):.0f} on average (target at least 5); {after} in the second after")
    print(f"  longest time between two frames in the flood: {max(gaps) * 1000:.0f} ms")
    print(f"  memory: {rss_before / 1024:.0f} MB before, {rss_peak / 1024:.0f} MB at the peak "
          f"(+{(rss_peak - rss_before) / 1024:.1f} MB, target under 100), {rss_after / 1024:.0f} MB after")
    if delay is not None:
        print(f"  a valid gaze message sent as the flood ended showed after {delay * 1000:.0f} ms "
              f"(target within 1000)")

    if fuzz_count:
        rnd = osc_blast.random.Random(29)
        rss_start = rss(p.process.pid)
        made = time.monotonic()
        datagrams = [osc_blast.structured_datagram(rnd) for _ in range(fuzz_count)]
        made = time.monotonic() - made
        sent, took = osc_blast.paced(p.socket, TO, datagrams, 40000)
        time.sleep(0.5)
        if not p.alive():
            sys.exit(f"{name} ended in the structured fuzz")
        rss_end = rss(p.process.pid)
        delay = p.valid_message_delay()
        shown = "" if delay is None else f"; a valid message then showed after {delay * 1000:.0f} ms"
        print(f"  structured fuzz: {sent} datagrams in {took:.1f} s (made in {made:.0f} s); still running; "
              f"memory {rss_start / 1024:.0f} MB -> {rss_end / 1024:.0f} MB{shown}")
    print("  " + p.stop())


if __name__ == "__main__":
    main()
