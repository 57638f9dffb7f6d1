#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The frame of the demo's pages as a browser draws them, measured in pixels.

Draws `brennik-view --html` of the demo board's .ANS, and the page the run
wrote itself (the control file's PAGE), in headless Chromium at
1280x800 with device pixel ratios of 1, 2 and 3, and at 800x600, and checks
the screenshots: each of the frame's four vertical lines runs through every
row it crosses without one pixel of the background between them (in the
column of the screenshot where the line is drawn most, sampled from top to
bottom), and without a faint seam where two rows meet; the art is centred (its left and right margins equal within a CSS
pixel) with the page's heading above it, and no larger than its sharpest
size on the wide screen, and fills the narrower window. An art whose middle
rows have another background than the rest shows those rows without a
stripe between them. Skipped (status 77) where Chromium is not installed.

Usage: html_frame_test.py BRENNIK BRENNIK_VIEW MKUSERDAT DEMO_DIR [SHOTS]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from demo_page import board_pages, publish_demo, screenshot

BACKGROUND = (0x00, 0x00, 0xAA)  # the demo's BACKGROUND 1
FRAME = (0x55, 0x55, 0xFF)       # its FRAME 9
COLUMNS = 79                     # of the grid, the bars at 0, 24, 51 and 78
LINES = 27                       # of the demo's bulletin: 20 rows, the frame and the footer
BARS = (0, 24, 51, 78)
LARGEST_CHARACTER = 20           # CSS pixels of the art's font at the most


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


def drawn_as_frame(rgb):
    """A pixel nearer the frame's colour than the background's."""
    return distance(rgb, FRAME) < distance(rgb, BACKGROUND)


def coverage(rgb):
    """How much of a pixel the frame's colour covers, from 0 (the background)
    to 1, as the screen blends the two."""
    share = sum((p - b) * (f - b) for p, b, f in zip(rgb, BACKGROUND, FRAME)) / distance(FRAME, BACKGROUND)
    return max(0.0, min(1.0, share))


def art_box(shot):
    """The left, top, right and bottom pixel of the art's background."""
    xs, ys = [], []
    for y in range(0, shot.height, 2):
        row = [x for x in range(0, shot.width) if shot.pixel(x, y) == BACKGROUND]
        if row:
            xs += [row[0], row[-1]]
            ys.append(y)
    return min(xs), min(ys), max(xs), max(ys)


def longest_run(flags):
    """The first and last index of the longest run of true flags."""
    best, start = (0, -1), None
    for i, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            if i - 1 - start > best[1] - best[0]:
                best = (start, i - 1)
            start = None
    return best


def check_bars(name, shot, box, scale):
    """Each bar's line, in the column where it is drawn most, is one run of
    frame pixels through every row it crosses: the side bars from the header
    to the bottom rule (25 rows of the art's 27 lines), the inner ones from
    the top rule (23 rows)."""
    left, top, right, bottom = box
    cell, row = (right - left + 1) / COLUMNS, (bottom - top + 1) / LINES
    failures = []
    for bar in BARS:
        columns = range(int(left + bar * cell), int(left + (bar + 1) * cell) + 1)
        runs = {x: longest_run([drawn_as_frame(shot.pixel(x, y)) for y in range(top, bottom + 1)]) for x in columns}
        best = max(columns, key=lambda x: runs[x][1] - runs[x][0])
        first, last = runs[best][0] + top, runs[best][1] + top
        rows = (last - first + 1) / row
        crossed = 25 if bar in (0, 78) else 23
        # The line's ink in each pixel row, over the columns it may fall on
        # (it may move by a pixel from one row of the art to the next): a
        # faint seam where two rows meet is a row with less of it. The run's
        # ends are the line's own anti-aliased ends.
        ink = [sum(coverage(shot.pixel(x, y)) for x in range(best - 2 * scale, best + 2 * scale + 1))
               for y in range(first + scale, last - scale + 1)]
        typical = sorted(ink)[len(ink) // 2]
        faint = [first + scale + i for i, amount in enumerate(ink) if amount < 0.9 * typical]
        print(f"{name}: bar at column {bar}: x {best}, unbroken from y {first} to {last}, {rows:.1f} rows, "
              f"{len(faint)} faint")
        if rows < crossed - 0.5:
            failures.append(f"{name}: the bar at column {bar} is unbroken for {rows:.1f} rows only, not {crossed}")
        if faint:
            failures.append(f"{name}: the bar at column {bar} fades at y {faint[:8]}")
    return failures


# An art on black whose middle rows have a red background: the red rows must
# meet without a stripe of black between them.
RED = (0xAA, 0x00, 0x00)
STRIPES = b"".join([b"\x1b[0;37;40m" + b"x" * 40 + b"\r\n"] * 6 + [b"\x1b[0;37;41m" + b" " * 40 + b"\r\n"] * 3 +
                   [b"\x1b[0;37;40m" + b"x" * 40 + b"\r\n"] * 6) + b"\x1b[0m"


def check_coloured_rows(chromium, work, view):
    """The red rows, down the middle of the art, are one run of red."""
    art = os.path.join(work, "STRIPES.ANS")
    with open(art, "wb") as f:
        f.write(STRIPES)
    page = os.path.join(work, "stripes.html")
    subprocess.run([view, "--html", "-o", page, art], check=True)
    failures = []
    for scale in (1, 2):
        shot = screenshot(chromium, work, page, (800, 600), scale)
        middle = shot.width // 2
        red = [y for y in range(shot.height) if shot.pixel(middle, y) == RED]
        gaps = [y for y in range(red[0], red[-1] + 1) if shot.pixel(middle, y) != RED] if red else ["no red"]
        print(f"coloured rows at {scale}x: red from y {red[0] if red else '-'} to {red[-1] if red else '-'}, "
              f"{len(gaps)} pixels of anything else")
        if gaps:
            failures.append(f"coloured rows at {scale}x: the red rows part at y {gaps[:8]}")
    return failures


def check_heading(name, shot, box):
    """The page's heading, above the art, is centred as the art is."""
    white = [x for y in range(0, box[1]) for x in range(shot.width) if shot.pixel(x, y) == (255, 255, 255)]
    if not white:
        return [f"{name}: no heading above the art"]
    margins = (min(white), shot.width - 1 - max(white))
    if abs(margins[0] - margins[1]) > 3 * shot.width // 1280:
        return [f"{name}: the heading is not centred: margins {margins}"]
    return []


def main():
    brennik, view, mkuserdat, demo = sys.argv[1:5]
    shots = sys.argv[5] if len(sys.argv) > 5 else None
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("Chromium is not installed: the page is not drawn")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        board = publish_demo(work, brennik, mkuserdat, demo)
        for (which, page), (size, scale) in ((p, s) for p in board_pages(work, view, board).items() for s in
                                             (((1280, 800), 1), ((1280, 800), 2), ((1280, 800), 3), ((800, 600), 1))):
            name = "%s, %dx%d at %dx" % (which, size[0], size[1], scale)
            keep = os.path.join(shots, "frame-%s-%dx%d@%d.png" % (which.split()[1].split("'")[0], size[0], size[1],
                                                                  scale)) if shots else None
            shot = screenshot(chromium, work, page, size, scale, keep)
            box = art_box(shot)
            failures += check_bars(name, shot, box, scale)
            margins = (box[0], shot.width - 1 - box[2])
            width = (box[2] - box[0] + 1) / scale
            print(f"{name}: the art is {width:.0f} CSS pixels wide, margins {margins[0]} and {margins[1]} pixels")
            if abs(margins[0] - margins[1]) > scale:
                failures.append(f"{name}: the art is not centred: margins {margins}")
            if size[0] == 1280:
                failures += check_heading(name, shot, box)
            if size[0] == 1280 and width > COLUMNS * 0.61 * LARGEST_CHARACTER:
                failures.append(f"{name}: the art is larger than its sharpest size: {width:.0f} CSS pixels")
            if size[0] == 800 and width < 0.9 * (size[0] - 16):
                failures.append(f"{name}: the art does not fill the window: {width:.0f} CSS pixels")
        failures += check_coloured_rows(chromium, work, view)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
