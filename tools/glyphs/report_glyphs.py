#!/usr/bin/env python3
"""Draws the report viewer's button pictures and the header icon as PNG files.

Run from the source tree: tools/glyphs/report_glyphs.py src/reports/ui/images
"""
import struct
import sys
import zlib


def png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def canvas(w, h):
    return [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]


def disc(px, cx, cy, r, colour, inner=None):
    for y in range(len(px)):
        for x in range(len(px[0])):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= r:
                px[y][x] = colour if inner is None or d > inner[0] else inner[1]


def rect(px, x1, y1, x2, y2, colour):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            px[y][x] = colour


def magnifier(sign):
    px = canvas(22, 22)
    dark, glass = (40, 40, 60, 255), (210, 230, 250, 255)
    for i in range(7):  # handle
        rect(px, 12 + i, 12 + i, 14 + i if 14 + i < 22 else 21, 13 + i if 13 + i < 22 else 21, dark)
    disc(px, 8, 8, 7, dark, (5.2, glass))
    rect(px, 5, 7, 11, 9, dark)
    if sign == "+":
        rect(px, 7, 5, 9, 11, dark)
    return px


def printer():
    px = canvas(22, 22)
    body, paper, dark = (120, 120, 130, 255), (255, 255, 255, 255), (40, 40, 50, 255)
    rect(px, 6, 2, 15, 9, dark)
    rect(px, 7, 3, 14, 9, paper)
    rect(px, 2, 9, 19, 16, dark)
    rect(px, 3, 10, 18, 15, body)
    rect(px, 15, 11, 16, 12, (80, 200, 80, 255))
    rect(px, 6, 14, 15, 20, dark)
    rect(px, 7, 15, 14, 19, paper)
    for y in (16, 18):
        rect(px, 8, y, 13, y, (150, 150, 150, 255))
    return px


def header_icon():
    # A control flag: a square split on its diagonal into white and orange.
    n = 48
    px = canvas(n, n)
    for y in range(n):
        for x in range(n):
            if x < 2 or y < 2 or x >= n - 2 or y >= n - 2:
                px[y][x] = (60, 60, 60, 255)
            elif x > y:
                px[y][x] = (255, 255, 255, 255)
            else:
                px[y][x] = (240, 110, 20, 255)
    return px


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    png(f"{out}/ZOOMPLUS.png", 22, 22, magnifier("+"))
    png(f"{out}/ZOOMMINU.png", 22, 22, magnifier("-"))
    png(f"{out}/PRINTER.png", 22, 22, printer())
    png(f"{out}/ZERORAV14.png", 48, 48, header_icon())
