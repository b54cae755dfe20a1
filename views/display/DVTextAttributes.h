#pragma once

// The display attribute record: everything the document model says about
// the look of one text run, collected from attribute dictionaries in layers
// (document defaults, a style's based-on chain, the run's own attributes).
// Every field has a flag bit telling that it was set; a later dictionary
// overwrites only the fields it holds.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKObject.h"
#include "platform/text/ParagraphStyle.h"

namespace vkReader {
class VKDocument;
}

// The bullets-and-numbering block, copied byte for byte into the
// "DVBNStyleData" attribute: 264 bytes, little-endian as in memory.
struct VKBulletsRecord {
  uint32_t flags = 0;
  int32_t listType = 0;            // 2
  int16_t bulletKind = 0;          // 4
  uint16_t bulletCharacter = 0;    // 4
  int32_t startAt = 0;             // 8
  int32_t numberingFormat = 0;     // 0x10
  int32_t bulletsFont = 0;         // 0x20
  char bulletsFontStyle[64] = {};  // 0x40
  uint8_t padding1[4] = {};
  int32_t unnamedBullets = 0;           // 0x80, attribute 107541
  int32_t numberingList = 0;            // 0x100
  int32_t numberingLevel = 0;           // 0x200
  int32_t numberingContinue = 0;        // 0x400
  int32_t applyRestartPolicy = 0;       // 0x800
  int32_t restartPolicies = 0;          // 0x1000
  int32_t bulletsCharacterStyle = 0;    // 0x2000
  int32_t numberingCharacterStyle = 0;  // 0x4000
  int32_t bulletsAlignment = 0;         // 0x8000
  int32_t numberingAlignment = 0;       // 0x10000
  char numberingExpression[64] = {};    // 0x20000
  uint8_t padding2[2] = {};
  char bulletsTextAfter[64] = {};  // 0x40000
  uint8_t padding3[2] = {};
};
static_assert(sizeof(VKBulletsRecord) == 264);
static_assert(offsetof(VKBulletsRecord, unnamedBullets) == 92);
static_assert(offsetof(VKBulletsRecord, numberingExpression) == 132);
static_assert(offsetof(VKBulletsRecord, bulletsTextAfter) == 198);

// A paragraph's nested styles as the model keeps them (a list of
// VKNestedStyleLists): shared and never changed once made, so records and
// the text may hold it by reference.
struct DVNestedStyleData {
  VKRef<VKArray> list;
};

struct DVParagraphBlock {
  uint32_t flags = 0;
  double autoLeading = 0;      // 2
  double leading = 0;          // 4 (8 relative, 0x10 percent)
  double firstLineIndent = 0;  // 0x20
  double leftIndent = 0;       // 0x40
  double rightIndent = 0;      // 0x80
  int32_t alignment = 0;       // 0x800: 0 left, 1 right, 2 centre, 3 justified
  int64_t lineBreakMode = 0;
  double spaceBefore = 0;  // 0x100
  double spaceAfter = 0;   // 0x200
  // 0x1000; 0x2000 when a tab has a leader. Shared, never changed.
  std::shared_ptr<const std::vector<ardix::platform::TextTab>> tabStops;
  int32_t hyphenation = 0;      // 0x4000
  int32_t gridAlignment = 0;    // 0x80000
  VKRef<VKColor> shadingColor;  // 0x200000
  int32_t shadingColorID = 0;
  int32_t shadingOn = 0;                                  // 0x100000
  double shadingTint = -1;                                // 0x400000
  int32_t spanType = 0;                                   // 0x800000
  int32_t spanCount = 1;                                  // 0x1000000
  std::shared_ptr<const DVNestedStyleData> nestedStyles;  // 0x2000000
};

struct DVRuleBlock {
  uint32_t flags = 0;   // 0x4000 switch value, 0x20000 keep in frame
  int32_t type = 0;     // 0x10
  int32_t colorID = 0;  // 2
  VKRef<VKColor> color;
  double tint = 0;         // 4
  double weight = 0;       // 8
  double offset = 0;       // 0x20
  double leftIndent = 0;   // 0x40
  double rightIndent = 0;  // 0x80
  int32_t gapColorID = 0;  // 0x400
  VKRef<VKColor> gapColor;
  double gapTint = 0;  // 0x800
  int32_t width = 0;   // 0x100
};

