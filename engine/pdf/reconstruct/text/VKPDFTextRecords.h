#pragma once

// The records in which page reconstruction assembles text: the character
// record of a line, its tab stops, list label and drop cap, the line and the
// text block (one text frame being filled). Positions are in points in the
// page's top-down space; a block keeps its lines in its unrotated space.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"

class VKPageItem;
class VKStory;
struct VKPDFContext;
struct VKPDFPageObject;

// Character codes with a meaning of their own in a line.
constexpr uint16_t kVKPDFReturnChar = 13;
constexpr uint16_t kVKPDFTabChar = 9;
// kVKPDFTabMarker (0xFFF7, a tab drawn as a glyph, or analysed) comes from
// the character classes.
constexpr uint16_t kVKPDFBulletChar = 0x2022;

// One character of a line, and one prepared glyph of a text run (the same
// layout).
struct VKPDFTextChar {
  uint16_t code;          // one UTF-16 unit
  uint16_t source;        // the character the interpreter recorded, or 0
  double naturalAdvance;  // the font's advance before horizontal scaling
  double adjustment;      // an explicit displacement from the content stream
  double advance;         // the distance to the next character actually used
  double drift;
  double measuredWidth;
  uint16_t flags;
};
// VKPDFTextChar::flags bits.
constexpr uint16_t kVKPDFCharNotMeasured = 1u << 0;   // also: part of an expanded glyph
constexpr uint16_t kVKPDFCharLigatureMask = 3u << 1;  // 2 two letters, 4 three letters
constexpr uint16_t kVKPDFCharUnmapped = 1u << 3;
constexpr uint16_t kVKPDFCharGlyphLookup = 1u << 4;
// Written vertically: a glyph of a font that writes vertically, or set
// upright in a column of glyphs stacked from top to bottom.
constexpr uint16_t kVKPDFCharVertical = 1u << 5;
// The record's metrics are those of an accent drawn over the letter beside
// it (the two records' codes changed places to read as letter and mark).
constexpr uint16_t kVKPDFCharAccentMetrics = 1u << 6;
// The last character of a glyph that stands for several characters other
// than a ligature of letters (a shaped word, a conjunct): the glyph's advance
// need not be the width of the characters as the page views draw them.
constexpr uint16_t kVKPDFCharExpanded = 1u << 7;
constexpr uint16_t kVKPDFCharArabic = 0x4000;
constexpr uint16_t kVKPDFCharHebrew = 0x8000;

// A tab stop: position in points from the line's start, or from the block's
// left edge once shifted.
struct VKPDFTabStop {
  int32_t reserved[2];
  uint64_t leader;  // 0, or two 8-bit characters, the first in the high byte
  double position;
};
constexpr uint64_t kVKPDFDotLeader = 0x2E20;
constexpr uint64_t kVKPDFBlankLeader = 0x2020;

// A letter that spans several lines.
struct VKPDFDropCap {
  int32_t active;
  double width;            // from the line start to the text right of the letter
  int32_t lineIndex;       // the line holding the letter
  int32_t characterCount;  // always 1
  int32_t lineCount;       // lines spanned, its own included
  double fontSize;         // the size of the text beside the letter
};

// Enumerator styles of a list label.
enum VKPDFListStyle : int32_t {
  kVKPDFListNone = -1,
  kVKPDFListDecimal = 0,
  kVKPDFListUpperRoman = 1,
  kVKPDFListLowerRoman = 2,
  kVKPDFListUpperLetters = 3,
  kVKPDFListLowerLetters = 4
};

// A bullet or a number hanging left of a list item.
struct VKPDFListLabel {
  int32_t attributeNumber;  // the character attribute record of its characters
  int32_t reserved;
  int32_t lineNumber;  // the line's index + 1
  int32_t objectId;    // 0: no label
  VKUniStr1024 text;   // numbered labels: the enumerator alone
  double width;
  double labelX;
  double textX;
  double offset;       // labelX - textX
  double fixedIndent;  // 7.2
  double fixedScale;   // 1.0
  double size;
  int32_t active;
  int32_t numbered;
  VKUniStr1024 prefix;
  VKUniStr1024 suffix;
  int32_t style;  // VKPDFListStyle
  int32_t parsed;
  int32_t number;
  int32_t attached;
  VKPDFPageObject *firstRun;
  VKPDFPageObject *lastRun;
};

