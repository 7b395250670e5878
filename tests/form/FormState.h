#pragma once

#include <string>
#include <vector>

#include "Tamrin_control.h"

namespace tamrin::test {

// A pane's lines, byte-exact.
template <class Pane>
std::vector<std::string> LinesOf(const Pane& pane) {
  return pane.Lines().Lines();
}

}  // namespace tamrin::test
