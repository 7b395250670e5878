#pragma once

#include <filesystem>

namespace tamrin::app {

// Where recordings go unless --record names another folder: Tamrin below the operator's
// documents folder. Empty when there is none to be had: without a home folder (HOME unset or
// empty), the system's documents folder would be one at the root of the disk.
std::filesystem::path DefaultRecordBase();

}  // namespace tamrin::app
