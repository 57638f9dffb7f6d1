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
import subprocess
import sys
import tempfile

from demo_page import publish_demo, screenshot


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
        shot = screenshot(chromium, work, page, (800, 600), shot=sys.argv[5] if len(sys.argv) > 5 else None)

    counts = {}
    for y in range(shot.height):
        for x in range(shot.width):
            rgb = shot.pixel(x, y)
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
    if shot.pixel(2, 2) != (0, 0, 0):
        print(f"the page around the grid is not black: {shot.pixel(2, 2)}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
