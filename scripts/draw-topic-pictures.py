#!/usr/bin/env python3
"""Draws the pictures of the topic windows into resources/pictures/: the
conversation's tape buttons tapetop, taperev, tapefwd and tapeend, each
up (_out), pressed (_in) and disabled (_disabled), 45 x 20 on the button
face grey. Uses the canvas of draw-toolbar-pictures.py; standard library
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


def main():
    top = os.path.join(HERE, "..", "resources", "pictures")
    if len(sys.argv) > 1:
        top = sys.argv[1]
    for kind in ("top", "rev", "fwd", "end"):
        for state in ("out", "in", "disabled"):
            png(os.path.join(top, "tape%s_%s.png" % (kind, state)), tape(kind, state))


if __name__ == "__main__":
    main()
