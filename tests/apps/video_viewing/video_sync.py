#!/usr/bin/env python3
"""Picture against sound for a program that plays videos whose white
flashes coincide with gaps in their tone, measured on the sound output's own
sample clock, so that neither the machine's load nor this script's timing
can move the result.

  video_sync.py check WAVE CLOCKLOG VIDEO...
      WAVE is what OpenAL Soft's wave writer wrote; CLOCKLOG the players'
      clock log (OF_VIDEO_CLOCK_LOG). Each VIDEO is
      FILE:FLASHES:FREQ:SPANS:UNTIL, for example
      movie1.mp4:45@1.5,75@2.5:440:1-4:3 — each flash's first frame (its
      index in the video stream, at 30 frames a second) and its start on
      the movie's timeline, the tone, the spans of movie time it sounds in
      (gaps at the flashes left out), and the movie time up to which the
      sound is checked (the recorded part). The last playback of each file
      is checked:

      - each flash: the player's log gives, for the frame that shows it,
        the frame's own time and, read at one instant, the movie time of
        the sound then heard and the wave writer's clock (seconds of sound
        written). So the flash is due at writer time
            clock - (sound time - frame time);
        the gap in the tone must start in the wave file within 60 ms of it.
        (When the machine was too busy for that frame to be taken, the
        flash's next frame stands in, its time less the frames between);
      - the player's clock follows the sound: at every frame it took while
        the sound played, its playing time is within 60 ms of the sound's;
      - the tone sounds over the spans given, and nothing outside them,
        from the playback's first frame to UNTIL.
"""
import os
import sys

# The tone reader is shared by the sound scripts, in tests/support.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import tones_in_wave  # noqa: E402
from tones_in_wave import RATE, samples  # noqa: E402

SYNC_LIMIT = 0.06
GAP_LENGTH = 0.2   # the fixture videos' gaps and flashes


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


def playbacks(log_path):
    """{file name: [frames of its last playback]}, each frame a dict."""
    last = {}
    for line in open(log_path):
        parts = line.split()
        if len(parts) < 2:
            continue
        if parts[-1] == "play":
            last[os.path.basename(" ".join(parts[:-1]))] = []
            continue
        at = parts.index("frame")
        name = os.path.basename(" ".join(parts[:at]))
        index, time, _, clock, _, sound, writer = parts[at + 1:at + 8]
        frame = {"index": int(index), "time": float(time), "clock": float(clock),
                 "sound": None if sound == "-" else float(sound),
                 "writer": None if writer == "-" else int(writer) / 1e9}
        last.setdefault(name, []).append(frame)
    return last


def check(wave, log_path, videos):
    data = samples(wave)
    gaps = gap_starts(data)
    runs = playbacks(log_path)
    failed = False
    for video in videos:
        name, flashes, freq, spans, until = video.split(":")
        until = float(until)
        flashes = [(int(f.split("@")[0]), float(f.split("@")[1])) for f in flashes.split(",") if f]
        freq = float(freq)
        spans = [tuple(float(v) for v in s.split("-")) for s in spans.split(",") if s]
        frames = runs.get(name)
        if not frames:
            print(f"{name}: never played")
            failed = True
            continue
        heard = [f for f in frames if f["sound"] is not None and f["writer"] is not None]
        if not heard:
            print(f"{name}: no frame was taken while its sound played")
            failed = True
            continue
        # The writer's time of a movie time, from the frame nearest to it.
        def writer_time(movie_time):
            f = min(heard, key=lambda f: abs(f["sound"] - movie_time))
            return f["writer"] - (f["sound"] - movie_time)

        for index, start in flashes:
            shown = [f for f in frames if index <= f["index"] < index + GAP_LENGTH * 30]
            if not shown or shown[0]["sound"] is None:
                print(f"{name}: the flash at {start:g} s was {'not shown' if not shown else 'shown without sound'}")
                failed = True
                continue
            f = shown[0]
            due = f["writer"] - (f["sound"] - (f["time"] - (f["index"] - index) / 30))
            nearest = min(gaps, key=lambda g: abs(g - due), default=None)
            offset = None if nearest is None else nearest - due
            print(f"{name}: flash at {start:g} s (frame {f['index']}), sound gap at "
                  f"{'none' if offset is None else f'{offset * 1000:+.0f} ms'}")
            if offset is None or abs(offset) > SYNC_LIMIT:
                failed = True
        apart = max(abs(f["clock"] - f["sound"]) for f in heard)
        print(f"{name}: playing time at most {apart * 1000:.0f} ms from the sound's over {len(heard)} frames")
        if apart > SYNC_LIMIT:
            failed = True
        # The tone over its spans, within the playback, gaps left out.
        first, last = frames[0]["time"], min(frames[-1]["time"], until)
        silent = []
        for begin, end in spans:
            t = max(begin, first) + 0.1
            while t + 0.1 <= min(end, last):
                if not any(g - 0.05 < t + 0.1 and t < g + GAP_LENGTH + 0.05 for _, g in flashes):
                    at = int(writer_time(t) * RATE)
                    block = data[at:at + RATE // 10]
                    if len(block) < RATE // 10 or share(block, freq) < 0.3:
                        silent.append(round(t, 2))
                t += 0.1
        if silent:
            print(f"{name}: {freq:g} Hz missing at movie times {silent} s")
            failed = True
        else:
            print(f"{name}: {freq:g} Hz over its spans {spans} (played {first:.2f} to {last:.2f} s)")
        # Silence where the tone is not meant to sound (before a late start,
        # in a hole), a quarter second clear of the spans' ends.
        loud = []
        t = max(first, 0.0) + 0.25
        while t + 0.1 <= last - 0.25:
            if not any(b - 0.25 < t + 0.1 and t < e + 0.25 for b, e in spans):
                at = int(writer_time(t) * RATE)
                block = data[at:at + RATE // 10]
                if block and max(abs(v) for v in block) > 1000:
                    loud.append(round(t, 2))
            t += 0.1
        if loud:
            print(f"{name}: sound where the track has none, at movie times {loud} s")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if len(sys.argv) < 5 or sys.argv[1] != "check":
        sys.exit(__doc__)
    check(sys.argv[2], sys.argv[3], sys.argv[4:])
