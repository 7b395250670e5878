/*
 * Pins the text of the measures CSV: two hand-built rows go through report::MeasuresCsv, and the
 * whole result is compared with one literal. No measure is computed from beats here; the figures
 * are planted, so a mismatch points at column order, number formatting, quoting or line ends. Each
 * row carries four groups of measures in a fixed order: from the lines, from the signal, then the
 * corrected form of each. The chip's own figures sit between the first group and its notes. Both
 * rows must fill the same columns, so an absent value still costs a comma.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/MeasuresTable.h"

namespace tamrin::test {
namespace {

// A session row with every kind of field: measures present and absent, a whole count, a
// chip's figure that needs quoting, notes joined; and a segment row with nothing measured.
std::vector<report::MeasuresRow> PinnedRows() {
  report::MeasuresRow session;
  // The label's text is not what the CSV's first column holds: this row opens with "session" in
  // lower case, and the segment labelled 0:00-5:00 opens with 1.
  session.label = "Session";
  session.session = true;
  // Written as end_s beside a start left at its default, 0. The span_s and short columns do not
  // follow from it: they stay 0 and 1 here.
  session.endSeconds = 725.5;
  analysis::Measures& lines = session.fromLines.measures;
  // The two cleaning counts share one column: 2 out of range and 1 jump come out as left_out 3.
  lines.cleaning.outOfRange = 2;
  lines.cleaning.jumps = 1;
  // Set by name: the measures gain members, and each keeps its column.
  lines.time.beats = 812;
  lines.time.meanRrMs = 742.125;
  // The tail past nine significant digits must vanish: the expected field is 41. The corrected
  // share below, 0.490797546, shows the same precision.
  lines.time.sdnnMs = 41.0000000001;
  lines.time.rmssdMs = 38.5;
  lines.time.pnn50Percent = 12.75;
  // Deliberately not 60000 / 742.125, which is about 80.85: the expected 80.86 shows that the
  // field is copied, not worked out again from the mean RR.
  lines.time.meanHrBpm = 80.86;
  analysis::BandPowers bands;
  bands.totalMs2 = 1234.5;
  bands.veryLowMs2 = 300.25;
  bands.lowMs2 = 600.125;
  bands.highMs2 = 334.125;
  // 600.125 / 334.125 is nearer 1.79611, so the expected 1.796 likewise shows the stored ratio
  // being written as it stands.
  bands.lowToHighRatio = 1.796;
  // Until bands are assigned, a series' frequency columns are blank, as in the other three groups.
  // The peaks, logarithms and percentages not set above stay blank here too.
  lines.frequency = bands;
  lines.time.nn50 = 87;
  // SD1 without SD2 leaves both sd2_ms and sd2_sd1 blank; in the same way alpha 1 below is written
  // with alpha 2 blank.
  lines.nonlinear.sd1Ms = 27.25;
  lines.nonlinear.dfaAlpha1 = 1.125;
  session.linesCorrected.measures.measures.time.beats = 815;
  session.linesCorrected.measures.measures.time.sdnnMs = 40.5;
  // The share has its own beat count, apart from the measures' 815 above. With 4 corrected, the
  // percentage is 100 * 4 / 815 = 0.490797546.
  session.linesCorrected.share.beats = 815;
  session.linesCorrected.share.corrected = 4;
  // The kinds add up to the 4 corrected: 3 ectopic and 1 missed. The kinds left alone print as 0
  // here, whereas in the signal's corrected group, where nothing is set, the share and its counts
  // are all blank.
  session.linesCorrected.share.counts.ectopic = 3;
  session.linesCorrected.share.counts.missed = 1;
  // Two notes become one field, joined by "; ". The field is wrapped in quotes and the quotes
  // inside it are doubled, so the second note reads a ""quoted"" note.
  session.fromLines.notComputed = {"LF/HF not computed: no HF power", "a \"quoted\" note"};
  // Few beats and a mean but no SDNN: the group reads 3,0,800 and then blanks, so a partly
  // measured series keeps its columns.
  session.fromSignal.measures.time.beats = 3;
  session.fromSignal.measures.time.meanRrMs = 800;
  // A single note, quoted in the CSV because it contains commas.
  session.fromSignal.notComputed = {"SDNN, RMSSD, pNN50 not computed: too few beats"};
  session.chip[0] = "81";
  // Index 2 lands in chip_tp and index 0 in chip_hr, with chip_sd blank between them. The chip's
  // figures are text, so the comma is kept and the field quoted rather than read as a number.
  session.chip[2] = "1,5";
  // Left at its defaults but for label and end. Beats and left_out print as 0 while the mean RR
  // and the measures after it are blank, which keeps "none counted" apart from "not measured".
  report::MeasuresRow segment;
  segment.label = "0:00-5:00";
  segment.endSeconds = 300;
  // The order matters: the CSV lists rows as given, session first.
  return {session, segment};
}

// Compares the text in one piece, so a single moved comma fails it. A new column changes the
// header and both data rows, once per group. The literals join with nothing between them, which is
// why a column name may be split across two; rows end in CRLF, the last one included.
TEST(MeasuresCsv, KeepsItsHeaderAndFieldsByteForByte) {
  const std::vector<report::MeasuresRow> rows = PinnedRows();
  // Adding a measure adds its column here, in each series' group.
  EXPECT_EQ(
      report::MeasuresCsv(rows),
      "segment,start_s,end_s,beats,left_out,mean_rr_ms,sdnn_ms,rmssd_ms,pnn50_percent,mean_hr_bpm,"
      "min_hr_bpm,max_hr_bpm,nn50,triangular_index,tinn_ms,total_ms2,vlf_ms2,lf_ms2,hf_ms2,"
      "lf_hf,vlf_peak_hz,lf_peak_hz,hf_peak_hz,vlf_ln_ms2,lf_ln_ms2,hf_ln_ms2,vlf_percent,"
      "lf_percent,hf_percent,lf_nu,hf_nu,ar_total_ms2,ar_vlf_ms2,ar_lf_ms2,ar_hf_ms2,ar_lf_hf,"
      "ar_vlf_peak_hz,ar_lf_peak_hz,ar_hf_peak_hz,ar_vlf_ln_ms2,ar_lf_ln_ms2,ar_hf_ln_ms2,"
      "ar_vlf_percent,ar_lf_percent,ar_hf_percent,ar_lf_nu,ar_hf_nu,sd1_ms,sd2_ms,sd2_sd1,"
      "sampen,dfa_alpha1,dfa_alpha2,span_s,bridged_s,longest_bridge_s,bridges,short,chip_hr,"
      "chip_sd,chip_tp,chip_vl,chip_lf,chip_hf,chip_wl,not_computed,signal_beats,signal_left_out,"
      "signal_mean_rr_ms,signal_sdnn_ms,signal_rmssd_ms,signal_pnn50_percent,signal_mean_hr_bpm,"
      "signal_min_hr_bpm,signal_max_hr_bpm,signal_nn50,signal_triangular_index,signal_tinn_ms,"
      "signal_total_ms2,signal_vlf_ms2,signal_lf_ms2,signal_hf_ms2,signal_lf_hf,signal_vlf_peak_hz,"
      "signal_lf_peak_hz,signal_hf_peak_hz,signal_vlf_ln_ms2,signal_lf_ln_ms2,signal_hf_ln_ms2,"
      "signal_vlf_percent,signal_lf_percent,signal_hf_percent,signal_lf_nu,signal_hf_nu,"
      "signal_ar_total_ms2,signal_ar_vlf_ms2,signal_ar_lf_ms2,signal_ar_hf_ms2,signal_ar_lf_hf,"
      "signal_ar_vlf_peak_hz,signal_ar_lf_peak_hz,signal_ar_hf_peak_hz,signal_ar_vlf_ln_ms2,"
      "signal_ar_lf_ln_ms2,signal_ar_hf_ln_ms2,signal_ar_vlf_percent,signal_ar_lf_percent,"
      "signal_ar_hf_percent,signal_ar_lf_nu,signal_ar_hf_nu,signal_sd1_ms,signal_sd2_ms,"
      "signal_sd2_sd1,signal_sampen,signal_dfa_alpha1,signal_dfa_alpha2,signal_span_s,signal_"
      "bridged_s,"
      "signal_longest_bridge_s,signal_bridges,signal_short,signal_not_computed,corrected_beats,"
      "corrected_left_out,corrected_mean_rr_ms,corrected_sdnn_ms,corrected_rmssd_ms,corrected_"
      "pnn50_percent,"
      "corrected_mean_hr_bpm,corrected_min_hr_bpm,corrected_max_hr_bpm,corrected_nn50,corrected_"
      "triangular_index,"
      "corrected_tinn_ms,corrected_total_ms2,corrected_vlf_ms2,corrected_lf_ms2,corrected_hf_ms2,"
      "corrected_lf_hf,corrected_vlf_peak_hz,corrected_lf_peak_hz,corrected_hf_peak_hz,"
      "corrected_vlf_ln_ms2,corrected_lf_ln_ms2,corrected_hf_ln_ms2,corrected_vlf_percent,"
      "corrected_lf_percent,corrected_hf_percent,corrected_lf_nu,corrected_hf_nu,corrected_ar_"
      "total_ms2,"
      "corrected_ar_vlf_ms2,corrected_ar_lf_ms2,corrected_ar_hf_ms2,corrected_ar_lf_hf,"
      "corrected_ar_vlf_peak_hz,corrected_ar_lf_peak_hz,corrected_ar_hf_peak_hz,corrected_ar_vlf_"
      "ln_ms2,"
      "corrected_ar_lf_ln_ms2,corrected_ar_hf_ln_ms2,corrected_ar_vlf_percent,corrected_ar_lf_"
      "percent,"
      "corrected_ar_hf_percent,corrected_ar_lf_nu,corrected_ar_hf_nu,corrected_sd1_ms,corrected_"
      "sd2_ms,"
      "corrected_sd2_sd1,corrected_sampen,corrected_dfa_alpha1,corrected_dfa_alpha2,corrected_span_"
      "s,"
      "corrected_bridged_s,corrected_longest_bridge_s,corrected_bridges,corrected_short,"
      "corrected_share_percent,corrected_ectopic,corrected_missed,corrected_extra,corrected_long_"
      "short,"
      "corrected_gaps_left,corrected_not_computed,signal_corrected_beats,signal_corrected_left_out,"
      "signal_corrected_mean_rr_ms,signal_corrected_sdnn_ms,signal_corrected_rmssd_ms,signal_"
      "corrected_pnn50_percent,"
      "signal_corrected_mean_hr_bpm,signal_corrected_min_hr_bpm,signal_corrected_max_hr_bpm,"
      "signal_corrected_nn50,signal_corrected_triangular_index,signal_corrected_tinn_ms,"
      "signal_corrected_total_ms2,signal_corrected_vlf_ms2,signal_corrected_lf_ms2,signal_"
      "corrected_hf_ms2,"
      "signal_corrected_lf_hf,signal_corrected_vlf_peak_hz,signal_corrected_lf_peak_hz,"
      "signal_corrected_hf_peak_hz,signal_corrected_vlf_ln_ms2,signal_corrected_lf_ln_ms2,"
      "signal_corrected_hf_ln_ms2,signal_corrected_vlf_percent,signal_corrected_lf_percent,"
      "signal_corrected_hf_percent,signal_corrected_lf_nu,signal_corrected_hf_nu,signal_corrected_"
      "ar_total_ms2,"
      "signal_corrected_ar_vlf_ms2,signal_corrected_ar_lf_ms2,signal_corrected_ar_hf_ms2,"
      "signal_corrected_ar_lf_hf,signal_corrected_ar_vlf_peak_hz,signal_corrected_ar_lf_peak_hz,"
      "signal_corrected_ar_hf_peak_hz,signal_corrected_ar_vlf_ln_ms2,signal_corrected_ar_lf_ln_ms2,"
      "signal_corrected_ar_hf_ln_ms2,signal_corrected_ar_vlf_percent,signal_corrected_ar_lf_"
      "percent,"
      "signal_corrected_ar_hf_percent,signal_corrected_ar_lf_nu,signal_corrected_ar_hf_nu,"
      "signal_corrected_sd1_ms,signal_corrected_sd2_ms,signal_corrected_sd2_sd1,signal_corrected_"
      "sampen,"
      "signal_corrected_dfa_alpha1,signal_corrected_dfa_alpha2,signal_corrected_span_s,"
      "signal_corrected_bridged_s,signal_corrected_longest_bridge_s,signal_corrected_bridges,"
      "signal_corrected_short,signal_corrected_share_percent,signal_corrected_ectopic,signal_"
      "corrected_missed,"
      "signal_corrected_extra,signal_corrected_long_short,signal_corrected_gaps_left,signal_"
      "corrected_not_computed\r\n"
      "session,0,725.5,812,3,742.125,41,38.5,12.75,80.86,,,87,,,1234.5,300.25,600.125,334.125,"
      "1.796,,,,,,,,,,,,,,,,,,,,,,,,,,,,27.25,,,,1.125,,0,0,0,0,1,81,,\"1,5\",,,,,\"LF/HF not "
      "computed: no HF power; a \"\"quoted\"\" note\","
      "3,0,800,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0,0,0,0,1,\"SDNN, RMSSD, pNN50 not "
      "computed: too few beats\","
      "815,0,,40.5,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0,0,0,0,1,0.490797546,"
      "3,1,0,0,0,,0,0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0,0,0,0,1,,,,,,,\r\n"
      "1,0,300,0,0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0,0,0,0,1,,,,,,,,,0,"
      "0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0,0,0,0,1,,0,0,,,,,,,,,,,,,,,,"
      ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0,0,0,0,1,,,,,,,,0,0,,,,,,,,,,,,,,,,,,,,,,,,,,,"
      ",,,,,,,,,,,,,,,,,,,,,,0,0,0,0,1,,,,,,,\r\n");
}

}  // namespace
}  // namespace tamrin::test
