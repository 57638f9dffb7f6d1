#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web page of the demo's ANSI bulletin in a browser, for phones and
screen readers.

Opens `brennik-view --html` of the demo board's .ANS in headless Chromium at
390x844 (a phone) and at 1280x800, with axe-core run in a copy of the page,
and checks: no axe violation (colour contrast aside, which follows the
SysOp's colours: it is reported, not judged), no horizontal scroll, the
table on the phone and the art on the wide screen, and the table holding
what the .ASC holds. Skipped (status 77) where Chromium is not installed or
axe-core is not in the build (make test brings it with npm). With SHOTS,
screenshots at both widths are written there.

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

from demo_page import chromium_command, publish_demo

PROBE = """
<script>
window.addEventListener("load", async () => {
  const results = await axe.run(document, {resultTypes: ["violations"]});
  const table = document.querySelector(".rankings");
  const art = document.querySelector(".art");
  const found = {
    violations: results.violations.map(v => ({id: v.id, nodes: v.nodes.length})),
    scrolls: document.documentElement.scrollWidth > window.innerWidth,
    artShown: getComputedStyle(art).display !== "none" && art.getBoundingClientRect().width > 100,
    tableShown: table.getBoundingClientRect().width > 100,
    rows: [...table.querySelectorAll("tbody tr")].map(tr => [...tr.children].map(cell => cell.textContent)),
  };
  const out = document.createElement("pre");
  out.id = "probe";
  out.textContent = JSON.stringify(found);
  document.body.appendChild(out);
});
</script>
"""


def cells_of_asc(asc):
    """The rankings of a plain bulletin, row by row, as the table must hold them."""
    lines = asc.decode("cp437").split("\r\n")
    rows = []
    for line in lines[5:]:
        if not line.startswith("\u2502"):
            break
        cells = [line[1:24], line[25:51], line[52:78]]
        rows.append([c.strip() if c.strip(".") else "" for c in cells])
    return rows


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
        board = publish_demo(work, brennik, mkuserdat, demo)
        page = subprocess.run([view, "--html", os.path.join(board, "bullets", "topusers.ANS")], check=True,
                              stdout=subprocess.PIPE).stdout.decode("utf-8")
        if "<script" in page:
            print("the published page holds a script")
            return 1
        with open(os.path.join(board, "bullets", "topusers.ASC"), "rb") as f:
            expected_rows = cells_of_asc(f.read())
        with open(axe, encoding="utf-8") as f:
            probed = page.replace("</body>", "<script>" + f.read() + "</script>" + PROBE + "</body>")
        probe_page = os.path.join(work, "probe.html")
        with open(probe_page, "w", encoding="utf-8") as f:
            f.write(probed)
        plain_page = os.path.join(work, "page.html")
        with open(plain_page, "w", encoding="utf-8") as f:
            f.write(page)

        failed = False
        for name, size, art_wanted in (("phone", (390, 844), False), ("wide screen", (1280, 800), True)):
            dom = subprocess.run(chromium_command(chromium, work, size, ["--virtual-time-budget=30000", "--dump-dom",
                                                                         "file://" + probe_page]),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=180, check=True)
            found = re.search(r'<pre id="probe">(.*?)</pre>', dom.stdout.decode("utf-8"), re.S)
            if not found:
                print(f"{name}: axe-core did not report")
                failed = True
                continue
            result = json.loads(html.unescape(found.group(1)))
            for violation in result["violations"]:
                judged = violation["id"] != "color-contrast"
                print(f"{name}: {'violation' if judged else 'reported'}: {violation['id']} on {violation['nodes']} nodes")
                failed = failed or judged
            if result["scrolls"]:
                print(f"{name}: the page scrolls sideways")
                failed = True
            if result["artShown"] != art_wanted or result["tableShown"] == art_wanted:
                print(f"{name}: art shown {result['artShown']}, table shown {result['tableShown']}")
                failed = True
            rows = [row[1:] for row in result["rows"]]
            if rows != expected_rows or [row[0] for row in result["rows"]] != [str(i + 1) for i in range(len(rows))]:
                print(f"{name}: the table does not hold what the .ASC holds: {result['rows'][:3]}")
                failed = True
            if shots:
                shot = os.path.join(shots, "demo-page-%d.png" % size[0])
                subprocess.run(chromium_command(chromium, work, size, ["--screenshot=" + shot, "file://" + plain_page]),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
