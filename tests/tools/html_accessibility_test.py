#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web page of a bulletin in a browser, for phones and screen readers.

Opens the two pages of the demo board and of a small board whose users have
hostile names (markup, quotes, an ampersand, the upper half of code page
437), `brennik-view --html` of the .ANS and the page the run wrote itself
(the control file's PAGE), in headless Chromium at 390x844 (a phone) and at
1280x800, with axe-core run in a copy of the page, and checks: no axe
violation (colour contrast aside, which follows the SysOp's colours: it is
reported, not judged), no horizontal scroll, the tables on the phone and the
art on the wide screen; the three rankings as three tables, each labelled by
its heading and none with a caption, holding what the .ASC holds (the
viewer's page) or what the JSON file holds (the run's), ranked alike, and no
empty rank; no word broken across lines in the page's heading, the tables'
headings or the names; and the tables in the board's colours. Skipped
(status 77) where Chromium is not installed or axe-core is not in the build
(make test brings it with npm). With SHOTS, the
demo's page is drawn there at both widths (the README's pictures).

Usage: html_accessibility_test.py BRENNIK BRENNIK_VIEW MKUSERDAT DEMO_DIR AXE_JS [SHOTS]
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from demo_page import board_pages, chromium_command, publish_board, publish_demo

PROBE = """
<script>
window.addEventListener("load", async () => {
  const results = await axe.run(document, {resultTypes: ["violations"]});
  const rankings = document.querySelector(".rankings");
  const art = document.querySelector(".art");
  // A word broken across lines has parts at two heights; only one wider
  // than all the room its line has may be.
  const broken = [];
  for (const element of document.querySelectorAll("h1, .rankings h2, .rankings th, .rankings td")) {
    const box = getComputedStyle(element);
    const room = element.clientWidth - parseFloat(box.paddingLeft) - parseFloat(box.paddingRight);
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      for (const word of node.textContent.matchAll(/\\S+/g)) {
        const range = document.createRange();
        range.setStart(node, word.index);
        range.setEnd(node, word.index + word[0].length);
        const parts = [...range.getClientRects()];
        const tops = new Set(parts.map(r => Math.round(r.top)));
        const width = parts.reduce((sum, r) => sum + r.width, 0);
        if (tops.size > 1 && width <= room + 0.5) broken.push(word[0]);
      }
    }
  }
  const style = element => element ? getComputedStyle(element) : {};
  const found = {
    violations: results.violations.map(v => ({id: v.id, nodes: v.nodes.length})),
    scrolls: document.documentElement.scrollWidth > window.innerWidth,
    artShown: getComputedStyle(art).display !== "none" && art.getBoundingClientRect().width > 100,
    tableShown: rankings.getBoundingClientRect().width > 100,
    captions: document.querySelectorAll("caption").length,
    width: window.innerWidth,
    rankings: [...rankings.querySelectorAll("h2")].map(h2 => {
      const table = rankings.querySelector(`table[aria-labelledby="${h2.id}"]`);
      return {heading: h2.textContent,
              rows: table ? [...table.querySelectorAll("tbody tr")].map(tr => [...tr.children].map(c => c.textContent))
                          : null};
    }),
    broken: broken,
    colours: {
      background: style(rankings).backgroundColor,
      entries: style(rankings.querySelector("td")).color,
      headings: style(rankings.querySelector("h2")).color,
      columnHeadings: style(rankings.querySelector("thead th")).color,
      rules: style(rankings.querySelector("td")).borderBottomColor,
    },
  };
  window.parent.postMessage(JSON.stringify(found), "*");
});
</script>
"""

