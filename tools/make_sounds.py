#!/usr/bin/env python3
"""Synthesises the demo's music loop and interface sounds (our own, made from oscillators).

    tools/make_sounds.py [SOUND_FOLDER]

SOUND_FOLDER defaults to content/demo/sound. Writes 16-bit mono WAV files:
  loading_loop.wav   an 8-second loop for the loading screen (22.05 kHz): a soft pad on a
                     four-chord progression, an arpeggio and a muted pulse, ending where it
                     starts so that it loops without a click
  login_loop.wav     a calmer 8-second loop for the login screen (22.05 kHz)
  ui_click.wav       a short wooden tick for buttons (44.1 kHz)
  ui_confirm.wav     a rising two-note chime for confirm buttons (44.1 kHz)
  ui_cancel.wav      a falling two-note chime for cancel and close buttons (44.1 kHz)
Only the standard library is used. The output is the same on every run, so the committed sounds
only change when this script does.
"""
import math
import os
import random
import struct
import sys
import wave

TAU = 2 * math.pi


def write_wav(path, rate, samples):
    """`samples`: floats in -1..1."""
    frames = bytearray()
    for s in samples:
        frames += struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def note(name):
    """'A4' -> Hz."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]] + (1 if "#" in name else 0) + 12 * (int(name[-1]) - 4)
    return 440.0 * 2 ** (semis / 12)


def envelope(t, length, attack, release):
    if t < 0 or t >= length:
        return 0.0
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (length - t) / release) if release > 0 else 1.0
    return a * r


def normalise(samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


# ---------------------------------------------------------------- music

def music_loop(rate, seconds, chords, arpeggio_rate, pad_level, arp_level, pulse_level):
    n = int(rate * seconds)
    out = [0.0] * n
    bar = seconds / len(chords)
    for index, chord in enumerate(chords):
        start = index * bar
        freqs = [note(x) for x in chord]
        # Pad: detuned sines with a slow swell; it fades over the bar's last 0.15 s into the next.
        for f in freqs:
            for detune in (-0.6, 0.6):
                phase = 0.0
                step = TAU * (f + detune) / rate
                for i in range(int(start * rate), int((start + bar) * rate)):
                    t = i / rate - start
                    out[i] += pad_level * envelope(t, bar, 0.25, 0.15) * math.sin(phase) * 0.5
                    phase += step
        # Arpeggio: the chord's notes an octave up, one after the other.
        length = 1.0 / arpeggio_rate
        steps = int(bar / length)
        for k in range(steps):
            f = freqs[k % len(freqs)] * 2
            t0 = start + k * length
            for i in range(int(t0 * rate), min(n, int((t0 + length) * rate))):
                t = i / rate - t0
                decay = math.exp(-t * 9)
                out[i] += arp_level * decay * envelope(t, length, 0.004, 0.02) * (
                    math.sin(TAU * f * t) + 0.3 * math.sin(TAU * 2 * f * t))
        # Pulse: a soft low thump on every beat.
        beats = 4
        for b in range(beats):
            t0 = start + b * bar / beats
            for i in range(int(t0 * rate), min(n, int((t0 + 0.18) * rate))):
                t = i / rate - t0
                f = 90 * math.exp(-t * 18) + 45
                out[i] += pulse_level * math.exp(-t * 22) * math.sin(TAU * f * t)
    return normalise(out, 0.6)


# ---------------------------------------------------------------- interface sounds

def click(rate):
    rng = random.Random(7)
    n = int(rate * 0.045)
    out = []
    for i in range(n):
        t = i / rate
        body = math.sin(TAU * 1850 * t) * math.exp(-t * 140)
        tick = (rng.random() * 2 - 1) * math.exp(-t * 600)
        out.append(0.7 * body + 0.3 * tick)
    return normalise(out, 0.7)


def chime(rate, first, second):
    n = int(rate * 0.26)
    out = [0.0] * n
    for f, t0 in ((note(first), 0.0), (note(second), 0.07)):
        for i in range(int(t0 * rate), n):
            t = i / rate - t0
            out[i] += math.exp(-t * 16) * envelope(t, 0.26 - t0, 0.003, 0.03) * (
                math.sin(TAU * f * t) + 0.25 * math.sin(TAU * 3 * f * t))
    return normalise(out, 0.6)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "demo", "sound")
    os.makedirs(folder, exist_ok=True)
    music = 22050
    write_wav(os.path.join(folder, "loading_loop.wav"), music,
              music_loop(music, 8.0, [("A3", "C4", "E4"), ("F3", "A3", "C4"), ("C3", "E3", "G3"), ("G3", "B3", "D4")],
                         arpeggio_rate=8, pad_level=0.30, arp_level=0.22, pulse_level=0.5))
    write_wav(os.path.join(folder, "login_loop.wav"), music,
              music_loop(music, 8.0, [("D3", "F3", "A3"), ("A#2", "D3", "F3"), ("F3", "A3", "C4"), ("C3", "E3", "G3")],
                         arpeggio_rate=4, pad_level=0.36, arp_level=0.16, pulse_level=0.0))
    ui = 44100
    write_wav(os.path.join(folder, "ui_click.wav"), ui, click(ui))
    write_wav(os.path.join(folder, "ui_confirm.wav"), ui, chime(ui, "E5", "A5"))
    write_wav(os.path.join(folder, "ui_cancel.wav"), ui, chime(ui, "A5", "E5"))


if __name__ == "__main__":
    main()
