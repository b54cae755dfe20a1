// The paragraph format of every generation into the model's attributes: the
// same fields in the same order, with the generation's layout giving where
// the rule fields lie and how wide their codes are.

#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFontReader.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// Values of a converted (host, little-endian) format.
using namespace quarkHostOrder;

}  // namespace

bool VKQuarkApplyRightToLeftParagraph(VKParaAttribs *attributes, uint32_t *documentFlags,
                                      bool paragraphJustification) {
  const int32_t language = attributes->appliedLanguage;
  if (language != kVKLanguageNumberArabic && language != kVKLanguageNumberHebrew) return false;
  if (documentFlags != nullptr)
    *documentFlags |=
        language == kVKLanguageNumberArabic ? kQuarkArabicTextFlag : kQuarkHebrewTextFlag;
  attributes->composer = vkComposer::kWorldReadyComposer;
  attributes->characterDirection = 1;
  attributes->paragraphDirection = 1;
  attributes->justification = 2;
  if (paragraphJustification) attributes->paragraphJustification = 2;
  return true;
}

const QuarkParagraphFormatLayout QuarkParagraphFormatLayout::kBefore1024 = {36, 58, 1, false, true};
const QuarkParagraphFormatLayout QuarkParagraphFormatLayout::kFrom1024 = {40, 64, 2, true, false};

void QuarkFormatReader::convertParagraphHead(VKParaAttribs *attributes,
                                             QuarkParagraphExtras *extras, const uint8_t *format) {
  VKDocument &document = context_.document;
  VKResetParaAttribs(document.dataRec, attributes);
  *extras = QuarkParagraphExtras();
  const uint32_t flags = u16(format);
  attributes->keepWithNext = flag(flags, 0);
  if (flag(flags, 1)) attributes->gridAlignment = 1;
  extras->absoluteLeading = flag(flags, 2) ? 1 : 0;
  attributes->keepLinesTogether = flag(flags, 3);
  attributes->keepAllLinesTogether = flag(flags, 4);
  attributes->characterAlignment = 1;

  // The file's codes 3 and 4 are the model's 4 and 3.
  int32_t alignment = format[3];
  if (alignment == 3) {
    alignment = 4;
  } else if (alignment == 4) {
    alignment = 3;
  }
  attributes->justification = alignment;
  attributes->dropCapLines = format[4];
  attributes->dropCapCharacters = format[5];
  attributes->keepFirstLines = format[6];
  attributes->keepLastLines = format[7];
}

void QuarkFormatReader::convertParagraphFields(VKParaAttribs *attributes,
                                               QuarkParagraphExtras *extras, const uint8_t *format,
                                               const QuarkParagraphFormatLayout &layout) {
  VKDocument &document = context_.document;
  convertParagraphHead(attributes, extras, format);
  const uint32_t flags = u16(format);
  if (layout.newer) {
    extras->hjId = u16(format + 8);
    extras->paragraphValue = static_cast<int8_t>(format[10]);
  } else {
    extras->paragraphValue = format[10];
    extras->hjId = format[10];
  }
  const uint16_t byteOrder = context_.byteOrder();
  extras->textEncoding = VKTextEncodingForLanguageCode(byteOrder, format[11]);
  attributes->appliedLanguage = VKLanguageForRegionCode(format[11]);
  // Every generation marks the document and gives the paragraph both
  // right-to-left justifications, as the formats of version 7 do.
  VKQuarkApplyRightToLeftParagraph(
      attributes, document.dataRec != nullptr ? &document.dataRec->documentFlags : nullptr, true);

  attributes->leftIndent = fixed(format + 12);
  attributes->firstLineIndent = fixed(format + 16);
  attributes->rightIndent = fixed(format + 20);
  attributes->lastLineIndent = 0;

  // Version 3 rounds leading just short of 14.4 points up to it.
  auto snap = [&layout](double leading) {
    return layout.snapLeading && leading >= 14.39 && leading < 14.4 ? 14.4 : leading;
  };
  const int32_t leading = i32(format + 24);
  if (extras->absoluteLeading != 0) {
    attributes->leading = snap(VKQuarkFixedToDouble(leading));
  } else if (leading == 0) {
    attributes->leading = -1;
  } else {
    attributes->leading = snap(context_.leadingValue(VKQuarkFixedToDouble(leading)));
  }
  extras->autoLeading = context_.leadingValue(0);
  attributes->spaceBefore = fixed(format + 28);
  attributes->spaceAfter = fixed(format + 32);

  // A rule: weight, line-style code and colour (bytes in version 3, words
  // later), tint, left and right indent, offset.
  auto rule = [&](int32_t at, int bit, int fullWidthBit) {
    QuarkParagraphRule r;
    const int32_t w = layout.codeWidth;
    r.on = flag(flags, bit);
    r.weight = fixed(format + at);
    r.width = flag(flags, fullWidthBit) ? 2 : 1;
    if (w == 2) {
      r.type = VKQuarkStrokeTypeForLineStyle(u16(format + at + 4), nullptr, 0);
      r.colour = u16(format + at + 6);
    } else {
      r.type = VKQuarkStrokeTypeForFrameStyle(r.on != 0 ? format[at + 4] : 0, nullptr, 0);
      r.colour = format[at + 5];
    }
    r.tint = VKQuarkFixedToPercent(i32(format + at + 4 + 2 * w));
    r.leftIndent =
        fixed(format + at + 8 + 2 * w) + (flag(flags, fullWidthBit) ? 0 : attributes->leftIndent);
    r.rightIndent = fixed(format + at + 12 + 2 * w);
    r.offset = fixed(format + at + 16 + 2 * w);
    return r;
  };
  VKQuarkStoreParagraphRules(attributes, rule(layout.ruleAbove, 5, 7),
                             rule(layout.ruleBelow, 6, 8));

  // Numbering defaults of every generation: level 3, numbered from 1, no
  // restart. The formats' other list defaults (a list spacing of 7.2 points,
  // unset list, level and bullet-character references) have no field in the
  // paragraph record: it stays outside any list (list number 0, no list
  // definition), and the reader's list references in extras stay -1.
  attributes->numberingLevel = 3;
  attributes->numberingStartAt = 1;
  attributes->numberingApplyRestartPolicy = 0;
}

void VKQuarkStoreParagraphRules(VKParaAttribs *attributes, const QuarkParagraphRule &above,
                                const QuarkParagraphRule &below) {
  attributes->ruleAbove = above.on;
  attributes->ruleAboveLineWeight = above.weight;
  attributes->ruleAboveWidth = above.width;
  attributes->ruleAboveType = above.type;
  attributes->ruleAboveColor = above.colour;
  attributes->ruleAboveTint = above.tint;
  attributes->ruleAboveLeftIndent = above.leftIndent;
  attributes->ruleAboveRightIndent = above.rightIndent;
  attributes->ruleAboveOffset = above.offset;
  attributes->ruleAboveGapTint = -1;
  attributes->ruleBelow = below.on;
  attributes->ruleBelowLineWeight = below.weight;
  attributes->ruleBelowWidth = below.width;
  attributes->ruleBelowType = below.type;
  attributes->ruleBelowColor = below.colour;
  attributes->ruleBelowTint = below.tint;
  attributes->ruleBelowLeftIndent = below.leftIndent;
  attributes->ruleBelowRightIndent = below.rightIndent;
  attributes->ruleBelowOffset = below.offset;
  attributes->ruleBelowGapTint = -1;
}

}  // namespace vkReader
