#!/usr/bin/env python3
"""Draws the pictures of the topic windows into resources/pictures/: the
conversation's tape buttons tapetop, taperev, tapefwd and tapeend, each
up (_out), pressed (_in) and disabled (_disabled), 45 x 20 on the button
face grey; the panels' conversation panel panelconv and selpanelconv
(107 x 65); and the gallery's pictures: the directory and seldirectory
(84 x 80), the bulletin board convbulletin and selconvbulletin (120 x 92),
the tree plantframe with its mask plantmask (115 x 113), the water cooler
bottleframe with bottlemask (35 x 88), the floor (636 x 36) and the door
icon olddoor2icon.png (32 x 32, transparent). Masks are black where the
picture shows and white where the scene shows through; the pictures are
black outside their shape. Uses the canvas of draw-toolbar-pictures.py; standard library
only; run it again after a change."""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("toolbar_pictures", os.path.join(HERE, "draw-toolbar-pictures.py"))
tp = importlib.util.module_from_spec(_found)
_found.loader.exec_module(tp)
Canvas, png = tp.Canvas, tp.png
K, W, G, D, N, B, R, M = tp.K, tp.W, tp.G, tp.D, tp.N, tp.B, tp.R, tp.M
Y, O, GR, L, T, C = tp.Y, tp.O, tp.GR, tp.L, tp.T, tp.C


def button_face(cv, pressed):
    """A classic push button: black frame, two-pixel bevel, or one dark
    line inside the frame while pressed."""
    w, h = cv.width, cv.height
    cv.fill(0, 0, w - 1, h - 1, G)
    cv.box(0, 0, w - 1, h - 1, K)
    if pressed:
        cv.fill(1, 1, w - 2, 1, D)
        cv.fill(1, 1, 1, h - 2, D)
    else:
        for i in (1, 2):
            cv.fill(i, i, w - 1 - i, i, W)
            cv.fill(i, i, i, h - 1 - i, W)
            cv.fill(i, h - 1 - i, w - 1 - i, h - 1 - i, D)
            cv.fill(w - 1 - i, i, w - 1 - i, h - 1 - i, D)


def triangle(cv, tip_x, cy, size, left, c):
    """A solid triangle pointing left or right with its tip at tip_x."""
    for i in range(size):
        x = tip_x + i if left else tip_x - i
        cv.fill(x, cy - i, x, cy + i, c)


def glyph(cv, kind, dx, dy, c):
    """The tape symbol, 16 wide and 9 high, centred on the face."""
    cx, cy = 22 + dx, 9 + dy
    if kind == "top":
        cv.fill(cx - 8, cy - 4, cx - 7, cy + 4, c)
        triangle(cv, cx - 6, cy, 5, True, c)
        triangle(cv, cx - 1, cy, 5, True, c)
    elif kind == "rev":
        triangle(cv, cx - 6, cy, 5, True, c)
        triangle(cv, cx, cy, 5, True, c)
    elif kind == "fwd":
        triangle(cv, cx + 5, cy, 5, False, c)
        triangle(cv, cx - 1, cy, 5, False, c)
    else:
        triangle(cv, cx + 5, cy, 5, False, c)
        triangle(cv, cx, cy, 5, False, c)
        cv.fill(cx + 7, cy - 4, cx + 8, cy + 4, c)


def tape(kind, state):
    cv = Canvas(45, G, 20)
    button_face(cv, state == "in")
    if state == "disabled":
        glyph(cv, kind, 1, 1, W)
        glyph(cv, kind, 0, 0, D)
    elif state == "in":
        glyph(cv, kind, 1, 1, N)
    else:
        glyph(cv, kind, 0, 0, N)
    return cv


BROWN, DARK, LEAF, POT, WATER, CORK = (128, 64, 0), (64, 32, 0), (0, 128, 0), (160, 80, 32), (0, 128, 255), (192, 128, 64)
SELECT = (0, 255, 255)


def raised(cv, x0, y0, x1, y1):
    cv.fill(x0, y0, x1, y0, W)
    cv.fill(x0, y0, x0, y1, W)
    cv.fill(x0, y1, x1, y1, K)
    cv.fill(x1, y0, x1, y1, K)
    cv.fill(x0 + 1, y1 - 1, x1 - 1, y1 - 1, D)
    cv.fill(x1 - 1, y0 + 1, x1 - 1, y1 - 1, D)


def bubble(cv, x0, y0, x1, y1, fill):
    cv.box(x0, y0, x1, y1, K, fill)
    cv.polygon([(x0 + 6, y1), (x0 + 14, y1), (x0 + 4, y1 + 7)], fill)
    cv.line(x0 + 6, y1, x0 + 4, y1 + 7, K)
    cv.line(x0 + 4, y1 + 7, x0 + 14, y1, K)
    for y in range(y0 + 4, y1 - 2, 4):
        cv.fill(x0 + 4, y, x1 - 4, y, D)