// The paragraph part of a line: what becomes a paragraph attribute record.
struct VKPDFLineParagraph {
  double lastRunSize;
  double fontSize;  // of the last run
  double largestSize;
  double largestCompanion;
  const VKPDFRunFont *largestFont;  // in the context's run-font table
  int32_t largestFontWord;
  double textLeading;  // PDF TL of the first run, or the measured distance
  double horizontalScale;
  double verticalScale;
  int32_t alignment;  // 0 left, 1 centred, 2 right, 3 forced, 4 justified
  double firstLineIndent;
  double leftIndent;
  double rightIndent;
  double spaceAbove;
  double spaceAfter;
  VKData *tabStops;   // owned: VKPDFTabStop
  VKData *listLabel;  // owned: one VKPDFListLabel
  int32_t carriedWord;
  VKPDFDropCap dropCap;
  // Set by the paragraph registration for a right-to-left paragraph:
  // kVKPDFParagraphArabic or kVKPDFParagraphHebrew.
  int32_t rightToLeftMark;
  // Set when a block is finished: the language number of right-to-left text
  // and the list level (1 to 9, 0 none).
  int32_t languageNumber;
  int32_t listLevel;
};
constexpr int32_t kVKPDFParagraphArabic = 1 << 1;
constexpr int32_t kVKPDFParagraphHebrew = 1 << 2;

// VKPDFTextLine::flags bits.
constexpr uint32_t kVKPDFLineClosed = 1u << 0;
constexpr uint32_t kVKPDFLineParagraphStarts = 1u << 1;
constexpr uint32_t kVKPDFLineParagraphEnds = 1u << 2;
constexpr uint32_t kVKPDFLineLeftIndentSnapped = 1u << 3;
constexpr uint32_t kVKPDFLineRightIndentSnapped = 1u << 4;
constexpr uint32_t kVKPDFLineEndsInWord = 1u << 5;
constexpr uint32_t kVKPDFLineNegativeHorizontalScale = 1u << 6;
constexpr uint32_t kVKPDFLineNegativeVerticalScale = 1u << 7;
constexpr uint32_t kVKPDFLinePendingTab = 1u << 8;
constexpr uint32_t kVKPDFLineLeaderFound = 1u << 9;
constexpr uint32_t kVKPDFLineNotAttached = 1u << 10;
constexpr uint32_t kVKPDFLineNoLeaders = 1u << 11;
constexpr uint32_t kVKPDFLineOtherRotation = 1u << 12;
// Right-to-left runs drawn one after another leftwards (a word at a time):
// the line's records stand in drawing order, not from left to right.
constexpr uint32_t kVKPDFLineRunsLeftward = 1u << 13;
constexpr uint32_t kVKPDFLineRunFlag6 = 1u << 15;
constexpr uint32_t kVKPDFLineRightToLeft = 3u << 16;

// One line of text; closed lines end with a return (13).
struct VKPDFTextLine {
  int32_t index;  // closed lines of the block when the line started
  VKPDFPageObject *firstRun;
  VKData *characters;  // owned: VKPDFTextChar, made on first use
  int32_t runStart;    // the first character of the last appended run
  double startX;
  double startY;
  double penX;
  double penY;  // the baseline
  double drift;
  // How much wider than their advances the page views draw the line's
  // runs that hold expanded glyphs (kVKPDFCharExpanded); may be negative.
  double overflow;
  uint16_t lastCharacter;
  int32_t leadingCharacters;  // records before the text
  int32_t freeTail;           // records after the text
  double leadWordWidth;
  // Written by the paragraph builder.
  double leftIndent;
  double rightIndent;
  // From the right end of the lines of the line's size around it (a column
  // below a wider heading) to the block's right edge; 0 when they reach it.
  double measureMargin;
  double nextLineDistance;
  int32_t continuationMark;
  int32_t textOffset;  // of the line's first character in the block's text
  // Font metrics of the largest run.
  double unitsPerEm;
  double descender;
  double depth;
  VKPDFLineParagraph paragraph;
  uint32_t flags;
  double angle;  // degrees
  double skew;
  VKPDFTabStop pendingTabStop;
  VKPDFPageObject *savedFirstRun;
  VKPDFSpaceMetrics spaceMetrics;
  double leading;  // 0: 1.2 x the largest size
  double secondSpaceWidth;
  double spaceWidth;
  double characterSpacing;
  double wordSpacing;
  double horizontalScale;
};

