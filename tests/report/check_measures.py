#!/usr/bin/python3
"""Checks a report's measures.csv against NumPy and SciPy (../analysis/hrv_reference.py).

usage: check_measures.py FOLDER

The beats are read here on their own: the intervals from rr.txt, each at the time of its IHR
line in reports.csv (read with Python's csv by the header's names). Prints the largest
relative differences as JSON; exits 1 when a time-domain measure differs by more than 1 %,
a band power by more than 5 %, or a count or a not-computed measure differs at all.
"""

import csv
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "analysis"))
import hrv_reference  # noqa: E402

TIME_DOMAIN = ["mean_rr_ms", "sdnn_ms", "rmssd_ms", "pnn50_percent", "mean_hr_bpm"]
BANDS = ["total_ms2", "vlf_ms2", "lf_ms2", "hf_ms2", "lf_hf"]
LIMITS = {**{name: 0.01 for name in TIME_DOMAIN}, **{name: 0.05 for name in BANDS}}


def beats(folder):
    with open(os.path.join(folder, "rr.txt")) as text:
        rr = [int(line) for line in text if line.strip()]
    times = []
    with open(os.path.join(folder, "reports.csv"), newline="", encoding="utf-8") as table:
        for row in csv.DictReader(table):
            value = row["value"]
            if row["key"] == "IHR" and value.isdigit() and 20 <= int(value) <= 300:
                times.append(float(row["seconds"]))
    if len(rr) != len(times):
        sys.exit(f"rr.txt has {len(rr)} intervals, reports.csv {len(times)} IHR rates")
    return rr, times


def compare(name, ours, theirs, worst):
    if theirs is None or ours == "":
        if not (theirs is None and ours == ""):
            worst["mismatches"].append(f"{name}: {ours!r} against {theirs!r}")
        return
    ours = float(ours)
    scale = max(abs(theirs), 1e-9)
    difference = abs(ours - theirs) / scale
    worst[name] = max(worst.get(name, 0.0), difference)
    if difference > LIMITS[name]:
        worst["mismatches"].append(f"{name}: {ours} against {theirs}")


def main():
    folder = sys.argv[1]
    rr, times = beats(folder)
    reference = hrv_reference.analyse({"rr_ms": rr, "time_s": times})
    with open(os.path.join(folder, "measures.csv"), newline="", encoding="utf-8") as table:
        rows = list(csv.DictReader(table))
    expected = [reference["session"]] + reference["segments"]
    worst = {"mismatches": [], "rows": len(rows), "computed_bands": 0}
    if len(rows) != len(expected) or rows[0]["segment"] != "session":
        worst["mismatches"].append(f"{len(rows)} rows against {len(expected)}")
    for row, theirs in zip(rows, expected):
        counts = theirs["cleaning"]
        if int(row["beats"]) != theirs["beats"]:
            worst["mismatches"].append(f"beats {row['beats']} against {theirs['beats']}")
        left_out = counts["time"] + counts["range"] + counts["jump"]
        if int(row["left_out"]) != left_out:
            worst["mismatches"].append(f"left out {row['left_out']} against {left_out}")
        if "start_s" in theirs and not math.isclose(float(row["start_s"]), theirs["start_s"]):
            worst["mismatches"].append(f"segment at {row['start_s']} against {theirs['start_s']}")
        for name in TIME_DOMAIN + BANDS:
            compare(name, row[name], theirs[name], worst)
        if row["total_ms2"] != "":
            worst["computed_bands"] += 1
    json.dump(worst, sys.stdout)
    print()
    sys.exit(1 if worst["mismatches"] else 0)


if __name__ == "__main__":
    main()
