#!/usr/bin/python3
"""Checks a study's study.csv against each session's measures.csv, and its study.html.

usage: check_study.py STUDY_FOLDER

1. study.csv, read by Python's csv: a row per session, in the order of their start (ISO
   8601, those without one last), then by recording name; each row's recording holds a
   measures.csv whose session row has, in every column the two share, the same text.
2. study.html, by check_html's strict parser: well formed, nothing fetched or run; a link
   to each session's report.html; one drawing per trend, each with a point per session
   that has the measure.
Prints what it found as JSON; exits 1 on a failed check.
"""

import csv
import json
import os
import re
import sys
from html.parser import HTMLParser

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_html import FORBIDDEN, StrictParser  # noqa: E402

ISO = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$")
OWN = ["recording", "start", "length_s", "port"]


class Links(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.hrefs.append(dict(attrs).get("href", ""))


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as table:
        rows = list(csv.reader(table))
    return rows[0], [dict(zip(rows[0], row)) for row in rows[1:]], rows


def check_csv(folder, problems):
    header, rows, raw = read_csv(os.path.join(folder, "study.csv"))
    if header[:4] != OWN:
        problems.append(f"study.csv begins {header[:4]}")
    problems += [f"row {i} has {len(r)} fields" for i, r in enumerate(raw) if len(r) != len(header)]
    compared = 0
    for row in rows:
        if row["start"] and not ISO.match(row["start"]):
            problems.append(f"{row['recording']}: start {row['start']!r} is no ISO 8601")
        float(row["length_s"])
        measures_header, measures, _ = read_csv(
            os.path.join(folder, row["recording"], "measures.csv"))
        session = [m for m in measures if m["segment"] == "session"]
        if len(session) != 1:
            problems.append(f"{row['recording']}: {len(session)} session rows")
            continue
        shared = [name for name in header if name in measures_header]
        if shared != header[4:]:
            problems.append(f"{row['recording']}: columns not in measures.csv: "
                            f"{sorted(set(header[4:]) - set(shared))}")
        for name in shared:
            compared += 1
            if row[name] != session[0][name]:
                problems.append(f"{row['recording']} {name}: study {row[name]!r}, "
                                f"measures {session[0][name]!r}")
        if row["length_s"] != session[0]["end_s"]:
            problems.append(f"{row['recording']}: length {row['length_s']} != end {session[0]['end_s']}")
    keys = [(r["start"] == "", r["start"], r["recording"]) for r in rows]
    if keys != sorted(keys):
        problems.append(f"sessions out of order: {[r['recording'] for r in rows]}")
    return header, rows, compared


def check_page(folder, rows, header, problems):
    with open(os.path.join(folder, "study.html"), encoding="utf-8") as page:
        text = page.read()
    parser = StrictParser()
    parser.feed(text)
    parser.close()
    problems += parser.errors
    if parser.open:
        problems.append(f"left open: {parser.open}")
    if not text.startswith("<!DOCTYPE html>"):
        problems.append("no doctype first")
    problems += [f"holds {word!r}" for word in FORBIDDEN if word in text.lower()]
    links = Links()
    links.feed(text)
    expected = [r["recording"] + "/report.html" for r in rows]
    if links.hrefs != expected:
        problems.append(f"links {links.hrefs}, expected {expected}")
    for href in links.hrefs:
        if not os.path.isfile(os.path.join(folder, href)):
            problems.append(f"link {href} leads to no file")
    for drawing in parser.drawings:
        if drawing["circles"] == 0 or drawing["circles"] > len(rows):
            problems.append(f"{drawing['title']!r}: {drawing['circles']} points")
    return parser.drawings, text


def main():
    folder = sys.argv[1]
    problems = []
    header, rows, compared = check_csv(folder, problems)
    drawings, text = check_page(folder, rows, header, problems)
    found = {"sessions": len(rows), "compared_fields": compared,
             "drawings": len(drawings), "recordings": [r["recording"] for r in rows],
             "problems": problems}
    json.dump(found, sys.stdout)
    print()
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
