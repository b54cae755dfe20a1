/*
 * Turns attribute dictionaries into display records, one layer at a time. VKFillDisplayAttributes
 * walks a dictionary, converts the values it recognises and sets a flag bit beside what it stores,
 * so calling it again on the same record lays a later dictionary over an earlier one.
 * VKDocumentDisplayDefaults runs it once over the document's text defaults and then fills the
 * gaps, while VKStyleDisplayAttributes runs it along a style's based-on chain and does not mix in
 * those defaults. Both keep their results in the DVDisplayCache that hangs off the document's data
 * record, and the pointers they return are borrowed from that cache.
 */
#include "views/display/DVTextAttributes.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKCustomGlyph.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "views/VKItemDrawing.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/DVDisplayCache.h"

using ardix::platform::TextAlignment;
using ardix::platform::TextTab;

namespace {

// The cast drops any fraction, so 2.9 becomes 2.
int32_t intOf(const VKAttributeValue &value) {
  return static_cast<int32_t>(VKAttributeNumber(value));
}

// A stroke type: the second word of the pair, or the value itself.
int32_t strokeTypeOf(const VKAttributeValue &value) {
  if (value.type == kVKAttributeTypeIntPair) return value.value.pair[1];
  return intOf(value);
}

// A stored -1 is read as the full 100; other values pass through, so 40 stays 40.
double tintOf(double value) { return value == -1 ? 100 : value; }

// Gives null both for a value of another type and for an object that is not a VKString, so callers
// need only one test.
const VKString *stringOf(const VKAttributeValue &value) {
  if (value.type != kVKAttributeTypeString) return nullptr;
  return dynamic_cast<const VKString *>(value.value.object);
}

// Clears the whole target first, so the result ends in a zero byte and no bytes of an earlier,
// longer text stay behind. A value that is not a string leaves the target empty.
void copyText(char *target, size_t capacity, const VKAttributeValue &value) {
  std::memset(target, 0, capacity);
  const VKString *text = stringOf(value);
  if (text == nullptr) return;
  const std::string bytes = text->cString();
  // Cut at a code-point boundary within capacity - 1 bytes.
  size_t length = std::min(bytes.size(), capacity - 1);
  // If the first byte left out is a UTF-8 continuation byte, the cut would split a character, so
  // it moves back to that character's start. With capacity 64 and a two-byte character at bytes 62
  // and 63 of a longer text, length goes from 63 to 62 and the whole character is dropped. Text
  // that fits skips the loop.
  while (length > 0 && length < bytes.size() &&
         (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
    --length;
  std::memcpy(target, bytes.data(), length);
}

// Makes a separate colour with the source's flags and hands its reference to the caller; null
// gives an empty reference.
VKRef<VKColor> copyColor(const VKColor *color) {
  if (color == nullptr) return {};
  VKColor *copy = VKColor::createCopy(color, static_cast<int32_t>(color->colorData.flags));
  return VKRef<VKColor>::adopt(copy);
}

// The colour of a colour attribute with its tint attribute from the same
// dictionary; a gradient gives its first stop's colour. The stored id is
// the colour's (for the fill, the stop's).
VKRef<VKColor> resolveColor(vkReader::VKDocument *document, const VKBinaryDict *attributes,
                            int32_t colorID, int32_t tintID, int32_t *storedID, bool fill) {
  // When nothing resolves, the result is empty and storedID is left untouched, so the caller keeps
  // the id it had before.
  VKRef<VKColor> color =
      VKRef<VKColor>::adopt(VKResolveColorAttribute(document, attributes, colorID, tintID));
  if (color && color->gradient() != nullptr) {
    // The stop is reached through the gradient, and the gradient's colour is released on return,
    // so the caller gets a copy of the stop. For a gradient with id 40 whose first stop has id 12,
    // the fill stores 12 and other uses store 40. A gradient without a first stop colour gives an
    // empty result but still stores the gradient colour's own id.
    const VKColor *stop = VKFirstGradientStopColor(color->gradient());
    VKRef<VKColor> stopCopy = copyColor(stop);
    if (fill && stopCopy)
      *storedID = stopCopy->colorData.colorID;
    else if (color)
      *storedID = color->colorData.colorID;
    return stopCopy;
  }
  if (color) *storedID = color->colorData.colorID;
  return color;
}

// Unpacks a block of VKTabStopRec records into a new list. A value that holds no VKData gives an
// empty list, not a null pointer, and hasLeader is only ever set to true, so the caller must start
// it at false.
std::shared_ptr<const std::vector<TextTab>> tabsOf(const VKAttributeValue &value, bool *hasLeader) {
  auto tabs = std::make_shared<std::vector<TextTab>>();
  const auto *data = value.type == kVKAttributeTypeObject
                         ? dynamic_cast<const VKData *>(value.value.object)
                         : nullptr;
  if (data == nullptr) return tabs;
  // Whole records only: the division drops leftover bytes at the end, so the loop cannot read past
  // the data.
  const size_t count = static_cast<size_t>(data->length()) / sizeof(VKTabStopRec);
  for (size_t index = 0; index < count; ++index) {
    VKTabStopRec stop;
    // Copied out rather than read through a cast pointer, as the raw bytes need not be aligned for
    // the record.
    std::memcpy(&stop, static_cast<const uint8_t *>(data->bytes()) + index * sizeof stop,
                sizeof stop);
    TextTab tab;
    // An infinite or NaN position would spoil the layout of the line, so it becomes 0.
    tab.location = std::isfinite(stop.position) ? stop.position : 0;
    switch (stop.alignment) {
      case 1:
        tab.alignment = TextAlignment::center;
        break;
      case 2:
        tab.alignment = TextAlignment::right;
        break;
      case 3:
        // Alignment 3 is a right tab that ends at a given character. The terminator is a single
        // UTF-16 unit, so only codes from 1 to 0xFFFF are taken; otherwise it stays a plain right
        // tab.
        tab.alignment = TextAlignment::right;
        if (stop.alignmentCharacter > 0 && stop.alignmentCharacter < 0x10000)
          tab.columnTerminators = std::u16string(1, static_cast<char16_t>(stop.alignmentCharacter));
        break;
      default:
        tab.alignment = TextAlignment::left;
        break;
    }
    // The stored count comes from the data, so it is held to the size of the leader array before
    // any element is read.
    const int32_t leaders = std::clamp(stop.leaderCount, 0, kVKTabStopLeaderCapacity);
    const char16_t first = leaders > 0 ? stop.leader[0] : 0;
    const char16_t second = leaders > 1 ? stop.leader[1] : 0;
    // Only dots and underscores count as leaders. A leader of a space followed by a dot passes
    // through its second character and gets the same option value as a leader starting with a dot;
    // other leaders are left out and the tab stays blank.
    if (leaders != 0 && (first == u'.' || first == u'_' || second == u'.')) {
      tab.options[std::string(kDVLeaderStrID)] = first == u'_' ? 95 : 2097198;
      *hasLeader = true;
    }
    tabs->push_back(std::move(tab));
  }
  return tabs;
}

// Maps the model's justification to the record's alignment codes: 1 and 5 give centre (2), 2, 6
// and 9 give right (1), 3 and 4 give justified (3). Everything else, 0 included, falls back to
// left (0).
int32_t alignmentOf(int32_t justification) {
  switch (justification) {
    case 1:
    case 5:
      return 2;
    case 2:
    case 6:
    case 9:
      return 1;
    case 3:
    case 4:
      return 3;
    default:
      return 0;
  }
}

// Stores one attribute in a paragraph rule. The ids table says which attribute plays which part,
// so the same code serves the rule above and the rule below; the keep-in-frame switch is read only
// when above is true.
void fillRule(vkReader::VKDocument *document, const VKBinaryDict *attributes,
              const VKAttributeValue &value, int32_t id, const DVRuleIDs &ids, DVRuleBlock &rule,
              bool above) {
  if (id == ids.on) {
    // Bit 1 says the switch was given, 0x4000 holds its value. The value bit is cleared as well as
    // set, so a later layer can turn off a rule that an earlier layer turned on.
    rule.flags |= 1;
    if (value.value.byte & 1)
      rule.flags |= 0x4000;
    else
      rule.flags &= ~0x4000u;
  } else if (id == ids.type) {
    rule.type = strokeTypeOf(value);
    rule.flags |= 0x10;
  } else if (id == ids.color) {
    // The colour is resolved with the tint from the same dictionary. The flag is set even when no
    // colour results, so an empty colour with flag 2 means the attribute was there but did not
    // resolve.
    rule.color = resolveColor(document, attributes, ids.color, ids.tint, &rule.colorID, false);
    rule.flags |= 2;
  } else if (id == ids.tint) {
    rule.tint = tintOf(VKAttributeNumber(value));
    rule.flags |= 4;
  } else if (id == ids.weight) {
    rule.weight = VKAttributeNumber(value);
    rule.flags |= 8;
  } else if (id == ids.offset) {
    rule.offset = VKAttributeNumber(value);
    rule.flags |= 0x20;
  } else if (id == ids.leftIndent) {
    rule.leftIndent = VKAttributeNumber(value);
    rule.flags |= 0x40;
  } else if (id == ids.rightIndent) {
    rule.rightIndent = VKAttributeNumber(value);
    rule.flags |= 0x80;
  } else if (id == ids.gapColor) {
    rule.gapColor =
        resolveColor(document, attributes, ids.gapColor, ids.gapTint, &rule.gapColorID, false);
    rule.flags |= 0x400;
  } else if (id == ids.gapTint) {
    rule.gapTint = tintOf(VKAttributeNumber(value));
    rule.flags |= 0x800;
  } else if (id == ids.width) {
    rule.width = intOf(value);
    rule.flags |= 0x100;
  } else if (above && id == kDVKeepRuleAboveInFrame) {
    // Again two bits: 0x2000 for given, 0x20000 for the value.
    rule.flags |= 0x2000;
    if (value.value.byte & 1)
      rule.flags |= 0x20000;
    else
      rule.flags &= ~0x20000u;
  }
}

}  // namespace

// Finds the document's display cache and creates it on first use. If the slot already holds an
// object of another type, it is left alone and the result is null, so callers must check.
DVDisplayCache *DVDisplayCacheOf(vkReader::VKDocument *document) {
  VKDocumentDataRec *data = document != nullptr ? document->dataRec : nullptr;
  if (data == nullptr) return nullptr;
  auto *cache = dynamic_cast<DVDisplayCache *>(data->displayList);
  if (cache == nullptr && data->displayList == nullptr) {
    cache = new DVDisplayCache();
    data->displayList = cache;
  }
  return cache;
}

// Only the listed members are dropped. Flags, colour ids and numbers keep their values, so a set
// colour flag no longer means that a colour is held.
void DVTextAttributesRec::releaseMembers() {
  paragraph.tabStops.reset();
  paragraph.nestedStyles.reset();
  paragraph.shadingColor = {};
  ruleAbove.color = {};
  ruleAbove.gapColor = {};
  ruleBelow.color = {};
  ruleBelow.gapColor = {};
  character.fontStyle.clear();
  character.fillColor = {};
  character.strokeColor = {};
  character.underlineColor = {};
  character.strikeThroughColor = {};
}

// The plain assignment must come first: it makes both records share their colours, and the lines
// after it replace each shared colour with a copy. Run later, it would overwrite the copies with
// shared references again.
void DVTextAttributesRec::copyFrom(const DVTextAttributesRec &source) {
  *this = source;
  paragraph.shadingColor = copyColor(source.paragraph.shadingColor.get());
  ruleAbove.color = copyColor(source.ruleAbove.color.get());
  ruleAbove.gapColor = copyColor(source.ruleAbove.gapColor.get());
  ruleBelow.color = copyColor(source.ruleBelow.color.get());
  ruleBelow.gapColor = copyColor(source.ruleBelow.gapColor.get());
  character.fillColor = copyColor(source.character.fillColor.get());
  character.strokeColor = copyColor(source.character.strokeColor.get());
  character.underlineColor = copyColor(source.character.underlineColor.get());
  character.strikeThroughColor = copyColor(source.character.strikeThroughColor.get());
}

void VKFillDisplayAttributes(vkReader::VKDocument *document, const VKBinaryDict *attributes,
                             DVTextAttributesRec *record, bool defaults) {
  if (document == nullptr || record == nullptr || attributes == nullptr) return;
  DVParagraphBlock &para = record->paragraph;
  DVCharacterBlock &chars = record->character;
  VKBulletsRecord &bullets = record->bullets;
  const int32_t noneID = document->dataRec != nullptr ? document->dataRec->noneSwatchID : 0;
  // The fill colour of this dictionary, for the underline colour rule.
  bool fillResolved = false;
  int32_t fillID = 0;

  for (int64_t index = 0; index < attributes->count(); ++index) {
    const auto *attribute = VKAttributeCast(attributes->objectAtIndex(index));
    // Skipped entries touch neither field nor flag, so what an earlier layer stored stays in
    // force.
    if (attribute == nullptr || attribute->attributeValue.type == kVKAttributeTypeNone) continue;
    const VKAttributeValue &value = attribute->attributeValue;
    const int32_t id = static_cast<int32_t>(attributes->keyAtIndex(index));
    const double number = VKAttributeNumber(value);
    // Bit 1 marks that the block was touched at all and goes in beside the field's own bit. The
    // shading, span, nested-style and rule cases set only their own bits.
    auto paragraphField = [&](uint32_t bit) { para.flags |= bit | 1; };
    auto bulletField = [&](uint32_t bit) { bullets.flags |= bit | 1; };
    switch (id) {
      // Character attributes.
      case kDVAppliedFont:
        // An id below 1 is ignored and leaves the earlier layer's font in place.
        if (number >= 1) {
          chars.fontID = static_cast<int32_t>(number);
          chars.flags |= 1;
        }
        break;
      case kDVFontStyle:
        if (const VKString *style = stringOf(value)) {
          chars.fontStyle = style->cString();
          // The font id and the style name share flag 1, so this separate field tells whether a
          // style name was given.
          chars.hasFontStyle = true;
          chars.flags |= 1;
        }
        break;
      case kDVPointSize:
        if (number > 0) {
          chars.pointSize = number;
          chars.flags |= 2;
        }
        break;
      case kDVFillColor: {
        chars.flags |= 4;
        chars.fillColor =
            resolveColor(document, attributes, kDVFillColor, kDVFillTint, &chars.fillColorID, true);
        // An unresolved fill still leaves a colour in the record: a fully transparent one with the
        // document's none swatch id. It does not count as resolved, so the underline rule below
        // does not compare against it.
        if (!chars.fillColor) {
          VKColor *none = VKColor::createRGB(0, 0, 0, 0, 0);
          // Named with the interface language's word for "None".
          VKUniStr1024 word;
          VKLocalizedUniStr(&kVKLocalizedNone, &word);
          none->setName(word.units, static_cast<int32_t>(word.count));
          none->colorData.colorID = noneID;
          none->colorData.flags |= kVKColorFlagNoColor;
          none->colorData.tint = 1.0;
          none->colorData.alpha = 0;
          chars.fillColor = VKRef<VKColor>::adopt(none);
          chars.fillColorID = noneID;
        } else {
          fillResolved = true;
          fillID = chars.fillColorID;
        }
        break;
      }
      // Only the number is stored here. A dictionary with a tint but no colour therefore leaves
      // the colour object of an earlier layer as it was resolved then.
      case kDVFillTint:
        chars.fillTint = tintOf(number);
        chars.flags |= 8;
        break;
      case kDVStrokeColor:
        chars.flags |= 0x10;
        chars.strokeColor = resolveColor(document, attributes, kDVStrokeColor, kDVStrokeTint,
                                         &chars.strokeColorID, false);
        break;
      case kDVStrokeTint:
        if (number > 0) {
          chars.strokeTint = tintOf(number);
          chars.flags |= 0x20;
        }
        break;
      case kDVStrokeWeight:
        // For the weight a stored -1 becomes 0, unlike the tints, where it becomes 100.
        chars.strokeWeight = number == -1 ? 0 : number;
        chars.flags |= 0x40;
        break;
      case kDVTracking:
        chars.tracking = number;
        chars.flags |= 0x400;
        break;
      case kDVBaselineShift:
        chars.baselineShift = number;
        chars.flags |= 0x200;
        break;
      case kDVUnderline:
        chars.underline = number != 0 ? 1 : 0;
        chars.flags |= 0x800;
        break;
      case kDVUnderlineType:
        chars.underlineType = strokeTypeOf(value);
        chars.flags |= 0x1000;
        break;
      case kDVUnderlineWeight:
        chars.underlineWeight = number;
        chars.flags |= 0x8000;
        break;
      case kDVUnderlineColor: {
        chars.flags |= 0x2000;
        // Starts at 0 rather than at the earlier layer's id, so an underline colour that does not
        // resolve stores 0.
        int32_t underlineID = 0;
        chars.underlineColor = resolveColor(document, attributes, kDVUnderlineColor,
                                            kDVUnderlineTint, &underlineID, false);
        chars.underlineColorID = underlineID;
        if (chars.underlineColor) {
          // The fill of the same dictionary, when it resolves.
          int32_t ownFillID = fillID;
          bool ownFill = fillResolved;
          // Attributes come in storage order, so the fill may not have been met yet; it is then
          // looked up and resolved here without changing the record's fill.
          if (!ownFill && VKGetAttribute(attributes, kDVFillColor, nullptr) != nullptr) {
            VKRef<VKColor> fill =
                resolveColor(document, attributes, kDVFillColor, kDVFillTint, &ownFillID, true);
            ownFill = static_cast<bool>(fill);
          }
          const int32_t paperID =
              document->dataRec != nullptr ? document->dataRec->paperSwatchID : 0;
          // An underline in the fill's own colour or in the paper colour loses its colour object.
          // With fill id 12 and underline id 12 the colour is cleared, while the id 12 and flag
          // 0x2000 remain. Without a resolved fill in this same dictionary, the underline colour
          // is kept whatever its id.
          if (ownFill && (underlineID == ownFillID || underlineID == paperID))
            chars.underlineColor = {};
        }
        break;
      }
      case kDVUnderlineTint:
        chars.underlineTint = tintOf(number);
        chars.flags |= 0x4000;
        break;
      case kDVStrikeThru:
        chars.strikeThru = number != 0 ? 1 : 0;
        chars.flags |= 0x10000;
        break;
      case kDVStrikeThroughType:
        chars.strikeThroughType = strokeTypeOf(value);
        chars.flags |= 0x20000;
        break;
      case kDVStrikeThroughWeight:
        chars.strikeThroughWeight = number;
        chars.flags |= 0x100000;
        break;
      case kDVStrikeThroughColor:
        chars.flags |= 0x40000;
        chars.strikeThroughColor =
            resolveColor(document, attributes, kDVStrikeThroughColor, kDVStrikeThroughTint,
                         &chars.strikeThroughColorID, false);
        break;
      case kDVStrikeThroughTint:
        chars.strikeThroughTint = tintOf(number);
        chars.flags |= 0x80000;
        break;
      case kDVPosition:
        chars.position = static_cast<int32_t>(number);
        chars.flags |= 0x200000;
        break;
      case kDVCapitalization:
        // The document defaults never contribute a capitalization: the field and its flag are
        // cleared, so only styles and runs can set one.
        if (defaults) {
          chars.flags &= ~0x400000u;
          chars.capitalization = 0;
        } else {
          chars.capitalization = static_cast<int32_t>(number);
          chars.flags |= 0x400000;
        }
        break;
      case kDVDropCapCharacters:
        // Held to 0 to 150, so 200 becomes 150 and -3 becomes 0; the line count below is held to 0
        // to 25 in the same way.
        chars.dropCapCharacters = std::clamp(static_cast<int32_t>(number), 0, 150);
        chars.flags |= 0x800000;
        break;
      case kDVDropCapLines:
        chars.dropCapLines = std::clamp(static_cast<int32_t>(number), 0, 25);
        chars.flags |= 0x1000000;
        break;
      case kDVStartParagraph:
        chars.startParagraph = static_cast<int32_t>(number);
        chars.flags |= 0x2000000;
        break;
      case kDVCustomGlyph:
        // The glyph record of the run; applying the record shows that glyph.
        if (const auto *glyph = value.type == kVKAttributeTypeObject
                                    ? dynamic_cast<const VKCustomGlyph *>(value.value.object)
                                    : nullptr) {
          chars.customGlyphName = glyph->name ? glyph->name->cString() : "";
          chars.customGlyphID = glyph->glyph;
          chars.flags |= 0x4000000;
        }
        break;
      case kDVParagraphBreakType:
        chars.paragraphBreakType = static_cast<int32_t>(number);
        chars.flags |= 0x8000000;
        break;

      // Paragraph attributes.
      case kDVAutoLeading:
        // Zero or a negative factor would leave lines no height, so 1.2 takes its place.
        para.autoLeading = number <= 0 ? 1.2 : number;
        paragraphField(2);
        break;
      // "LeadingIsRelative" and "LeadingInPercent" are not read as the
      // leading: their value is a factor of the point size, and the
      // paragraph style takes the leading as a line height in points, so a
      // factor of 1.2 would stack the lines 1.2 points apart. Such paragraphs
      // keep the automatic leading, which is that same share of the size.
      case kDVLeading:
        para.leading = number;
        paragraphField(4);
        break;
      case kDVFirstLineIndent:
        para.firstLineIndent = number;
        paragraphField(0x20);
        break;
      case kDVLeftIndent:
        para.leftIndent = number;
        paragraphField(0x40);
        break;
      case kDVRightIndent:
        para.rightIndent = number;
        paragraphField(0x80);
        break;
      case kDVJustification:
        para.alignment = alignmentOf(static_cast<int32_t>(number));
        paragraphField(0x800);
        break;
      case kDVSpaceBefore:
        para.spaceBefore = number;
        paragraphField(0x100);
        break;
      case kDVSpaceAfter:
        para.spaceAfter = number;
        paragraphField(0x200);
        break;
      case kDVTabList: {
        // The flag is set even if the value yields no tabs, so a later layer can replace inherited
        // tabs with an empty list.
        paragraphField(0x1000);
        bool leader = false;
        para.tabStops = tabsOf(value, &leader);
        if (leader) para.flags |= kDVParagraphHasLeaderTab;
        break;
      }
      case kDVHyphenation:
        para.hyphenation = value.value.byte;
        paragraphField(0x4000);
        break;
      case kDVGridAlignment:
        para.gridAlignment = static_cast<int32_t>(number);
        paragraphField(0x80000);
        break;
      case kDVParagraphShadingColor:
        para.flags |= 0x200000;
        para.shadingColor = resolveColor(document, attributes, kDVParagraphShadingColor,
                                         kDVParagraphShadingTint, &para.shadingColorID, false);
        // Shading that does not resolve falls back to a grey that carries the document's black
        // swatch id, so after this case shadingColor is not empty.
        if (!para.shadingColor) {
          VKColor *grey = VKColor::createGrey(0.33, 1.0, 0);
          grey->colorData.colorID =
              document->dataRec != nullptr ? document->dataRec->blackSwatchID : 0;
          grey->colorData.flags |= 0x100;
          para.shadingColor = VKRef<VKColor>::adopt(grey);
          para.shadingColorID = grey->colorData.colorID;
        }
        break;
      case kDVParagraphShadingOn:
        // Only the lowest bit of the byte is the switch.
        para.shadingOn = value.value.byte & 1;
        para.flags |= 0x100000;
        break;
      case kDVParagraphShadingTint:
        para.shadingTint = tintOf(number);
        para.flags |= 0x400000;
        break;
      case kDVSpanColumnType:
        para.spanType = static_cast<int32_t>(number);
        para.flags |= 0x800000;
        break;
      case kDVSpanSplitColumnCount:
        para.spanCount = static_cast<int32_t>(number);
        para.flags |= 0x1000000;
        break;
      case kDVAllNestedStyles:
        if (value.type == kVKAttributeTypeObject && value.value.object != nullptr) {
          // A new holder is made for each attribute instead of changing the old one, as other
          // records may share it. The list is retained because the dictionary keeps its own
          // reference. An object that is not a VKArray gives a holder with an empty list.
          auto nested = std::make_shared<DVNestedStyleData>();
          if (auto *list = dynamic_cast<VKArray *>(value.value.object))
            nested->list = VKRef<VKArray>::retain(list);
          para.nestedStyles = std::move(nested);
          para.flags |= 0x2000000;
        }
        break;

      // Bullets and numbering.
      case kDVListType:
        bullets.listType = static_cast<int32_t>(number);
        bulletField(2);
        break;
      case kDVBulletChar: {
        // A pair holds the kind and the character; a plain value is the character alone, with kind
        // 0.
        const int32_t kind = value.type == kVKAttributeTypeIntPair ? value.value.pair[0] : 0;
        const int32_t character =
            value.type == kVKAttributeTypeIntPair ? value.value.pair[1] : intOf(value);
        // Character 0 means no usable bullet, so kind 0 and U+2022, the round bullet, are used. A
        // pair of 1 and 0x25A0 is stored as it is.
        if (character == 0) {
          bullets.bulletKind = 0;
          bullets.bulletCharacter = 0x2022;
        } else {
          bullets.bulletKind = static_cast<int16_t>(kind);
          bullets.bulletCharacter = static_cast<uint16_t>(character);
        }
        bulletField(4);
        break;
      }
      case kDVNumberingStartAt:
        bullets.startAt = static_cast<int32_t>(number);
        bulletField(8);
        break;
      case kDVNumberingFormat:
        bullets.numberingFormat = static_cast<int32_t>(number);
        bulletField(0x10);
        break;
      case kDVBulletsFont:
        bullets.bulletsFont = static_cast<int32_t>(number);
        bulletField(0x20);
        break;
      case kDVBulletsFontStyle:
        // The text sits in a fixed 64-byte field of a block that is copied byte for byte, so a
        // longer name is cut rather than the block growing.
        copyText(bullets.bulletsFontStyle, sizeof bullets.bulletsFontStyle, value);
        bulletField(0x40);
        break;
      case kDVUnnamedBullets:
        bullets.unnamedBullets = static_cast<int32_t>(number);
        bulletField(0x80);
        break;
      case kDVAppliedNumberingList:
        bullets.numberingList = static_cast<int32_t>(number);
        bulletField(0x100);
        break;
      case kDVNumberingLevel:
        // Levels run from 1 to 9, so 0 becomes 1 and 12 becomes 9.
        bullets.numberingLevel = std::clamp(static_cast<int32_t>(number), 1, 9);
        bulletField(0x200);
        break;
      case kDVNumberingContinue:
        bullets.numberingContinue = static_cast<int32_t>(number);
        bulletField(0x400);
        break;
      case kDVNumberingApplyRestartPolicy:
        bullets.applyRestartPolicy = static_cast<int32_t>(number);
        bulletField(0x800);
        break;
      case kDVNumberingRestartPolicies:
        bullets.restartPolicies = static_cast<int32_t>(number);
        bulletField(0x1000);
        break;
      case kDVBulletsCharacterStyle:
        bullets.bulletsCharacterStyle = static_cast<int32_t>(number);
        bulletField(0x2000);
        break;
      case kDVNumberingCharacterStyle:
        bullets.numberingCharacterStyle = static_cast<int32_t>(number);
        bulletField(0x4000);
        break;
      case kDVBulletsAlignment:
        bullets.bulletsAlignment = static_cast<int32_t>(number);
        bulletField(0x8000);
        break;
      case kDVNumberingAlignment:
        bullets.numberingAlignment = static_cast<int32_t>(number);
        bulletField(0x10000);
        break;
      case kDVNumberingExpression:
        copyText(bullets.numberingExpression, sizeof bullets.numberingExpression, value);
        bulletField(0x20000);
        break;
      case kDVBulletsTextAfter:
        copyText(bullets.bulletsTextAfter, sizeof bullets.bulletsTextAfter, value);
        bulletField(0x40000);
        break;

      default:
        // The rule attributes are matched through id tables rather than case labels. Ids in
        // neither table are ignored.
        if (kDVRuleAboveIDs.contains(id)) {
          fillRule(document, attributes, value, id, kDVRuleAboveIDs, record->ruleAbove, true);
          para.flags |= 0x8000;
          // This bit says that the switch attribute was present, not that the rule is on; its
          // value is bit 0x4000 in the rule's own flags. The rule below works the same way.
          if (id == kDVRuleAboveIDs.on) para.flags |= kDVParagraphRuleAboveOn;
        } else if (kDVRuleBelowIDs.contains(id)) {
          fillRule(document, attributes, value, id, kDVRuleBelowIDs, record->ruleBelow, false);
          para.flags |= 0x20000;
          if (id == kDVRuleBelowIDs.on) para.flags |= kDVParagraphRuleBelowOn;
        }
        break;
    }
  }
}

DVTextAttributes *VKDocumentDisplayDefaults(vkReader::VKDocument *document) {
  if (document == nullptr || document->dataRec == nullptr) return nullptr;
  DVDisplayCache *cache = DVDisplayCacheOf(document);
  if (cache == nullptr) return nullptr;
  // Later calls return this same object, so a change to the text defaults does not show while the
  // cache keeps it.
  if (cache->defaults) return cache->defaults.get();
  auto defaults = VKRef<DVTextAttributes>::adopt(new DVTextAttributes());
  DVTextAttributesRec &record = defaults->record;
  // With no text defaults this does nothing, and the steps below supply the font id, size, fill id
  // and tint.
  VKFillDisplayAttributes(document, document->dataRec->textDefaults, &record, true);
  DVCharacterBlock &chars = record.character;
  // A style name alone also sets flag 1; the font id then still has its initial -1, so the outcome
  // is the same.
  if ((chars.flags & 1) == 0) {
    chars.fontID = -1;
    chars.flags |= 1;
  }
  // Testing the value is enough, since the size starts at 0 and only positive sizes are stored.
  if (chars.pointSize <= 0) {
    chars.pointSize = 12;
    chars.flags |= 2;
  }
  if ((chars.flags & 4) == 0) {
    // Only the id is given here; fillColor stays empty, so readers of the defaults must be ready
    // for an id without a colour object.
    chars.fillColorID = document->dataRec->blackSwatchID;
    chars.flags |= 4;
  }
  if ((chars.flags & 8) == 0 || chars.fillTint < 0) {
    chars.fillTint = 100;
    chars.flags |= 8;
  }
  // The cache takes its own reference, which keeps the object alive after the local one ends.
  cache->defaults = defaults;
  return cache->defaults.get();
}

DVTextAttributes *VKStyleDisplayAttributes(vkReader::VKDocument *document, int32_t styleID,
                                           bool paragraph) {
  if (document == nullptr || document->dataRec == nullptr || styleID == 0) return nullptr;
  // Paragraph and character styles live in separate groups, so the same id can name a style in
  // each.
  auto *group = dynamic_cast<VKStylesGroup *>(paragraph ? document->dataRec->paragraphStyleGroup
                                                        : document->dataRec->characterStyleGroup);
  if (group == nullptr || !group->record.styles) return nullptr;
  const VKBinaryDict *styles = group->record.styles.get();
  const VKStyle *style = VKStyleByID(styles, styleID);
  if (style == nullptr) return nullptr;
  DVDisplayCache *cache = DVDisplayCacheOf(document);
  if (cache == nullptr) return nullptr;
  const int64_t key =
      (static_cast<int64_t>(paragraph ? 1 : 0) << 32) | static_cast<uint32_t>(styleID);
  if (auto found = cache->styles.find(key); found != cache->styles.end())
    return found->second.get();
  auto attributes = VKRef<DVTextAttributes>::adopt(new DVTextAttributes());
  // The chain stops at a style met before, so a loop of based-on styles ends.
  const std::vector<VKStyle *> chain = VKBasedOnChain(styles, style);
  // Walked from the end of the chain to its start, so entries nearer the start overwrite those
  // further along. The style's own attributes go on last and win over everything it is based on.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    VKFillDisplayAttributes(document, (*it)->record.attributes.get(), &attributes->record);
  VKFillDisplayAttributes(document, style->record.attributes.get(), &attributes->record);
  // Stored only once fully filled; the cache's reference is what keeps the returned pointer valid.
  cache->styles[key] = attributes;
  return attributes.get();
}
