#pragma once

#include <cstddef>
#include <random>
#include <string>

// How often a stream's raw blocks are followed by a beat line and by the analysis lines.
struct StreamShape {
  int firstBlock;
  int beatEvery;
  int analysisEvery;
  const char* analysis;
};

// Raw blocks of random samples with report lines between them, as the chip sends them.
inline std::string ShapedStream(std::size_t size, unsigned seed, const StreamShape& shape) {
  std::mt19937 random(seed);
  std::string stream;
  stream.reserve(size + 256);
  for (int block = shape.firstBlock; stream.size() < size; ++block) {
    stream += "RAW=32\r";
    for (int i = 0; i < 32; ++i)
      stream.push_back(static_cast<char>(random() % 256));
    if (block % shape.beatEvery == 0) stream += "IHR=0" + std::to_string(60 + random() % 30) + "\r";
    if (block % shape.analysisEvery == 0) stream += shape.analysis;
  }
  stream.resize(size);
  return stream;
}

// What a streaming chip sends: a raw block every 128 ms, a beat line now and then, and the
// analysis lines every few seconds.
inline std::string ChipStream(std::size_t size, unsigned seed = 1) {
  return ShapedStream(
      size, seed,
      {0, 3, 40, "HR=072\rSD=045\rTP=1234\rVL=0100\rLF=0200\rHF=0300\rWL=064\rBU=W5 S3 G2\r"});
}

// What the virtual chip's flood sends: every raw block followed by a beat line, and the
// analysis lines after every fourth block, back to back at the full line rate.
inline std::string FloodStream(std::size_t size, unsigned seed = 1) {
  return ShapedStream(size, seed,
                      {1, 1, 4, "HR=072\rSD=045\rTP=1234\rVL=0100\rLF=0200\rHF=0300\rWL=064\r"});
}

// Figures are multiples of what the line can carry, so they mean the same on any machine.
inline constexpr double kLineRateBytesPerSecond = 1920.0;
inline constexpr double kBlockPeriodSeconds = 0.128;
