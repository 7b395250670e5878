#include "device/ReceiveState.h"

namespace tamrin::device {

void ReceiveState::SetReadout(device::Readout readout, std::string_view prefix,
                              std::string_view value) {
  std::string& text = readouts_[static_cast<std::size_t>(readout)];
  if (text.size() == prefix.size() + value.size() && text.starts_with(prefix) &&
      text.ends_with(value)) {
    return;  // the chip repeats its values; an unchanged one costs its label nothing
  }
  text.assign(prefix);
  text.append(value);
  readoutChanges_ |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(readout));
}

void ReceiveState::NoteBeat(const HeartBeat& beat) {
  heartBeats_.Append(beat);
  trends.TakeSignalBeat(beat.intervalMs);
  const analysis::RollingValues rolling = rolling_.Take(beat.intervalMs);
  trends.TakeSignalMeasures(rolling.rmssdMs, rolling.sdnnMs, rolling.lowToHigh);
  // How many samples before the one that found it its R peak lies.
  const std::uint32_t peakBack = counters.SampleIndex - beat.sampleIndex;
  // Found while its sample is among the ring's last 1024: its point holds it until overwritten.
  if (peakBack < kRingPoints) peaks_.set(RingPoint(beat.sampleIndex));
  // The sample that found it is the next of the arrivals'.
  if (following_) arrivals_.beats.push_back({arrivals_.samples.size(), peakBack, beat.intervalMs});
}

bool ReceiveState::Changed() const {
  return receiveLog.Changed() || beats.Changed() || analysis.Changed() || readoutChanges_ != 0 ||
         !ringChanges_.Empty() || heartBeats_.Changed();
}

ReceiveState::Changes ReceiveState::TakeChanges() {
  Changes changes = TakeChangesButLists();
  changes.receiveLog = receiveLog.TakeChange();
  changes.beats = beats.TakeChange();
  changes.analysis = analysis.TakeChange();
  return changes;
}

ReceiveState::Changes ReceiveState::TakeChangesButLists() {
  // A change from past the end is none.
  Changes changes{{receiveLog.Count(), false},
                  {beats.Count(), false},
                  {analysis.Count(), false},
                  readoutChanges_,
                  ringChanges_,
                  heartBeats_.TakeChange()};
  readoutChanges_ = 0;
  ringChanges_ = {};
  return changes;
}

}  // namespace tamrin::device
