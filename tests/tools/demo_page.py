# SPDX-License-Identifier: MIT
"""What the browser tests of the web page share: the demo board published in a
scratch directory, and a headless Chromium that stays off the network."""
import os
import shutil
import subprocess


def publish_demo(work, brennik, mkuserdat, demo):
    """Makes the demo board under work, runs brennik there; gives the board's path."""
    board = os.path.join(work, "board")
    os.makedirs(os.path.join(board, "bullets"))
    subprocess.run([mkuserdat, os.path.join(demo, "users.txt"), os.path.join(board, "USER.DAT")], check=True)
    shutil.copy(os.path.join(demo, "BRENNIK.CTL"), board)
    subprocess.run([brennik], cwd=board, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return board


def chromium_command(chromium, work, size, extra):
    """Chromium, headless at a window of size, with its profile under work."""
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", "--user-data-dir=" + os.path.join(work, "profile"),
               "--window-size=%d,%d" % size] + extra
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium will not start as root without it
    return command
