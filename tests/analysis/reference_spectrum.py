"""The console's spectra and band measures, written independently with NumPy, SciPy and
statsmodels from their description (src/analysis/Welch.h, Autoregressive.h, BandPower.h).

Welch's windows cover the whole series: windows of N samples every N - N // 2, and one
more ending at the series' end when samples are left after the last; each window's
periodogram (Hann, less its mean) averaged. Burg's autoregressive density of order 16 is
evaluated on a grid of rate / AR_GRID_POINTS Hz for the plot; its bands are the density's
integrals (scipy.integrate.quad, told where the poles are), its peaks the density's largest
in each band (scipy.optimize.minimize_scalar near the best of a fine grid and the poles).
"""

import numpy as np
from scipy.integrate import quad
from scipy.optimize import minimize_scalar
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


def reflection_coefficients(coefficients):
    """The coefficients' reflection coefficients, order by order, by Levinson's step taken
    backwards."""
    a = list(coefficients)
    found = []
    while a:
        k = a[-1]
        found.append(k)
        a = [(a[j] + k * a[len(a) - 2 - j]) / (1 - k * k) for j in range(len(a) - 1)]
    return np.array(found)


def burg_model(samples):
    """statsmodels' Burg coefficients; the innovation variance the samples' mean square
    times each order's 1 - k^2, so that the model's power is the samples' variance."""
    coefficients, _ = burg(samples, order=AR_ORDER, demean=True)
    centred = samples - np.mean(samples)
    variance = np.mean(centred**2) * np.prod(1 - reflection_coefficients(coefficients) ** 2)
    return coefficients, variance


def burg_density(samples, rate, max_hz):
    """Burg's model (burg_model), the density by NumPy, up to max_hz."""
    coefficients, variance = burg_model(samples)
    frequencies = np.arange(int(max_hz * AR_GRID_POINTS / rate) + 2) * rate / AR_GRID_POINTS
    frequencies = frequencies[frequencies <= max_hz]
    lags = np.arange(1, AR_ORDER + 1)
    response = 1 - np.exp(-2j * np.pi * np.outer(frequencies, lags) / rate) @ coefficients
    density = variance / rate / np.abs(response) ** 2
    density[1:] *= 2  # one side: the negative frequencies' power added, none at 0 Hz
    return density, AR_GRID_POINTS, coefficients, variance


def ar_density_at(coefficients, variance, rate, frequency):
    """The one-sided density at a frequency (or an array of them), from its definition."""
    lags = np.arange(1, len(coefficients) + 1)
    phases = np.exp(-2j * np.pi * np.multiply.outer(frequency, lags) / rate)
    response = 1 - phases @ coefficients
    return 2 * variance / rate / np.abs(response) ** 2


def pole_frequencies(coefficients, rate):
    """The angles of the roots of z^p - a1 z^(p-1) - ... - ap, as frequencies."""
    poles = np.roots(np.concatenate(([1.0], -np.asarray(coefficients))))
    return np.sort(np.abs(np.angle(poles)) * rate / (2 * np.pi))


def ar_peak(density, densities, low, high, poles):
    """The largest density on [low, high]: the best of a fine grid, the poles and the
    ends, each refined by a bounded search within a grid step."""
    grid = np.linspace(low, high, 4001)
    step = grid[1] - grid[0]
    values = densities(grid)
    local = [
        grid[k]
        for k in range(len(grid))
        if (k == 0 or values[k] >= values[k - 1])
        and (k == len(grid) - 1 or values[k] >= values[k + 1])
    ]
    best_f, best_v = (low, density(low)) if density(low) >= density(high) else (high, density(high))
    for candidate in local + [p for p in poles if low < p < high]:
        found = minimize_scalar(
            lambda f: -density(f),
            bounds=(max(low, candidate - step), min(high, candidate + step)),
            method="bounded",
            options={"xatol": 1e-13},
        )
        for f, v in ((candidate, density(candidate)), (found.x, -found.fun)):
            if v > best_v:
                best_f, best_v = f, v
    return float(best_f)


def ar_band_measures(coefficients, variance, rate):
    """The bands of Burg's model: the density integrated over each band, keyed as the
    output of band_measures."""
    poles = pole_frequencies(coefficients, rate)

    def density(f):
        return float(ar_density_at(coefficients, variance, rate, f))

    def densities(f):
        return ar_density_at(coefficients, variance, rate, f)

    powers, peaks = {}, {}
    for name, (low, high) in BANDS.items():
        inside = [p for p in poles if low < p < high]
        powers[name] = quad(
            density, low, high, points=inside or None, limit=5000, epsabs=0, epsrel=1e-12
        )[0]
        peaks[name] = ar_peak(density, densities, low, high, poles)
    return measures_of(powers, peaks)


def band_measures(density, rate, denominator):
    """The bands' powers, peaks, logs, shares and normalised units, keyed as the output."""
    frequencies = np.arange(len(density)) * rate / denominator
    width = rate / denominator
    powers, peaks = {}, {}
    for name, (low, high) in BANDS.items():
        inside = (frequencies >= low) & (frequencies < high)
        powers[name] = float(np.sum(density[inside]) * width)
        peaks[name] = (
            float(frequencies[inside][np.argmax(density[inside])]) if inside.any() else 0.0
        )
    return measures_of(powers, peaks)


def measures_of(powers, peaks):
    """What is said of the bands' powers and peaks."""
    said = {}
    for name in BANDS:
        said[name + "_ms2"] = powers[name]
        if name == "total":
            continue
        negligible = powers[name] <= NEGLIGIBLE_POWER_MS2
        said[name + "_peak_hz"] = None if negligible else peaks[name]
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
    coefficients, variance = burg_model(even)
    return {
        **band_measures(density, rate, denominator),
        "ar": ar_band_measures(coefficients, variance, rate),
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
