#!/usr/bin/python3
"""Draws the pictures of the wizard: the ZOV-100 circuit board shown under the step
panels (board.png) and the program's icon (zovprog.png).

Both are drawn here from plain shapes, so they can be changed and made again:
    /usr/bin/python3 resources/make_board_picture.py resources
Needs Pillow (Debian: python3-pil) and the DejaVu fonts (fonts-dejavu-core).
"""

import random
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")

BENCH = (52, 58, 64)
BOARD = (22, 110, 62)
BOARD_EDGE = (14, 78, 44)
TRACE = (70, 160, 96)
COPPER = (206, 170, 92)
SILK = (236, 240, 232)
CHIP = (30, 30, 34)
CHIP_TEXT = (170, 170, 176)
PIN = (196, 198, 204)


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(str(FONT_DIR / name), size)


def chip_dip(d, x, y, pins, label, w=None):
    """A dual in-line chip seen from above, pins along its long sides."""
    pitch = 14
    length = pins // 2 * pitch + 6
    w = w or 34
    for i in range(pins // 2):
        px = x + 8 + i * pitch
        d.rectangle([px, y - 6, px + 5, y], fill=PIN)
        d.rectangle([px, y + w, px + 5, y + w + 6], fill=PIN)
    d.rectangle([x, y, x + length, y + w], fill=CHIP)
    d.ellipse([x + 4, y + w // 2 - 4, x + 12, y + w // 2 + 4], fill=(60, 60, 66))
    d.text((x + 18, y + w // 2), label, font=font(11), fill=CHIP_TEXT, anchor="lm")


def chip_quad(d, x, y, size, label):
    """A square chip with pins on all four sides."""
    n = size // 9
    for i in range(n):
        o = 6 + i * 9
        d.rectangle([x + o, y - 7, x + o + 4, y], fill=PIN)
        d.rectangle([x + o, y + size, x + o + 4, y + size + 7], fill=PIN)
        d.rectangle([x - 7, y + o, x, y + o + 4], fill=PIN)
        d.rectangle([x + size, y + o, x + size + 7, y + o + 4], fill=PIN)
    d.rectangle([x, y, x + size, y + size], fill=CHIP)
    d.ellipse([x + 8, y + 8, x + 18, y + 18], fill=(60, 60, 66))
    d.text((x + size // 2, y + size // 2 - 8), label, font=font(14, True), fill=CHIP_TEXT,
           anchor="mm")
    d.text((x + size // 2, y + size // 2 + 12), "2541-B", font=font(11), fill=CHIP_TEXT,
           anchor="mm")


def dip_switch(d, x, y):
    """An eight-way switch, every lever down in OFF."""
    d.rectangle([x, y, x + 150, y + 60], fill=(178, 34, 40))
    d.text((x + 6, y + 3), "ON", font=font(11, True), fill=SILK)
    for i in range(8):
        sx = x + 12 + i * 17
        d.rectangle([sx, y + 18, sx + 10, y + 46], fill=(120, 20, 24))
        d.rectangle([sx + 1, y + 33, sx + 9, y + 45], fill=(245, 245, 240))
        d.text((sx + 5, y + 53), str(i + 1), font=font(9), fill=SILK, anchor="mm")
    d.text((x + 75, y + 74), "SW1", font=font(12, True), fill=SILK, anchor="mm")


def serial_connector(d, x, y):
    """A nine-pin D connector on the board's left edge, seen from above."""
    d.rectangle([x, y, x + 46, y + 120], fill=(150, 154, 160))
    d.polygon([(x + 10, y + 14), (x + 36, y + 22), (x + 36, y + 98), (x + 10, y + 106)],
              fill=(40, 40, 44))
    for i in range(5):
        d.ellipse([x + 15, y + 22 + i * 17, x + 22, y + 29 + i * 17], fill=COPPER)
    for i in range(4):
        d.ellipse([x + 26, y + 30 + i * 17, x + 33, y + 37 + i * 17], fill=COPPER)
    for hy in (y + 4, y + 108):
        d.ellipse([x + 18, hy, x + 28, hy + 10], fill=(90, 92, 96))
    d.text((x + 23, y + 134), "RS 232", font=font(12, True), fill=SILK, anchor="mm")


def capacitor(d, x, y, r):
    d.ellipse([x - r, y - r, x + r, y + r], fill=(38, 64, 140))
    d.pieslice([x - r, y - r, x + r, y + r], 200, 250, fill=(200, 210, 230))
    d.ellipse([x - r + 4, y - r + 4, x + r - 4, y + r - 4], outline=(120, 140, 190), width=2)


def resistor(d, x, y, vertical=False):
    if vertical:
        d.rectangle([x + 2, y - 6, x + 6, y + 30], fill=PIN)
        d.rounded_rectangle([x - 1, y, x + 9, y + 24], 3, fill=(214, 190, 150))
        for i, c in enumerate([(150, 80, 30), (20, 20, 20), (220, 120, 20)]):
            d.rectangle([x - 1, y + 5 + i * 5, x + 9, y + 7 + i * 5], fill=c)
    else:
        d.rectangle([x - 6, y + 2, x + 30, y + 6], fill=PIN)
        d.rounded_rectangle([x, y - 1, x + 24, y + 9], 3, fill=(214, 190, 150))
        for i, c in enumerate([(150, 80, 30), (20, 20, 20), (220, 120, 20)]):
            d.rectangle([x + 5 + i * 5, y - 1, x + 7 + i * 5, y + 9], fill=c)


def led(d, x, y, colour, label):
    d.ellipse([x, y, x + 14, y + 14], fill=colour, outline=(240, 240, 240), width=1)
    d.text((x + 7, y + 24), label, font=font(9), fill=SILK, anchor="mm")


def traces(d, rng):
    """Copper paths between the parts, drawn first so the parts sit on them."""
    paths = [
        [(110, 110), (170, 110), (190, 90), (300, 90)],
        [(110, 130), (180, 130), (200, 150), (300, 150)],
        [(110, 150), (160, 150), (175, 200), (250, 200), (270, 230)],
        [(110, 170), (140, 190), (140, 260), (200, 260)],
        [(395, 120), (440, 120), (460, 100), (560, 100)],
        [(395, 140), (470, 140), (490, 160), (560, 160)],
        [(395, 180), (430, 180), (450, 230), (520, 230)],
        [(340, 215), (340, 258), (396, 258)],
        [(360, 215), (360, 245), (470, 245)],
        [(240, 60), (240, 40), (420, 40), (440, 60)],
        [(520, 60), (580, 60), (590, 80), (590, 230)],
    ]
    for p in paths:
        d.line(p, fill=TRACE, width=3, joint="curve")
        for px, py in (p[0], p[-1]):
            d.ellipse([px - 4, py - 4, px + 4, py + 4], fill=COPPER)
    # Vias, kept off the places where parts and labels go.
    keep_clear = [(20, 90, 190, 250), (180, 55, 560, 215), (430, 140, 600, 240),
                  (80, 255, 180, 310), (200, 170, 340, 290), (350, 255, 620, 320)]
    placed = 0
    while placed < 36:
        vx, vy = rng.randrange(70, 600), rng.randrange(35, 300)
        if any(a - 4 <= vx <= c + 4 and b - 4 <= vy <= e + 4 for a, b, c, e in keep_clear):
            continue
        placed += 1
        d.ellipse([vx - 3, vy - 3, vx + 3, vy + 3], fill=COPPER)
        d.ellipse([vx - 1, vy - 1, vx + 1, vy + 1], fill=BOARD_EDGE)


def board_picture():
    w, h = 640, 336
    img = Image.new("RGB", (w, h), BENCH)
    d = ImageDraw.Draw(img)
    rng = random.Random(100)

    d.rounded_rectangle([14, 12, w - 14, h - 12], 16, fill=BOARD_EDGE)
    d.rounded_rectangle([18, 16, w - 18, h - 16], 14, fill=BOARD)
    for hx, hy in ((36, 34), (w - 36, 34), (36, h - 34), (w - 36, h - 34)):
        d.ellipse([hx - 10, hy - 10, hx + 10, hy + 10], fill=COPPER)
        d.ellipse([hx - 6, hy - 6, hx + 6, hy + 6], fill=BENCH)

    traces(d, rng)
    serial_connector(d, 24, 94)
    chip_dip(d, 160, 70, 16, "U2")
    chip_quad(d, 300, 78, 96, "ZOV")
    chip_dip(d, 440, 62, 14, "U3")
    dip_switch(d, 440, 150)
    d.rounded_rectangle([250, 180, 290, 198], 8, fill=(200, 200, 206))
    d.text((270, 208), "16 MHz", font=font(9), fill=SILK, anchor="mm")
    capacitor(d, 170, 190, 18)
    capacitor(d, 215, 232, 14)
    capacitor(d, 372, 286, 18)
    for i in range(4):
        resistor(d, 210 + i * 20, 252, vertical=True)
    resistor(d, 300, 226)
    resistor(d, 300, 250)
    led(d, 440, 270, (60, 230, 60), "PWR")
    led(d, 410, 270, (240, 170, 30), "RUN")
    d.rectangle([90, 276, 170, 304], fill=(30, 30, 34))
    for i in range(4):
        d.rectangle([96 + i * 19, 282, 106 + i * 19, 298], fill=COPPER)
    d.text((130, 268), "12V  GND", font=font(9), fill=SILK, anchor="mm")

    d.text((w - 50, h - 64), "ZOV-100", font=font(22, True), fill=SILK, anchor="rm")
    d.text((w - 50, h - 42), "rev. 2", font=font(11), fill=SILK, anchor="rm")
    return img


def icon_picture():
    s = 128
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([4, 4, s - 4, s - 4], 20, fill=BOARD)
    for i in range(5):
        o = 34 + i * 13
        for a, b in ((o, 22), (o, 98)):
            d.rectangle([a, b, a + 6, b + 8], fill=PIN)
        for a, b in ((22, o), (98, o)):
            d.rectangle([a, b, a + 8, b + 6], fill=PIN)
    d.rectangle([30, 30, 98, 98], fill=CHIP)
    d.rectangle([57, 40, 71, 64], fill=(60, 230, 60))
    d.polygon([(44, 62), (84, 62), (64, 88)], fill=(60, 230, 60))
    return img


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    board_picture().save(out / "board.png", optimize=True)
    icon_picture().save(out / "zovprog.png", optimize=True)


if __name__ == "__main__":
    main()