// VKPDFTextBlock::flags bits.
constexpr uint16_t kVKPDFBlockNoAttachment = 1u << 1;
constexpr uint16_t kVKPDFBlockAlignedRight = 1u << 2;
constexpr uint16_t kVKPDFBlockHasListLabel = 1u << 3;
constexpr uint16_t kVKPDFBlockTableCell = 1u << 4;
constexpr uint16_t kVKPDFBlockKeepRightEdge = 1u << 5;
constexpr uint16_t kVKPDFBlockArabic = 1u << 8;
constexpr uint16_t kVKPDFBlockHebrew = 1u << 9;
// The block's right-to-left lines are in logical order.
constexpr uint16_t kVKPDFBlockRightToLeftOrdered = 1u << 10;
// The block's text is written vertically (kVKPDFCharVertical): its lines are
// columns from right to left, its frame upright.
constexpr uint16_t kVKPDFBlockVertical = 1u << 11;

// The unset value of a block's bounds sides.
constexpr double kVKPDFUnsetBound = 2147483647.0;

// One text frame being filled.
struct VKPDFTextBlock {
  VKPageItem *frame;
  VKPDFPageObject *firstObject;
  VKPDFPageObject *currentObject;
  VKRect bounds;  // all sides kVKPDFUnsetBound until the first line closes
  double penX;
  double penY;
  double drift;
  VKData *closedLines;  // owned: VKPDFTextLine
  VKData *charRuns;     // owned: VKPDFCharStyleRun
  VKData *paraRuns;     // owned: VKPDFParaStyleRun
  VKPDFTextLine line;   // the current line
  uint16_t flags;
  VKPDFDropCap dropCap;
  double baselineOffset;
  // A block written vertically: where its columns' glyphs stand on the page
  // (empty until its first column is appended).
  VKRect columnBounds;
  // A table cell's block (kVKPDFBlockTableCell) keeps no frame: its text lies
  // in the table's cell story from the cell's offset on, the bounds its frame
  // had stand in for the frame's, and the story holding the table is
  // finished again when the cell's text changes. None is owned.
  VKStory *cellStory;
  int32_t cellOffset;
  VKRect cellFrameBounds;
  VKStory *cellHostStory;
  // A table cell's block: half the thickness of the cell's left and right
  // rules together. Producers centre a cell's text between the rules'
  // centres or between their inner sides, so a centred line's indents may
  // differ by that much.
  double cellRuleSlack;
};

// The text characters of a line: the records after the leading ones and
// before the free tail.
int32_t VKPDFLineTextCount(const VKPDFTextLine *line);
// All records of a line's character list (0 without a list). Inline: the
// spacing analysis and line closing read them for every character.
inline int32_t VKPDFLineCharCount(const VKPDFTextLine *line) {
  if (line == nullptr || line->characters == nullptr) return 0;
  return static_cast<int32_t>(line->characters->count());
}
inline VKPDFTextChar *VKPDFLineChars(const VKPDFTextLine *line) {
  if (line == nullptr || line->characters == nullptr) return nullptr;
  return reinterpret_cast<VKPDFTextChar *>(line->characters->bytes());
}
// The closed lines of a block and their count.
VKPDFTextLine *VKPDFClosedLines(const VKPDFTextBlock *block);
int32_t VKPDFClosedLineCount(const VKPDFTextBlock *block);
// The text characters of a block's closed lines: the position in the
// block's text where its current line begins.
int32_t VKPDFClosedTextCount(const VKPDFTextBlock *block);
// The prepared characters of a text run and their count.
VKPDFTextChar *VKPDFRunChars(const VKPDFPageObject *run);
int32_t VKPDFRunCharCount(const VKPDFPageObject *run);
// True for text runs: kind or secondary kind 512.
bool VKPDFIsTextRun(const VKPDFPageObject *object);

// The context's current block, or null.
VKPDFTextBlock *VKPDFCurrentTextBlock(VKPDFContext *context);
// Releases the lists a line owns and zeroes it.
void VKPDFReleaseTextLine(VKPDFTextLine *line);
// Releases what a block owns and zeroes it; the block stays in its list.
void VKPDFTextBlockRelease(VKPDFTextBlock *block);
// Releases every text block of the context and forgets the current one.
void VKPDFReleaseTextBlocks(VKPDFContext *context);
