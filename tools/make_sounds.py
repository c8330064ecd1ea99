#!/usr/bin/env python3
"""Writes the program's three sounds into resources/sounds/. Standard library only; deterministic.

    python3 tools/make_sounds.py
"""
import math
import os
import random
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "sounds")


def bell(t, freq, decay):
    """A soft bell tone: fundamental plus a quiet octave, fast attack, exponential fall."""
    if t < 0:
        return 0.0
    attack = min(1.0, t / 0.004)
    env = attack * math.exp(-t / decay)
    return env * (0.8 * math.sin(2 * math.pi * freq * t) + 0.2 * math.sin(2 * math.pi * 2 * freq * t))


def fade_out(samples, rate, seconds=0.02):
    n = int(rate * seconds)
    for i in range(n):
        samples[-1 - i] *= i / n
    return samples


def write(name, rate, bits, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        if bits == 8:  # unsigned, silence at 128
            data = bytes(max(0, min(255, 128 + round(127 * s))) for s in samples)
        else:
            data = b"".join(struct.pack("<h", max(-32767, min(32767, round(32767 * s)))) for s in samples)
        w.writeframes(data)
    print(f"{path}: {len(samples)} frames, {rate} Hz, {bits} bit, peak {peak:.2f}")


def login():
    # Two rising notes (G5 then C6), the second overlapping the first's tail. 8-bit mono 7000 Hz.
    rate, length = 7000, 0.42
    out = []
    for i in range(int(rate * length)):
        t = i / rate
        s = 0.55 * bell(t, 783.99, 0.09) + 0.6 * bell(t - 0.13, 1046.5, 0.11)
        out.append(s)
    return rate, fade_out(out, rate)


def switch():
    # A short, soft wooden click: a damped low tone with a breath of noise at the very start.
    rate, length = 11025, 0.08
    rnd = random.Random(7)
    out = []
    for i in range(int(rate * length)):
        t = i / rate
        tone = math.exp(-t / 0.012) * math.sin(2 * math.pi * 620 * t) * min(1.0, t / 0.0015)
        noise = math.exp(-t / 0.003) * (rnd.random() * 2 - 1)
        out.append(0.4 * tone + 0.12 * noise)
    return rate, fade_out(out, rate, 0.01)


def reminder():
    # A gentle rising triad (A5, C#6, E6), each note left to ring a little. 16-bit mono 22050 Hz.
    rate, length = 22050, 0.62
    out = []
    for i in range(int(rate * length)):
        t = i / rate
        s = (0.45 * bell(t, 880.0, 0.12) + 0.45 * bell(t - 0.15, 1108.73, 0.12)
             + 0.5 * bell(t - 0.30, 1318.51, 0.16))
        out.append(s)
    return rate, fade_out(out, rate, 0.04)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    rate, s = login()
    write("login.wav", rate, 8, s)
    rate, s = switch()
    write("switch.wav", rate, 8, s)
    rate, s = reminder()
    write("reminder.wav", rate, 16, s)
