#pragma once

// The code tables of ITU-T T.4 and T.6 as binary trees: white and black run
// lengths, two-dimensional mode codes and uncompressed-mode codes. A walk
// reads one bit at a time from the root until it reaches a leaf.

#include <cstdint>
#include <vector>

// Leaf values besides run lengths and mode codes.
constexpr int32_t kVKCCITTCodeEndOfLine = 0xFFFF;
constexpr int32_t kVKCCITTCodeExtension = 0xFFFE;
// Two-dimensional mode codes: vertical codes are 3 + the offset of a1 from b1.
constexpr int32_t kVKCCITTCodeVerticalZero = 3;
constexpr int32_t kVKCCITTCodePass = 10;
constexpr int32_t kVKCCITTCodeHorizontal = 11;
// Uncompressed-mode exit codes: 10 + white pixels, + 10 when the next run is black.
constexpr int32_t kVKCCITTCodeUncompressedExit = 10;

enum VKCCITTCodeTable : int {
  kVKCCITTWhiteRuns = 0,
  kVKCCITTBlackRuns = 1,
  kVKCCITTModes = 2,
  kVKCCITTUncompressed = 3,
  kVKCCITTTableCount = 4
};

struct VKCCITTCodeTree {
  // A child of -1 is an invalid code; a node with a value of 0 or more is a
  // leaf. The node reached by eleven zero bits leads back to itself on a
  // zero, so that any number of fill bits may precede an EOL.
  struct Node {
    int32_t child[2] = {-1, -1};
    int32_t value = -1;
  };
  std::vector<Node> nodes;
  // False when two codes of the table collide.
  bool consistent = true;
};

// The four trees, built on first use.
const VKCCITTCodeTree &VKCCITTCodeTreeFor(int table);
