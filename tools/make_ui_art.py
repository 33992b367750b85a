#!/usr/bin/env python3
"""Draws the launcher's interface pictures (our own art, made from shapes) into the package resources.

    tools/make_ui_art.py [RESOURCES_FOLDER]

RESOURCES_FOLDER defaults to content/demo/package/resources. Writes:
  Textures/loading_common_01.png   the boot loading screen's background (a mountain castle at dusk)
  UI/Common/Art/*.png              the common dialog's frame, buttons and close button; the
                                   loading screen's bar, marker, shades, tip strip and icons; a white
                                   texture for covers
Only the standard library is used: pixels are computed here and written with zlib. The output is
the same on every run, so the committed pictures only change when this script does.
"""
import math
import os
import random
import struct
import sys
import zlib


# ---------------------------------------------------------------- output

def write_png(path, width, height, pixels):
    """`pixels`: a flat list of 0..1 floats, RGBA, rows top to bottom, alpha not premultiplied."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        row = pixels[y * stride:(y + 1) * stride]
        raw.extend(max(0, min(255, int(v * 255 + 0.5))) for v in row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- helpers

def lerp(a, b, t):
    return a + (b - a) * t


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) / 255 for i in (0, 2, 4))


def mix(c0, c1, t):
    return tuple(lerp(a, b, t) for a, b in zip(c0, c1))


def gradient(stops, t):
    """Colour at t along [(position, rgb), ...] sorted by position."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


