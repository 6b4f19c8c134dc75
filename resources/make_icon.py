#!/usr/bin/env python3
"""Draws the program icon MiaIcona.ico: an ivory chess pawn with a dark
outline, at 16x16 and 32x32, 32 bits per pixel with alpha and an AND mask.

The pawn is built from a few shapes described by signed distances on a 32-unit
grid (negative inside); every pixel takes 4x4 samples for smooth edges.
Run it from any directory; it writes MiaIcona.ico next to itself.
"""
import math
import os
import struct

IVORY = (238, 228, 204)
SHADE = (196, 182, 156)
INK = (28, 24, 20)


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def box(px, py, x0, y0, x1, y1, round_by=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - round_by, (y1 - y0) / 2 - round_by
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - round_by


def polygon(px, py, points):
    distance = float("inf")
    inside = False
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey)))
        distance = min(distance, math.hypot(px - ax - ex * t, py - ay - ey * t))
        if (ay > py) != (by > py) and px < ax + (py - ay) * ex / ey:
            inside = not inside
    return -distance if inside else distance


def pawn(px, py):
    head = circle(px, py, 16.0, 8.0, 5.0)
    collar = box(px, py, 10.0, 12.4, 22.0, 16.8, 1.6)
    body = polygon(px, py, [(13.0, 15.0), (19.0, 15.0), (23.0, 24.5), (9.0, 24.5)])
    base = box(px, py, 6.0, 24.0, 26.0, 29.5, 1.5)
    return min(head, collar, body, base)


def colour_at(px, py, outline):
    d = pawn(px, py)
    if d >= 0:
        return None
    if d > -outline:
        return INK
    # A little shade along the right side gives the piece some body.
    return SHADE if px > 16.0 and d > -outline - 1.5 else IVORY


def render(size):
    scale = 32.0 / size
    outline = 1.6 if size >= 32 else 2.2  # in grid units: about one pixel wide at each size
    samples = 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) * scale,
                                  (y + (sy + 0.5) / samples) * scale, outline)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = a / (samples * samples)
                row.append((round(r / a), round(g / a), round(b / a), round(255 * alpha)))
        rows.append(row)
    return rows


def icon_image(size):
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(pixels) + bytes(mask)


def main():
    sizes = [16, 32]
    images = [icon_image(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "MiaIcona.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
