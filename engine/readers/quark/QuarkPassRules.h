#pragma once

// What the format passes keep in the file manager's document settings (the
// pass status and reader flag bits) and the rules of the spread step that
// the passes below 1536 share, and the counters of the spread passes. Plain
// data.

#include <cstdint>

namespace vkReader {

// Pass status bits (QuarkDocumentSettings::passFlags).
enum : uint16_t {
  kQuarkPassReadingMasters = 1u << 0,
  kQuarkPassSpreadOffsetPending = 1u << 1,
  kQuarkPassMasterOffsetPending = 1u << 2,
  kQuarkPassBefore1024Ran = 1u << 4,
  kQuarkPassHasGroups = 1u << 8,
};
// readerFlags bits of the passes.
enum : uint32_t {
  kQuarkPostReadStarted = 1u << 7,
  kQuarkNewerTextLayout = 1u << 23,
  kQuarkFirstSpreadCheck = 1u << 27,
  kQuarkExtensionFontNames = 1u << 29,
  // The same bit: the layout runs right to left (an Arabic extension is in use).
  kQuarkRightToLeftLayout = 1u << 29,
};

// The spread step the passes below 1536 share: what a failed spread
// reports, and whether a cancelled master read ends the step.
struct QuarkSpreadError {
  const char *text;
  int32_t level;
  int32_t id;
};
struct QuarkSpreadStepRules {
  int32_t keyBlockMode;  // -1: left as it is
  bool masterCancelEnds;
  bool masterFailureReported;
  QuarkSpreadError spreadFailure;
  QuarkSpreadError spreadReadError;
  bool addSpreadWhenEmpty;
};

// The counters the spread passes keep: the pages numbered so far, the
// running value and its step that mask the kind and data link of version-3
// item records, and the progress spans of a spread and of one of its items.
struct QuarkSpreadCounters {
  int32_t pageCounter = 0;
  int16_t countRunningValue = 0;
  int32_t countStep = 0;
  int32_t spreadProgressSpan = 0;
  int32_t itemProgressStep = 0;
};

}  // namespace vkReader
