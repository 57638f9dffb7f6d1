# SPDX-License-Identifier: MIT
"""What the browser tests of the web page share: a board published in a
scratch directory, a headless Chromium that stays off the network, and the
pixels of its screenshots."""
import os
import shutil
import struct
import subprocess
import zlib


def publish_board(work, brennik, mkuserdat, users, control, name="board"):
    """Makes a board under work from a user description and a control file,
    runs brennik there; gives the board's path."""
    board = os.path.join(work, name)
    os.makedirs(os.path.join(board, "bullets"))
    subprocess.run([mkuserdat, users, os.path.join(board, "USER.DAT")], check=True)
    shutil.copy(control, os.path.join(board, "BRENNIK.CTL"))
    subprocess.run([brennik], cwd=board, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return board


def publish_demo(work, brennik, mkuserdat, demo):
    """The demo board, published under work; gives the board's path."""
    return publish_board(work, brennik, mkuserdat, os.path.join(demo, "users.txt"),
                         os.path.join(demo, "BRENNIK.CTL"))


def board_pages(work, view, board, name="board"):
    """The two pages of a board published with the demo's control file: the
    viewer's of its ANSI bulletin, made here, and the run's own, which the
    control file's PAGE line had brennik write; by what they are."""
    viewers = os.path.join(work, name + "-viewers-page.html")
    subprocess.run([view, "--html", "-o", viewers, os.path.join(board, "bullets", "topusers.ANS")], check=True)
    return {"the viewer's page": viewers, "the run's page": os.path.join(board, "bullets", "topusers.html")}


def chromium_command(chromium, work, size, extra, scale=1):
    """Chromium, headless at a window of size (in CSS pixels) and a device
    pixel ratio, with its profile under work."""
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", "--user-data-dir=" + os.path.join(work, "profile"),
               "--window-size=%d,%d" % size, "--force-device-scale-factor=%d" % scale] + extra
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium will not start as root without it
    return command


def screenshot(chromium, work, page, size, scale=1, shot=None):
    """The page drawn at size and scale, as an Image; kept as shot if given."""
    shot = shot or os.path.join(work, "shot-%dx%d@%d.png" % (size[0], size[1], scale))
    subprocess.run(chromium_command(chromium, work, size, ["--screenshot=" + shot, "file://" + page], scale),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(shot, "rb") as f:
        return Image(f.read())


class Image:
    """The RGB pixels of an 8-bit RGB or RGBA PNG."""

    def __init__(self, png):
        assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
        at, data = 8, b""
        while at < len(png):
            length, kind = struct.unpack(">I4s", png[at:at + 8])
            chunk = png[at + 8:at + 8 + length]
            if kind == b"IHDR":
                self.width, self.height, depth, colour = struct.unpack(">IIBB", chunk[:10])
                assert depth == 8 and colour in (2, 6), "unexpected PNG kind"
                self.channels = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                data += chunk
            at += 12 + length
        raw = zlib.decompress(data)
        c, stride = self.channels, self.width * self.channels
        self.rows, previous = [], bytearray(stride)
        for y in range(self.height):
            kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            if kind == 2:
                line = bytearray((a + b) & 255 for a, b in zip(line, previous))
            elif kind == 1:
                for x in range(c, stride):
                    line[x] = (line[x] + line[x - c]) & 255
            elif kind == 3:
                for x in range(stride):
                    left = line[x - c] if x >= c else 0
                    line[x] = (line[x] + (left + previous[x]) // 2) & 255
            elif kind == 4:
                for x in range(stride):
                    left = line[x - c] if x >= c else 0
                    up, corner = previous[x], previous[x - c] if x >= c else 0
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    best = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                    line[x] = (line[x] + best) & 255
            self.rows.append(line)
            previous = line

    def pixel(self, x, y):
        at = x * self.channels
        return tuple(self.rows[y][at:at + 3])
