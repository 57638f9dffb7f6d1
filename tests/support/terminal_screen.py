# SPDX-License-Identifier: MIT
"""terminal_screen.py FILE: the screen a caller's 80x25 terminal shows after
it was sent the file, as Debian's python3-pyte emulates one: code page 437
bytes, ANSI cursor moves and colours. Prints the 25 lines of 80 characters
in UTF-8, then "cursor ROW COLUMN" (from 1). Status 77 when pyte is missing."""
import sys

try:
    import pyte
except ImportError:
    print("python3-pyte is not installed")
    sys.exit(77)


def main():
    screen = pyte.Screen(80, 25)
    stream = pyte.Stream(screen)
    with open(sys.argv[1], "rb") as f:
        stream.feed(f.read().decode("cp437"))
    out = sys.stdout.buffer
    for line in screen.display:
        out.write((line + "\n").encode("utf-8"))
    out.write(("cursor %d %d\n" % (screen.cursor.y + 1, screen.cursor.x + 1)).encode("utf-8"))


main()
