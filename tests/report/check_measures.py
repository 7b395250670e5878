#!/usr/bin/python3
"""Checks a report's measures.csv against NumPy and SciPy (../analysis/hrv_reference.py).

usage: check_measures.py FOLDER [R_PEAKS]

The beats are read here on their own: the chip's intervals from rr.txt, each at the time of
its IHR line in reports.csv (read with Python's csv by the header's names), and the raw
signal's R peaks from the folder's beats.txt, or else from R_PEAKS (the same format: seconds
a line), their intervals the differences of consecutive peaks. The columns of each are
checked against the reference of its own beats (the signal's only when it has R peaks here),
a row for each segment that either has beats in; and the columns of each series with its
artifacts corrected (corrected_, signal_corrected_) against the reference's own correction
of its beats (reference_artifacts.py), measured as the series is. Prints the largest relative differences as
JSON; exits 1 when a time-domain or nonlinear measure differs by more than 1 %, a band power
by more than 5 %, or a count or a not-computed measure differs at all.
"""

import csv
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "analysis"))
import hrv_reference  # noqa: E402

TIME_DOMAIN = ["mean_rr_ms", "sdnn_ms", "rmssd_ms", "pnn50_percent", "mean_hr_bpm",
               "min_hr_bpm", "max_hr_bpm", "nn50", "triangular_index", "tinn_ms"]
BANDS = ["total_ms2", "vlf_ms2", "lf_ms2", "hf_ms2", "lf_hf"]
NONLINEAR = ["sd1_ms", "sd2_ms", "sd2_sd1", "sampen", "dfa_alpha1", "dfa_alpha2"]
# measures.csv's name of each band's further measures, and the reference's.
BAND_EXTRAS = {
    **{f"{band}_peak_hz": f"{band}_peak_hz" for band in ("vlf", "lf", "hf")},
    **{f"{band}_ln_ms2": f"{band}_log" for band in ("vlf", "lf", "hf")},
    **{f"{band}_percent": f"{band}_percent" for band in ("vlf", "lf", "hf")},
    **{f"{band}_nu": f"{band}_nu" for band in ("lf", "hf")},
}
COVERAGE = ["span_s", "bridged_s", "longest_bridge_s", "bridges", "short"]
SHORT_STRETCH_S = 270.0
MEASURES = TIME_DOMAIN + BANDS + NONLINEAR
LIMITS = {**{name: 0.01 for name in TIME_DOMAIN + NONLINEAR + COVERAGE},
          **{name: 0.05 for name in BANDS + list(BAND_EXTRAS)}}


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


def compare(column, name, ours, theirs, worst):
    """column: the measure name's column, with its series' prefix."""
    if theirs is None or ours == "":
        if not (theirs is None and ours == ""):
            worst["mismatches"].append(f"{column}: {ours!r} against {theirs!r}")
        return
    ours = float(ours)
    scale = max(abs(theirs), 1e-9)
    difference = abs(ours - theirs) / scale
    worst[column] = max(worst.get(column, 0.0), difference)
    if difference > LIMITS[name]:
        worst["mismatches"].append(f"{column}: {ours} against {theirs}")


def r_peaks(path):
    """The times of a beats.txt: a line that is no time, and a last line without its end
    (cut off), are left out."""
    with open(path, newline="") as text:
        lines = text.read().split("\n")
    peaks = []
    for line in lines[:-1]:
        line = line.rstrip("\r")
        try:
            seconds = float(line)
        except ValueError:
            continue
        if math.isfinite(seconds) and seconds >= 0 and line.strip() == line:
            peaks.append(seconds)
    return peaks


def signal_beats(folder, given):
    path = os.path.join(folder, "beats.txt")
    if not os.path.exists(path):
        path = given
    if path is None:
        return None
    peaks = r_peaks(path)
    rr = [(b - a) * 1000 for a, b in zip(peaks, peaks[1:])]
    return rr, peaks[1:]


