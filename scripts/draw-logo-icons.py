#!/usr/bin/env python3
"""Draws the program's icons logo1icon.png to logo4icon.png (32 x 32, clear
background) into resources/pictures/, with the canvas of the toolbar
pictures: two speech bubbles, the one in front with lines of text. logo1 is
the resting icon; logo2 and logo3 are the shimmer frames of the minimised
frame with new comments (a glint moving across the front bubble); logo4 is
the icon drawn on red. Standard library only; run it again after a change."""
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("toolbar", os.path.join(here, "draw-toolbar-pictures.py"))
tb = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tb)

K, W, G, D, N, Y, B, C = tb.K, tb.W, tb.G, tb.D, tb.N, tb.Y, tb.B, tb.C


def speech(cv, x0, y0, x1, y1, fill, tail_left, lines):
    """A rounded bubble with a tail under it and, when asked, text lines."""
    cv.box(x0, y0, x1, y1, K, fill)
    for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
        cv.dot(x, y, None)
    cv.dot(x0 + 1, y0 + 1, K)
    cv.dot(x1 - 1, y0 + 1, K)
    cv.dot(x0 + 1, y1 - 1, K)
    cv.dot(x1 - 1, y1 - 1, K)
    if tail_left:
        tx = x0 + 4
        cv.polygon([(tx, y1), (tx - 2, y1 + 5), (tx + 5, y1)], fill)
        cv.line(tx - 2, y1 + 5, tx, y1, K)
        cv.line(tx - 2, y1 + 5, tx + 5, y1, K)
        cv.fill(tx, y1, tx + 4, y1, fill)
    else:
        tx = x1 - 4
        cv.polygon([(tx, y1), (tx + 2, y1 + 5), (tx - 5, y1)], fill)
        cv.line(tx + 2, y1 + 5, tx, y1, K)
        cv.line(tx + 2, y1 + 5, tx - 5, y1, K)
        cv.fill(tx - 4, y1, tx, y1, fill)
    if lines:
        for y in range(y0 + 3, y1 - 1, 2):
            cv.fill(x0 + 3, y, x1 - 3 - (3 if y == y1 - 3 else 0), y, D)


def glint(cv, cx, cy, r, colour):
    """A four-pointed star."""
    cv.line(cx - r, cy, cx + r, cy, colour)
    cv.line(cx, cy - r, cx, cy + r, colour)
    if r > 2:
        cv.line(cx - 1, cy - 1, cx + 1, cy + 1, colour)
        cv.line(cx - 1, cy + 1, cx + 1, cy - 1, colour)
    cv.dot(cx, cy, W)


def logo(frame):
    cv = tb.Canvas(32, None)
    speech(cv, 1, 2, 20, 14, Y, True, False)
    cv.fill(4, 5, 17, 5, tb.O)
    cv.fill(4, 8, 14, 8, tb.O)
    speech(cv, 9, 11, 30, 25, W, False, True)
    if frame == 2:
        glint(cv, 14, 15, 3, C)
    elif frame == 3:
        glint(cv, 24, 18, 4, B)
        glint(cv, 13, 14, 2, C)
    elif frame == 4:
        glint(cv, 25, 6, 4, Y)
    return cv


def main():
    top = os.path.join(here, "..", "resources", "pictures")
    if len(sys.argv) > 1:
        top = sys.argv[1]
    for n in range(1, 5):
        tb.png(os.path.join(top, "logo%dicon.png" % n), logo(n))


if __name__ == "__main__":
    main()
