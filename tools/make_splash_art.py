#!/usr/bin/env python3
"""Draws the demo's splash pictures (our own art, made from shapes) into the package resources.

    tools/make_splash_art.py [OUTPUT_FOLDER]

Writes splash_background.png (a night-sky gradient) and splash_emblem.png (the studio emblem).
Only the standard library is used: pixels are computed here and written with zlib.
"""
import math
import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def lerp(a, b, t):
    return a + (b - a) * t


def background(width=640, height=360):
    rng = random.Random(7)
    stars = {(rng.randrange(width), rng.randrange(height * 2 // 3)): rng.uniform(0.3, 1.0) for _ in range(160)}
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            dx, dy = (x - width / 2) / width, (y - height * 0.95) / height
            glow = max(0.0, 1.0 - math.hypot(dx * 1.3, dy * 1.6))
            t = y / (height - 1)
            r = lerp(8, 34, t) + 70 * glow ** 2
            g = lerp(12, 26, t) + 40 * glow ** 2
            b = lerp(38, 70, t) + 30 * glow
            s = stars.get((x, y))
            if s:
                r, g, b = lerp(r, 255, s), lerp(g, 250, s), lerp(b, 230, s)
            row += [min(255, int(r)), min(255, int(g)), min(255, int(b)), 255]
        rows.append(row)
    return width, height, rows


def emblem(size=360, samples=3):
    """A golden ring around a six-pointed star, antialiased by supersampling."""
    c = size / 2
    outer, inner = size * 0.46, size * 0.39

    def coverage(px, py):
        d = math.hypot(px - c, py - c)
        if inner <= d <= outer:
            return 1.0, 0.0
        ang = math.atan2(py - c, px - c)
        # star: radius oscillates between two values six times around
        k = (math.cos(6 * ang) + 1) / 2
        star_r = lerp(size * 0.16, size * 0.33, k ** 3)
        if d <= star_r:
            return 1.0, d / star_r
        return 0.0, 0.0

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            a_sum = shade_sum = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    a, shade = coverage(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)
                    a_sum += a
                    shade_sum += shade * a
            a = a_sum / samples ** 2
            shade = shade_sum / a_sum if a_sum else 0.0
            light = 1.0 - 0.45 * (y / size)
            r = (250 - 40 * shade) * light
            g = (214 - 70 * shade) * light
            b = (120 - 60 * shade) * light
            row += [int(r), int(g), int(b), int(a * 255)]
        rows.append(row)
    return size, size, rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "demo", "package", "resources", "Splash")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "splash_background.png"), *background())
    write_png(os.path.join(out, "splash_emblem.png"), *emblem())


if __name__ == "__main__":
    main()
