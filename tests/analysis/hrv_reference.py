#!/usr/bin/python3
"""The console's HRV measures computed independently with NumPy and SciPy.

Reads JSON on standard input and prints JSON, by the mode given as the argument:
  measures  {"rr_ms": [...], "time_s": [...]} -> the verdicts, the session's measures and
            each five-minute segment's (null for a measure not computed)
  spline    {"x": [...], "y": [...], "at": [...]} -> {"values": [...]} of CubicSpline
  welch     {"samples": [...], "rate_hz": R, "window": N, "max_hz": F}
            -> {"density": [...]} of the bins up to F Hz
  artifacts {"rr_ms": [...], "time_s": [...]} -> each beat's kind and the corrected series
            (reference_artifacts.py)
  burg      {"samples": [...], "rate_hz": R, "max_hz": F}
            -> {"coefficients": [...], "variance": V, "density": [...]} up to F Hz, and
            "bands": the model's band measures, keyed as "measures"' "ar"
The definitions are the console's (src/analysis/), written here from their description;
the histogram's and the nonlinear measures are reference_nonlinear.py's.
"""

import json
import math
import sys

import numpy as np
from scipy.interpolate import CubicSpline
from scipy.signal import detrend

import reference_spectrum

import reference_nonlinear
from reference_artifacts import artifacts

SHORTEST_RR_MS = 250.0
LONGEST_RR_MS = 2500.0
LARGEST_JUMP = 0.30
MEDIAN_INTERVALS = 5
SEGMENT_S = 300.0
RATE_HZ = 4.0
WINDOW_SAMPLES = 600
SHORTEST_SPECTRUM_S = 120.0
FEWEST_SPECTRUM_BEATS = 4


def verdicts(rr, times):
    """Kept, or why not: the time first, then the range, then the jump from the median."""
    said = []
    last_time = None
    kept = []
    jumps_in_a_row = []
    for r, t in zip(rr, times):
        if not (math.isfinite(t) and t >= 0 and (last_time is None or t > last_time)):
            said.append("time")
            continue
        last_time = t
        if not SHORTEST_RR_MS <= r <= LONGEST_RR_MS:
            said.append("range")
            continue
        if kept:
            median = float(np.median(kept[-MEDIAN_INTERVALS:]))
            if abs(r - median) > LARGEST_JUMP * median:
                said.append("jump")
                jumps_in_a_row.append(r)
                if len(jumps_in_a_row) == MEDIAN_INTERVALS:
                    kept = jumps_in_a_row
                    jumps_in_a_row = []
                continue
        said.append("kept")
        kept.append(r)
        jumps_in_a_row = []
    return said


def time_domain(rr, kept):
    intervals = rr[kept]
    pairs = kept[1:] & kept[:-1]
    differences = np.diff(rr)[pairs]
    some = len(intervals) >= 1
    return {
        "beats": int(len(intervals)),
        "mean_rr_ms": float(np.mean(intervals)) if some else None,
        "sdnn_ms": float(np.std(intervals, ddof=1)) if len(intervals) >= 2 else None,
        "rmssd_ms": float(np.sqrt(np.mean(differences**2))) if len(differences) else None,
        "pnn50_percent": (
            float(100 * np.mean(np.abs(differences) > 50)) if len(differences) else None
        ),
        "mean_hr_bpm": float(np.mean(60000 / intervals)) if some else None,
    }


def frequency_domain(rr, times, kept):
    beat_times = times[kept]
    intervals = rr[kept]
    nothing = {**reference_spectrum.no_band_measures(), "ar": None}
    if len(beat_times) < FEWEST_SPECTRUM_BEATS:
        return nothing
    span = beat_times[-1] - beat_times[0]
    if span < SHORTEST_SPECTRUM_S or span > len(beat_times) * LONGEST_RR_MS / 1000:
        return nothing
    count = math.floor((beat_times[-1] - beat_times[0]) * RATE_HZ) + 1
    grid = beat_times[0] + np.arange(count) / RATE_HZ
    even = detrend(CubicSpline(beat_times, intervals)(grid), type="linear")
    return reference_spectrum.spectra(even, RATE_HZ, WINDOW_SAMPLES)


def measures(rr, times, said):
    kept = np.array([v == "kept" for v in said], dtype=bool)
    counts = {name: said.count(name) for name in ("kept", "time", "range", "jump")}
    return {
        "cleaning": counts,
        **time_domain(rr, kept),
        **frequency_domain(rr, times, kept),
        **reference_nonlinear.measures(rr, kept),
        "coverage": reference_spectrum.coverage(rr, times, kept),
    }


def segments(times, said):
    """[start_s, first, end) of each five-minute segment that holds beats."""
    found = []
    for i, (t, v) in enumerate(zip(times, said)):
        if v == "time":
            continue
        start = math.floor(t / SEGMENT_S) * SEGMENT_S
        if found and found[-1][0] == start:
            continue
        if found:
            found[-1][2] = i
        found.append([start, 0 if not found else i, len(times)])
    return found


def analyse(data):
    rr = np.asarray(data["rr_ms"], dtype=float)
    times = np.asarray(data["time_s"], dtype=float)
    said = verdicts(rr.tolist(), times.tolist())
    result = {"verdicts": said, "session": measures(rr, times, said), "segments": []}
    for start, first, end in segments(times.tolist(), said):
        segment = measures(rr[first:end], times[first:end], said[first:end])
        segment.update({"start_s": start, "first_beat": first, "end_beat": end})
        result["segments"].append(segment)
    return result


def spline(data):
    curve = CubicSpline(np.asarray(data["x"], float), np.asarray(data["y"], float))
    return {"values": curve(np.asarray(data["at"], float)).tolist()}


def welch_density(data):
    samples = np.asarray(data["samples"], float)
    rate = data["rate_hz"]
    density, window = reference_spectrum.welch_whole(samples, rate, data["window"])
    bins = np.arange(len(density)) * rate / window <= data["max_hz"]
    return {"density": density[bins].tolist()}


def burg_density(data):
    samples = np.asarray(data["samples"], float)
    density, _, coefficients, variance = reference_spectrum.burg_density(
        samples, data["rate_hz"], data["max_hz"]
    )
    return {
        "coefficients": coefficients.tolist(),
        "variance": float(variance),
        "density": density.tolist(),
        "bands": reference_spectrum.ar_band_measures(coefficients, variance, data["rate_hz"]),
    }


def main():
    modes = {"measures": analyse, "spline": spline, "welch": welch_density, "burg": burg_density,
             "artifacts": artifacts}
    if len(sys.argv) != 2 or sys.argv[1] not in modes:
        sys.exit("usage: hrv_reference.py " + "|".join(modes) + " < input.json")
    json.dump(modes[sys.argv[1]](json.load(sys.stdin)), sys.stdout)


if __name__ == "__main__":
    main()
