#include "report/ChipFigures.h"

namespace tamrin::report {

void NoteChipFigure(ChipFigures& figures, std::string_view key, std::string_view value) {
  for (std::size_t k = 0; k < kChipFigureKeys.size(); ++k)
    if (key == kChipFigureKeys[k]) figures[k] = std::string(value);
}

}  // namespace tamrin::report
