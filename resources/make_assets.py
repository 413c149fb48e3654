#!/usr/bin/env python3
"""Draws the workstation's own pictures: the two background photos and the logo mark.

    resources/make_assets.py [OUT_DIR]     (default: this folder)

bg_geometric.jpg (1920 x 1440): a pale facade of geometric tiles in low sunlight.
default_bg.jpg (960 x 720): a brick wall lit purple from the side.
zavostudio_logo.png (256 x 256): the square logo mark.

Pure Python for the pixels; ffmpeg encodes the JPEG files. The results are committed, so the
build never runs this; run it again only to change the pictures.
"""

import math
import os
import struct
import subprocess
import sys
import zlib


def noise(x, y, seed=0):
    """A repeatable value in [0, 1) for an integer position."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def smooth_noise(x, y, scale, seed):
    """Value noise, bilinear between lattice points scale pixels apart."""
    fx, fy = x / scale, y / scale
    ix, iy = int(math.floor(fx)), int(math.floor(fy))
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a = noise(ix, iy, seed)
    b = noise(ix + 1, iy, seed)
    c = noise(ix, iy + 1, seed)
    d = noise(ix + 1, iy + 1, seed)
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def write_jpeg(path, width, height, rgb, quality):
    ppm = b"P6 %d %d 255\n" % (width, height) + bytes(rgb)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "image2pipe", "-vcodec", "ppm", "-i", "-",
                    "-map_metadata", "-1", "-fflags", "+bitexact", "-flags", "+bitexact",
                    "-pix_fmt", "yuvj420p", "-q:v", str(quality), path], input=ppm, check=True)


def write_png(path, width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = bytearray()
    stride = width * 4
    for y in range(height):
        rows.append(0)
        rows += rgba[y * stride:(y + 1) * stride]
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def facade(width=1920, height=1440):
    """Pale square tiles, each split into four triangles of slightly different tones, with thin
    grout lines; sunlight falls from the upper left and a soft shadow crosses the lower right."""
    tile = 160
    tones = [(236, 231, 220), (222, 216, 204), (206, 211, 214), (229, 222, 207)]
    rgb = bytearray(width * height * 3)
    i = 0
    for y in range(height):
        ty = y % tile
        row = y // tile
        for x in range(width):
            tx = x % tile
            col = x // tile
            u, v = tx - tile / 2, ty - tile / 2
            # Which of the tile's four triangles (split along both diagonals) holds the point.
            if abs(u) > abs(v):
                tri = 1 if u > 0 else 3
            else:
                tri = 2 if v > 0 else 0
            pattern = (tri + row + col) % 4
            r, g, b = tones[pattern]
            # Inner square outline and grout.
            edge = min(tx, ty, tile - 1 - tx, tile - 1 - ty)
            diag = min(abs(abs(u) - abs(v)), 99)
            shade = 1.0
            if edge < 3:
                shade = 0.72
            elif abs(edge - 28) < 2:
                shade = 0.9
            elif diag < 1.5 and edge > 28:
                shade = 0.93
            light = 1.04 - 0.22 * (x / width * 0.6 + y / height * 0.4)
            shadow = 1.0 - 0.16 * max(0.0, min(1.0, (x - y * 1.2 - 600) / 300.0))
            grain = 0.94 + 0.08 * smooth_noise(x, y, 37, 3) + 0.04 * noise(x, y, 5)
            k = shade * light * shadow * grain
            rgb[i] = clamp8(r * k)
            rgb[i + 1] = clamp8(g * k)
            rgb[i + 2] = clamp8(b * k * 1.01)
            i += 3
    return rgb


def brick_wall(width=960, height=720):
    """Rows of bricks in running bond with recessed mortar, lit by a purple lamp on the left and a
    faint blue glow from the lower right."""
    brick_w, brick_h, mortar = 88, 34, 5
    rgb = bytearray(width * height * 3)
    i = 0
    for y in range(height):
        row = y // brick_h
        by = y % brick_h
        offset = (brick_w // 2) if row % 2 else 0
        for x in range(width):
            bx = (x + offset) % brick_w
            col = (x + offset) // brick_w
            in_mortar = by < mortar or bx < mortar
            base = 0.55 + 0.35 * noise(col, row, 11)
            rough = 0.85 + 0.2 * smooth_noise(x, y, 6, 7) + 0.06 * noise(x, y, 9)
            if in_mortar:
                level = 0.28 * rough
            else:
                # Brick edges catch less light.
                edge = min(bx - mortar, by - mortar, brick_w - 1 - bx, brick_h - 1 - by)
                level = base * rough * (0.8 + 0.2 * min(1.0, edge / 4.0))
            dx, dy = (x - 120) / width, (y - 260) / height
            lamp = 1.25 / (1.0 + 9.0 * (dx * dx + dy * dy))
            ex, ey = (x - width) / width, (y - height) / height
            glow = 0.45 / (1.0 + 14.0 * (ex * ex + ey * ey))
            r = level * (150 * lamp + 20 * glow) + 10
            g = level * (40 * lamp + 45 * glow) + 6
            b = level * (190 * lamp + 150 * glow) + 16
            rgb[i] = clamp8(r)
            rgb[i + 1] = clamp8(g)
            rgb[i + 2] = clamp8(b)
            i += 3
    return rgb


def logo(size=256):
    """A dark rounded square with a lime Z whose lower stroke ends in a short meter, four times
    supersampled at the edges."""
    s = size / 256.0
    lime = (198, 255, 61)

    def seg_dist(px, py, ax, ay, bx, by):
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - ax - vx * t, py - ay - vy * t)

    def rounded_box(px, py, half, radius):
        qx, qy = abs(px - 128 * s) - (half - radius), abs(py - 128 * s) - (half - radius)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius

    strokes = [(78, 80, 178, 80), (178, 80, 84, 176), (84, 176, 134, 176)]
    bars = [(164, 164), (182, 146), (200, 126)]  # centre x and top of each meter bar

    def sample(px, py):
        """Colour (r, g, b, a) at a point."""
        box = rounded_box(px, py, 118 * s, 44 * s)
        if box > 0:
            return (0, 0, 0, 0)
        d = min(seg_dist(px, py, ax * s, ay * s, bx * s, by * s) for ax, ay, bx, by in strokes) - 13 * s
        for bx, top in bars:
            inside_x = abs(px - bx * s) - 6 * s
            inside_y = max(top * s - py, py - 189 * s)
            d = min(d, max(inside_x, inside_y) - 1 * s)
        shade = 0.16 + 0.06 * (1 - py / (256 * s))
        face = (int(24 * shade / 0.2), int(27 * shade / 0.2), int(32 * shade / 0.2))
        rim = max(0.0, 1.0 - abs(box + 3 * s) / (2 * s))
        if d <= 0:
            return (lime[0], lime[1], lime[2], 255)
        glow = math.exp(-d / (9 * s)) * 0.55
        r = face[0] + (lime[0] - face[0]) * glow + 50 * rim
        g = face[1] + (lime[1] - face[1]) * glow + 50 * rim
        b = face[2] + (lime[2] - face[2]) * glow + 50 * rim
        return (clamp8(r), clamp8(g), clamp8(b), 255)

    rgba = bytearray(size * size * 4)
    for y in range(size):
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in (0.125, 0.375, 0.625, 0.875):
                for sx in (0.125, 0.375, 0.625, 0.875):
                    c = sample(x + sx, y + sy)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            j = (y * size + x) * 4
            if acc[3] > 0:
                rgba[j] = clamp8(acc[0] / acc[3])
                rgba[j + 1] = clamp8(acc[1] / acc[3])
                rgba[j + 2] = clamp8(acc[2] / acc[3])
            rgba[j + 3] = clamp8(acc[3] / 16)
    return rgba


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    write_jpeg(os.path.join(out, "bg_geometric.jpg"), 1920, 1440, facade(), 6)
    write_jpeg(os.path.join(out, "default_bg.jpg"), 960, 720, brick_wall(), 7)
    write_png(os.path.join(out, "zavostudio_logo.png"), 256, 256, logo())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
