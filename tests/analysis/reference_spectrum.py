"""The console's spectra and band measures, written independently with NumPy, SciPy and
statsmodels from their description (src/analysis/Welch.h, Autoregressive.h, BandPower.h).

Welch's windows cover the whole series: windows of N samples every N - N // 2, and one
more ending at the series' end when samples are left after the last; each window's
periodogram (Hann, less its mean) averaged. Burg's autoregressive density of order 16 is
evaluated on a grid of rate / AR_GRID_POINTS Hz.
"""

import numpy as np
from scipy.signal import periodogram
from statsmodels.regression.linear_model import burg

NEGLIGIBLE_POWER_MS2 = 1e-6
AR_ORDER = 16
AR_GRID_POINTS = 16384
BANDS = {
    "total": (0.0033, 0.4),
    "vlf": (0.0033, 0.04),
    "lf": (0.04, 0.15),
    "hf": (0.15, 0.4),
}


def window_starts(count, window):
    step = window - window // 2
    starts = list(range(0, count - window + 1, step))
    if starts[-1] + window < count:
        starts.append(count - window)
    return starts


def welch_whole(samples, rate, window):
    """The density of every bin, and the bins' spacing's denominator."""
    window = min(window, len(samples))
    densities = [
        periodogram(
            samples[start : start + window],
            fs=rate,
            window="hann",
            detrend="constant",
            scaling="density",
        )[1]
        for start in window_starts(len(samples), window)
    ]
    return np.mean(densities, axis=0), window


def burg_density(samples, rate, max_hz):
    """Burg's coefficients by statsmodels, the density by NumPy, up to max_hz."""
    coefficients, variance = burg(samples, order=AR_ORDER, demean=True)
    frequencies = np.arange(int(max_hz * AR_GRID_POINTS / rate) + 2) * rate / AR_GRID_POINTS
    frequencies = frequencies[frequencies <= max_hz]
    lags = np.arange(1, AR_ORDER + 1)
    response = 1 - np.exp(-2j * np.pi * np.outer(frequencies, lags) / rate) @ coefficients
    density = variance / rate / np.abs(response) ** 2
    density[1:] *= 2  # one side: the negative frequencies' power added, none at 0 Hz
    return density, AR_GRID_POINTS, coefficients, variance


def band_measures(density, rate, denominator):
    """The bands' powers, peaks, logs, shares and normalised units, keyed as the output."""
    frequencies = np.arange(len(density)) * rate / denominator
    width = rate / denominator
    said = {}
    powers = {}
    for name, (low, high) in BANDS.items():
        inside = (frequencies >= low) & (frequencies < high)
        powers[name] = float(np.sum(density[inside]) * width)
        said[name + "_ms2"] = powers[name]
        if name == "total":
            continue
        negligible = powers[name] <= NEGLIGIBLE_POWER_MS2
        said[name + "_peak_hz"] = (
            None if negligible else float(frequencies[inside][np.argmax(density[inside])])
        )
    total, vlf = powers["total"], powers["vlf"]
    for name in ("vlf", "lf", "hf"):
        power = powers[name]
        said[name + "_log"] = float(np.log(power)) if power > NEGLIGIBLE_POWER_MS2 else None
        said[name + "_percent"] = 100 * power / total if total > NEGLIGIBLE_POWER_MS2 else None
    for name in ("lf", "hf"):
        rest = total - vlf
        said[name + "_nu"] = 100 * powers[name] / rest if rest > NEGLIGIBLE_POWER_MS2 else None
    hf = powers["hf"]
    said["lf_hf"] = powers["lf"] / hf if hf > NEGLIGIBLE_POWER_MS2 else None
    return said


def no_band_measures():
    return {name: None for name in band_measures(np.zeros(2), 4.0, 600)}


def spectra(even, rate, window):
    """Welch's measures at the top level, Burg's under "ar"."""
    density, denominator = welch_whole(even, rate, window)
    ar_density, grid, _, _ = burg_density(even, rate, BANDS["total"][1])
    return {
        **band_measures(density, rate, denominator),
        "ar": band_measures(ar_density, rate, grid),
    }


BRIDGE_MARGIN_S = 1.0
SHORTEST_BRIDGE_S = 0.001


def coverage(rr, times, kept):
    """The kept beats' span and the time the spline bridges without a kept interval:
    between kept neighbours with left-out beats between them, or further apart than the
    later one's interval and a second, what the later one's interval does not fill."""
    indices = np.flatnonzero(kept)
    bridges = []
    for a, b in zip(indices[:-1], indices[1:]):
        apart = times[b] - times[a]
        if b > a + 1 or apart > rr[b] / 1000 + BRIDGE_MARGIN_S:
            bridge = apart - rr[b] / 1000
            if bridge > SHORTEST_BRIDGE_S:
                bridges.append(float(bridge))
    return {
        "span_s": float(times[indices[-1]] - times[indices[0]]) if len(indices) else 0.0,
        "bridged_s": float(sum(bridges)),
        "longest_bridge_s": max(bridges, default=0.0),
        "bridges": len(bridges),
    }
