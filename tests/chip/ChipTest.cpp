#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "Chip.h"
#include "HrvAnalysis.h"
#include "Options.h"

namespace tamrin::chip {
namespace {

struct Recorder final : Outbox {
  void Put(std::string_view bytes, bool samples) override {
    sent.append(bytes);
    if (samples) sampleBytes += bytes.size();
  }
  std::string sent;
  std::size_t sampleBytes = 0;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

TEST(Chip, IdleUntilTheStartCommandThenStreamsUntilStop) {
  Chip chip(1);
  Recorder out;
  chip.AdvanceTo(2.0, out);
  EXPECT_EQ(out.sent, "");
  chip.Receive("\r", out);
  chip.AdvanceTo(2.0 + 10 * 0.128, out);
  EXPECT_EQ(Count(out.sent, "RAW=32\r"), 10u);
  EXPECT_EQ(out.sampleBytes, 320u);
  chip.AdvanceTo(12.0, out);
  EXPECT_GE(Count(out.sent, "IHR="), 8u) << "a beat line at every beat, about 70 a minute";
  EXPECT_GE(Count(out.sent, "\rHR="), 1u);
  for (const char* key : {"SD=", "TP=", "VL=", "LF=", "HF=", "WL=064\r"}) {
    EXPECT_NE(out.sent.find(key), std::string::npos) << key;
  }
  chip.Receive("RS\r", out);
  const std::size_t stopped = out.sent.size();
  chip.AdvanceTo(20.0, out);
  EXPECT_EQ(out.sent.size(), stopped);
}

TEST(Chip, AnswersInitAndParameterCommands) {
  Chip chip(1);
  Recorder out;
  chip.Receive("INIT\rW+\rW+\rW+\rS-\rG+\rG+\rG+\rG+\rG+\r", out);
  EXPECT_EQ(out.sent,
            "INIT\rBU=W128 S5 G4\rBU=W256 S5 G4\rBU=W256 S5 G4\rBU=W256 S4 G4\r"
            "BU=W256 S4 G5\rBU=W256 S4 G6\rBU=W256 S4 G7\rBU=W256 S4 G8\rBU=W256 S4 G8\r");
}

TEST(Chip, EchoesTheConsolesTestBlocksAfterDPlus) {
  Chip chip(1);
  Recorder out;
  chip.Receive("\rD+\r", out);
  std::string block(32, '\0');
  for (int i = 0; i < 32; ++i)
    block[i] = static_cast<char>(207 - i / 2);
  block[3] = '\r';  // a sample, not a line end
  chip.Receive("RAW=32\r" + block.substr(0, 10), out);
  chip.Receive(block.substr(10), out);
  chip.AdvanceTo(0.13, out);
  EXPECT_EQ(out.sent, "RAW=32\r" + block);
  chip.Receive("D-\r", out);
  out.sent.clear();
  chip.AdvanceTo(0.26, out);
  EXPECT_EQ(out.sent.substr(0, 7), "RAW=32\r");
  EXPECT_NE(out.sent.substr(7, 32), block) << "its own heart again";
}

TEST(HrvAnalysis, SteadyIntervalsGiveTheirRateAndNoVariability) {
  HrvAnalysis analysis;
  for (int i = 0; i < 80; ++i)
    analysis.AddInterval(0.8);
  const auto figures = analysis.Figures();
  ASSERT_TRUE(figures);
  EXPECT_NEAR(figures->heartRate, 75, 1e-9);
  EXPECT_NEAR(figures->sdnn, 0, 1e-9);
  EXPECT_NEAR(figures->totalPower, 0, 1e-6);
}

using HrvMember = double HrvFigures::*;

struct BandCase {
  double frequency;  // of the interval modulation, Hz
  HrvMember band;
};

class HrvBands : public testing::TestWithParam<BandCase> {};

TEST_P(HrvBands, ModulationPowerLandsInItsBand) {
  HrvAnalysis analysis;
  analysis.SetWindowSeconds(256);
  double t = 0;
  for (int i = 0; i < 300; ++i) {
    const double interval = 0.8 + 0.04 * std::sin(2 * std::numbers::pi * GetParam().frequency * t);
    analysis.AddInterval(interval);
    t += interval;
  }
  const auto figures = analysis.Figures();
  ASSERT_TRUE(figures);
  const double inBand = (*figures).*(GetParam().band);
  EXPECT_GT(inBand, 0.8 * figures->totalPower);
  // A sine of 40 ms amplitude has a variance of 800 ms^2.
  EXPECT_NEAR(figures->totalPower, 800, 200);
  EXPECT_NEAR(figures->sdnn, 40 / std::sqrt(2.0), 4);
}

INSTANTIATE_TEST_SUITE_P(Bands, HrvBands,
                         testing::Values(BandCase{0.02, &HrvFigures::veryLowPower},
                                         BandCase{0.1, &HrvFigures::lowPower},
                                         BandCase{0.25, &HrvFigures::highPower}));

struct OptionsCase {
  std::vector<std::string> arguments;
  std::string error;  // empty: accepted
};

class ChipOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(ChipOptions, BadOptionsAreRefusedWithAReason) {
  const Result<Options> parsed = ParseOptions(GetParam().arguments);
  ASSERT_EQ(parsed.Ok(), GetParam().error.empty());
  if (!parsed) {
    EXPECT_EQ(parsed.Reason(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ChipOptions,
    testing::Values(
        OptionsCase{{}, ""},
        OptionsCase{{"--link", "/tmp/x/chip0", "--seed", "9", "--drop", "0.01", "--noise", "0",
                     "--hangup-after", "2.5", "--flood"},
                    ""},
        OptionsCase{{"--help"}, ""}, OptionsCase{{"--bogus"}, "unknown option: --bogus"},
        OptionsCase{{"--link=/tmp/x/chip0", "--seed=9", "--drop=0.5"}, ""},
        OptionsCase{{"--seed="}, "--seed needs a whole number from 0 to 4294967295"},
        OptionsCase{{"stray"}, "unexpected argument: stray"},
        OptionsCase{{"--link"}, "--link needs a path"},
        OptionsCase{{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295"},
        OptionsCase{{"--drop", "1.5"}, "--drop needs a rate from 0 to 1"},
        OptionsCase{{"--noise", "x"}, "--noise needs a rate from 0 to 1"},
        OptionsCase{{"--hangup-after", "0"}, "--hangup-after needs a number of seconds above 0"},
        OptionsCase{{"--hangup-after", "1", "--return-after", "0.5"}, ""},
        OptionsCase{{"--hangup-after", "1", "--return-after", "-2"},
                    "--return-after needs a number of seconds above 0"},
        OptionsCase{{"--return-after", "1"}, "--return-after needs --hangup-after"},
        OptionsCase{{"--ecg", "a.edf", "--ecg-signal", "2", "--beats-out", "b"}, ""},
        OptionsCase{{"--ecg=a.txt", "--ecg-rate=360"}, ""},
        OptionsCase{{"--ecg"}, "--ecg needs a file"},
        OptionsCase{{"--ecg", "a.edf", "--ecg-signal", "0"},
                    "--ecg-signal needs a signal number from 1"},
        OptionsCase{{"--ecg", "a.txt", "--ecg-rate", "-360"},
                    "--ecg-rate needs a number of samples a second above 0"},
        OptionsCase{{"--beats-out", "b"}, "--ecg-signal, --ecg-rate and --beats-out need --ecg"},
        OptionsCase{{"--ecg", "a", "--ecg-signal", "1", "--ecg-rate", "360"},
                    "--ecg-signal is for an EDF file, --ecg-rate for a text file: not both"},
        OptionsCase{{"--ecg", "a.edf", "--flood"},
                    "--ecg plays a heart at its own pace: no --flood or --replay"}));

TEST(ChipProgram, ExitsWithTwoOnABadOptionAndZeroForHelp) {
  const std::string chip = TAMRIN_CHIP_PATH;
  EXPECT_EQ(WEXITSTATUS(std::system((chip + " --bogus 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((chip + " --help >/dev/null").c_str())), 0);
}

}  // namespace
}  // namespace tamrin::chip
