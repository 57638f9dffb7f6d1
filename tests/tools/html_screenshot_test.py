#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web page of the demo's ANSI bulletin as a browser draws it.

Renders `brennik-view --html` of the demo board's .ANS in headless Chromium
and checks the screenshot: the blue background fills the grid, and the frame,
title, heading and entry colours of the demo's control file are all drawn.
Skipped (status 77) where Chromium is not installed.

Usage: html_screenshot_test.py BRENNIK BRENNIK_VIEW MKUSERDAT DEMO_DIR [SHOT.png]
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from demo_page import chromium_command, publish_demo


def pixels(png):
    """The RGB pixels of an 8-bit RGB or RGBA PNG, row by row."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, data, width, height, channels = 8, b"", 0, 0, 0
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        chunk = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG kind"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            data += chunk
        at += 12 + length
    raw = zlib.decompress(data)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up, corner = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                best = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                line[x] = (line[x] + best) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return rows


def main():
    brennik, view, mkuserdat, demo = sys.argv[1:5]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("Chromium is not installed: the page is not rendered")
        return 77
    with tempfile.TemporaryDirectory() as work:
        board = publish_demo(work, brennik, mkuserdat, demo)
        page = os.path.join(work, "topusers.html")
        with open(page, "wb") as out:
            subprocess.run([view, "--html", os.path.join(board, "bullets", "topusers.ANS")], stdout=out, check=True)
        shot = sys.argv[5] if len(sys.argv) > 5 else os.path.join(work, "shot.png")
        command = chromium_command(chromium, work, (800, 600), ["--screenshot=" + shot, "file://" + page])
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        with open(shot, "rb") as f:
            rows = pixels(f.read())

    counts = {}
    for row in rows:
        for rgb in row:
            counts[rgb] = counts.get(rgb, 0) + 1
    total = sum(counts.values())
    wanted = {"background (blue)": (0x00, 0x00, 0xAA), "frame (light blue)": (0x55, 0x55, 0xFF),
              "title (yellow)": (0xFF, 0xFF, 0x55), "headings (white)": (0xFF, 0xFF, 0xFF),
              "entries (light cyan)": (0x55, 0xFF, 0xFF)}
    failed = False
    for role, rgb in wanted.items():
        share = counts.get(rgb, 0) / total
        print(f"{role}: {share:.2%} of the pixels")
        # The background fills most of the grid; each text colour is drawn.
        if share < (0.30 if "background" in role else 0.0002):
            print(f"  too little of {role}")
            failed = True
    if rows[2][2] != (0, 0, 0):
        print(f"the page around the grid is not black: {rows[2][2]}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
