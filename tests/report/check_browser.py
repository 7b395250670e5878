#!/usr/bin/python3
"""Opens a report.html in a real browser, Debian's chromium, headless and offline.

usage: check_browser.py [--study] FILE OUTDIR

1. --dump-dom: the page as the browser built it holds the five drawings (trends, tachogram,
   the chip's and the signal's tachograms overlaid, Poincare plot, spectrum), each with its
   marks, the overlaid one with a line of each.
2. --screenshot (OUTDIR/report.png, 1200 x 3000): each drawing's colours are on the screen:
   the IHR trace black, HR green, SD and the left-out marks red, HF blue, the signal's RR
   orange, the LF and HF bands' shades.
3. --print-to-pdf (OUTDIR/report.pdf): A4 pages (pdfinfo), each drawn (pdftoppm).
With --study, FILE is a study.html: its trends instead of the five drawings, each with its
points, the sessions' points orange (the signal's) or black (the IHR lines') on the screen
(OUTDIR/study.png, 1200 x 2400), and its A4 pages.
Exits 77 when chromium is missing, 1 on a failed check; prints what it found as JSON.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_html import StrictParser  # noqa: E402

COLOURS = {
    "IHR black": (0x00, 0x00, 0x00),
    "HR green": (0x1A, 0x96, 0x41),
    "SD red": (0xD7, 0x19, 0x1C),
    "HF blue": (0x2B, 0x5F, 0xD9),
    "signal RR orange": (0xE6, 0x61, 0x01),
    "LF band": (0xFD, 0xE0, 0xBD),
    "HF band": (0xCF, 0xE0, 0xF7),
}
A4_POINTS = (595.0, 842.0)


def chromium(*arguments, profile):
    command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu",
               "--no-first-run", "--disable-extensions", "--disable-background-networking",
               f"--user-data-dir={profile}", *arguments]
    return subprocess.run(command, capture_output=True, timeout=240, check=False)


def colour_counts(png_path):
    with Image.open(png_path) as image:
        colours = image.convert("RGB").getcolors(maxcolors=1 << 24)
    counts = {name: 0 for name in COLOURS}
    for n, pixel in colours:
        for name, target in COLOURS.items():
            if all(abs(a - b) < 24 for a, b in zip(pixel, target)):
                counts[name] += n
    return counts


def pdf_pages(pdf, outdir):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    pages = int(next(l.split()[-1] for l in info.splitlines() if l.startswith("Pages:")))
    size = next(l for l in info.splitlines() if l.startswith("Page size:")).split()
    points = (float(size[2]), float(size[4]))
    subprocess.run(["pdftoppm", "-r", "40", "-png", pdf, os.path.join(outdir, "page")],
                   check=True)
    blank = []
    for name in sorted(os.listdir(outdir)):
        if name.startswith("page") and name.endswith(".png"):
            with Image.open(os.path.join(outdir, name)) as image:
                if len(image.convert("L").getcolors(maxcolors=1 << 16) or [0, 0]) < 2:
                    blank.append(name)
    return pages, points, blank


def printed_on_a4(pdf, url, profile, found):
    """Prints the page to pdf; the problems: a blank page, a page that is not A4."""
    chromium(f"--print-to-pdf={pdf}", "--no-pdf-header-footer", url, profile=profile)
    pages, points, blank = pdf_pages(pdf, os.path.dirname(pdf))
    found["pdf_pages"], found["page_points"] = pages, points
    problems = [f"{name} is blank" for name in blank]
    if any(abs(a - b) > 2 for a, b in zip(points, A4_POINTS)):
        problems.append(f"pages of {points} points, not A4")
    return problems


def study_drawings(drawings, screenshot):
    """The study page's trends: each with points, and the points' colours on the screen."""
    problems = [f"no points in {d['title']!r}" for d in drawings if d["circles"] == 0]
    if not drawings:
        problems.append("no trends in the browser's page")
    colours = colour_counts(screenshot)
    points = colours["signal RR orange"] + colours["IHR black"]
    if points < 20:
        problems.append("no sessions' points on the screen")
    return problems, colours


def main():
    if shutil.which("chromium") is None:
        print("chromium is not installed")
        sys.exit(77)
    study = sys.argv[1] == "--study"
    arguments = sys.argv[2:] if study else sys.argv[1:]
    page, outdir = os.path.abspath(arguments[0]), arguments[1]
    url = "file://" + page
    problems, found = [], {}
    with tempfile.TemporaryDirectory() as profile:
        dom = chromium("--dump-dom", url, profile=profile)
        if study:
            parser = StrictParser()
            parser.feed(dom.stdout.decode("utf-8", "replace"))
            found["drawings"] = len(parser.drawings)
            screenshot = os.path.join(outdir, "study.png")
            chromium(f"--screenshot={screenshot}", "--window-size=1200,2400",
                     "--hide-scrollbars", url, profile=profile)
            drawn, found["colours"] = study_drawings(parser.drawings, screenshot)
            problems += drawn
            problems += printed_on_a4(os.path.join(outdir, "study.pdf"), url, profile, found)
            found["problems"] = problems
            json.dump(found, sys.stdout)
            print()
            sys.exit(1 if problems else 0)
        parser = StrictParser()
        parser.feed(dom.stdout.decode("utf-8", "replace"))
        found["drawings"] = parser.drawings
        if len(parser.drawings) != 5:
            problems.append(f"{len(parser.drawings)} drawings in the browser's page")
        for drawing in parser.drawings:
            if drawing["polyline_points"] + drawing["circles"] == 0:
                problems.append(f"nothing drawn in {drawing['title']!r}")
        overlaid = [d for d in parser.drawings if d["title"].startswith("Tachograms overlaid")]
        if len(overlaid) != 1 or overlaid[0]["polylines"] != 2:
            problems.append(f"no overlaid tachograms of two lines: {overlaid}")
        screenshot = os.path.join(outdir, "report.png")
        chromium(f"--screenshot={screenshot}", "--window-size=1200,3000",
                 "--hide-scrollbars", url, profile=profile)
        found["colours"] = colour_counts(screenshot)
        problems += [f"no {name} on the screen" for name, n in found["colours"].items() if n < 20]
        problems += printed_on_a4(os.path.join(outdir, "report.pdf"), url, profile, found)
    found["problems"] = problems
    json.dump(found, sys.stdout)
    print()
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
