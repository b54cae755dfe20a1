/*
 * Keeps what a conversion reports in plain vectors, so that a test can run a road and then check
 * what arrived and in what order. Progress goes to percents and texts, and each of the three end
 * callbacks appends one entry to terminals. In the other direction, shouldCancel() hands the
 * conversion the flag a test sets.
 */
#pragma once

// A conversion delegate that records every message, for tests of the
// conversion roads.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionDelegate.h"
#include "bridge/conversion/outputs/ConversionType.h"

namespace ardix::testing {

struct TerminalCallback {
  enum Kind { Finished, FinishedWithError, Canceled } kind;
  int64_t status = 0;
  std::string destination;
  ConversionType type = ConversionTypeIDML;
};

class RecordingConversionDelegate : public DSConversionDelegate {
 public:
  void conversionProgressUpdate(uint32_t percent, const char *text) override {
    percents.push_back(percent);
    // A null text adds a percentage alone, so percents and texts can differ in length and must not
    // be paired by index.
    if (text != nullptr) texts.emplace_back(text);
  }
  void conversionProgressUpdateText(const char *text) override { texts.emplace_back(text); }
  bool shouldCancel() override { return cancelRequested.load(); }
  void conversionFinished(const char *destinationPath, ConversionType type) override {
    terminals.push_back({TerminalCallback::Finished, 0, destinationPath, type});
  }
  void conversionFinishedWithError(int64_t status, ConversionType type) override {
    terminals.push_back({TerminalCallback::FinishedWithError, status, {}, type});
  }
  void conversionCanceled(ConversionType type) override {
    terminals.push_back({TerminalCallback::Canceled, 0, {}, type});
  }

  bool sawText(const std::string &text) const {
    for (const std::string &seen : texts) {
      if (seen == text) return true;
    }
    return false;
  }

  std::vector<uint32_t> percents;
  std::vector<std::string> texts;
  std::vector<TerminalCallback> terminals;
  // Atomic so that a test can set it from another thread while the conversion polls
  // shouldCancel(); the vectors have no lock, so read them once no callback can be running.
  std::atomic<bool> cancelRequested{false};
};

}  // namespace ardix::testing
