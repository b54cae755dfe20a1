#pragma once

// The style records of a QuarkXPress project as the reader keeps them beside
// the model's objects: what character and paragraph formats carry beside the
// model's attribute records, H&J sets, list, footnote, line and grid styles,
// lists and style sheets. Plain data: the readers of the formats and style
// records fill them, the style-sheet conversion and the story conversion read
// them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"

namespace vkReader {

// What a character format of the file carries beside the model's attribute
// record: the file's font number and type-style bits, and values the story
// conversion reads.
struct QuarkCharacterExtras {
  int32_t quarkFontIndex = 0;
  uint32_t typeStyle = 0;  // low four bits: 0 regular, 1 bold, 2 italic, 3 bold italic
  uint32_t flagWord = 0;
  int32_t flagValue = 0;      // the 3-bit value of the format's flag byte
  double characterValue = 0;  // the 1/200 value after the skew
  int32_t rawText = 0;        // not 0: runs in this format are taken byte for byte
  int32_t furtherValue = 0;
  uint32_t textEncoding = 0;
  // QuarkXPress terms the normalisation turns into the model's.
  double fillShade = 100;  // percent; 100 = the tint as it stands
  double strokeShade = 100;
  int32_t outline = 0;  // the type-style bits 0x8, 0x10 and 0x100 as flags
  int32_t shadow = 0;
  int32_t superior = 0;
  uint32_t openTypeFeatures[2] = {};
  uint32_t openTypeFlags = 0;  // OpenType bits 7, 4, 14, 15, 16 and 17 as kept
  int32_t specialKind = 0;     // 5-7 page numbers, 11/12 breaks, 128 object data, XTension tags
  uint32_t textFlags = 0;      // 0x200: outlined text keeps no fill
};

// A paragraph rule as a paragraph format gives it: weight, stroke type, tint,
// colour, indents, offset and width (1 column, 2 full width).
struct QuarkParagraphRule {
  int32_t on = 0;
  double weight = 0;
  int32_t width = 1;
  int32_t type = 0;
  int32_t colour = 0;
  double tint = 0;
  double leftIndent = 0;
  double rightIndent = 0;
  double offset = 0;
};

// What a paragraph format carries beside the model's attribute record: the
// values the model's record has no field for (the H&J flag and the word
// after it, the list bindings as indexes into the reader's lists), which
// only the reader's own steps read.
struct QuarkParagraphExtras {
  int32_t paragraphValue = 0;
  uint32_t textEncoding = 0;
  int32_t absoluteLeading = 0;
  int32_t tabListIndex = -1;
  int32_t tabCount = 0;
  double autoLeading = 0;
  // H&J set and list style the paragraph names, with what binding found.
  int32_t hjId = 0;
  int32_t hjFlag = 0;
  int32_t hjNextValue = 0;
  int32_t listStyleId = 0;
  int32_t listKind = 0;               // 11 bullet or numbering style, 12 outline style
  int32_t bulletNumberingStyle = -1;  // indexes into the reader's lists; -1 none
  int32_t outlineStyle = -1;
  int32_t outlineLevel = -1;
  int32_t ruleOffsetShares =
      0;  // bit 0 rule-above offset, bit 1 rule-below offset as a share of the line
  int32_t gridIds[2] = {};  // baseline grids the paragraph locks to
  uint32_t runFlags = 0;    // the three flag bits the attribute runs carry
  uint32_t flagWord = 0;    // bit 4: locked to the baseline grid (version 3)
};

// An H&J set as paragraphs name it.
struct QuarkHJSet {
  int32_t id = 0;
  uint16_t flags = 0;  // 0x10 automatic hyphenation, 0x800 copied to the paragraph
  int32_t smallestWord = 0;
  int32_t noCapitalizedBreak = 0;
  int32_t minimumBefore = 0;
  int32_t minimumAfter = 0;
  int32_t hyphensInARow = 0;
  double hyphenationZone = 0;
  double wordSpacing[3] = {};  // minimum, optimum, maximum as a fraction minus 1
  double letterSpacing[3] = {};
};

// A bullet or numbering style (class 1 numbers) and an outline style with
// the bullet or numbering style id of each of its levels.
struct QuarkBulletNumberingStyle {
  int32_t id = 0;
  int32_t styleClass = 0;
  int32_t numberFormat = 0;
  int32_t counter = 0;  // the running number of the story being converted
  // What the records of newer projects give beside.
  int32_t index = 0;
  std::u16string name;
  int32_t modelNumberFormat = 0;  // the model's numbering format of class 1
  std::u16string bulletText;
  char16_t bulletCharacter = 0;
  std::u16string textAfter;  // "^t" after a bullet, "^#^t" after a number
  uint16_t flags = 0;
  // The record's further values, kept as read: the two numbers around its
  // two 16.16 lengths, the two texts after them and the byte before the
  // flags.
  int32_t values[2] = {};
  double lengths[2] = {};
  std::u16string texts[2];
  uint8_t byteValue = 0;
};
struct QuarkOutlineLevel {
  int32_t value = 0;
  double indent = 0;
  int32_t next = 0;
  std::u16string texts[3];
  int32_t last = 0;
};
struct QuarkOutlineStyle {
  int32_t id = 0;
  std::vector<int32_t> levels;  // at most nine; 0 = empty slot
  std::u16string name;
  std::vector<QuarkOutlineLevel> levelEntries;
  uint16_t flags = 0;
};
struct QuarkConditionalRule {
  int16_t kind = 0;
  int32_t values[3] = {};
  int16_t shorts[3] = {};
  std::u16string text;
  int32_t after = 0;
  int32_t last = 0;
};
struct QuarkConditionalStyle {
  int32_t index = 0;
  std::u16string name;
  std::vector<QuarkConditionalRule> rules;
  int16_t value = 0;
};
// A dash or stripe style: segment positions in points.
struct QuarkLineStyle {
  int32_t id = 0;
  VKRef<VKString> name;
  int32_t segmentCount = 0;
  std::vector<double> segments;
  uint8_t bytes[2] = {};
  int32_t values[5] = {};
};
// A footnote story: what the footnote of a story continues in.
struct QuarkFootnoteStory {
  int32_t key = 0;
  int32_t values[2] = {};
  uint8_t flags[2] = {};
  int32_t value = 0;
  std::u16string text;
};
// A grid style: its name and up to six 67-byte grid settings as stored.
struct QuarkGridStyle {
  int32_t id = 0;
  std::u16string name;
  std::vector<uint8_t> settings;
};

// The first footnote style and separator of newer projects.
struct QuarkFootnoteStyle {
  std::u16string name;
  uint8_t byteValue = 0;
  uint16_t flags = 0;
  int32_t id = 0;
  int32_t markerPosition = 0;
  int32_t numberingStyleId = 0;
  int32_t textStyleId = 0;
  int32_t restart = 0;
  int32_t startAt = 0;
  int32_t markerStyleId = -1;
  std::u16string prefix, suffix, separator;
};
struct QuarkFootnoteSeparator {
  std::u16string name;
  uint16_t flags = 0;
  // The rules' gap styles (mapped rule codes) and the container's lengths
  // at 60, 64, 80, 140, 144, 160 and 164, kept as read.
  int32_t ruleGapStyle = 0;
  int32_t continuingRuleGapStyle = 0;
  double lengths[7] = {};
  double ruleWeight = 0;
  int32_t ruleType = 0;
  int32_t ruleColor = 0;
  double ruleTint = 0;
  double ruleLeftIndent = 0;
  double continuingRuleWeight = 0;
  int32_t continuingRuleType = 0;
  int32_t continuingRuleColor = 0;
  double continuingRuleTint = 0;
  double continuingRuleLeftIndent = 0;
};
// A footnote record of a story's footnote references.
struct QuarkFootnoteRecord {
  int32_t id = 0;
  int32_t footnoteClass = 0;
  int32_t restart = 0;
  int32_t startAt = 0;
};

// The model's footnote options as the footnote styles give them.
struct QuarkFootnoteOptions {
  int32_t StartAt = 1;
  std::u16string Prefix, Suffix, SeparatorText;
  bool hasPrefix = false, hasSuffix = false, hasSeparatorText = false;
  int32_t textStyleId = 0;
  int32_t numberingStyle = 0;
  int32_t SpaceBetween = 0;
  int32_t Spacer = 0;
  uint32_t flags = 0;  // 0x4 RuleOn, 0x20 ContinuingRuleOn
  double RuleLineWeight = 0, RuleTint = 0, RuleLeftIndent = 0;
  double ContinuingRuleLineWeight = 0, ContinuingRuleTint = 0, ContinuingRuleLeftIndent = 0;
  int32_t RestartNumbering = 0;
  int32_t markerPosition = 1;  // 0 normal, 1 superscript, 2 subscript
  int32_t RuleType = 0, RuleColor = 0, ContinuingRuleType = 0, ContinuingRuleColor = 0;
  int32_t markerStyleId = 0;
};

// A list of newer projects: the paragraph style sheets it gathers.
struct QuarkTOCList {
  struct Slot {
    int32_t paraStyleSheetId = -1;  // -1 or below: not in use
    int32_t level = 0;              // 0-based
    int32_t numbering = 0;          // 0, 1 or 2
    int32_t unused = 0;
    int32_t formatStyleSheetId = -1;
  };
  std::u16string name;
  int32_t listIndex = 0;
  int32_t alphabetical = 0;
  Slot slots[32];
  int32_t slotCount = 0;
};

// A style sheet of a version-3 project: the model style and the extras of
// its two formats, with the numbers the style conversion resolves.
struct QuarkStyleSheetExtras {
  int32_t number = 0;
  uint32_t styleFlags = 0;
  // A paragraph sheet's header value at 18 and its tab list's byte-order
  // word ("II" when the tabs are little-endian), kept as read.
  int32_t headerValue = 0;
  int32_t tabByteOrder = 0;
  int32_t nextStyle = 0;
  int32_t basedOn = 0;
  QuarkCharacterExtras character;
  QuarkParagraphExtras paragraph;
};

}  // namespace vkReader