def rounded_box(px, py, cx, cy, half_w, half_h, radius):
    """Signed distance from (px, py) to a rounded rectangle centred at (cx, cy)."""
    qx = abs(px - cx) - half_w + radius
    qy = abs(py - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


class Canvas:
    def __init__(self, width, height, color=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.px = list(color) * (width * height)

    def blend(self, x, y, rgb, alpha):
        """Paints `rgb` over the pixel with coverage `alpha` (straight-alpha 'over')."""
        if alpha <= 0:
            return
        i = (y * self.width + x) * 4
        dst_a = self.px[i + 3]
        out_a = alpha + dst_a * (1 - alpha)
        if out_a <= 0:
            return
        for k in range(3):
            self.px[i + k] = (rgb[k] * alpha + self.px[i + k] * dst_a * (1 - alpha)) / out_a
        self.px[i + 3] = out_a

    def shade(self, fn, box=None):
        """fn(x, y) -> (rgb, alpha) or None, evaluated at pixel centres (inside `box` when given)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                r = fn(x + 0.5, y + 0.5)
                if r:
                    self.blend(x, y, r[0], r[1])

    def save(self, path):
        write_png(path, self.width, self.height, self.px)


def cover(distance):
    """Antialiased coverage of a shape from its signed distance in pixels."""
    return clamp01(0.5 - distance)


# ---------------------------------------------------------------- the loading background

def ridge(x, seed, base, amplitude, roughness):
    """Height of a mountain ridge at x (0..1): a sum of sines, the same for the same seed."""
    rng = random.Random(seed)
    h = 0.0
    amp = amplitude
    freq = 2.0
    for _ in range(6):
        phase = rng.uniform(0, math.tau)
        h += amp * (0.5 + 0.5 * math.sin(x * freq * math.tau + phase)) ** 1.6
        amp *= roughness
        freq *= 2.1
    return base - h


def loading_background(width=1280, height=720):
    rng = random.Random(20240601)
    sky = [(0.0, hex_rgb("0a0f2e")), (0.38, hex_rgb("2c2458")), (0.62, hex_rgb("7a3f6e")),
           (0.80, hex_rgb("e0765a")), (0.9, hex_rgb("f7b267"))]
    layers = [  # (seed, base height, amplitude, roughness, colour, haze)
        (11, 0.62, 0.16, 0.45, hex_rgb("6a4a7a"), 0.55),
        (23, 0.74, 0.14, 0.5, hex_rgb("3f2f5a"), 0.30),
        (37, 0.86, 0.12, 0.5, hex_rgb("1c1a36"), 0.10),
    ]
    ridges = [[ridge(x / width, s, b, a, r) * height for x in range(width)] for s, b, a, r, _, _ in layers]
    stars = {}
    for _ in range(420):
        x, y = rng.randrange(width), rng.randrange(int(height * 0.5))
        stars[(x, y)] = rng.uniform(0.25, 1.0) * (1 - y / (height * 0.5))
    sun_x, sun_y, sun_r = width * 0.68, height * 0.60, height * 0.07

    # The castle on the front ridge: towers as (centre x, half width, top y) with pointed roofs.
    front = ridges[2]
    cx = int(width * 0.26)
    ground = min(front[cx - 64:cx + 66])
    towers = [(cx - 46, 13, ground - 70), (cx - 14, 18, ground - 118), (cx + 24, 14, ground - 92), (cx + 52, 10, ground - 60)]
    wall = (cx - 62, cx + 64, ground - 40)
    windows = [(cx - 14, ground - 96), (cx - 14, ground - 76), (cx + 24, ground - 70), (cx - 46, ground - 50), (cx + 52, ground - 42)]

    def castle_alpha(x, y):
        # it stands on the front ridge, which hides its foot
        if y > front[min(int(x), width - 1)] + 1:
            return 0.0
        a = 0.0
        if wall[0] <= x <= wall[1] and y >= wall[2]:
            merlon = (int(x - wall[0]) // 8) % 2 == 0 or y >= wall[2] + 6
            a = max(a, 1.0 if merlon else 0.0)
        for tx, hw, top in towers:
            if abs(x - tx) <= hw and y >= top:
                a = 1.0
            roof_h = hw * 2.2
            if top - roof_h <= y < top:
                half = hw * 1.25 * (y - (top - roof_h)) / roof_h
                a = max(a, cover(abs(x - tx) - half))
        return a

    c = Canvas(width, height)
    for y in range(height):
        t = y / (height - 1)
        base_sky = gradient(sky, t)
        for x in range(width):
            col = base_sky
            # the sun low over the ridges and its glow
            d = math.hypot(x - sun_x, y - sun_y)
            glow = math.exp(-(d / (height * 0.35)) ** 2)
            col = mix(col, hex_rgb("ffd89a"), 0.55 * glow)
            col = mix(col, hex_rgb("fff1c8"), cover(d - sun_r))
            s = stars.get((x, y))
            if s:
                col = mix(col, (1, 1, 0.95), s)
            for (seed, base, amp, rough, colour, haze), heights in zip(layers, ridges):
                h = heights[x]
                if y + 0.5 >= h - 0.5:
                    # lit by the sun near the crest, darker and less hazy further down
                    depth = clamp01((y - (base - amp * 0.5) * height) / (height * 0.3))
                    tone = mix(mix(colour, hex_rgb("f2a66e"), haze * (1 - depth) * 0.6), hex_rgb("0b0a1c"), depth * 0.5)
                    col = mix(col, tone, cover(h - (y + 0.5)))
            a = castle_alpha(x + 0.5, y + 0.5)
            if a > 0:
                col = mix(col, hex_rgb("0d0b1e"), a)
            for wx, wy in windows:
                if abs(x - wx) < 2.5 and abs(y - wy) < 4.5:
                    col = mix(col, hex_rgb("ffcf6a"), 0.9)
            # a soft vignette keeps the eye on the middle and the bottom dark for the bar and text
            vx, vy = (x / width - 0.5) * 1.6, (y / height - 0.45) * 1.4
            vignette = clamp01(math.hypot(vx, vy) - 0.45) * 0.6 + smoothstep(0.78, 1.0, t) * 0.45
            col = mix(col, (0.02, 0.02, 0.05), vignette)
            i = (y * width + x) * 4
            c.px[i:i + 4] = [col[0], col[1], col[2], 1.0]
    return c


# ---------------------------------------------------------------- dialog pieces

def dialog_frame(size=96, radius=26):
    """The dialog's body: cream paper inside a gold rim and a dark outline (nine-slice, border 32)."""
    c = Canvas(size, size)
    h = size / 2
    paper_top, paper_bottom = hex_rgb("fbf7ec"), hex_rgb("f3ead6")

    def fn(x, y):
        d = rounded_box(x, y, h, h, h - 1, h - 1, radius)
        if d > 1:
            return None
        outline, rim, inner = cover(d), cover(d + 2.5), cover(d + 6)
        if inner > 0:
            # only the rim rows carry the paper's light: the stretched centre stays one colour
            t = smoothstep(0, 30, y) * (1 - smoothstep(size - 30, size, y))
            paper = mix(paper_top, paper_bottom, 1 - t) if y > h else paper_top
            col = mix(hex_rgb("c9a45c"), paper, inner)
            # a thin inner line just inside the rim
            line = cover(abs(d + 9) - 0.6) * 0.35
            col = mix(col, hex_rgb("d8bf8a"), line)
            return col, outline
        if rim > 0:
            return mix(hex_rgb("5a3d1c"), hex_rgb("e2c27a"), rim), outline
        return hex_rgb("3a2612"), outline
    c.shade(fn)
    return c


def button(top, bottom, border, width=64, height=76):
    """A raised, rounded button with a light top edge and a shadow under it (nine-slice, sides 26)."""
    c = Canvas(width, height)
    body_h = height - 6

    def shadow(x, y):
        d = rounded_box(x, y, width / 2, body_h / 2 + 5, width / 2 - 2, body_h / 2 - 1, 20)
        return ((0, 0, 0), 0.35 * cover(d / 2.5))

    def fn(x, y):
        d = rounded_box(x, y, width / 2, body_h / 2 + 1, width / 2 - 2, body_h / 2 - 1, 20)
        if d > 1:
            return None
        t = clamp01((y - 2) / body_h)
        col = mix(top, bottom, t)
        col = mix(col, (1, 1, 1), 0.35 * (1 - smoothstep(2, 18, y)))  # gloss
        inside = cover(d + 2.5)
        col = mix(border, col, inside)
        return col, cover(d)
    c.shade(shadow)
    c.shade(fn)
    return c


def close_button(size=56):
    c = Canvas(size, size)
    h = size / 2

    def fn(x, y):
        d = math.hypot(x - h, y - h) - (h - 3)
        if d > 1:
            return None
        col = mix(hex_rgb("d9574e"), hex_rgb("9c2a25"), y / size)
        col = mix(hex_rgb("f4e1b0"), col, cover(d + 3))
        # the cross
        u, v = (x - h) * 0.7071 + (y - h) * 0.7071, (x - h) * 0.7071 - (y - h) * 0.7071
        arm = min(max(abs(u) - 11, abs(v) - 2.4), max(abs(v) - 11, abs(u) - 2.4))
        col = mix(col, (1, 1, 1), cover(arm))
        return col, cover(d)
    c.shade(fn)
    return c


# ---------------------------------------------------------------- loading screen pieces

def capsule(width, height, fn_colour):
    c = Canvas(width, height)

    def fn(x, y):
        d = rounded_box(x, y, width / 2, height / 2, width / 2 - 0.5, height / 2 - 0.5, height / 2 - 0.5)
        if d > 1:
            return None
        col, alpha = fn_colour(x, y, d)
        return col, alpha * cover(d)
    c.shade(fn)
    return c


def bar_track():
    def colour(x, y, d):
        if d > -1.5:
            return hex_rgb("8a7650"), 1.0  # a thin gold rim
        return mix(hex_rgb("05060c"), hex_rgb("242838"), y / 22), 0.85
    return capsule(40, 22, colour)


def bar_fill():
    def colour(x, y, d):
        col = gradient([(0, hex_rgb("bff6ff")), (0.45, hex_rgb("43c8f0")), (1, hex_rgb("1478c8"))], y / 22)
        return col, 1.0
    return capsule(40, 22, colour)


def glow(size=64):
    c = Canvas(size, size)
    h = size / 2

    def fn(x, y):
        d = math.hypot(x - h, y - h) / h
        if d >= 1:
            return None
        a = (1 - d) ** 2.2
        col = mix(hex_rgb("9fe8ff"), (1, 1, 1), clamp01(1 - d * 2.5))
        return col, a
    c.shade(fn)
    return c


def vertical_shade(height=128):
    c = Canvas(4, height)
    for y in range(height):
        a = smoothstep(0, height, y) ** 1.4 * 0.85
        for x in range(4):
            c.blend(x, y, (0.01, 0.01, 0.03), a)
    return c


def tip_strip():
    def colour(x, y, d):
        col = hex_rgb("0b0c18")
        if d > -1.6:
            return hex_rgb("b99a5e"), 0.7
        return col, 0.62
    return capsule(64, 44, colour)


def spinner(size=64, dots=10):
    c = Canvas(size, size)
    h = size / 2

    def fn(x, y):
        best = 0.0
        for i in range(dots):
            ang = i / dots * math.tau
            dx, dy = h + math.cos(ang) * (h - 9), h + math.sin(ang) * (h - 9)
            r = 3 + 3.5 * (i / dots)
            a = cover(math.hypot(x - dx, y - dy) - r) * (0.25 + 0.75 * i / dots)
            best = max(best, a)
        return ((1, 1, 1), best) if best > 0 else None
    c.shade(fn)
    return c


def icon_download(size=40):
    c = Canvas(size, size)

    def fn(x, y):
        s = x / size, y / size
        # a down arrow over a tray
        shaft = max(abs(x - size / 2) - 3, max(y - size * 0.55, size * 0.12 - y))
        head_y = y - size * 0.42
        head = max(abs(x - size / 2) - (size * 0.22 - head_y * 0.9), max(-head_y, head_y - size * 0.24))
        tray = min(max(abs(x - size / 2) - size * 0.38, abs(y - size * 0.86) - 2.2),
                   max(abs(x - size * 0.12) - 2.2, abs(y - size * 0.76) - 7),
                   max(abs(x - size * 0.88) - 2.2, abs(y - size * 0.76) - 7))
        d = min(shaft, head, tray)
        a = cover(d)
        return (gradient([(0, hex_rgb("bff6ff")), (1, hex_rgb("43c8f0"))], s[1]), a) if a > 0 else None
    c.shade(fn)
    return c


def icon_tip(size=40):
    c = Canvas(size, size)
    h = size / 2

    def fn(x, y):
        bulb = math.hypot(x - h, y - size * 0.4) - size * 0.27
        base = max(abs(x - h) - size * 0.13, abs(y - size * 0.78) - size * 0.1)
        d = min(bulb, base)
        a = cover(d)
        if a <= 0:
            return None
        col = hex_rgb("ffd86b") if bulb < base else hex_rgb("c9a45c")
        col = mix(col, (1, 1, 1), 0.5 * clamp01(1 - math.hypot(x - h * 0.8, y - size * 0.3) / (size * 0.2)))
        return col, a
    c.shade(fn)
    return c


def icon_skip(size=48):
    c = Canvas(size, size)

    def tri(x, y, x0):
        # a right-pointing triangle from x0 to x0 + 14, height 22
        u = x - x0
        return max(-u, abs(y - size / 2) - (14 - u) * 0.78)

    def fn(x, y):
        d = min(tri(x, y, size * 0.2), tri(x, y, size * 0.5))
        a = cover(d)
        return ((1, 1, 1), a) if a > 0 else None
    c.shade(fn)
    return c


def icon_replay(size=48):
    c = Canvas(size, size)
    h = size / 2

    def fn(x, y):
        r = math.hypot(x - h, y - h)
        ang = math.atan2(y - h, x - h)
        ring = abs(r - size * 0.3) - 2.6
        if -0.9 < ang < 0.2:
            ring = 99
        # arrow head at the gap's upper end
        hx, hy = h + math.cos(-0.9) * size * 0.3, h + math.sin(-0.9) * size * 0.3
        head = math.hypot(x - hx, y - hy) - 6 if (x - hx) > -3 else 99
        a = cover(min(ring, head))
        return ((1, 1, 1), a) if a > 0 else None
    c.shade(fn)
    return c


def white(size=4):
    return Canvas(size, size, (1, 1, 1, 1))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "demo", "package", "resources")
    art = os.path.join(out, "UI", "Common", "Art")
    pieces = {
        "dialog_frame": dialog_frame(),
        "button_confirm": button(hex_rgb("ffe08a"), hex_rgb("f0a22e"), hex_rgb("8a5410")),
        "button_cancel": button(hex_rgb("9cc0e2"), hex_rgb("4a6f98"), hex_rgb("243c5c")),
        "button_close": close_button(),
        "bar_track": bar_track(),
        "bar_fill": bar_fill(),
        "bar_glow": glow(),
        "bottom_shade": vertical_shade(),
        "tip_strip": tip_strip(),
        "spinner": spinner(),
        "icon_download": icon_download(),
        "icon_tip": icon_tip(),
        "icon_skip": icon_skip(),
        "icon_replay": icon_replay(),
        "white": white(),
    }
    for name, canvas in pieces.items():
        canvas.save(os.path.join(art, name + ".png"))
    loading_background().save(os.path.join(out, "Textures", "loading_common_01.png"))


if __name__ == "__main__":
    main()
