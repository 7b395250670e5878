#include "analysis/QrsLevels.h"

namespace tamrin::analysis {

void QrsLevels::Learn(double signal, double noise) {
  signal_ = signal;
  noise_ = noise;
}

}  // namespace tamrin::analysis