def panelconv(selected):
    cv = Canvas(107, G, 65)
    raised(cv, 0, 0, 106, 64)
    if selected:
        cv.fill(4, 4, 102, 60, SELECT)
    bubble(cv, 10, 8, 58, 34, W)
    bubble(cv, 46, 22, 96, 46, Y)
    return cv


def directory(selected):
    cv = Canvas(84, G, 80)
    if selected:
        cv.fill(0, 0, 83, 79, SELECT)
    # A card box with index cards standing in it.
    for i, c in enumerate((W, Y, W, C, W)):
        x = 14 + i * 4
        cv.box(x, 10 + i * 3, x + 46, 50, K, c)
    cv.box(8, 40, 75, 72, K, BROWN)
    cv.fill(9, 41, 74, 43, POT)
    cv.box(34, 52, 49, 58, K, G)
    return cv


def bulletin(selected):
    cv = Canvas(120, G, 92)
    if selected:
        cv.fill(0, 0, 119, 91, SELECT)
    cv.box(4, 4, 115, 87, K, BROWN)
    cv.fill(8, 8, 111, 83, CORK)
    notes = [(14, 14, 44, 40, W), (52, 12, 82, 36, Y), (86, 18, 108, 44, C), (20, 48, 54, 76, Y), (62, 44, 104, 78, W)]
    for x0, y0, x1, y1, c in notes:
        cv.box(x0, y0, x1, y1, K, c)
        for y in range(y0 + 5, y1 - 2, 4):
            cv.fill(x0 + 3, y, x1 - 3, y, D)
        cv.disc((x0 + x1) // 2, y0 + 1, 2, R)
    return cv


def plant():
    cv = Canvas(115, K, 113)
    mask = Canvas(115, W, 113)
    leaves = [(57, 30, 26), (36, 44, 20), (78, 44, 20), (46, 20, 16), (70, 22, 16), (57, 52, 18)]
    for cx, cy, r in leaves:
        cv.disc(cx, cy, r, LEAF)
        mask.disc(cx, cy, r, K)
    for cx, cy, r in [(48, 26, 6), (66, 40, 7), (40, 48, 5), (80, 36, 5)]:
        cv.disc(cx, cy, r, L)
    cv.fill(54, 60, 60, 84, DARK)
    mask.fill(54, 60, 60, 84, K)
    cv.polygon([(34, 82), (80, 82), (72, 112), (42, 112)], POT)
    mask.polygon([(34, 82), (80, 82), (72, 112), (42, 112)], K)
    cv.fill(32, 80, 82, 86, BROWN)
    mask.fill(32, 80, 82, 86, K)
    return cv, mask


def bottle():
    cv = Canvas(35, K, 88)
    mask = Canvas(35, W, 88)
    cv.box(6, 2, 28, 38, K, WATER)
    cv.fill(7, 3, 10, 37, C)
    mask.fill(6, 2, 28, 38, K)
    cv.box(2, 40, 32, 87, K, W)
    cv.fill(3, 41, 5, 86, G)
    mask.fill(2, 40, 32, 87, K)
    cv.box(13, 52, 21, 58, K, B)
    cv.box(12, 70, 22, 80, K, G)
    return cv, mask


def floor():
    cv = Canvas(636, BROWN, 36)
    cv.fill(0, 0, 635, 1, DARK)
    for y in range(6, 36, 8):
        cv.fill(0, y, 635, y, DARK)
    for row, y in enumerate(range(2, 36, 8)):
        for x in range((row % 2) * 40, 636, 80):
            cv.fill(x, y, x, min(35, y + 7), DARK)
    return cv


def door_icon():
    cv = Canvas(32, None)
    cv.box(7, 1, 24, 31, K, BROWN)
    cv.box(10, 4, 21, 14, K, POT)
    cv.box(10, 17, 21, 28, K, POT)
    cv.disc(20, 16, 1, Y)
    return cv


def main():
    top = os.path.join(HERE, "..", "resources", "pictures")
    if len(sys.argv) > 1:
        top = sys.argv[1]
    for kind in ("top", "rev", "fwd", "end"):
        for state in ("out", "in", "disabled"):
            png(os.path.join(top, "tape%s_%s.png" % (kind, state)), tape(kind, state))
    for selected, prefix in ((False, ""), (True, "sel")):
        png(os.path.join(top, prefix + "panelconv.png"), panelconv(selected))
        png(os.path.join(top, prefix + "directory.png"), directory(selected))
        png(os.path.join(top, ("selconvbulletin" if selected else "convbulletin") + ".png"), bulletin(selected))
    tree, tree_mask = plant()
    png(os.path.join(top, "plantframe.png"), tree)
    png(os.path.join(top, "plantmask.png"), tree_mask)
    cooler, cooler_mask = bottle()
    png(os.path.join(top, "bottleframe.png"), cooler)
    png(os.path.join(top, "bottlemask.png"), cooler_mask)
    png(os.path.join(top, "floor.png"), floor())
    png(os.path.join(top, "olddoor2icon.png"), door_icon())


if __name__ == "__main__":
    main()
