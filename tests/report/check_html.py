#!/usr/bin/python3
"""Checks that a report.html is well-formed HTML that holds all it shows.

usage: check_html.py FILE

Parses the page with Python's html.parser, strictly: every element but the void ones closed
in order, nothing left open, one doctype. Fails on anything that would fetch or run:
http, src=, <script, @import, url(, <link, <img, <iframe, <object, <embed, and on a drawing's
number that is no finite number (inf, nan: a time out of range drawn). Prints, as JSON,
how many of each drawing's marks it found: the lines of each <svg>, their points, and its dots.
"""

import json
import re
import sys
from html.parser import HTMLParser

VOID = {"meta", "br", "hr", "img", "link", "input", "col", "area", "base", "wbr", "source"}
# In SVG an element may close itself.
# A number of a drawing's attributes that is none: "inf", "-nan", "1e999" as printf and
# Python print them.
NOT_FINITE = re.compile(r"(?<![a-z])(inf|infinity|nan)(?![a-z])", re.IGNORECASE)
FORBIDDEN = ["http", "src=", "<script", "@import", "url(", "<link", "<img", "<iframe",
             "<object", "<embed", "javascript:"]


class StrictParser(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.errors = []
        self.doctypes = 0
        self.drawings = []

    def handle_decl(self, decl):
        self.doctypes += decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        if tag == "svg" or "svg" in self.open:
            for name, value in attrs:
                if name != "class" and value and NOT_FINITE.search(value):
                    self.errors.append(f"<{tag} {name}=\"{value}\"> at line {self.getpos()[0]}: "
                                       "no finite number")
        if tag == "svg":
            self.drawings.append({"title": "", "polylines": 0, "polyline_points": 0,
                                  "circles": 0, "marks": 0, "rects": 0})
        elif self.drawings and "svg" in self.open:
            drawing = self.drawings[-1]
            if tag == "polyline":
                drawing["polylines"] += 1
                drawing["polyline_points"] += len(dict(attrs).get("points", "").split())
            elif tag == "circle":
                drawing["circles"] += 1
            elif tag == "path":
                drawing["marks"] += 1
            elif tag == "rect":
                drawing["rects"] += 1
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.errors.append(f"</{tag}> at line {self.getpos()[0]}, open: {self.open[-3:]}")
            return
        self.open.pop()

    def handle_data(self, data):
        if self.open and self.open[-1] == "title" and "svg" in self.open and self.drawings:
            self.drawings[-1]["title"] += data


def main():
    with open(sys.argv[1], encoding="utf-8") as page:
        text = page.read()
    parser = StrictParser()
    parser.feed(text)
    parser.close()
    problems = list(parser.errors)
    if parser.open:
        problems.append(f"left open: {parser.open}")
    if parser.doctypes != 1 or not text.startswith("<!DOCTYPE html>"):
        problems.append("no doctype first")
    lowered = text.lower()
    problems += [f"holds {word!r}" for word in FORBIDDEN if word in lowered]
    json.dump({"problems": problems, "drawings": parser.drawings}, sys.stdout)
    print()
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
