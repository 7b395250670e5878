#pragma once

#include <QJsonObject>
#include <string>

#include "analysis/Measures.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis::test {

// How closely ours must agree with SciPy's: the same definitions computed two ways differ
// only by rounding, so far less than the 1 % (time domain) and 5 % (powers) that would
// already hide a wrong window or a wrong band edge. The absolute part is for zeros.
inline constexpr double kRelativeTolerance = 1e-8;
inline constexpr double kAbsoluteTolerance = 1e-9;  // ms, ms^2, %, bpm and LF/HF alike
// Burg's recursion feeds each order's rounding into the next, and a near-periodic series
// puts poles close to the unit circle, where the density magnifies it; a wrong order,
// sign or band still moves a power by far more.
inline constexpr double kAutoregressiveTolerance = 1e-6;

const char* VerdictName(BeatVerdict verdict);

// Every measure of ours against the reference's object of the same stretch; where names
// the stretch in the failures.
void ExpectSameMeasures(const Measures& ours, const QJsonObject& theirs, const std::string& where);

// Burg's band measures against the reference's ("ar", or the "burg" mode's "bands").
void ExpectSameAutoregressiveBands(const BandPowers& ours, const QJsonObject& theirs,
                                   const std::string& where);

}  // namespace tamrin::analysis::test
