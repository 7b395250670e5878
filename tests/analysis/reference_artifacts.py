"""Artefact detection and correction after Lipponen and Tarvainen (2019), in NumPy.

Written from the method's description, as the console's header (src/analysis/Artifacts.h,
ArtifactCorrection.h) states its choices, without its code: the thresholds from whole
windows moved inside the series at its ends, the subspaces as arrays.
"""

import math

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

ALPHA = 5.2
C1 = 0.13
C2 = 0.17
QUARTILE_WINDOW = 91
MEDIAN_WINDOW = 11
LONG_SHORT_LIMIT = 3.0
LEAST_THRESHOLD_MS = 1.0
LONGEST_DROPOUT_MS = 10000.0
SHORTEST_RR_MS = 250.0


def windowed(values, width, statistic):
    """statistic (over axis 1) of the width values around each, the window kept inside."""
    count = len(values)
    if count <= width:
        return np.repeat(statistic(values[np.newaxis, :]), count)
    starts = np.clip(np.arange(count) - width // 2, 0, count - width)
    return statistic(sliding_window_view(values, width))[starts]


def threshold(magnitudes):
    def quartile_deviation(windows):
        q1, q3 = np.percentile(windows, [25, 75], axis=1)
        return (q3 - q1) / 2

    return np.maximum(LEAST_THRESHOLD_MS, ALPHA * windowed(magnitudes, QUARTILE_WINDOW,
                                                             quartile_deviation))


def timed(times):
    """Times after every earlier good one: what the detection looks at."""
    valid = np.isfinite(times) & (times >= 0)
    earlier = np.maximum.accumulate(np.where(valid, times, -np.inf))
    earlier = np.concatenate(([-np.inf], earlier[:-1]))
    return valid & (times > earlier)


def classify(rr):
    count = len(rr)
    drr = np.concatenate(([0.0], np.diff(rr)))
    drrs = drr / threshold(np.abs(drr))
    medians = windowed(rr, MEDIAN_WINDOW, lambda w: np.median(w, axis=1))
    mrr = rr - medians
    mrr = np.where(mrr < 0, 2 * mrr, mrr)
    th2 = threshold(np.abs(mrr))
    mrrs = mrr / th2

    padded = np.concatenate(([0.0], drrs, [0.0, 0.0]))
    before, after, after2 = padded[:-3], padded[2:-1], padded[3:]
    s11 = drrs
    s12 = np.where(s11 > 0, np.maximum(before, after), np.minimum(before, after))
    s22 = np.where(s11 < 0, np.maximum(after, after2), np.minimum(after, after2))

    ectopic = ((s11 > 1) & (s12 < -C1 * s11 - C2)) | ((s11 < -1) & (s12 > -C1 * s11 + C2))
    candidate = (np.abs(s11) > 1) | (np.abs(mrrs) > LONG_SHORT_LIMIT)
    long = ((s11 > 1) & (s22 < -1)) | (mrrs > LONG_SHORT_LIMIT)
    short = ((s11 < -1) & (s22 > 1)) | (mrrs < -LONG_SHORT_LIMIT)
    missed = np.abs(rr / 2 - medians) < th2
    pair = np.concatenate((rr[:-1] + rr[1:], [np.inf]))
    extra = np.abs(pair - medians) < th2

    kinds = np.full(count, "normal", dtype=object)
    for i in np.flatnonzero(ectopic | candidate):
        if kinds[i] != "normal":
            continue  # the rest of an extra beat's interval
        if ectopic[i]:
            kinds[i] = "ectopic"
            if i > 0 and kinds[i - 1] in ("long", "short"):
                kinds[i - 1] = "ectopic"
        elif long[i]:
            kinds[i] = "missed" if missed[i] else "long"
        elif short[i]:
            if extra[i]:
                kinds[i : i + 2] = "extra"
            else:
                kinds[i] = "short"
    return kinds, medians


def correct(rr, times, kinds, medians):
    """The corrected series and the places of the beats made or changed in it; medians
    holds one per beat (NaN for those passed over, which are kept as they are)."""
    # Interpolation is by beat among the timed ones.
    places = np.cumsum(kinds != "passed_over") - 1
    normal = np.flatnonzero(kinds == "normal")
    out_rr, out_times, changed = [], [], []
    held_extra = None
    last_timed = [None]  # the time of the last beat placed, none passed over
    run = {"first": 0, "end": 0, "times": None}

    def add(value, time, made, timed=True):
        if made:
            changed.append(len(out_rr))
        out_rr.append(float(value))
        out_times.append(float(time))
        if timed:
            last_timed[0] = float(time)

    def interpolated(i):
        if len(normal) == 0:
            return medians[i]
        return np.interp(places[i], places[normal], rr[normal])

    def around(i):
        """The normal values before and after, one standing for both at an end."""
        before = normal[normal < i]
        after = normal[normal > i]
        if len(before) == 0 and len(after) == 0:
            return medians[i], medians[i]
        first = rr[before[-1]] if len(before) else rr[after[0]]
        last = rr[after[0]] if len(after) else rr[before[-1]]
        return first, last

    def fill(i, parts):
        first, last = around(i)
        values = np.linspace(first, last, parts + 2)[1:-1]
        values = values * rr[i] / values.sum()
        beat_times = times[i] - rr[i] / 1000 + np.cumsum(values) / 1000
        beat_times[-1] = times[i]
        for value, time in zip(values, beat_times):
            add(value, time, True)

    def beats_inside(i):
        return round(rr[i] / medians[i]) if medians[i] >= SHORTEST_RR_MS else 1

    def is_interpolated(i):
        if kinds[i] == "long":
            return rr[i] <= LONGEST_DROPOUT_MS and beats_inside(i) < 2
        return kinds[i] in ("ectopic", "short")

    def plan_run(first):
        """A run of interpolated intervals spread over the time it took, from the last beat
        placed to the run's last beat, which keeps its time; None keeps the found times."""
        end = first
        while end < len(kinds) and is_interpolated(end):
            end += 1
        run.update(first=first, end=end, times=None)
        if last_timed[0] is None or end - first < 2:
            return
        steps = np.array([interpolated(k) for k in range(first, end)], dtype=float)
        span = times[end - 1] - last_timed[0]
        total = steps.sum()
        if not (span > 0 and math.isfinite(span) and total > 0 and math.isfinite(total)):
            return
        placed = last_timed[0] + span * np.cumsum(steps) / total
        placed[-1] = times[end - 1]
        run["times"] = placed

    def replace(i, value):
        time = times[i]
        if is_interpolated(i):
            if not run["first"] <= i < run["end"]:
                plan_run(i)
            if run["times"] is not None:
                time = run["times"][i - run["first"]]
        add(value, time, True)

    def split(i, parts):
        start = times[i] - rr[i] / 1000
        for part in range(1, parts):
            add(rr[i] / parts, start + part * rr[i] / parts / 1000, True)
        add(rr[i] / parts, times[i], True)

    for i, kind in enumerate(kinds):
        if kind in ("normal", "passed_over"):
            add(rr[i], times[i], False, timed=kind == "normal")
        elif kind in ("ectopic", "short"):
            replace(i, interpolated(i))
        elif kind == "missed":
            split(i, 2)
        elif kind == "long":
            if rr[i] > LONGEST_DROPOUT_MS:
                add(rr[i], times[i], False)
                continue
            if beats_inside(i) >= 2:
                fill(i, int(beats_inside(i)))
            else:
                replace(i, interpolated(i))
        elif held_extra is None:
            held_extra = rr[i]
        else:
            add(held_extra + rr[i], times[i], True)
            held_extra = None
    return out_rr, out_times, changed


def artifacts(data):
    """The kind of every beat and the corrected series."""
    rr = np.asarray(data["rr_ms"], dtype=float)
    times = np.asarray(data["time_s"], dtype=float)
    good = timed(times) & np.isfinite(rr)
    kinds = np.full(len(rr), "passed_over", dtype=object)
    medians = np.full(len(rr), np.nan)
    kinds[good], medians[good] = classify(rr[good])
    corrected_rr, corrected_times, changed = correct(rr, times, kinds, medians)
    return {
        "kinds": list(kinds),
        # JSON has no NaN: an interval that is not a number is null.
        "corrected_rr_ms": [v if math.isfinite(v) else None for v in corrected_rr],
        "corrected_time_s": corrected_times,
        "corrected": changed,
    }
