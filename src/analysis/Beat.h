#pragma once

namespace tamrin::analysis {

// One RR interval and the moment of the beat that ends it.
struct Beat {
  double rrMs = 0;         // from the beat before, in milliseconds
  double timeSeconds = 0;  // of the ending beat, from the recording's start
};

}  // namespace tamrin::analysis
