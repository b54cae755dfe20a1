#pragma once

// One record of a finished story's segment list: the flat, well-nested
// sequence of paragraph ranges, character ranges, text pieces, hyperlink
// sources and endnote ranges that the story writers walk. A segment list is
// a VKData of these records owned by its story (or cell); the run copies
// inside borrow the runs' attribute dictionaries.

#include <cstdint>

class VKBinaryDict;
class VKHyperlinkSource;
class VKObject;

enum VKStorySegmentType : int32_t {
  kVKSegmentParagraphOpen = 1,
  kVKSegmentParagraphClose = 2,
  kVKSegmentCharacterOpen = 3,
  kVKSegmentCharacterClose = 4,
  kVKSegmentText = 5,
  kVKSegmentHyperlinkOpen = 6,
  kVKSegmentHyperlinkClose = 7,
  kVKSegmentEndnoteOpen = 8,
  kVKSegmentEndnoteClose = 9,
  // Text written at the depth already open, without a level of its own.
  // The story finishing cuts every text run as kind 5; these two stand for
  // lists made elsewhere.
  kVKSegmentTextAtDepth = 10,
  kVKSegmentTextAtDepthOther = 11,
};

enum VKStorySegmentFlag : uint16_t {
  kVKSegmentHasProperties = 1u << 0,        // an attribute written as a child element
  kVKSegmentFinalParagraph = 1u << 1,       // paragraph side of the final empty paragraph
  kVKSegmentFinalCharacterRange = 1u << 2,  // its character side
  kVKSegmentWrittenEmpty = 1u << 3,         // set by the writer
  kVKSegmentEmpty = 1u << 4,                // empty range or only U+EF18
  kVKSegmentHyperlinkCrossing = 1u << 5,    // see the hyperlink insertion
  kVKSegmentHyperlinkSecond = 1u << 6,
  kVKSegmentEndnoteCrossing = 1u << 7,
  kVKSegmentEndnoteSecond = 1u << 8,
};

// Low bits of a run's last value.
enum VKLeadingFlag : int32_t {
  kVKLeadingSet = 1 << 0,
  kVKLeadingAddedToPointSize = 1 << 1,
  kVKLeadingProportional = 1 << 2,
  kVKLeadingCarried = 1 << 3,
};

// The leading fields of a VKAttributesRun record, copied by value.
struct VKStorySegmentRun {
  int32_t value;
  int32_t appliedStyle;
  int32_t start;  // the text range the record covers
  int32_t end;
  int32_t values[2];
  double leading;
  double pointSize;
  VKBinaryDict *attributes;  // borrowed
  int32_t lastValue;
};

struct VKStorySegment {
  int32_t type;    // a VKStorySegmentType
  uint16_t flags;  // VKStorySegmentFlag bits
  VKStorySegmentRun run;
  VKHyperlinkSource *hyperlinkSource;  // borrowed; types 6 and 7
  VKObject *endnoteMarker;             // borrowed; types 8 and 9
};

// The code unit that writers skip: a range made only of it counts as empty.
constexpr char16_t kVKPlaceholderUnit = 0xEF18;