def corrected_analysis(rr, times):
    """The reference's own correction of the series, measured as the series is."""
    found = hrv_reference.artifacts({"rr_ms": rr, "time_s": times})
    corrected_rr = [math.nan if v is None else v for v in found["corrected_rr_ms"]]
    return hrv_reference.analyse({"rr_ms": corrected_rr, "time_s": found["corrected_time_s"]})


def check_row(row, theirs, prefix, worst):
    counts = theirs["cleaning"]
    if int(row[prefix + "beats"]) != theirs["beats"]:
        worst["mismatches"].append(f"{prefix}beats {row[prefix + 'beats']} against "
                                   f"{theirs['beats']}")
    left_out = counts["time"] + counts["range"] + counts["jump"]
    if int(row[prefix + "left_out"]) != left_out:
        worst["mismatches"].append(f"{prefix}left out {row[prefix + 'left_out']} against "
                                   f"{left_out}")
    for name in MEASURES:
        compare(prefix + name, name, row[prefix + name], theirs[name], worst)
    for name, key in BAND_EXTRAS.items():
        compare(prefix + name, name, row[prefix + name], theirs.get(key), worst)
    # Burg's spectrum: its bands' columns under ar_, the reference's under "ar".
    burg = theirs.get("ar") or {}
    for name, key in {**{band: band for band in BANDS}, **BAND_EXTRAS}.items():
        compare(f"{prefix}ar_{name}", name, row[f"{prefix}ar_{name}"], burg.get(key), worst)
    coverage = dict(theirs.get("coverage") or {"span_s": 0.0, "bridged_s": 0.0,
                                               "longest_bridge_s": 0.0, "bridges": 0})
    coverage["short"] = 1.0 if coverage["span_s"] < SHORT_STRETCH_S else 0.0
    for name in COVERAGE:
        compare(prefix + name, name, row[prefix + name], coverage[name], worst)
    if row[prefix + "total_ms2"] != "":
        worst[prefix + "computed_bands"] += 1


NO_BEATS = {"beats": 0, "cleaning": {"time": 0, "range": 0, "jump": 0},
            **{name: None for name in MEASURES}}


def main():
    folder = sys.argv[1]
    rr, times = beats(folder)
    references = {"": hrv_reference.analyse({"rr_ms": rr, "time_s": times})}
    references["corrected_"] = corrected_analysis(rr, times)
    signal = signal_beats(folder, sys.argv[2] if len(sys.argv) > 2 else None)
    if signal is not None:
        references["signal_"] = hrv_reference.analyse({"rr_ms": signal[0], "time_s": signal[1]})
        references["signal_corrected_"] = corrected_analysis(*signal)
    with open(os.path.join(folder, "measures.csv"), newline="", encoding="utf-8") as table:
        rows = list(csv.DictReader(table))
    starts = sorted({segment["start_s"] for reference in references.values()
                     for segment in reference["segments"]})
    worst = {"mismatches": [], "rows": len(rows), "computed_bands": 0,
             "signal_computed_bands": 0, "corrected_computed_bands": 0,
             "signal_corrected_computed_bands": 0, "signal_checked": signal is not None}
    if len(rows) != len(starts) + 1 or rows[0]["segment"] != "session":
        worst["mismatches"].append(f"{len(rows)} rows against {len(starts) + 1}")
    for prefix, reference in references.items():
        by_start = {segment["start_s"]: segment for segment in reference["segments"]}
        expected = [reference["session"]] + [by_start.get(start, NO_BEATS) for start in starts]
        for row, theirs in zip(rows, expected):
            check_row(row, theirs, prefix, worst)
    for row, start in zip(rows[1:], starts):
        if not math.isclose(float(row["start_s"]), start):
            worst["mismatches"].append(f"segment at {row['start_s']} against {start}")
    json.dump(worst, sys.stdout)
    print()
    sys.exit(1 if worst["mismatches"] else 0)


if __name__ == "__main__":
    main()
