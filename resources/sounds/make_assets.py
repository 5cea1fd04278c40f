#!/usr/bin/env python3
"""Generates the game's own background tile and sounds. Run once by hand; the outputs are
committed and the game needs neither Python nor an encoder at run time.

    python3 resources/sounds/make_assets.py     (needs lame on PATH)
"""
import math
import os
import random
import struct
import subprocess
import tempfile
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")
RATE = 22050


# ---------------------------------------------------------------- background tile
def png_bytes(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def make_bg():
    # A seamless tile of hexagonal cells: 20 columns by 20 half-rows fit the tile exactly, so
    # neighbouring tiles continue the pattern without a seam.
    w, h = 1136, 640
    cols, rows = 20, 20
    dx, dy = w / cols, h / rows
    centers = []
    for j in range(-1, rows + 2):
        for i in range(-1, cols + 2):
            centers.append((i * dx + (dx / 2 if j % 2 else 0), j * dy))
    # Bucket the centres per coarse cell for a quick nearest search.
    out = []
    for y in range(h):
        row = bytearray(w * 3)
        j0 = int(y / dy)
        near = [c for c in centers if abs(c[1] - y) <= dy * 1.6]
        for x in range(w):
            best = second = 1e18
            for cx, cy in near:
                if abs(cx - x) > dx * 1.6:
                    continue
                d = (cx - x) ** 2 + ((cy - y) * 1.45) ** 2
                if d < best:
                    best, second = d, best
                elif d < second:
                    second = d
            edge = math.sqrt(second) - math.sqrt(best)  # 0 on the cell border
            inner = math.sqrt(best) / (dx * 0.62)
            shade = max(0.0, 1.0 - inner) ** 0.7
            r = 22 + 14 * shade
            g = 27 + 17 * shade
            b = 40 + 24 * shade
            if edge < 2.2:
                k = 1.0 - edge / 2.2
                r, g, b = r * (1 - 0.55 * k), g * (1 - 0.55 * k), b * (1 - 0.45 * k)
            i = x * 3
            row[i], row[i + 1], row[i + 2] = int(r), int(g), int(b)
        out.append(row)
        del j0
    with open(os.path.join(IMAGES, "bg.png"), "wb") as f:
        f.write(png_bytes(w, h, out))


# ---------------------------------------------------------------- sounds
def envelope(t, length, attack=0.005, release=0.05):
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def tone(freq, t, kind="sine"):
    p = 2 * math.pi * freq * t
    if kind == "sine":
        return math.sin(p)
    if kind == "soft":
        return math.sin(p) * 0.8 + math.sin(2 * p) * 0.15 + math.sin(3 * p) * 0.05
    return math.sin(p)


def mix_notes(notes, length, gain=0.6):
    """notes: (start, duration, frequency, kind, decay)."""
    n = int(length * RATE)
    buf = [0.0] * n
    for start, dur, freq, kind, decay in notes:
        s = int(start * RATE)
        for k in range(int(dur * RATE)):
            if s + k >= n:
                break
            t = k / RATE
            buf[s + k] += tone(freq, t, kind) * math.exp(-decay * t) * envelope(t, dur)
    peak = max(1e-9, max(abs(v) for v in buf))
    return [v / peak * gain for v in buf]


def write_mp3(name, samples, bitrate=64):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "s.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32000)) for v in samples))
        subprocess.run(["lame", "--quiet", "-b", str(bitrate), "-m", "m", "--noreplaygain", "--nohist", wav,
                        os.path.join(HERE, name)], check=True)


def make_kill():
    # A bright rising blip: the player cut someone off.
    notes = [(0.0, 0.12, 880, "soft", 18), (0.06, 0.2, 1318.5, "soft", 14), (0.12, 0.25, 1760, "sine", 12)]
    write_mp3("kill.mp3", mix_notes(notes, 0.4, 0.7))


def make_killed():
    # A falling slide: the player's snake is gone.
    n = int(0.9 * RATE)
    out, phase = [], 0.0
    for k in range(n):
        t = k / RATE
        f = 520 * (0.35 ** (t / 0.9))
        phase += 2 * math.pi * f / RATE
        v = (math.sin(phase) + 0.3 * math.sin(2 * phase)) * envelope(t, 0.9, 0.01, 0.2) * math.exp(-1.2 * t)
        out.append(v)
    peak = max(abs(v) for v in out)
    write_mp3("killed.mp3", [v / peak * 0.7 for v in out])


def make_end():
    # A short three-note close: time is up.
    notes = [(0.0, 0.3, 523.25, "soft", 4), (0.22, 0.3, 659.25, "soft", 4), (0.44, 0.9, 783.99, "soft", 2.5),
             (0.44, 0.9, 523.25, "sine", 2.5)]
    write_mp3("end.mp3", mix_notes(notes, 1.4, 0.7))


def make_bg_music():
    # Sixteen seconds of a calm arpeggio over a soft pad, made to loop without a click.
    random.seed(7)
    bpm = 120
    beat = 60 / bpm
    length = 32 * beat
    chords = [[220.0, 261.63, 329.63], [174.61, 220.0, 261.63], [196.0, 246.94, 293.66], [164.81, 196.0, 246.94]]
    notes = []
    for bar, chord in enumerate(chords):
        t0 = bar * 8 * beat
        for f in chord:
            notes.append((t0, 8 * beat, f / 2, "sine", 0.25))
        arp = [chord[0] * 2, chord[1] * 2, chord[2] * 2, chord[1] * 2]
        for step in range(16):
            notes.append((t0 + step * beat / 2, beat * 0.9, arp[step % 4], "soft", 5))
    samples = mix_notes(notes, length, 0.5)
    fade = int(0.02 * RATE)
    for k in range(fade):
        samples[k] *= k / fade
        samples[-1 - k] *= k / fade
    write_mp3("bg.mp3", samples, 64)


if __name__ == "__main__":
    make_kill()
    make_killed()
    make_end()
    make_bg_music()
    make_bg()
