#pragma once

// One tab stop of a paragraph's tab list (the elements of
// VKParaAttribs::tabList).

#include <cstdint>

constexpr int32_t kVKTabStopLeaderCapacity = 8;

struct VKTabStopRec {
  double position = 0;  // points from the paragraph's left edge
  int32_t alignment = 0;
  int32_t alignmentCharacter = 0;
  int32_t leaderCount = 0;  // leader characters stored
  uint16_t leader[kVKTabStopLeaderCapacity] = {};
};