# The probed page in a frame of the screen's size: headless Chromium gives a
# page it dumps a window of at least 500 pixels, wider than a phone. The
# frame tells what it found by a message.
FRAME = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>probe</title></head>
<body style="margin: 0">
<iframe src="%s" title="page" style="border: 0; width: %dpx; height: %dpx"></iframe>
<script>
window.addEventListener("message", event => {
  const out = document.createElement("pre");
  out.id = "probe";
  out.textContent = event.data;
  document.body.appendChild(out);
});
</script>
</body></html>
"""

# Six users, the first the SysOp, who is not ranked; names a page must not
# take as markup, and the longest name a bulletin shows, without a blank.
HOSTILE_USERS = """\
The SysOp              | 100 | SYSOP  | - |   0 |   0
<script>alert(1)</script> |  40 | NORMAL | - |   0 | 300
Tom & "Jerry" <b>      |  30 | NORMAL | - | 120 |   0
J\u00fcrgen \u00d6hler Stra\u00dfe   |  20 | NORMAL | - |   0 |   0
</td></tr><tr><td>x   |  10 | NORMAL | - |   0 |   0
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW | 5 | NORMAL | - | 0 | 200
"""

HEADINGS = ["Callers", "Downloaders", "Uploaders"]

# The demo's colours: entries 11, headings 15, frame 9, on 1.
COLOURS = {"background": "rgb(0, 0, 170)", "entries": "rgb(85, 255, 255)", "headings": "rgb(255, 255, 255)",
           "columnHeadings": "rgb(255, 255, 255)", "rules": "rgb(85, 85, 255)"}


def ranked(rows):
    """Rows of name and count with their ranks, as every ranking of the
    program has them: 1 and one more for every row above with a larger count."""
    ranks, last = [], None
    for listed, (name, count) in enumerate(rows, start=1):
        rank = ranks[-1][0] if last == count else str(listed)
        ranks.append([rank, name, count])
        last = count
    return ranks


def rankings_of_asc(asc):
    """The three rankings of a plain bulletin, each its rows of rank, name and
    count as the tables must hold them: the ranked users only."""
    lines = asc.decode("cp437").split("\r\n")
    columns = [[], [], []]
    for line in lines[5:]:
        if not line.startswith("\u2502"):
            break
        for column, cell in enumerate((line[1:24], line[25:51], line[52:78])):
            if not cell.strip("."):
                continue
            count, _, name = cell.strip().partition(" ")
            columns[column].append((name.strip(), count))
    return [{"heading": heading, "rows": ranked(rows) or None} for heading, rows in zip(HEADINGS, columns)]


def rankings_of_json(rankings):
    """The three rankings of a JSON file, as the run's page must hold them:
    full names, and a K behind the kilobytes as the bulletin shows them."""
    columns = []
    for key, count in (("callers", "calls"), ("downloaders", "kilobytes"), ("uploaders", "kilobytes")):
        unit = "K" if count == "kilobytes" else ""
        columns.append([[str(user["rank"]), user["name"], str(user[count]) + unit] for user in rankings[key]])
    return [{"heading": heading, "rows": rows or None} for heading, rows in zip(HEADINGS, columns)]


def check_page(name, chromium, work, page_path, expected, axe, shots):
    """A page at both sizes, its tables to hold the expected rankings; gives
    what failed."""
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    failures = []
    if "<script" in page:
        failures.append(f"{name}: the published page holds a script")
    with open(axe, encoding="utf-8") as f:
        probed = page.replace("</body>", "<script>" + f.read() + "</script>" + PROBE + "</body>")
    files = re.sub(r"\W+", "-", name)
    probe_page, plain_page = os.path.join(work, files + "-probe.html"), os.path.join(work, files + ".html")
    with open(probe_page, "w", encoding="utf-8") as f:
        f.write(probed)
    with open(plain_page, "w", encoding="utf-8") as f:
        f.write(page)

    for screen, size, art_wanted in (("phone", (390, 844), False), ("wide screen", (1280, 800), True)):
        where = f"{name} on a {screen}"
        frame = os.path.join(work, "%s-frame-%d.html" % (files, size[0]))
        with open(frame, "w", encoding="utf-8") as f:
            f.write(FRAME % (os.path.basename(probe_page), size[0], size[1]))
        dom = subprocess.run(chromium_command(chromium, work, (1300, 900), ["--virtual-time-budget=30000", "--dump-dom",
                                                                           "file://" + frame]),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=180, check=True)
        found = re.search(r'<pre id="probe">(.*?)</pre>', dom.stdout.decode("utf-8"), re.S)
        if not found:
            failures.append(f"{where}: axe-core did not report")
            continue
        result = json.loads(html.unescape(found.group(1)))
        for violation in result["violations"]:
            judged = violation["id"] != "color-contrast"
            print(f"{where}: {'violation' if judged else 'reported'}: {violation['id']} on {violation['nodes']} nodes")
            if judged:
                failures.append(f"{where}: axe reports {violation['id']}")
        if result["width"] != size[0]:
            failures.append(f"{where}: the page was drawn {result['width']} pixels wide, not {size[0]}")
        if result["scrolls"]:
            failures.append(f"{where}: the page scrolls sideways")
        if result["artShown"] != art_wanted or result["tableShown"] == art_wanted:
            failures.append(f"{where}: art shown {result['artShown']}, tables shown {result['tableShown']}")
        if result["captions"]:
            failures.append(f"{where}: a table has a caption")
        empty = [r[0] for table in result["rankings"] for r in table["rows"] or [] if not r[1].strip()]
        if empty:
            failures.append(f"{where}: empty ranks in the tables: {empty}")
        if result["rankings"] != expected:
            failures.append(f"{where}: the tables do not hold what the .ASC holds: {result['rankings']}")
        if result["broken"]:
            failures.append(f"{where}: words broken across lines: {result['broken']}")
        for part, colour in COLOURS.items():
            if result["colours"].get(part) != colour:
                failures.append(f"{where}: the tables' {part} are {result['colours'].get(part)}, not {colour}")
        if shots:
            shot = os.path.join(shots, "%s-page-%d.png" % (name, size[0]))
            subprocess.run(chromium_command(chromium, work, size, ["--screenshot=" + shot, "file://" + plain_page]),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
    return failures


def main():
    brennik, view, mkuserdat, demo, axe = sys.argv[1:6]
    shots = sys.argv[6] if len(sys.argv) > 6 else None
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("Chromium is not installed (Debian's chromium): the page is not tried in a browser")
        return 77
    if not os.path.exists(axe):
        if not shutil.which("npm"):
            print("npm is not installed (Debian's npm), so make test could not bring axe-core: " + axe)
        else:
            print("axe-core is not in the build (make test brings it with npm, see npm-install.log there): " + axe)
        return 77
    with tempfile.TemporaryDirectory() as work:
        users = os.path.join(work, "hostile.txt")
        with open(users, "w", encoding="utf-8") as f:
            f.write(HOSTILE_USERS)
        boards = {"demo": publish_demo(work, brennik, mkuserdat, demo),
                  "hostile": publish_board(work, brennik, mkuserdat, users, os.path.join(demo, "BRENNIK.CTL"),
                                           "hostile")}
        failures = []
        for name, board in boards.items():
            bullets = os.path.join(board, "bullets")
            with open(os.path.join(bullets, "topusers.ASC"), "rb") as f:
                of_asc = rankings_of_asc(f.read())
            with open(os.path.join(bullets, "topusers.json"), encoding="utf-8") as f:
                of_json = rankings_of_json(json.load(f))
            pages = board_pages(work, view, board, name)
            failures += check_page(name, chromium, work, pages["the viewer's page"], of_asc, axe,
                                   shots if name == "demo" else None)
            failures += check_page(name + ", the run's page", chromium, work, pages["the run's page"], of_json, axe,
                                   None)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
