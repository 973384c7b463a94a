#!/usr/bin/python3
"""Turns the wizard's PNG pictures into what a Windows resource file takes: the board
picture as a 24-bit BMP and the icon as a 32-bit ICO. Standard library only, so that the
cross build needs nothing beyond Python.
    png_to_win32.py bmp board.png board.bmp
    png_to_win32.py ico zovprog.png zovprog.ico
"""

import struct
import sys
import zlib


def read_png(path):
    """Width, height and rows of (r, g, b, a) pixels of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlace")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                best = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + best) & 0xFF
        previous = line
        rows.append([tuple(line[x * channels:x * channels + 3]) +
                     ((line[x * channels + 3],) if channels == 4 else (255,))
                     for x in range(width)])
    return width, height, rows


def dib(width, height, rows, bits):
    """A bottom-up DIB (header and pixels), BGR or BGRA."""
    out = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            line += bytes((b, g, r, a)) if bits == 32 else bytes((b, g, r))
        line += b"\0" * (-len(line) % 4)
        out += line
    return width, height, out


def write_bmp(source, target):
    width, height, rows = read_png(source)
    _, _, pixels = dib(width, height, rows, 24)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    open(target, "wb").write(head + info + pixels)


def write_ico(source, target):
    width, height, rows = read_png(source)
    _, _, pixels = dib(width, height, rows, 32)
    # An icon's DIB is twice as high: the colour pixels, then an AND mask (all shown).
    mask = b"\0" * (((width + 31) // 32 * 4) * height)
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask),
                       0, 0, 0, 0)
    image = info + pixels + mask
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    open(target, "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + image)


if __name__ == "__main__":
    what, source, target = sys.argv[1:4]
    {"bmp": write_bmp, "ico": write_ico}[what](source, target)
