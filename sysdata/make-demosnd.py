#!/usr/bin/env python3
"""Writes demosnd.wav, the demo alert sound: a two-note chime (E5 then C5),
each note a sine with two quiet overtones and an exponential fade.
16-bit mono at 22050 Hz, about 1.3 seconds. Deterministic: running it again
gives the same bytes.

    sysdata/make-demosnd.py [OUTPUT]   (default: demosnd.wav beside this script)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
NOTES = [(659.25, 0.0), (523.25, 0.45)]  # frequency in Hz, start in seconds
LENGTH = 1.3
DECAY = 4.0  # per second
OVERTONES = [(1.0, 1.0), (2.0, 0.35), (3.0, 0.12)]  # multiple, level
LEVEL = 0.32


def sample(t):
    value = 0.0
    for frequency, start in NOTES:
        dt = t - start
        if dt < 0:
            continue
        attack = min(1.0, dt / 0.005)  # no click at the note's start
        envelope = attack * math.exp(-DECAY * dt)
        for multiple, level in OVERTONES:
            value += level * envelope * math.sin(2 * math.pi * frequency * multiple * dt)
    fade = min(1.0, (LENGTH - t) / 0.05)  # nor at the end
    return LEVEL * value * fade


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "demosnd.wav")
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        v = max(-1.0, min(1.0, sample(i / RATE)))
        frames += struct.pack("<h", int(round(v * 32767)))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
