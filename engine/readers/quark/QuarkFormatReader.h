#pragma once

// Character and paragraph formats of every generation: the format tables
// below 1792 and the attribute runs from 1792, their byte order, their
// conversion into the model's attribute records with the extras the reader
// keeps, the character attributes in the model's terms, H&J sets and list
// styles bound into paragraph records, and the tab lists. It keeps no state
// of its own: through its context it reads records from the file manager and
// fills the document's style lists (formats, tab lists), reading its H&J
// sets, list styles and fonts.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"
#include "engine/readers/quark/QuarkStyleRecords.h"

class VKData;
struct VKCharAttribs;
struct VKParaAttribs;

namespace vkReader {

// Where a generation's character format keeps the values every generation
// has: the character value, tracking and baseline shift (three 16.16 words
// from values), the raw-text word (-1: none) and the further value; and
// whether its right-to-left text also sets the character direction.
struct QuarkCharacterFormatLayout {
  int32_t values;
  int32_t rawText;
  int32_t furtherValue;
  bool characterDirection;
  static const QuarkCharacterFormatLayout kBefore1024;
  static const QuarkCharacterFormatLayout kFrom1024;
  static const QuarkCharacterFormatLayout kFrom1792;
};
// The point size, those values and the unset stroke of a format (host order).
void VKQuarkConvertCharacterValues(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                   const uint8_t *format, const QuarkCharacterFormatLayout &layout);
// Document flags the right-to-left languages set.
inline constexpr uint32_t kQuarkArabicTextFlag = 0x100000;
inline constexpr uint32_t kQuarkHebrewTextFlag = 0x800000;
// Arabic and Hebrew text, or text marked for the World-Ready composer: the
// composer, ligatures and the document's right-to-left flag.
void VKQuarkApplyWorldReadyText(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                uint32_t *documentFlags, const QuarkCharacterFormatLayout &layout);

// A paragraph in Arabic or Hebrew (by its applied language): the world-ready
// composer, right-to-left directions and justification 2; documentFlags,
// when given, receives the language's right-to-left flag; paragraph
// justification: also the paragraph justification. False for any other
// language, which changes nothing.
bool VKQuarkApplyRightToLeftParagraph(VKParaAttribs *attributes, uint32_t *documentFlags,
                                      bool paragraphJustification);
// Stores the rules above and below (their gap tints unset).
void VKQuarkStoreParagraphRules(VKParaAttribs *attributes, const QuarkParagraphRule &above,
                                const QuarkParagraphRule &below);

// Where a generation's paragraph format keeps its rule fields and how wide
// its codes are.
struct QuarkParagraphFormatLayout {
  int32_t ruleAbove;  // offsets of the rule-above and rule-below fields
  int32_t ruleBelow;
  int32_t codeWidth;  // bytes of the rule's line-style code and colour
  bool newer;         // versions 4 and later: the H&J id a word
  bool snapLeading;   // version 3: leading just short of 14.4 becomes 14.4
  static const QuarkParagraphFormatLayout kBefore1024;
  static const QuarkParagraphFormatLayout kFrom1024;
};

// How a generation below 1792 lays out its format tables: entry sizes (the
// character entry of "XPRa" files apart), where the format starts in its
// entry, and whether the entry's head is a 32-bit and a 16-bit value (from
// 1024) or a 16-bit value.
struct QuarkFormatTableLayout {
  int64_t characterEntry;
  int64_t characterEntryXPRa;
  int64_t paragraphEntry;
  int64_t formatOffset;
  bool longHead;
  static const QuarkFormatTableLayout kBefore1024;
  static const QuarkFormatTableLayout kFrom1024;
};

class QuarkFontReader;
struct QuarkStyleLists;

class QuarkFormatReader {
 public:
  // Fonts are stored and resolved through fonts, the lists the formats
  // name are those of styleLists, and older texts decode by textEncoding.
  QuarkFormatReader(QuarkFileContext context, QuarkFontReader &fonts, QuarkStyleLists &styleLists,
                    const uint32_t &textEncoding)
      : context_(context), fonts_(fonts), styleLists_(styleLists), textEncoding_(textEncoding) {}

