#pragma once

// Story markers and display positions: the special characters of a story
// (anchored groups, tables, table ends, footnotes) stand in the display text
// as one private-use marker each until their pass replaces them; automatic
// page numbers, text variables and section markers become their text. Every
// pass that inserts or deletes display characters shifts the recorded
// positions, so that later passes, the story-to-display map and the page
// number markers still point at the right characters.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/text/TextRange.h"

namespace vkReader {
class VKDocument;
}
class VKAnchorBox;
class VKBinaryDict;
struct VKStoryRec;

// Marker characters of the display text.
inline constexpr char16_t kDVAnchoredGroupMarker = 0xEF12;
inline constexpr char16_t kDVFootnoteMarker = 0xEF13;
inline constexpr char16_t kDVTableMarker = 0xEF16;
inline constexpr char16_t kDVTablePlaceholder = 0xEF17;
inline constexpr char16_t kDVNoTextMarker = 0xFEFF;

// Kinds of special-character entries.
enum DVSpecialKind : int32_t {
  kDVSpecialAnchoredGroup = 1,
  kDVSpecialTable = 2,
  kDVSpecialFootnote = 3,
  kDVSpecialPageReference = 8,
  kDVSpecialPageNumber = 11,
  kDVSpecialSectionMarker = 12,
  kDVSpecialTablePlaceholder = 102,
};

// One special character of a story, in story order.
struct DVSpecialCharacter {
  int32_t code = 0;
  int32_t kind = 0;
  int32_t position = 0;          // in the story text
  int32_t secondPosition = 0;    // in the story text
  int32_t endPosition = 0;       // story position + characters written
  int32_t done = 0;              // its markers became attachments
  int32_t displayPosition = -1;  // its marker in the display text; -1 none
};

// The display bookkeeping of one story while its display text is built and
// after: its special characters and the display position of each story
// position (one more than the story has units).
struct DVStoryMarkers {
  // The special characters first, in ascending story position (the first
  // specialCount entries), then the page-number and section texts written.
  std::vector<DVSpecialCharacter> entries;
  size_t specialCount = 0;
  std::vector<int32_t> displayPositions;
};

// The story's bookkeeping, made on first use when make is set; null without
// a document or story.
DVStoryMarkers *DVMarkersOf(vkReader::VKDocument *document, const VKStoryRec *story, bool make);

// Starts the story's bookkeeping afresh: one entry for every special
// character of its text that stands for an anchored group, a table, a
// table end, a footnote or an index marker (page reference), and no
// page-number markers.
void DVResetStoryMarkers(vkReader::VKDocument *document, VKStoryRec *story);

// The marker text of a story position (VKAppendMarkerText).
// Story characters 3, 4, 5, 7, U+EF11-U+EF17, U+EF1D, U+EF24, U+EF25: the
// marker of the first entry at the story position is appended to runText,
// whose first character takes display index runDisplayStart. 1 when the
// entry's kind was handled.
int32_t DVAppendStoryMarker(vkReader::VKDocument *document, VKStoryRec *story,
                            int32_t storyPosition, std::u16string &runText, size_t runDisplayStart);
int32_t DVAppendAnchoredGroupMarkers(VKStoryRec *story, DVSpecialCharacter &entry,
                                     std::u16string &runText, size_t runDisplayStart);
int32_t DVAppendTableMarker(VKStoryRec *story, DVSpecialCharacter &entry, std::u16string &runText,
                            size_t runDisplayStart);
int32_t DVAppendFootnoteMarker(VKStoryRec *story, DVSpecialCharacter &entry,
                               std::u16string &runText, size_t runDisplayStart);
int32_t DVAppendTablePlaceholder(VKStoryRec *story, DVSpecialCharacter &entry,
                                 std::u16string &runText, size_t runDisplayStart);
// An index marker writes nothing (the builder's U+FEFF stands in its place);
// its entry's display position is set one past the run's current end. 1
// when the story holds the page reference.
int32_t DVNotePageReferencePosition(VKStoryRec *story, DVSpecialCharacter &entry,
                                    std::u16string &runText, size_t runDisplayStart);

// The text variable's text (VKAppendTextVariable).
// Story character U+0018: a text variable's text, else the automatic page
// number of the frame holding the position. runAttributes and runFlags are
// the character run's attributes and its last value. 1 when text was
// written.
int32_t DVAppendPageNumberOrVariable(vkReader::VKDocument *document, VKStoryRec *story,
                                     int32_t storyPosition, std::u16string &runText,
                                     size_t runDisplayStart, const VKBinaryDict *runAttributes,
                                     int32_t runFlags);
// The section marker text (VKAppendSectionMarker).
// Story character U+0019: the section marker of the frame's page. In a
// story without a frame, the text of the index topic of the page reference
// whose entry's display position is the story position. 1 when text was
// written, or when that page reference was found.
int32_t DVAppendSectionMarker(vkReader::VKDocument *document, VKStoryRec *story,
                              int32_t storyPosition, std::u16string &runText,
                              size_t runDisplayStart);

// The marker shift of a story (VKShiftStoryMarkers).
// After delta characters were inserted (delta > 0) or deleted (delta < 0)
// at displayPosition: entries at or after it move, the page-number markers
// after it move, and the story-to-display map follows. The text frames'
// display ranges are not moved here: they are worked out from the map once
// every pass has run (VKAssignFrameText), so a frame's range follows every
// shift made before it, including those of passes that ran while the frame
// chain was not yet complete.
void DVShiftStoryPositions(vkReader::VKDocument *document, VKStoryRec *story,
                           int32_t displayPosition, int32_t delta);

// After the ranges of the display text, given in order and apart, were
// deleted at once: every position moves as DVShiftStoryPositions would move
// it for each of them, from the last to the first, in one pass.
void DVCutStoryPositions(vkReader::VKDocument *document, VKStoryRec *story,
                         std::span<const ardix::platform::TextRange> ranges);

// Index of the entry's display position inside a text of length; -1 when
// the entry has none or the text is empty (past the end: the last index).
int32_t DVEntryIndexInText(const DVSpecialCharacter &entry, size_t length);
