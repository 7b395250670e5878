#include "report/ChipFigures.h"

namespace tamrin::report {

ChipFigures LastChipFigures(std::span<const ReportRow> rows, double fromSeconds, double toSeconds) {
  ChipFigures figures;
  for (const ReportRow& row : rows) {
    if (row.seconds < fromSeconds || row.seconds >= toSeconds) continue;
    for (std::size_t k = 0; k < kChipFigureKeys.size(); ++k)
      if (row.key == kChipFigureKeys[k]) figures[k] = row.value;
  }
  return figures;
}

}  // namespace tamrin::report
