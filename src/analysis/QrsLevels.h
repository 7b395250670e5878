#pragma once

namespace tamrin::analysis {

// One signal's running estimates of its QRS peaks and of its other peaks, and the thresholds
// between them (Pan and Tompkins' SPK, NPK, THRESHOLD 1 and 2).
class QrsLevels {
 public:
  void Learn(double signal, double noise);
  // Pan and Tompkins' weights: 1/8 for a beat found at once, 1/4 for one found searching back.
  void TakeSignal(double peak) { signal_ += (peak - signal_) / 8; }
  void TakeSearchedSignal(double peak) { signal_ += (peak - signal_) / 4; }
  void TakeNoise(double peak) { noise_ += (peak - noise_) / 8; }
  // After a search that found nothing: the beats have grown smaller (the gain was lowered, a
  // lead came loose); halving lets them be found again within a few intervals.
  void Lower() { signal_ /= 2; }

  // Halved while the rhythm is irregular, as Pan and Tompkins do.
  double Threshold(bool irregular) const {
    const double threshold = noise_ + (signal_ - noise_) / 4;
    return irregular ? threshold / 2 : threshold;
  }
  double SearchThreshold(bool irregular) const { return Threshold(irregular) / 2; }

 private:
  double signal_ = 0;
  double noise_ = 0;
};

}  // namespace tamrin::analysis
