#!/usr/bin/env python3
"""Draws the toolbar button pictures bbm0.png to bbm17.png (20 x 20, on the
button face grey), the topic button placeholder confbutton_empty.png (21 x
21, the door of confbutton.bmp left white with a question mark) and the drag
cursors dragcopy_cursor.png and nodrop_cursor.png (32 x 32, transparent, hot
spot in a "hotspot" text) into resources/pictures/. Standard library only; run it again after a change."""
import os
import struct
import sys
import zlib

K, W, G, D = (0, 0, 0), (255, 255, 255), (192, 192, 192), (128, 128, 128)
N, B, R, M = (0, 0, 128), (0, 0, 255), (255, 0, 0), (128, 0, 0)
Y, O, GR, L = (255, 255, 0), (128, 128, 0), (0, 128, 0), (0, 255, 0)
T, C = (0, 128, 128), (0, 255, 255)
CLEAR = None


class Canvas:
    """A picture of size x size pixels, or width x height when a height is
    given; None is a transparent pixel."""

    def __init__(self, size, background, height=None):
        self.width = size
        self.height = size if height is None else height
        self.size = size
        self.px = [[background] * self.width for _ in range(self.height)]

    def dot(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def box(self, x0, y0, x1, y1, edge, inside=None):
        if inside is not None:
            self.fill(x0, y0, x1, y1, inside)
        for x in range(x0, x1 + 1):
            self.dot(x, y0, edge)
            self.dot(x, y1, edge)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, edge)
            self.dot(x1, y, edge)

    def line(self, x0, y0, x1, y1, c, thick=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for t in range(thick):
                if dx >= -dy:
                    self.dot(x0, y0 + t, c)
                else:
                    self.dot(x0 + t, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        for y in range(self.height):
            for x in range(self.width):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def ring(self, cx, cy, r, c, width=1.0):
        for y in range(self.height):
            for x in range(self.width):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r - width < d <= r:
                    self.dot(x, y, c)

    def polygon(self, points, c):
        for y in range(self.height):
            cross = []
            for i in range(len(points)):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
                if (ya <= y + 0.5 < yb) or (yb <= y + 0.5 < ya):
                    cross.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            cross.sort()
            for a, b in zip(cross[::2], cross[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.dot(x, y, c)

    def sprite(self, x0, y0, rows, colours):
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch in colours:
                    self.dot(x0 + i, y0 + j, colours[ch])


def page(cv, x0, y0, x1, y1, lines=True):
    """A sheet with a folded corner and a few lines of text."""
    cv.box(x0, y0, x1, y1, K, W)
    for i in range(3):
        cv.dot(x1 - i, y0 + 2 - i, G)
        for j in range(i):
            cv.dot(x1 - i + 1 + j, y0 + 2 - i, G)
    cv.fill(x1 - 3, y0, x1, y0 + 2, G)
    cv.line(x1 - 3, y0, x1, y0 + 3, K)
    cv.line(x1 - 3, y0, x1 - 3, y0 + 3, K)
    cv.line(x1 - 3, y0 + 3, x1, y0 + 3, K)
    cv.dot(x1 - 2, y0 + 1, W)
    cv.dot(x1 - 2, y0 + 2, W)
    cv.dot(x1 - 1, y0 + 2, W)
    if lines:
        for y in range(y0 + 5, y1 - 1, 2):
            cv.fill(x0 + 2, y, x1 - 2, y, D)


def window(cv, x0, y0, x1, y1):
    cv.box(x0, y0, x1, y1, K, W)
    cv.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, N)
    cv.fill(x0 + 1, y0 + 3, x1 - 1, y0 + 3, K)


def red_cross(cv, x0, y0, n):
    cv.line(x0, y0, x0 + n, y0 + n, R, 2)
    cv.line(x0 + n, y0, x0, y0 + n, R, 2)


def arrow_right(cv, x0, y, length, c):
    cv.fill(x0, y - 1, x0 + length - 4, y + 1, c)
    cv.polygon([(x0 + length - 4, y - 4), (x0 + length + 0.5, y + 0.5), (x0 + length - 4, y + 5)], c)


def bubble(cv, x0, y0, x1, y1):
    cv.box(x0, y0, x1, y1, K, W)
    for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
        cv.dot(x, y, G)
    cv.polygon([(x0 + 3, y1), (x0 + 3, y1 + 4), (x0 + 7, y1)], W)
    cv.line(x0 + 3, y1, x0 + 3, y1 + 3, K)
    cv.line(x0 + 3, y1 + 3, x0 + 6, y1, K)
    for y in range(y0 + 3, y1 - 1, 2):
        cv.fill(x0 + 2, y, x1 - 2, y, D)


def pin(cv, cx, cy, head):
    cv.line(cx, cy + 3, cx - 6, cy + 10, K)
    cv.line(cx + 1, cy + 3, cx - 5, cy + 10, D)
    cv.polygon([(cx - 5, cy - 1), (cx + 5, cy - 1), (cx + 3, cy + 4), (cx - 3, cy + 4)], head)
    cv.disc(cx, cy - 3, 3.2, head)
    cv.ring(cx, cy - 3, 3.6, K, 1.0)
    cv.dot(cx - 1, cy - 4, W)


def draw_buttons():
    pics = []
    for n in range(18):
        pics.append(Canvas(20, G))
    # 0 Close: a window with a red cross.
    cv = pics[0]
    window(cv, 1, 2, 14, 14)
    red_cross(cv, 10, 10, 7)
    # 1 Close All: two windows, one cross.
    cv = pics[1]
    window(cv, 1, 1, 11, 10)
    window(cv, 5, 5, 15, 14)
    red_cross(cv, 11, 11, 7)
    # 2 Copy: two sheets.
    cv = pics[2]
    page(cv, 1, 1, 10, 12)
    page(cv, 7, 6, 17, 18)
    # 3 Cut: scissors.
    cv = pics[3]
    cv.line(7, 12, 13, 1, K, 2)
    cv.line(12, 12, 6, 1, D, 2)
    cv.ring(6, 15, 3.5, K, 1.6)
    cv.ring(13, 15, 3.5, K, 1.6)
    cv.dot(9, 9, W)
    # 4 Exit: a door and an arrow out of it.
    cv = pics[4]
    cv.box(2, 1, 11, 18, K, N)
    cv.polygon([(3, 2), (9, 4), (9, 19), (3, 18)], O)
    cv.line(3, 2, 9, 4, K)
    cv.line(9, 4, 9, 18, K)
    cv.dot(7, 11, Y)
    arrow_right(cv, 11, 10, 8, R)
    # 5 Next Updt: a sheet marked new, with an arrow onward.
    cv = pics[5]
    page(cv, 1, 1, 12, 18)
    cv.sprite(2, 2, ["..Y..", ".YYY.", "YYYYY", ".YYY.", "Y...Y"], {"Y": Y})
    arrow_right(cv, 9, 13, 10, GR)
    cv.line(9, 12, 14, 12, K)
    # 6 Open: an open folder.
    cv = pics[6]
    cv.polygon([(1, 4), (6, 4), (7, 6), (15, 6), (15, 17), (1, 17)], Y)
    cv.line(1, 4, 6, 4, K)
    cv.line(6, 4, 7, 6, K)
    cv.line(7, 6, 15, 6, K)
    cv.line(1, 4, 1, 17, K)
    cv.line(15, 6, 15, 9, K)
    cv.polygon([(4, 9), (19, 9), (15, 17), (1, 17)], O)
    cv.line(4, 9, 19, 9, K)
    cv.line(19, 9, 15, 17, K)
    cv.line(4, 9, 1, 17, K)
    cv.line(1, 17, 15, 17, K)
    cv.line(13, 1, 17, 1, N)
    cv.line(17, 1, 17, 5, N)
    cv.polygon([(15, 4), (19.5, 4), (17, 7)], N)
    # 7 Paste: a clipboard with a sheet.
    cv = pics[7]
    cv.box(2, 2, 14, 18, K, O)
    cv.box(5, 1, 11, 4, K, D)
    cv.fill(6, 2, 10, 3, G)
    page(cv, 8, 7, 18, 19)
    # 8 Print: a printer with paper.
    cv = pics[8]
    cv.box(5, 1, 14, 8, K, W)
    cv.fill(7, 3, 12, 3, D)
    cv.fill(7, 5, 12, 5, D)
    cv.box(1, 8, 18, 15, K, G)
    cv.fill(2, 9, 17, 9, W)
    cv.fill(3, 12, 16, 12, D)
    cv.dot(15, 10, GR)
    cv.dot(16, 10, L)
    cv.box(3, 15, 16, 18, K, D)
    # 9 Send: a comment going out.
    cv = pics[9]
    bubble(cv, 1, 1, 14, 11)
    arrow_right(cv, 8, 15, 11, B)
    # 10 Send&Cls: the comment going out and the topic closed.
    cv = pics[10]
    bubble(cv, 1, 1, 12, 10)
    arrow_right(cv, 2, 16, 9, B)
    red_cross(cv, 13, 12, 6)
    # 11 Hold: a pin holding the topic on the list.
    cv = pics[11]
    page(cv, 2, 5, 16, 18)
    pin(cv, 12, 5, R)
    # 12 Members: two people.
    cv = pics[12]
    for x0, top, shirt in ((8, 11, R), (1, 13, B)):
        cv.box(x0, top, x0 + 10, 19, K, shirt)
        cv.dot(x0, top, G)
        cv.dot(x0 + 10, top, G)
        cv.disc(x0 + 5, top - 4, 3.3, W)
        cv.ring(x0 + 5, top - 4, 3.6, K, 1.0)
    # 13 Release: the pin taken out and lifted away.
    cv = pics[13]
    page(cv, 2, 7, 16, 19)
    pin(cv, 7, 5, D)
    cv.line(13, 5, 17, 1, GR, 2)
    cv.polygon([(14, 0), (19.5, 0), (19.5, 5.5)], GR)
    # 14 Search: a magnifying glass.
    cv = pics[14]
    cv.disc(8, 8, 5.5, C)
    cv.disc(7, 7, 1.5, W)
    cv.ring(8, 8, 6.2, K, 1.6)
    cv.line(12, 12, 17, 17, K, 3)
    cv.line(13, 12, 17, 16, D)
    # 15 Help: a question mark.
    cv = pics[15]
    cv.sprite(4, 1, [
        "...NNNNN...",
        "..NNNNNNN..",
        ".NNN...NNN.",
        ".NNN...NNN.",
        "......NNN..",
        ".....NNN...",
        "....NNN....",
        "....NNN....",
        "....NNN....",
        "...........",
        "...........",
        "....NNN....",
        "....NNN....",
        "....NNN....",
    ], {"N": N})
    cv.fill(3, 17, 15, 17, D)
    # 16 Insert Obj: a picture in a frame.
    cv = pics[16]
    cv.box(1, 3, 18, 16, K, C)
    cv.box(2, 4, 17, 15, O)
    cv.disc(13, 7, 1.8, Y)
    cv.polygon([(3, 15), (8, 8), (12, 13), (14, 11), (17, 15)], GR)
    cv.box(1, 3, 18, 16, K)
    cv.fill(15, 16, 19, 16, R)
    cv.fill(17, 14, 17, 18, R)
    # 17 Send Mail: an envelope.
    cv = pics[17]
    cv.box(1, 4, 18, 15, K, W)
    cv.line(1, 4, 9, 10, K)
    cv.line(18, 4, 10, 10, K)
    cv.line(1, 15, 7, 10, D)
    cv.line(18, 15, 12, 10, D)
    cv.fill(13, 6, 16, 8, R)
    return pics


ARROW = [
    "X...........",
    "XX..........",
    "XWX.........",
    "XWWX........",
    "XWWWX.......",
    "XWWWWX......",
    "XWWWWWX.....",
    "XWWWWWWX....",
    "XWWWWWWWX...",
    "XWWWWWWWWX..",
    "XWWWWWXXXXX.",
    "XWWXWWX.....",
    "XWX.XWWX....",
    "XX..XWWX....",
    "X....XWWX...",
    ".....XWWX...",
    "......XWWX..",
    "......XWWX..",
    ".......XX...",
]


def draw_cursors():
    copy = Canvas(32, CLEAR)
    copy.sprite(0, 0, ARROW, {"X": K, "W": W})
    copy.box(10, 17, 20, 27, K, W)
    copy.fill(12, 22, 18, 22, K)
    copy.fill(15, 19, 15, 25, K)
    nodrop = Canvas(32, CLEAR)
    nodrop.ring(15.5, 15.5, 12.5, W, 5.0)
    nodrop.ring(15.5, 15.5, 11.5, K, 3.0)
    for t in range(-2, 3):
        nodrop.line(7 + t, 7 - t if t < 0 else 7, 24, 24 + t if t > 0 else 24, W)
    nodrop.line(7, 7, 24, 24, K, 2)
    nodrop.line(8, 7, 24, 23, K)
    return copy, nodrop


def png(path, canvas, hotspot=None):
    alpha = any(c is None for row in canvas.px for c in row)
    raw = b""
    for row in canvas.px:
        raw += b"\0"
        for c in row:
            if alpha:
                raw += bytes(c) + b"\xff" if c is not None else b"\0\0\0\0"
            else:
                raw += bytes(c)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    out = b"\x89PNG\r\n\x1a\n" + chunk(
        b"IHDR", struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6 if alpha else 2, 0, 0, 0))
    if hotspot:
        out += chunk(b"tEXt", b"hotspot\0" + ("%d,%d" % hotspot).encode())
    out += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def draw_empty_topic_button():
    """The door of a topic button before a topic is chosen for it."""
    cv = Canvas(21, G)
    cv.box(5, 2, 15, 19, N, W)
    question = [".XXX.", "X...X", "....X", "...X.", "..X..", ".....", "..X.."]
    for j, row in enumerate(question):
        for i, dot in enumerate(row):
            if dot == "X":
                cv.dot(8 + i, 6 + j, K)
    cv.dot(13, 11, Y)
    return cv


def main():
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "pictures")
    if len(sys.argv) > 1:
        top = sys.argv[1]
    for n, cv in enumerate(draw_buttons()):
        png(os.path.join(top, "bbm%d.png" % n), cv)
    png(os.path.join(top, "confbutton_empty.png"), draw_empty_topic_button())
    copy, nodrop = draw_cursors()
    png(os.path.join(top, "dragcopy_cursor.png"), copy, (0, 0))
    png(os.path.join(top, "nodrop_cursor.png"), nodrop, (15, 15))


if __name__ == "__main__":
    main()
