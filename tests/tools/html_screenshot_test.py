#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web pages of the demo's ANSI bulletin as a browser draws them.

Renders `brennik-view --html` of the demo board's .ANS, and the page the run
wrote itself (the control file's PAGE), in headless Chromium and checks each
screenshot: the blue background fills the grid, and the frame, title,
heading and entry colours of the demo's control file are all drawn.
Skipped (status 77) where Chromium is not installed.

Usage: html_screenshot_test.py BRENNIK BRENNIK_VIEW MKUSERDAT DEMO_DIR [SHOT.png]
"""
import os
import shutil
import sys
import tempfile

from demo_page import board_pages, publish_demo, screenshot


def main():
    brennik, view, mkuserdat, demo = sys.argv[1:5]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("Chromium is not installed: the page is not rendered")
        return 77
    failed = False
    with tempfile.TemporaryDirectory() as work:
        board = publish_demo(work, brennik, mkuserdat, demo)
        for name, page in board_pages(work, view, board).items():
            keep = sys.argv[5] if len(sys.argv) > 5 and name == "the viewer's page" else None
            failed = not colours_drawn(name, screenshot(chromium, work, page, (800, 600), shot=keep)) or failed
    return 1 if failed else 0


def colours_drawn(name, shot):
    """Whether the screenshot has the demo's colours, each where it belongs."""
    counts = {}
    for y in range(shot.height):
        for x in range(shot.width):
            rgb = shot.pixel(x, y)
            counts[rgb] = counts.get(rgb, 0) + 1
    total = sum(counts.values())
    wanted = {"background (blue)": (0x00, 0x00, 0xAA), "frame (light blue)": (0x55, 0x55, 0xFF),
              "title (yellow)": (0xFF, 0xFF, 0x55), "headings (white)": (0xFF, 0xFF, 0xFF),
              "entries (light cyan)": (0x55, 0xFF, 0xFF)}
    drawn = True
    for role, rgb in wanted.items():
        share = counts.get(rgb, 0) / total
        print(f"{name}: {role}: {share:.2%} of the pixels")
        # The background fills most of the grid; each text colour is drawn.
        if share < (0.30 if "background" in role else 0.0002):
            print(f"  too little of {role}")
            drawn = False
    if shot.pixel(2, 2) != (0, 0, 0):
        print(f"{name}: the page around the grid is not black: {shot.pixel(2, 2)}")
        drawn = False
    return drawn


if __name__ == "__main__":
    sys.exit(main())
