"""The histogram's, the Poincare plot's, sample entropy's and DFA's measures with NumPy.

Written from the published definitions (the Task Force of 1996; Richman and Moorman, 2000;
Peng et al., 1995) with NumPy's own tools, not from the console's code: numpy.histogram for
the histogram, a search of every triangle for TINN, all pairs of templates at once for the
entropy, numpy.polyfit for the boxes' trends and the exponents.
"""

import numpy as np

BIN_MS = 1000.0 / 128
PNN_MS = 50.0
ENTROPY_M = 2
ENTROPY_R = 0.2
ENTROPY_MOST = 50_000
ENTROPY_ROWS = 256
DFA_SHORT = (4, 16)
DFA_LONG = (16, 64)


def histogram_shape(intervals):
    """HRV triangular index and TINN from bins of 1/128 s that start at 0 ms."""
    if len(intervals) == 0:
        return None, None
    lowest = int(np.floor(intervals.min() / BIN_MS))
    highest = int(np.floor(intervals.max() / BIN_MS))
    # One empty bin each side, where the triangle's feet may rest.
    edges = np.arange(lowest - 1, highest + 3) * BIN_MS
    counts, _ = np.histogram(intervals, bins=edges)
    counts = counts.astype(float)
    mode = int(np.argmax(counts))
    bins = np.arange(len(counts))
    best = None
    for low in range(0, mode):
        for high in range(mode + 1, len(counts)):
            triangle = np.interp(bins, [low, mode, high], [0.0, counts[mode], 0.0])
            error = np.sum((counts - triangle) ** 2)
            if best is None or error < best[0]:
                best = (error, low, high)
    _, low, high = best
    return float(len(intervals) / counts[mode]), float((high - low) * BIN_MS)


def time_extras(intervals, differences):
    some = len(intervals) >= 1
    index, tinn = histogram_shape(intervals)
    return {
        "min_hr_bpm": float(60000 / np.max(intervals)) if some else None,
        "max_hr_bpm": float(60000 / np.min(intervals)) if some else None,
        "nn50": int(np.count_nonzero(np.abs(differences) > PNN_MS)) if len(differences) else None,
        "triangular_index": index,
        "tinn_ms": tinn,
    }


def poincare(intervals, differences):
    """SD1 across the line of identity, as the rotated plot's spread; SD2 along it."""
    if len(differences) < 2:
        return {"sd1_ms": None, "sd2_ms": None, "sd2_sd1": None}
    sd1 = float(np.std(differences / np.sqrt(2), ddof=1))
    sd2_squared = 2 * np.var(intervals, ddof=1) - np.var(differences, ddof=1) / 2
    sd2 = float(np.sqrt(sd2_squared)) if sd2_squared >= 0 else None
    ratio = sd2 / sd1 if sd2 is not None and sd1 > 0 else None
    return {"sd1_ms": sd1, "sd2_ms": sd2, "sd2_sd1": ratio}


def sample_entropy(series):
    series = series[:ENTROPY_MOST]
    if len(series) < ENTROPY_M + 2:
        return None
    r = ENTROPY_R * np.std(series, ddof=1)
    # The N - m templates of m + 1 values; their first m values are the shorter templates.
    templates = np.lib.stride_tricks.sliding_window_view(series, ENTROPY_M + 1)
    shorter = longer = 0
    for first in range(0, len(templates), ENTROPY_ROWS):
        rows = templates[first : first + ENTROPY_ROWS]
        apart = np.abs(rows[:, None, :] - templates[None, :, :])
        near_m = np.max(apart[:, :, :ENTROPY_M], axis=2) <= r
        near_m1 = near_m & (apart[:, :, ENTROPY_M] <= r)
        # Every template matches itself once: not a match.
        shorter += np.count_nonzero(near_m) - len(rows)
        longer += np.count_nonzero(near_m1) - len(rows)
    if longer == 0:
        return None
    return float(-np.log(longer / shorter))


def dfa(series, smallest, largest):
    if len(series) < 2 * largest:
        return None
    profile = np.cumsum(series - np.mean(series))
    sizes = np.arange(smallest, largest + 1)
    fluctuations = []
    for size in sizes:
        boxes = profile[: len(profile) // size * size].reshape(-1, size).T
        positions = np.arange(size)
        slope, intercept = np.polyfit(positions, boxes, 1)
        trend = np.outer(positions, slope) + intercept
        fluctuations.append(np.sqrt(np.mean((boxes - trend) ** 2)))
    fluctuations = np.asarray(fluctuations)
    if np.any(fluctuations <= 0):
        return None
    return float(np.polyfit(np.log(sizes), np.log(fluctuations), 1)[0])


def measures(rr, kept):
    """The new measures of the kept intervals; neighbours both kept make a difference."""
    intervals = rr[kept]
    differences = np.diff(rr)[kept[1:] & kept[:-1]]
    return {
        **time_extras(intervals, differences),
        **poincare(intervals, differences),
        "sampen": sample_entropy(intervals),
        "dfa_alpha1": dfa(intervals, *DFA_SHORT),
        "dfa_alpha2": dfa(intervals, *DFA_LONG),
    }
