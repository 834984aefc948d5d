#!/usr/bin/env python3
"""Draws the pictures of the program's windows into resources/pictures/:
the start-up and About picture logo.png (423 x 140, on the dialog grey, with
a plain place for one line of text at 160, 108), the login picture faces.png
(96 x 72), the picture of a user without one of their own defaultuser.png
(64 x 64), the picture of an embedded object that cannot be shown
missingole.png (48 x 48), the program's icon in four steps of its shimmer logo1icon.png to
logo4icon.png (32 x 32, transparent), the splitter's cursor resizecur.png
(32 x 32, transparent, hot spot in a "hotspot" text) and the stickers
bbm500.png to bbm553.png (20 x 20, on white), and the message boxes' icons
boxstop.png, boxquestion.png, boxexclamation.png and boxinformation.png
(32 x 32, transparent). Uses the canvas of
draw-toolbar-pictures.py; standard library only; run it again after a
change."""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("toolbar_pictures", os.path.join(HERE, "draw-toolbar-pictures.py"))
tp = importlib.util.module_from_spec(_found)
_found.loader.exec_module(tp)
Canvas, png = tp.Canvas, tp.png
K, W, G, D, N, B, R, M = tp.K, tp.W, tp.G, tp.D, tp.N, tp.B, tp.R, tp.M
Y, O, GR, L, T, C = tp.Y, tp.O, tp.GR, tp.L, tp.T, tp.C
CLEAR = None
SKIN, HAIR, BROWN, ORANGE, PINK = (255, 204, 153), (96, 48, 0), (128, 64, 0), (255, 128, 0), (255, 128, 192)

# A small pixel font, five dots high above the line and two below; glyphs
# are as wide as their rows.
GLYPHS = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "G": [".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXX."],
    "a": [".....", ".....", ".XXX.", "....X", ".XXXX", "X...X", ".XXXX"],
    "c": ["....", "....", ".XXX", "X...", "X...", "X...", ".XXX"],
    "d": ["....X", "....X", ".XXXX", "X...X", "X...X", "X...X", ".XXXX"],
    "e": [".....", ".....", ".XXX.", "X...X", "XXXXX", "X....", ".XXX."],
    "f": ["..XX", ".X..", ".X..", "XXX.", ".X..", ".X..", ".X.."],
    "i": ["X", ".", "X", "X", "X", "X", "X"],
    "k": ["X...", "X...", "X..X", "X.X.", "XX..", "X.X.", "X..X"],
    "l": ["X", "X", "X", "X", "X", "X", "X"],
    "n": [".....", ".....", "X.XX.", "XX..X", "X...X", "X...X", "X...X"],
    "o": [".....", ".....", ".XXX.", "X...X", "X...X", "X...X", ".XXX."],
    "p": [".....", ".....", "XXXX.", "X...X", "X...X", "X...X", "XXXX.", "X....", "X...."],
    "r": ["....", "....", "X.XX", "XX..", "X...", "X...", "X..."],
    "s": [".....", ".....", ".XXXX", "X....", ".XXX.", "....X", "XXXX."],
    "t": [".X..", ".X..", "XXX.", ".X..", ".X..", ".X..", "..XX"],
    "u": [".....", ".....", "X...X", "X...X", "X...X", "X..XX", ".XX.X"],
    "w": [".....", ".....", "X...X", "X...X", "X.X.X", "X.X.X", ".X.X."],
    "y": [".....", ".....", "X...X", "X...X", "X...X", "X...X", ".XXXX", "....X", ".XXX."],
    " ": ["...", "...", "...", "...", "...", "...", "..."],
}


def text(cv, x, y, words, c, scale=1, gap=1):
    """Draws the words with their top at y; the x after the last glyph."""
    for ch in words:
        rows = GLYPHS[ch]
        for j, row in enumerate(rows):
            for i, dot in enumerate(row):
                if dot == "X":
                    cv.fill(x + i * scale, y + j * scale, x + (i + 1) * scale - 1, y + (j + 1) * scale - 1, c)
        x += (len(rows[0]) + gap) * scale
    return x


def raised(cv, x0, y0, x1, y1):
    """The two-pixel raised edge of a panel."""
    cv.fill(x0, y0, x1, y0, W)
    cv.fill(x0, y0, x0, y1, W)
    cv.fill(x0, y1, x1, y1, K)
    cv.fill(x1, y0, x1, y1, K)
    cv.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 1, G)
    cv.fill(x0 + 1, y0 + 1, x0 + 1, y1 - 1, G)
    cv.fill(x0 + 1, y1 - 1, x1 - 1, y1 - 1, D)
    cv.fill(x1 - 1, y0 + 1, x1 - 1, y1 - 1, D)


