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
  session.label = "Session";
  session.session = true;
  session.endSeconds = 725.5;
  analysis::Measures& lines = session.fromLines.measures;
  lines.cleaning.outOfRange = 2;
  lines.cleaning.jumps = 1;
  // Set by name: the measures gain members, and each keeps its column.
  lines.time.beats = 812;
  lines.time.meanRrMs = 742.125;
  lines.time.sdnnMs = 41.0000000001;
  lines.time.rmssdMs = 38.5;
  lines.time.pnn50Percent = 12.75;
  lines.time.meanHrBpm = 80.86;
  analysis::BandPowers bands;
  bands.totalMs2 = 1234.5;
  bands.veryLowMs2 = 300.25;
  bands.lowMs2 = 600.125;
  bands.highMs2 = 334.125;
  bands.lowToHighRatio = 1.796;
  lines.frequency = bands;
  session.fromLines.notComputed = {"LF/HF not computed: no HF power", "a \"quoted\" note"};
  session.fromSignal.measures.time.beats = 3;
  session.fromSignal.measures.time.meanRrMs = 800;
  session.fromSignal.notComputed = {"SDNN, RMSSD, pNN50 not computed: too few beats"};
  session.chip[0] = "81";
  session.chip[2] = "1,5";
  report::MeasuresRow segment;
  segment.label = "0:00-5:00";
  segment.endSeconds = 300;
  return {session, segment};
}

TEST(MeasuresCsv, KeepsItsHeaderAndFieldsByteForByte) {
  const std::vector<report::MeasuresRow> rows = PinnedRows();
  // Adding a measure adds its column here, in each series' group.
  EXPECT_EQ(report::MeasuresCsv(rows),
            "segment,start_s,end_s,beats,left_out,mean_rr_ms,sdnn_ms,rmssd_ms,pnn50_percent,"
            "mean_hr_bpm,total_ms2,vlf_ms2,lf_ms2,hf_ms2,lf_hf,chip_hr,chip_sd,chip_tp,chip_vl,"
            "chip_lf,chip_hf,chip_wl,not_computed,signal_beats,signal_left_out,signal_mean_rr_ms,"
            "signal_sdnn_ms,signal_rmssd_ms,signal_pnn50_percent,signal_mean_hr_bpm,"
            "signal_total_ms2,signal_vlf_ms2,signal_lf_ms2,signal_hf_ms2,signal_lf_hf,"
            "signal_not_computed\r\n"
            "session,0,725.5,812,3,742.125,41,38.5,12.75,80.86,1234.5,300.25,600.125,334.125,"
            "1.796,81,,\"1,5\",,,,,\"LF/HF not computed: no HF power; a \"\"quoted\"\" note\","
            "3,0,800,,,,,,,,,,\"SDNN, RMSSD, pNN50 not computed: too few beats\"\r\n"
            "1,0,300,0,0,,,,,,,,,,,,,,,,,,,0,0,,,,,,,,,,,\r\n");
}

}  // namespace
}  // namespace tamrin::test