struct DVCharacterBlock {
  uint32_t flags = 0;
  int32_t fontID = -1;    // 1
  std::string fontStyle;  // 1
  bool hasFontStyle = false;
  double pointSize = 0;      // 2
  VKRef<VKColor> fillColor;  // 4
  int32_t fillColorID = 0;
  double fillTint = -1;        // 8
  VKRef<VKColor> strokeColor;  // 0x10
  int32_t strokeColorID = 0;
  double strokeTint = -1;         // 0x20
  double strokeWeight = -1;       // 0x40
  double tracking = 0;            // 0x400
  double baselineShift = 0;       // 0x200
  int32_t underline = 0;          // 0x800
  int32_t underlineType = 0;      // 0x1000
  double underlineWeight = -1;    // 0x8000
  VKRef<VKColor> underlineColor;  // 0x2000
  int32_t underlineColorID = 0;
  double underlineTint = -1;          // 0x4000
  int32_t strikeThru = 0;             // 0x10000
  int32_t strikeThroughType = 0;      // 0x20000
  double strikeThroughWeight = -1;    // 0x100000
  VKRef<VKColor> strikeThroughColor;  // 0x40000
  int32_t strikeThroughColorID = 0;
  double strikeThroughTint = -1;  // 0x80000
  int32_t position = 0;           // 0x200000
  int32_t capitalization = 0;     // 0x400000
  int32_t dropCapCharacters = 0;  // 0x800000
  int32_t dropCapLines = 0;       // 0x1000000
  int32_t startParagraph = 0;     // 0x2000000
  std::string customGlyphName;    // 0x4000000
  int32_t customGlyphID = 0;
  int32_t paragraphBreakType = 0;  // 0x8000000
};

// The members' own constructors, copies and destructors stand in for the
// record's initMembers, copyMembers and destroyMembers: the shared tab array
// and nested-style data are reference-counted members.
struct DVTextAttributesRec {
  DVParagraphBlock paragraph;
  VKBulletsRecord bullets;
  DVRuleBlock ruleAbove;
  DVRuleBlock ruleBelow;
  DVCharacterBlock character;

  // Back to the reset values: all zero but line break mode 0, span count 1,
  // font id -1 and the tints and weights that start at -1.
  void reset() { *this = DVTextAttributesRec(); }
  // Drops the colours, the font style and the shared tab and nested-style
  // data.
  void releaseMembers();
  // A copy with colours of its own; the shared tab array and nested-style
  // data are kept by reference (they never change).
  void copyFrom(const DVTextAttributesRec &source);
};

// Paragraph flag bits that the story records.
constexpr uint32_t kDVParagraphHasLeaderTab = 0x2000;
constexpr uint32_t kDVParagraphRuleAboveOn = 0x10000;
constexpr uint32_t kDVParagraphRuleBelowOn = 0x40000;

// An engine object holding one record, as the document and its styles cache.
class DVTextAttributes : public VKObject {
 public:
  DVTextAttributes() = default;
  DVTextAttributesRec record;

 protected:
  ~DVTextAttributes() override = default;
};

// Fills the record from the dictionary's attributes in storage order; the
// document resolves colours. Nothing without a document or record.
// defaults says the dictionary is the document's default text attributes.
void VKFillDisplayAttributes(vkReader::VKDocument *document, const VKBinaryDict *attributes,
                             DVTextAttributesRec *record, bool defaults = false);

// The document's default display attributes, made on first use and kept by
// the document; null without a document.
DVTextAttributes *VKDocumentDisplayDefaults(vkReader::VKDocument *document);
// The display attributes of a paragraph (paragraph true) or character style
// along its based-on chain, made once and kept; null for id 0, an unknown
// style or no document.
DVTextAttributes *VKStyleDisplayAttributes(vkReader::VKDocument *document, int32_t styleID,
                                           bool paragraph);