def speech(cv, x0, y0, x1, y1, fill, tail_left=True, lines=True, shadow=None):
    """A rounded speech bubble with its tail below, a few text lines in it."""
    if shadow:
        speech(cv, x0 + 3, y0 + 3, x1 + 3, y1 + 3, shadow, tail_left, False)
    r = max(2, min(6, (y1 - y0) // 4))
    cv.fill(x0 + r, y0, x1 - r, y1, fill)
    cv.fill(x0, y0 + r, x1, y1 - r, fill)
    for cx, cy in ((x0 + r, y0 + r), (x1 - r, y0 + r), (x0 + r, y1 - r), (x1 - r, y1 - r)):
        cv.disc(cx, cy, r, fill)
    w = x1 - x0
    tx = x0 + w // 5 if tail_left else x1 - w // 5
    d = max(3, (y1 - y0) // 4)
    direction = -1 if tail_left else 1
    cv.polygon([(tx - 2 * direction, y1 - 1), (tx + 2 * direction * 2, y1 - 1), (tx - direction * 2, y1 + d)], fill)
    if fill == shadow:
        return
    # The outline: the straight sides, the corners and the tail's edges.
    cv.line(x0 + r, y0, x1 - r, y0, K)
    cv.line(x0, y0 + r, x0, y1 - r, K)
    cv.line(x1, y0 + r, x1, y1 - r, K)
    cv.line(x0 + r, y1, min(tx - 2 * direction, tx + 4 * direction), y1, K)
    cv.line(max(tx - 2 * direction, tx + 4 * direction), y1, x1 - r, y1, K)
    for cx, cy, qx, qy in ((x0 + r, y0 + r, -1, -1), (x1 - r, y0 + r, 1, -1), (x0 + r, y1 - r, -1, 1),
                           (x1 - r, y1 - r, 1, 1)):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                if (x - cx) * qx < 0 or (y - cy) * qy < 0:
                    continue
                dist = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r - 0.5 < dist <= r + 0.5:
                    cv.dot(x, y, K)
    cv.line(tx - 2 * direction, y1, tx - direction * 2, y1 + d, K)
    cv.line(tx + 4 * direction, y1, tx - direction * 2, y1 + d, K)
    if lines:
        for y in range(y0 + r + 1, y1 - r, 4):
            cv.fill(x0 + r + 2, y, x1 - r - 2, y + 1 if y1 - y0 > 30 else y, D)


def draw_logo():
    cv = Canvas(423, G, 140)
    raised(cv, 0, 0, 422, 139)
    # The emblem: three voices of one discussion.
    speech(cv, 18, 14, 104, 62, W, True, True, D)
    speech(cv, 52, 50, 140, 96, Y, False, True, D)
    speech(cv, 22, 84, 86, 118, C, True, True, D)
    # The name, with its shadow, and what the program is for.
    x = 166
    text(cv, x + 3, 19, "Konferra", D, 5, 1)
    text(cv, x, 16, "Konferra", N, 5, 1)
    text(cv, 168, 70, "Group discussion on your network", K, 1, 1)
    # An etched rule above the line of text.
    cv.fill(160, 94, 410, 94, D)
    cv.fill(160, 95, 410, 95, W)
    return cv


def person(cv, cx, top, shirt, hair, hairstyle):
    """Head and shoulders; the head's centre at cx, its top at top."""
    cv.polygon([(cx - 15, top + 44), (cx - 13, top + 28), (cx - 6, top + 23), (cx + 6, top + 23), (cx + 13, top + 28),
                (cx + 15, top + 44)], shirt)
    cv.line(cx - 13, top + 28, cx - 15, top + 44, K)
    cv.line(cx + 13, top + 28, cx + 15, top + 44, K)
    cv.line(cx - 13, top + 28, cx - 6, top + 23, K)
    cv.line(cx + 13, top + 28, cx + 6, top + 23, K)
    cv.polygon([(cx - 3, top + 23), (cx + 3, top + 23), (cx, top + 28)], W)
    cv.disc(cx, top + 11, 9.5, SKIN)
    if hairstyle == "short":
        cv.polygon([(cx - 9, top + 9), (cx - 7, top + 2), (cx, top - 0.5), (cx + 7, top + 2), (cx + 9, top + 9),
                    (cx + 5, top + 5), (cx - 5, top + 5)], hair)
    elif hairstyle == "long":
        cv.polygon([(cx - 10, top + 20), (cx - 10, top + 6), (cx, top - 0.5), (cx + 10, top + 6), (cx + 10, top + 20),
                    (cx + 7, top + 20), (cx + 7, top + 7), (cx - 7, top + 7), (cx - 7, top + 20)], hair)
    else:
        cv.polygon([(cx - 9, top + 8), (cx - 6, top + 1), (cx + 6, top + 1), (cx + 9, top + 8), (cx, top + 4)], hair)
    cv.ring(cx, top + 11, 10, K, 1.0)
    cv.dot(cx - 4, top + 11, K)
    cv.dot(cx + 3, top + 11, K)
    cv.line(cx - 3, top + 16, cx + 2, top + 16, M)


def draw_faces():
    cv = Canvas(96, G, 72)
    person(cv, 26, 6, B, HAIR, "short")
    person(cv, 70, 6, GR, K, "long")
    person(cv, 48, 26, R, Y, "curly")
    return cv


def draw_defaultuser():
    """Head and shoulders in the greys of an empty place, on a white card."""
    cv = Canvas(64, G, 64)
    cv.fill(4, 4, 59, 59, W)
    cv.polygon([(10, 59), (12, 46), (20, 39), (44, 39), (52, 46), (54, 59)], D)
    cv.line(12, 46, 10, 59, K)
    cv.line(52, 46, 54, 59, K)
    cv.line(12, 46, 20, 39, K)
    cv.line(52, 46, 44, 39, K)
    cv.polygon([(28, 39), (36, 39), (32, 45)], G)
    cv.disc(32, 24, 12.5, G)
    cv.ring(32, 24, 13, K, 1.0)
    cv.box(4, 4, 59, 59, K)
    return cv


def draw_missingole():
    """A page with its corner turned, struck through in red, on a raised
    grey card: an object whose program is not there."""
    cv = Canvas(48, G, 48)
    raised(cv, 0, 0, 47, 47)
    cv.polygon([(12, 7), (29, 7), (36, 14), (36, 40), (12, 40)], W)
    cv.line(12, 7, 29, 7, K)
    cv.line(12, 7, 12, 40, K)
    cv.line(12, 40, 36, 40, K)
    cv.line(36, 14, 36, 40, K)
    cv.line(29, 7, 36, 14, K)
    cv.polygon([(29, 7), (29, 14), (36, 14)], G)
    cv.line(29, 7, 29, 14, K)
    cv.line(29, 14, 36, 14, K)
    for y in (19, 24, 29, 34):
        cv.line(16, y, 31, y, D)
    cv.line(9, 10, 39, 40, R, 3)
    cv.line(39, 10, 9, 40, R, 3)
    return cv


def draw_icons():
    # The shimmer: a spark that runs across the two bubbles.
    sparks = [(8, 6), (16, 11), (23, 17), (27, 24)]
    icons = []
    for sx, sy in sparks:
        cv = Canvas(32, CLEAR)
        speech(cv, 1, 2, 21, 16, Y, True, False)
        speech(cv, 9, 12, 30, 26, W, False, False)
        for y in (16, 19, 22):
            cv.fill(13, y, 26, y, D)
        for d in range(-2, 3):
            cv.dot(sx + d, sy, W if abs(d) < 2 else Y)
            cv.dot(sx, sy + d, W if abs(d) < 2 else Y)
        cv.dot(sx, sy, W)
        icons.append(cv)
    return icons


RESIZE = [
    ".......X.......",
    "......XWX......",
    ".....XWWWX.....",
    "....XWWWWWX....",
    "...XXXXWXXXX...",
    "......XWX......",
    "XXXXXXXWXXXXXXX",
    "XWWWWWWWWWWWWWX",
    "XXXXXXXXXXXXXXX",
    "XWWWWWWWWWWWWWX",
    "XXXXXXXWXXXXXXX",
    "......XWX......",
    "...XXXXWXXXX...",
    "....XWWWWWX....",
    ".....XWWWX.....",
    "......XWX......",
    ".......X.......",
]


def draw_cursor():
    cv = Canvas(32, CLEAR)
    cv.sprite(8, 7, RESIZE, {"X": K, "W": W})
    return cv


# --- stickers -----------------------------------------------------------


def face(cv, colour=Y):
    cv.disc(9.5, 9.5, 8.5, colour)
    cv.ring(9.5, 9.5, 9, K, 1.2)


def eyes(cv, left="o", right="o"):
    for x, kind in ((6, left), (12, right)):
        if kind == "o":
            cv.fill(x, 6, x + 1, 8, K)
        elif kind == "-":
            cv.fill(x, 7, x + 1, 7, K)
        elif kind == "^":
            cv.dot(x, 7, K)
            cv.dot(x + 1, 6, K)
            cv.dot(x + 2, 7, K)


def mouth(cv, kind):
    if kind == "smile":
        cv.sprite(5, 11, ["X........X", ".X......X.", "..XXXXXX.."], {"X": K})
    elif kind == "frown":
        cv.sprite(5, 12, ["..XXXXXX..", ".X......X.", "X........X"], {"X": K})
    elif kind == "o":
        cv.ring(9.5, 13, 2.3, K, 1.0)
    elif kind == "grin":
        cv.polygon([(4.5, 11), (15.5, 11), (13, 15.5), (7, 15.5)], K)
        cv.fill(7, 12, 13, 12, W)
    elif kind == "flat":
        cv.fill(6, 13, 13, 13, K)


def sticker_faces(s):
    cv = s[500]
    face(cv)
    eyes(cv)
    mouth(cv, "smile")
    cv = s[501]
    face(cv)
    eyes(cv)
    mouth(cv, "frown")
    cv = s[502]
    face(cv)
    eyes(cv, "o", "-")
    mouth(cv, "smile")
    cv = s[503]
    face(cv)
    cv.ring(6.5, 7, 2, K, 1.0)
    cv.ring(12.5, 7, 2, K, 1.0)
    mouth(cv, "o")
    cv = s[504]
    face(cv)
    eyes(cv, "^", "^")
    mouth(cv, "grin")
    cv = s[505]
    face(cv)
    cv.fill(3, 6, 16, 6, K)
    cv.fill(4, 6, 8, 8, K)
    cv.fill(11, 6, 15, 8, K)
    cv.dot(5, 7, W)
    cv.dot(12, 7, W)
    mouth(cv, "smile")
    cv = s[506]
    face(cv, R)
    cv.line(4, 5, 8, 7, K)
    cv.line(15, 5, 11, 7, K)
    cv.fill(6, 8, 7, 9, K)
    cv.fill(12, 8, 13, 9, K)
    mouth(cv, "frown")
    cv = s[507]
    face(cv)
    eyes(cv, "-", "-")
    mouth(cv, "flat")
    cv.sprite(13, 0, ["XXX..", "..X..", ".X...", "XXX.."], {"X": B})
    cv.sprite(16, 3, ["XX", ".X", "XX"], {"X": B})


def heart(cv, c, x0=0, y0=0):
    cv.disc(6 + x0, 7 + y0, 4.3, c)
    cv.disc(13 + x0, 7 + y0, 4.3, c)
    cv.polygon([(1.8 + x0, 8.5 + y0), (17.2 + x0, 8.5 + y0), (9.5 + x0, 17.5 + y0)], c)


def star(cv, cx, cy, r, c, edge=K):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.42
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    cv.polygon(pts, edge)
    inner = [(cx + (x - cx) * 0.78, cy + (y - cy) * 0.78) for x, y in pts]
    cv.polygon(inner, c)


def cloud(cv, c, y0=0):
    for cx, cy, r in ((6, 9, 3.6), (10, 7, 4.4), (14, 9.5, 3.4)):
        cv.disc(cx, cy + y0, r + 1, K)
    cv.fill(3, 9 + y0, 16, 13 + y0, K)
    for cx, cy, r in ((6, 9, 3.6), (10, 7, 4.4), (14, 9.5, 3.4)):
        cv.disc(cx, cy + y0, r, c)
    cv.fill(4, 9 + y0, 15, 12 + y0, c)


def sticker_weather(s):
    cv = s[508]
    heart(cv, R)
    cv.dot(5, 5, W)
    cv.dot(6, 5, W)
    cv.dot(5, 6, W)
    cv = s[509]
    heart(cv, R)
    cv.line(9, 3, 7, 8, W, 2)
    cv.line(7, 8, 11, 11, W, 2)
    cv.line(11, 11, 9, 17, W, 2)
    cv = s[510]
    star(cv, 9.5, 10, 9.5, Y)
    cv = s[511]
    for i in range(8):
        a = i * math.pi / 4
        cv.line(round(9.5 + 6 * math.cos(a)), round(9.5 + 6 * math.sin(a)), round(9.5 + 9 * math.cos(a)),
                round(9.5 + 9 * math.sin(a)), ORANGE)
    cv.disc(9.5, 9.5, 5.3, K)
    cv.disc(9.5, 9.5, 4.4, Y)
    cv = s[512]
    cv.disc(9.5, 9.5, 8, K)
    cv.disc(9.5, 9.5, 7, Y)
    cv.disc(13.5, 7, 7.5, W)
    for y in range(20):
        for x in range(20):
            if cv.px[y][x] == K and ((x - 13.5) ** 2 + (y - 7) ** 2) < 7.5 ** 2:
                cv.px[y][x] = W
    cv.ring(13.5, 7, 7.9, K, 0.9)
    for y in range(20):
        for x in range(20):
            if cv.px[y][x] == K and not (((x - 9.5) ** 2 + (y - 9.5) ** 2) <= 8.2 ** 2):
                cv.px[y][x] = W
    star(cv, 4, 4, 3, Y, Y)
    cv = s[513]
    cloud(cv, W, 1)
    cv = s[514]
    cloud(cv, G, -3)
    for x in (5, 9, 13):
        cv.line(x, 13, x - 2, 17, B)
        cv.line(x + 2, 14, x, 18, B)
    cv = s[515]
    cloud(cv, D, -4)
    cv.polygon([(10, 8), (14, 8), (11, 12), (14, 12), (7, 19.5), (9, 13), (6, 13)], Y)
    cv = s[516]
    for a, b, c2, d in ((9, 1, 9, 18), (2, 5, 16, 14), (2, 14, 16, 5)):
        cv.line(a, b, c2, d, B)
    for x, y in ((9, 4), (9, 15), (5, 7), (13, 12), (5, 12), (13, 7)):
        cv.dot(x - 1, y, B)
        cv.dot(x + 1, y, B)
    cv = s[517]
    cv.polygon([(1, 9), (4, 4), (9.5, 1.5), (15, 4), (18.5, 9)], M)
    cv.polygon([(5, 9), (7, 4), (9.5, 1.5), (12, 4), (14, 9)], R)
    cv.line(1, 9, 18, 9, K)
    cv.line(9, 9, 9, 16, K)
    cv.line(9, 16, 7, 18, K)
    cv.dot(6, 17, K)


def sticker_things(s):
    cv = s[518]  # flower
    cv.line(9, 11, 9, 19, GR, 2)
    cv.polygon([(10, 16), (15, 12), (13, 16)], L)
    for cx, cy in ((9.5, 3.5), (13.5, 6.5), (12, 11), (7, 11), (5.5, 6.5)):
        cv.disc(cx, cy, 3, PINK)
    cv.disc(9.5, 7.5, 2.5, Y)
    cv = s[519]  # tree
    cv.fill(8, 13, 11, 19, BROWN)
    cv.disc(9.5, 8, 7, GR)
    cv.disc(7, 6, 2, L)
    cv = s[520]  # coffee
    cv.box(4, 7, 13, 17, K, W)
    cv.fill(5, 8, 12, 9, BROWN)
    cv.ring(14.5, 11.5, 3, K, 1.2)
    cv.fill(2, 18, 16, 18, K)
    for x in (6, 10):
        cv.line(x, 5, x + 1, 3, D)
        cv.line(x + 1, 3, x, 1, D)
    cv = s[521]  # cake
    cv.box(2, 10, 17, 18, K, PINK)
    cv.fill(3, 13, 16, 13, W)
    cv.fill(3, 16, 16, 16, W)
    for x in (5, 9, 13):
        cv.fill(x, 5, x + 1, 9, B)
        cv.dot(x, 3, ORANGE)
        cv.dot(x + 1, 4, Y)
    cv = s[522]  # gift
    cv.box(2, 7, 17, 18, K, R)
    cv.fill(9, 7, 10, 18, Y)
    cv.fill(2, 11, 17, 12, Y)
    cv.ring(7, 5, 2.6, Y, 1.2)
    cv.ring(12, 5, 2.6, Y, 1.2)
    cv = s[523]  # balloon
    cv.disc(10, 7.5, 6.5, K)
    cv.disc(10, 7.5, 5.6, R)
    cv.disc(8, 5, 1.5, W)
    cv.polygon([(9, 14), (11, 14), (10, 15.5)], K)
    cv.line(10, 15, 8, 19, D)
    cv = s[524]  # bell
    cv.polygon([(4, 15), (6, 6), (9.5, 3), (13, 6), (15, 15)], K)
    cv.polygon([(5, 14.5), (6.8, 6.3), (9.5, 4), (12.2, 6.3), (14, 14.5)], Y)
    cv.fill(3, 15, 16, 15, K)
    cv.disc(9.5, 17, 1.6, K)
    cv.dot(9, 2, K)
    cv.dot(10, 2, K)
    cv = s[525]  # light bulb
    cv.disc(9.5, 7.5, 6.3, K)
    cv.disc(9.5, 7.5, 5.4, Y)
    cv.fill(7, 12, 12, 13, Y)
    cv.box(6, 13, 13, 18, K, G)
    cv.fill(7, 15, 12, 15, D)
    cv.dot(7, 5, W)
    cv.dot(8, 4, W)


def arrow(cv, direction, c):
    pts = [(9.5, 1), (18, 10), (13, 10), (13, 18.5), (6, 18.5), (6, 10), (1, 10)]
    if direction == "down":
        pts = [(x, 19 - y) for x, y in pts]
    elif direction == "left":
        pts = [(y, x) for x, y in pts]
    elif direction == "right":
        pts = [(19 - y, x) for x, y in pts]
    cv.polygon(pts, c)
    for i in range(len(pts)):
        (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
        cv.line(int(min(18, xa)), int(min(18, ya)), int(min(18, xb)), int(min(18, yb)), K)


def thumb(cv, up):
    rows = [
        ".......XX...........",
        "......XSSX..........",
        "......XSSX..........",
        ".....XSSX...........",
        ".....XSSX...........",
        "....XSSSXXXXXX......",
        "XXXXSSSSSSSSSSX.....",
        "XBBXSSSSSXXXXX......",
        "XBBXSSSSSSSSSSX.....",
        "XBBXSSSSSXXXXX......",
        "XBBXSSSSSSSSSX......",
        "XBBXSSSSSXXXX.......",
        "XBBXSSSSSSSSX.......",
        "XXXXXXXXXXXX........",
    ]
    if not up:
        rows = rows[::-1]
    cv.sprite(2, 3, rows, {"X": K, "S": SKIN, "B": B})


def sticker_signs(s):
    cv = s[526]  # check
    cv.line(2, 10, 7, 16, GR, 3)
    cv.line(7, 16, 17, 3, GR, 3)
    cv = s[527]  # cross
    cv.line(3, 3, 16, 16, R, 3)
    cv.line(16, 3, 3, 16, R, 3)
    cv = s[528]  # question
    cv.disc(9.5, 9.5, 9, B)
    cv.sprite(6, 3, [".XXXXX.", "XX...XX", ".....XX", "...XXX.", "...XX..", ".......", "...XX..", "...XX.."],
              {"X": W})
    cv = s[529]  # exclamation
    cv.polygon([(9.5, 0.5), (19, 18), (0, 18)], K)
    cv.polygon([(9.5, 2.5), (17.3, 17), (1.7, 17)], Y)
    cv.fill(9, 6, 10, 12, K)
    cv.fill(9, 14, 10, 15, K)
    arrow(s[530], "up", GR)
    arrow(s[531], "down", R)
    arrow(s[532], "left", B)
    arrow(s[533], "right", B)
    thumb(s[534], True)
    thumb(s[535], False)


def sticker_office(s):
    cv = s[536]  # telephone
    cv.sprite(0, 1, [
        "..XXXXXXXXXXXXXXXX..",
        ".XDDDDDDDDDDDDDDDDX.",
        "XDDDXXXXXXXXXXXXDDDX",
        "XDDX............XDDX",
        ".XX..............XX.",
        "......XXXXXXXX......",
        ".....XRRRRRRRRX.....",
        "....XRRRRRRRRRRX....",
        "...XRRRXXXXXXRRRX...",
        "...XRRXWWWWWWXRRX...",
        "..XRRRXWWXXWWXRRRX..",
        "..XRRRXWWWWWWXRRRX..",
        ".XRRRRRXXXXXXRRRRRX.",
        ".XRRRRRRRRRRRRRRRRX.",
        "XRRRRRRRRRRRRRRRRRRX",
        "XXXXXXXXXXXXXXXXXXXX",
    ], {"X": K, "D": D, "R": R, "W": W})
    cv = s[537]  # clock
    cv.disc(9.5, 9.5, 9, K)
    cv.disc(9.5, 9.5, 7.8, W)
    for x, y in ((9, 2), (9, 16), (2, 9), (16, 9)):
        cv.dot(x, y, K)
    cv.line(9, 9, 9, 4, K)
    cv.line(9, 9, 13, 11, K)
    cv = s[538]  # calendar
    cv.box(2, 3, 17, 18, K, W)
    cv.fill(3, 4, 16, 7, R)
    cv.fill(6, 1, 6, 5, K)
    cv.fill(13, 1, 13, 5, K)
    for y in (10, 13, 16):
        for x in (5, 8, 11, 14):
            cv.dot(x, y, D)
    cv.box(10, 12, 12, 14, R)
    cv = s[539]  # envelope
    cv.box(1, 4, 18, 15, K, W)
    cv.line(1, 4, 9, 10, K)
    cv.line(18, 4, 10, 10, K)
    cv.polygon([(13, 5), (17, 5), (17, 9), (13, 9)], R)
    cv = s[540]  # house
    cv.polygon([(9.5, 1), (19, 9.5), (0, 9.5)], R)
    cv.line(9, 1, 0, 9, K)
    cv.line(10, 1, 19, 9, K)
    cv.box(3, 9, 16, 18, K, Y)
    cv.box(8, 12, 11, 18, K, BROWN)
    cv.box(12, 11, 14, 13, K, C)
    cv = s[541]  # car
    cv.polygon([(1, 13), (2, 9), (5, 9), (7, 5), (13, 5), (15, 9), (18, 10), (18.5, 13.5), (0.5, 13.5)], K)
    cv.polygon([(2, 13), (3, 10), (5.5, 10), (7.5, 6), (12.5, 6), (14.5, 10), (17.5, 11), (17.5, 13)], B)
    cv.polygon([(8, 7), (9.5, 7), (9.5, 9.5), (6.7, 9.5)], C)
    cv.polygon([(10.5, 7), (12, 7), (13.3, 9.5), (10.5, 9.5)], C)
    cv.disc(5, 14, 2.3, K)
    cv.disc(14, 14, 2.3, K)
    cv.dot(5, 14, G)
    cv.dot(14, 14, G)
    cv = s[542]  # aeroplane, from above
    cv.sprite(0, 1, [
        ".........XX.........",
        "........XBBX........",
        "........XWWX........",
        "........XWWX........",
        "........XWWX........",
        ".......XXWWXX.......",
        ".....XXGGWWGGXX.....",
        "...XXGGGGWWGGGGXX...",
        ".XXGGGGGGWWGGGGGGXX.",
        "XGGGGGGGGWWGGGGGGGGX",
        "XXXXXXXXXWWXXXXXXXXX",
        "........XWWX........",
        "........XWWX........",
        "........XWWX........",
        ".......XXWWXX.......",
        ".....XXGGWWGGXX.....",
        "....XGGGGWWGGGGX....",
        "....XXXXXXXXXXXX....",
    ], {"X": K, "G": G, "W": W, "B": B})
    cv = s[543]  # music note
    cv.fill(13, 2, 14, 14, K)
    cv.line(14, 2, 18, 6, K, 2)
    cv.disc(10.5, 15, 3, K)
    cv.fill(5, 5, 6, 15, K)
    cv.fill(5, 5, 14, 6, K)
    cv.disc(3.5, 15.5, 2.6, K)
    cv = s[544]  # flag
    cv.fill(3, 1, 4, 19, BROWN)
    cv.polygon([(5, 2), (17, 2), (13, 6.5), (17, 11), (5, 11)], R)
    cv.line(5, 2, 17, 2, K)
    cv.line(5, 11, 17, 11, K)
    cv.line(17, 2, 13, 6, K)
    cv.line(13, 7, 17, 11, K)
    cv = s[545]  # trophy
    cv.polygon([(4, 1), (15, 1), (14, 7), (11, 10), (8, 10), (5, 7)], Y)
    cv.ring(3.5, 4.5, 2.5, O, 1.2)
    cv.ring(15.5, 4.5, 2.5, O, 1.2)
    cv.fill(9, 10, 10, 14, O)
    cv.box(5, 14, 14, 18, K, BROWN)
    cv.line(4, 1, 15, 1, K)
    cv.dot(7, 3, W)
    cv.dot(7, 4, W)
    cv = s[546]  # key
    cv.ring(5.5, 9.5, 4.5, O, 2.2)
    cv.fill(9, 9, 18, 10, O)
    cv.fill(15, 11, 16, 13, O)
    cv.fill(12, 11, 13, 12, O)
    cv = s[547]  # lock
    cv.ring(9.5, 7, 5, D, 2)
    cv.fill(2, 8, 17, 10, W)
    cv.box(3, 8, 16, 18, K, Y)
    cv.disc(9.5, 12, 1.5, K)
    cv.fill(9, 13, 10, 15, K)
    cv = s[548]  # pencil
    cv.polygon([(2, 17.5), (3.5, 13), (14, 2.5), (17.5, 6), (7, 16.5)], Y)
    cv.polygon([(14, 2.5), (15.5, 1), (19, 4.5), (17.5, 6)], PINK)
    cv.polygon([(2, 17.5), (3.5, 13), (7, 16.5)], SKIN)
    cv.line(2, 17, 14, 3, K)
    cv.line(3, 18, 17, 5, K)
    cv.dot(2, 17, K)
    cv.dot(3, 17, K)
    cv = s[549]  # book
    cv.box(2, 3, 16, 17, K, B)
    cv.fill(4, 15, 16, 16, W)
    cv.line(4, 15, 16, 15, K)
    cv.fill(3, 4, 3, 16, N)
    cv.box(6, 6, 13, 9, Y)
    cv = s[550]  # globe
    cv.disc(9.5, 9.5, 9, B)
    cv.polygon([(4, 4), (9, 3), (10, 7), (7, 10), (8, 14), (5, 13), (3, 8)], GR)
    cv.polygon([(12, 9), (16, 8), (17, 12), (13, 16), (11, 13)], GR)
    cv.ring(9.5, 9.5, 9.2, K, 1.0)
    cv = s[551]  # money bag
    cv.disc(9.5, 12, 6.8, BROWN)
    cv.polygon([(7, 6), (12, 6), (14, 2), (5, 2)], BROWN)
    cv.fill(6, 6, 13, 6, K)
    cv.sprite(7, 8, [".XXXX", "X.X..", ".XXX.", "..X.X", "XXXX."], {"X": Y})
    cv.fill(9, 7, 9, 14, Y)
    cv = s[552]  # apple
    cv.disc(7, 11, 6, R)
    cv.disc(12, 11, 6, R)
    cv.polygon([(4, 14), (15, 14), (12, 18), (7, 18)], R)
    cv.line(9, 6, 10, 2, BROWN)
    cv.polygon([(10, 4), (14, 1), (16, 3), (12, 5)], GR)
    cv.dot(6, 9, W)
    cv.dot(6, 10, W)
    cv = s[553]  # stop sign
    pts = [(6, 0.5), (13, 0.5), (18.5, 6), (18.5, 13), (13, 18.5), (6, 18.5), (0.5, 13), (0.5, 6)]
    cv.polygon(pts, K)
    cv.polygon([(6.4, 1.5), (12.6, 1.5), (17.5, 6.4), (17.5, 12.6), (12.6, 17.5), (6.4, 17.5), (1.5, 12.6),
                (1.5, 6.4)], R)
    cv.fill(4, 9, 15, 10, W)


def draw_stickers():
    s = {n: Canvas(20, W) for n in range(500, 554)}
    sticker_faces(s)
    sticker_weather(s)
    sticker_things(s)
    sticker_signs(s)
    sticker_office(s)
    return s


def big_glyph(cv, x0, y0, rows, c):
    """Rows of a glyph drawn at twice their size."""
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch == "X":
                cv.fill(x0 + 2 * i, y0 + 2 * j, x0 + 2 * i + 1, y0 + 2 * j + 1, c)


def draw_box_icons():
    """The four message box icons: a red stop disc with a white cross, a
    speech bubble with a question mark, a yellow warning triangle with an
    exclamation mark and a bubble with an i."""
    stop = Canvas(32, CLEAR)
    stop.disc(15.5, 15.5, 14.5, K)
    stop.disc(15.5, 15.5, 13.2, R)
    stop.line(9, 9, 21, 21, W, 3)
    stop.line(21, 9, 9, 21, W, 3)

    question = Canvas(32, CLEAR)
    speech(question, 1, 1, 29, 23, W, lines=False)
    big_glyph(question, 10, 3, [".XXXX.", "XX..XX", "....XX", "...XX.", "..XX..", "......", "..XX.."], B)

    warning = Canvas(32, CLEAR)
    warning.polygon([(15.5, 1), (31, 29), (0, 29)], K)
    warning.polygon([(15.5, 4), (28.5, 27.5), (2.5, 27.5)], Y)
    big_glyph(warning, 14, 9, ["XX", "XX", "XX", "XX", "XX", "..", "XX"], K)

    information = Canvas(32, CLEAR)
    speech(information, 1, 1, 29, 23, W, lines=False)
    big_glyph(information, 12, 3, [".XX.", "....", "XXX.", ".XX.", ".XX.", ".XX.", "XXXX"], B)
    return {"boxstop.png": stop, "boxquestion.png": question, "boxexclamation.png": warning,
            "boxinformation.png": information}


def main():
    top = os.path.join(HERE, "..", "resources", "pictures")
    if len(sys.argv) > 1:
        top = sys.argv[1]
    png(os.path.join(top, "logo.png"), draw_logo())
    png(os.path.join(top, "faces.png"), draw_faces())
    png(os.path.join(top, "defaultuser.png"), draw_defaultuser())
    png(os.path.join(top, "missingole.png"), draw_missingole())
    for n, cv in enumerate(draw_icons(), 1):
        png(os.path.join(top, "logo%dicon.png" % n), cv)
    png(os.path.join(top, "resizecur.png"), draw_cursor(), (15, 15))
    for n, cv in draw_stickers().items():
        png(os.path.join(top, "bbm%d.png" % n), cv)
    for name, cv in draw_box_icons().items():
        png(os.path.join(top, name), cv)


if __name__ == "__main__":
    main()