  // Version-3 formats.
  void convertCharacterFormat(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                              const uint8_t *format);
  void convertParagraphFormat(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                              const uint8_t *format);
  void swapCharacterFormat(uint8_t *format) const;
  void swapParagraphFormat(uint8_t *format) const;
  // The head that every paragraph format layout shares: flags, alignment,
  // drop cap and kept lines, on a reset record; then the fields every
  // generation's paragraph format shares, by its layout.
  void convertParagraphHead(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                            const uint8_t *format);
  void convertParagraphFields(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                              const uint8_t *format, const QuarkParagraphFormatLayout &layout);

  // Formats of versions 1792 and later (format sizes by version; runs: the
  // attribute-run form).
  static int64_t paragraphFormatSize1792(int32_t version);
  static int64_t characterFormatSize1792(int32_t version, bool runs);
  void swapParagraphFormat(uint8_t *format, bool fromStyle) const;
  void convertParagraphFormat(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                              const uint8_t *format, bool fromStyle);
  void swapCharacterFormat(uint8_t *format, bool fromStyle) const;
  // Repairs a format whose point size is out of range before converting it.
  void convertCharacterFormat1792(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                  uint8_t *format);
  void readCharacterFormatRuns();
  void readParagraphFormatRuns();

  // Tab lists (versions 1024 and later) and the formats of 1024 to 1791.
  // readTabList: *out receives a new list, or null when the record holds no
  // whole stop; convert: the stops are in the file's byte order.
  void readTabList(VKData **out, bool convert);
  void readTabLists();
  // The format tables of versions below 1792, by the generation's layout.
  void readCharacterFormats(const QuarkFormatTableLayout &layout);
  void readParagraphFormats(const QuarkFormatTableLayout &layout);
  // The format tables of versions 1024 to 1791.
  void readCharacterFormats1024() { readCharacterFormats(QuarkFormatTableLayout::kFrom1024); }
  void readParagraphFormats1024() { readParagraphFormats(QuarkFormatTableLayout::kFrom1024); }
  // Those of the version-3 files (below 1024).
  void readCharacterFormatsBefore1024() {
    readCharacterFormats(QuarkFormatTableLayout::kBefore1024);
  }
  void readParagraphFormatsBefore1024() {
    readParagraphFormats(QuarkFormatTableLayout::kBefore1024);
  }
  // An entry's head from 1024: a 32-bit and a 16-bit value, into host order.
  void readFormatHead(uint8_t *entry, int32_t values[2]) const;
  void swapCharacterFormat1024(uint8_t *format) const;
  void swapParagraphFormat1024(uint8_t *format) const;
  // Repairs an invalid format in place before converting it.
  void convertCharacterFormat1024(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                  uint8_t *format);
  void convertParagraphFormat1024(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                                  const uint8_t *format) {
    convertParagraphFields(attributes, extras, format, QuarkParagraphFormatLayout::kFrom1024);
  }

  // Character attributes in the model's terms.
  void normalizeCharAttribs(VKCharAttribs *record, QuarkCharacterExtras *extras);
  void applyOpenTypeFeatures(VKCharAttribs *record, QuarkCharacterExtras *extras);
  void finishCharacterRuns();
  // H&J sets and list styles into a paragraph record; bindListStyle gives 1
  // when the list style was resolved.
  void applyHJSet(VKParaAttribs *record, QuarkParagraphExtras *extras);
  int32_t bindListStyle(VKParaAttribs *record, QuarkParagraphExtras *extras);

 private:
  QuarkFileContext context_;
  QuarkFontReader &fonts_;
  QuarkStyleLists &styleLists_;
  const uint32_t &textEncoding_;
};

}  // namespace vkReader
