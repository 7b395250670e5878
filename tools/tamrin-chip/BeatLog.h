#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "result/Result.h"

namespace tamrin::chip {

// The file --beats-out names: one beat's sample index a line, written out at once, so that a
// test reading it while the chip runs finds every beat that has been sent.
class BeatLog {
 public:
  static Result<BeatLog> Open(const std::string& path);

  void Write(std::uint64_t sampleIndex);

 private:
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  explicit BeatLog(std::FILE* file) : file_(file) {}

  std::unique_ptr<std::FILE, Close> file_;
};

}  // namespace tamrin::chip
