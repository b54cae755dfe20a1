/*
 * Writes the XML elements that describe a frame's settings: text frame, story, anchored object,
 * baseline grid, fitting and footnote options. Several methods take a record and a reference,
 * usually from an object style, and leave out attributes whose values agree with it; without a
 * reference the record is written in full. The target version decides which attributes appear and
 * in what order. Elements are built in a fixed sequence of indent, beginElement, attributes and
 * closeTag, so attributes cannot be added once the tag is closed. The methods share depth, the
 * current nesting level, and one that changes it has to put it back.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// From this version on, writeTextFramePreference writes the footnote attributes and moves
// VerticalBalanceColumns forward.
constexpr int32_t kFootnoteAttributesVersion = vkInDesignVersion::kVersion13_1;
constexpr int32_t kColumnRuleVersion = vkInDesignVersion::kVersion15;

// One row ties the key of a value in a binary dictionary to its XML attribute name and to the way
// the value is printed.
struct FittingAttribute {
  int32_t id;
  const char *name;
  int32_t table;  // 0 for booleans and numbers
};

// Both branches of writeFrameFittingOption loop over this table, so the row order is the attribute
// order in the output. A new number or enumeration needs only a row here, but a new boolean also
// needs a case in writeFittingValue, which recognises booleans by id.
constexpr FittingAttribute kFittingAttributes[] = {
    {kAutoFit, "AutoFit", 0},
    {kLeftCrop, "LeftCrop", 0},
    {kTopCrop, "TopCrop", 0},
    {kRightCrop, "RightCrop", 0},
    {kBottomCrop, "BottomCrop", 0},
    {kFittingOnEmptyFrame, "FittingOnEmptyFrame", vkIDMLEnumTable::kEmptyFrameFittingOptions},
    {kFittingAlignment, "FittingAlignment", vkIDMLEnumTable::kAnchorPoint},
};

// Two doubles differ when either is not a number or their values differ.
bool differs(double value, double other) {
  // Two values that are both not a number still count as different, so such a value is written
  // rather than taken as inherited from the style.
  return std::isnan(value) || std::isnan(other) || value != other;
}

// One differing edge is enough, since the insets are written as a whole and not edge by edge.
bool rectanglesDiffer(const VKRect &a, const VKRect &b) {
  return differs(a.top, b.top) || differs(a.left, b.left) || differs(a.bottom, b.bottom) ||
         differs(a.right, b.right);
}

// Fitting values are read from the dictionary as doubles whatever their kind. Here they get their
// form back: AutoFit is true for anything but 0, a row with a table is cut to an integer code for
// the enumeration lookup, and the rest are printed as numbers.
void writeFittingValue(IDMLFrameSettingWriter *writer, const FittingAttribute &attribute,
                       double value) {
  if (attribute.id == kAutoFit) {
    writer->writeBoolAttribute(attribute.name, value != 0);
  } else if (attribute.table != 0) {
    writer->writeEnumAttribute(attribute.name, attribute.table, static_cast<int32_t>(value));
  } else {
    writer->writeNumberAttribute(attribute.name, value);
  }
}

}  // namespace

// Opens an element only when its first attribute turns up. The name buffer doubles as the state: a
// filled buffer means not yet opened, and clearing its first character makes later calls do
// nothing. The caller tests that character afterwards to learn whether there is a tag to close, so
// the buffer must be writable and must outlive the loop.
int32_t IDMLFrameSettingWriter::openPendingElement(char *elementName) {
  if (elementName == nullptr || elementName[0] == 0) return 0;
  indent(depth);
  beginElement(elementName);
  elementName[0] = 0;
  return 0;
}

// Writes a frame's text options as differences from its object style. The reference stays null
// when the id is 0, the style is not found or the style holds no text frame options, and then the
// attributes are written without comparison. The element itself appears for any non-null record,
// even one that equals its style.
int32_t IDMLFrameSettingWriter::writeTextFramePreference(const VKTextFramePreferenceRec *options,
                                                         int32_t objectStyleID) {
  if (options == nullptr) return 0;
  const VKTextFramePreferenceRec *reference = nullptr;
  if (objectStyleID != 0) {
    if (auto *style = static_cast<const VKStyle *>(
            valueWriter.styleEntryForID(objectStyleDictionary(), objectStyleID))) {
      if (auto *frameOptions = static_cast<const VKTextFrameOptions *>(
              style->record.objectStyle.textFrameOptions.get())) {
        // Borrowed from the style, which keeps ownership; it is only read during this call.
        reference = &frameOptions->record;
      }
    }
  }
  const VKTextFramePreferenceRec &value = *options;
  const VKTextFramePreferenceRec *R = reference;
  const bool newOrder = targetVersion >= kFootnoteAttributesVersion;
  auto flag = [](const VKTextFramePreferenceRec *record, uint32_t bit) {
    return (record->flags & bit) != 0;
  };
  // The comparison helpers answer true without a reference, which is what turns a difference into
  // a full listing.
  auto flagDiffers = [&](uint32_t bit) {
    return R == nullptr || flag(&value, bit) != flag(R, bit);
  };
  // Callers pass "R ? R->field : 0" because arguments are evaluated before the helper can test R.
  // The 0 only avoids reading through null and never decides anything, as the helper returns true
  // first in that case.
  auto numberDiffers = [&](double own, double other) {
    return R == nullptr || differs(own, other);
  };
  auto codeDiffers = [&](int32_t own, int32_t other) { return R == nullptr || own != other; };

  // Kept because depth is raised further down for the insets; the closing tag and the final
  // restore need the starting level.
  const int32_t level = depth;
  indent(level);
  beginElement("TextFramePreference");
  // A lambda only to keep this group together; it runs once at most, for targets of 13.1 and
  // later. The same four record fields are written under other names by
  // writeFootnoteOptionsObject.
  auto writeFootnotes = [&] {
    if (R == nullptr || value.EnableOverrides != R->EnableOverrides) {
      writeBoolAttribute("FootnotesEnableOverrides", value.EnableOverrides);
    }
    if (R == nullptr || value.SpanFootnotesAcross != R->SpanFootnotesAcross) {
      writeBoolAttribute("FootnotesSpanAcrossColumns", value.SpanFootnotesAcross);
    }
    if (numberDiffers(value.MinimumSpacingOption, R ? R->MinimumSpacingOption : 0)) {
      writeNumberAttribute("FootnotesMinimumSpacing", value.MinimumSpacingOption);
    }
    if (numberDiffers(value.SpaceBetweenFootnotes, R ? R->SpaceBetweenFootnotes : 0)) {
      writeNumberAttribute("FootnotesSpaceBetween", value.SpaceBetweenFootnotes);
    }
  };
  if (newOrder) writeFootnotes();
  // A frame has one column at least; a record left at zero means one.
  writeIntAttribute("TextColumnCount", std::max(value.TextColumnCount, 1));
  // With a gutter of 12 in both frame and style nothing is written; with 14 in the frame and 12 in
  // the style the attribute appears with 14.
  if (numberDiffers(value.TextColumnGutter, R ? R->TextColumnGutter : 0)) {
    writeNumberAttribute("TextColumnGutter", value.TextColumnGutter);
  }
  if (numberDiffers(value.TextColumnFixedWidth, R ? R->TextColumnFixedWidth : 0)) {
    writeNumberAttribute("TextColumnFixedWidth", value.TextColumnFixedWidth);
  }
  if (flagDiffers(kVKTextFrameUseFixedColumnWidth)) {
    writeBoolAttribute("UseFixedColumnWidth", flag(&value, kVKTextFrameUseFixedColumnWidth));
  }
  if (codeDiffers(value.FirstBaselineOffset, R ? R->FirstBaselineOffset : 0)) {
    writeEnumAttribute("FirstBaselineOffset", vkIDMLEnumTable::kFirstBaseline,
                       value.FirstBaselineOffset);
  }
  if (numberDiffers(value.MinimumFirstBaselineOffset, R ? R->MinimumFirstBaselineOffset : 0)) {
    writeNumberAttribute("MinimumFirstBaselineOffset", value.MinimumFirstBaselineOffset);
  }
  if (codeDiffers(value.VerticalJustification, R ? R->VerticalJustification : 0)) {
    writeEnumAttribute("VerticalJustification", vkIDMLEnumTable::kVerticalJustification,
                       value.VerticalJustification);
  }
  if (numberDiffers(value.VerticalThreshold, R ? R->VerticalThreshold : 0)) {
    writeNumberAttribute("VerticalThreshold", value.VerticalThreshold);
  }
  if (flagDiffers(kVKTextFrameIgnoreWrap)) {
    writeBoolAttribute("IgnoreWrap", flag(&value, kVKTextFrameIgnoreWrap));
  }
  // Auto-sizing values and column balance are written against a style only
  // where the source gave them and they differ from it.
  const bool autoSizingGiven = flag(&value, kVKTextFrameAutoSizingGiven);
  // Without a style the auto-sizing bit plays no part and the value is written. With a style both
  // conditions must hold: a frame whose type is 0 against a style's 2 stays silent while its bit
  // is clear, and writes the 0 once the bit is set.
  auto autoFlagDiffers = [&](uint32_t bit) {
    return R == nullptr || (autoSizingGiven && flagDiffers(bit));
  };
  auto autoNumberDiffers = [&](double own, double other) {
    return R == nullptr || (autoSizingGiven && numberDiffers(own, other));
  };
  auto autoCodeDiffers = [&](int32_t own, int32_t other) {
    return R == nullptr || (autoSizingGiven && codeDiffers(own, other));
  };
  // The attribute has two places in the order. The calls before UseFlexibleColumnWidth and after
  // the auto-sizing values test opposite conditions, so exactly one of them runs.
  auto writeVerticalBalance = [&] {
    if (autoFlagDiffers(kVKTextFrameVerticalBalanceColumns)) {
      writeBoolAttribute("VerticalBalanceColumns",
                         flag(&value, kVKTextFrameVerticalBalanceColumns));
    }
  };
  if (newOrder) writeVerticalBalance();
  if (flagDiffers(kVKTextFrameUseFlexibleColumnWidth)) {
    writeBoolAttribute("UseFlexibleColumnWidth", flag(&value, kVKTextFrameUseFlexibleColumnWidth));
  }
  // Not compared with the style, unlike its neighbours, so it is present even when both hold the
  // same width.
  writeNumberAttribute("TextColumnMaxWidth", value.TextColumnMaxWidth);
  if (autoCodeDiffers(value.AutoSizingType, R ? R->AutoSizingType : 0)) {
    writeEnumAttribute("AutoSizingType", vkIDMLEnumTable::kAutoSizingType, value.AutoSizingType);
  }
  if (autoCodeDiffers(value.AutoSizingReferencePoint, R ? R->AutoSizingReferencePoint : 0)) {
    writeEnumAttribute("AutoSizingReferencePoint", vkIDMLEnumTable::kAutoSizingReference,
                       value.AutoSizingReferencePoint);
  }
  if (autoFlagDiffers(kVKTextFrameUseMinimumHeightForAutoSizing)) {
    writeBoolAttribute("UseMinimumHeightForAutoSizing",
                       flag(&value, kVKTextFrameUseMinimumHeightForAutoSizing));
  }
  if (autoNumberDiffers(value.MinimumHeightForAutoSizing, R ? R->MinimumHeightForAutoSizing : 0)) {
    writeNumberAttribute("MinimumHeightForAutoSizing", value.MinimumHeightForAutoSizing);
  }
  if (autoFlagDiffers(kVKTextFrameUseMinimumWidthForAutoSizing)) {
    writeBoolAttribute("UseMinimumWidthForAutoSizing",
                       flag(&value, kVKTextFrameUseMinimumWidthForAutoSizing));
  }
  if (autoNumberDiffers(value.MinimumWidthForAutoSizing, R ? R->MinimumWidthForAutoSizing : 0)) {
    writeNumberAttribute("MinimumWidthForAutoSizing", value.MinimumWidthForAutoSizing);
  }
  if (autoFlagDiffers(kVKTextFrameUseNoLineBreaksForAutoSizing)) {
    writeBoolAttribute("UseNoLineBreaksForAutoSizing",
                       flag(&value, kVKTextFrameUseNoLineBreaksForAutoSizing));
  }
  if (!newOrder) writeVerticalBalance();
  if (newOrder && targetVersion >= kColumnRuleVersion) {
    const VKColumnRuleRec &rule = value.columnRule;
    const VKColumnRuleRec *other = R ? &R->columnRule : nullptr;
    // Against a style, a rule whose value field is 0 counts as not given and none of its
    // attributes are written, even where they differ. Without a style the rule is written in full
    // whatever that field holds.
    const bool ruleGiven = other == nullptr || rule.value != 0;
    // The parameter named reference is the style's number for this one attribute and hides the
    // outer pointer of the same name.
    auto ruleNumber = [&](const char *name, double own, double reference) {
      if (ruleGiven && (other == nullptr || differs(own, reference)))
        writeNumberAttribute(name, own);
    };
    auto ruleBool = [&](const char *name, int32_t own, int32_t reference) {
      if (ruleGiven && (other == nullptr || own != reference)) writeBoolAttribute(name, own);
    };
    ruleBool("ColumnRuleOverride", rule.ColumnRuleOverride, other ? other->ColumnRuleOverride : 0);
    ruleNumber("ColumnRuleOffset", rule.ColumnRuleOffset, other ? other->ColumnRuleOffset : 0);
    ruleNumber("ColumnRuleTopInset", rule.ColumnRuleTopInset,
               other ? other->ColumnRuleTopInset : 0);
    ruleBool("ColumnRuleInsetChainOverride", rule.ColumnRuleInsetChainOverride,
             other ? other->ColumnRuleInsetChainOverride : 0);
    ruleNumber("ColumnRuleBottomInset", rule.ColumnRuleBottomInset,
               other ? other->ColumnRuleBottomInset : 0);
    ruleNumber("ColumnRuleStrokeWidth", rule.ColumnRuleStrokeWidth,
               other ? other->ColumnRuleStrokeWidth : 0);
    // Colour and stroke type repeat the test of the two helpers by hand because they are written
    // as names rather than as numbers or booleans.
    if (ruleGiven &&
        (other == nullptr || rule.ColumnRuleStrokeColor != other->ColumnRuleStrokeColor)) {
      // A colour id the document has no swatch for (a default of another
      // program's numbering) is the black that every package holds.
      const int32_t color = rule.ColumnRuleStrokeColor;
      // Three cases: id 0 gives "n", an id with a swatch gives that swatch's reference name, and
      // any other id falls back to black. Checking findColor first keeps the attribute from naming
      // a swatch the document does not hold.
      writeAttribute("ColumnRuleStrokeColor", color == 0 ? std::string("n")
                                              : swatchWriter.findColor(color) != nullptr
                                                  ? swatchWriter.colorReferenceName(color)
                                                  : std::string("Color/Black"));
    }
    if (ruleGiven &&
        (other == nullptr || rule.ColumnRuleStrokeType != other->ColumnRuleStrokeType)) {
      // Stroke types are stored as ids, so the name has to be looked up before it can be written.
      writeAttribute("ColumnRuleStrokeType",
                     valueWriter.strokeStyleName(rule.ColumnRuleStrokeType, 0));
    }
    ruleNumber("ColumnRuleStrokeTint", rule.ColumnRuleStrokeTint,
               other ? other->ColumnRuleStrokeTint : 0);
    ruleBool("ColumnRuleOverprintOverride", rule.ColumnRuleOverprintOverride,
             other ? other->ColumnRuleOverprintOverride : 0);
  }
  // The insets are written whenever there is no reference or they differ
  // from it, whether or not the record's auto-sizing bit is set: the IDML
  // reader sets that bit only where a frame gives auto-sizing values, so
  // tying the insets to it would drop the insets of every other frame.
  if (R == nullptr || rectanglesDiffer(value.InsetSpacing, R->InsetSpacing)) {
    // The insets are a child property, not an attribute, so the tag has to stay open here, and all
    // attributes must have been written by now.
    closeTag(false);
    indent(level + 1);
    beginProperties();
    // Raised for writeUnitListProperty, which gets no indent call of its own here. With the
    // element at level 3, Properties sits at 4 and InsetSpacing at 5.
    depth = level + 2;
    writeUnitListProperty("InsetSpacing", &value.InsetSpacing);
    indent(level + 1);
    endProperties();
    indent(level);
    endElement("TextFramePreference");
  } else {
    closeTag(true);
  }
  // Both branches end here, so elements written next start from the level the caller had set.
  depth = level;
  return 0;
}

// Writes the five story attributes in full, with no comparison against a style. The record is
// chosen in three steps: the one passed in, then the document's own, then a default-constructed
// one, so the element appears even for a null argument and no document.
int32_t IDMLFrameSettingWriter::writeStoryPreference(const VKStoryPreferenceRec *preference) {
  // A record given is written as it is, set flag or not: only the IDML reader
  // marks the records it read, so callers that may hold a record nothing was
  // read into pass null instead (a story tests its optical margin size).
  if (preference == nullptr && documentData != nullptr) preference = &documentData->storyPreference;
  // Declared at function level rather than inside the test below, since preference may point to it
  // until the last attribute is written.
  const VKStoryPreferenceRec empty;
  if (preference == nullptr) preference = &empty;
  const int32_t optical = preference->OpticalMarginAlignment;
  indent(depth);
  beginElement("StoryPreference");
  // Besides the two codes for on, the plain switch value 1 that binary option
  // groups may hold counts as on.
  writeBoolAttribute("OpticalMarginAlignment",
                     optical == kOpticalMarginOn || optical == kOpticalMarginOnToo || optical == 1);
  writeNumberAttribute("OpticalMarginSize", preference->OpticalMarginSize);
  writeEnumAttribute("FrameType", vkIDMLEnumTable::kFrameTypes, preference->FrameType);
  writeEnumAttribute("StoryOrientation", vkIDMLEnumTable::kStoryHorizontalOrVertical,
                     preference->StoryOrientation);
  writeEnumAttribute("StoryDirection", vkIDMLEnumTable::kStoryDirectionOptions,
                     preference->StoryDirection);
  closeTag(true);
  return 0;
}

// Writes only what differs from the reference, and no element at all when nothing does. Without a
// reference all attributes are written. A null settings record writes nothing.
int32_t IDMLFrameSettingWriter::writeAnchoredObjectSetting(
    const VKAnchoredObjectSettingRec *settings, const VKAnchoredObjectSettingRec *reference) {
  if (settings == nullptr) return 0;
  const VKAnchoredObjectSettingRec &value = *settings;
  const VKAnchoredObjectSettingRec *R = reference;
  // The comparison is limited to the three bits that have attributes, so a difference in any other
  // bit of flags does not produce an element.
  constexpr uint32_t kFlagBits = VKAnchoredObjectSettingRec::kSpineRelative |
                                 VKAnchoredObjectSettingRec::kLockPosition |
                                 VKAnchoredObjectSettingRec::kPinPosition;
  // This list has to name the same fields as the attributes below. A field written below but not
  // compared here would be lost whenever it is the only difference, because the method returns
  // first.
  if (R != nullptr && value.AnchoredPosition == R->AnchoredPosition &&
      (value.flags & kFlagBits) == (R->flags & kFlagBits) && value.AnchorPoint == R->AnchorPoint &&
      value.HorizontalAlignment == R->HorizontalAlignment &&
      value.HorizontalReferencePoint == R->HorizontalReferencePoint &&
      value.VerticalAlignment == R->VerticalAlignment &&
      value.VerticalReferencePoint == R->VerticalReferencePoint &&
      !differs(value.AnchorXoffset, R->AnchorXoffset) &&
      !differs(value.AnchorYoffset, R->AnchorYoffset) &&
      !differs(value.AnchorSpaceAbove, R->AnchorSpaceAbove)) {
    return 0;
  }
  // The three helpers repeat the comparison for one attribute at a time. Once past the early
  // return at least one of them writes something, so a tag opened against a reference is not left
  // without attributes.
  auto code = [&](const char *name, int32_t table, int32_t own, int32_t other) {
    if (R == nullptr || own != other) writeEnumAttribute(name, table, own);
  };
  auto bit = [&](const char *name, uint32_t mask) {
    if (R == nullptr || (value.flags & mask) != (R->flags & mask)) {
      writeBoolAttribute(name, (value.flags & mask) != 0);
    }
  };
  auto number = [&](const char *name, double own, double other) {
    if (R == nullptr || differs(own, other)) writeNumberAttribute(name, own);
  };
  // Opened only after the full comparison, so an anchored object that matches its reference leaves
  // neither an empty tag nor stray indentation.
  indent(depth);
  beginElement("AnchoredObjectSetting");
  code("AnchoredPosition", vkIDMLEnumTable::kAnchorPosition, value.AnchoredPosition,
       R ? R->AnchoredPosition : 0);
  bit("SpineRelative", VKAnchoredObjectSettingRec::kSpineRelative);
  bit("LockPosition", VKAnchoredObjectSettingRec::kLockPosition);
  bit("PinPosition", VKAnchoredObjectSettingRec::kPinPosition);
  code("AnchorPoint", vkIDMLEnumTable::kAnchorPoint, value.AnchorPoint, R ? R->AnchorPoint : 0);
  code("HorizontalAlignment", vkIDMLEnumTable::kHorizontalAlignment, value.HorizontalAlignment,
       R ? R->HorizontalAlignment : 0);
  code("HorizontalReferencePoint", vkIDMLEnumTable::kAnchoredRelativeTo,
       value.HorizontalReferencePoint, R ? R->HorizontalReferencePoint : 0);
  code("VerticalAlignment", vkIDMLEnumTable::kVerticalAlignment, value.VerticalAlignment,
       R ? R->VerticalAlignment : 0);
  code("VerticalReferencePoint", vkIDMLEnumTable::kVerticallyRelativeTo,
       value.VerticalReferencePoint, R ? R->VerticalReferencePoint : 0);
  number("AnchorXoffset", value.AnchorXoffset, R ? R->AnchorXoffset : 0);
  number("AnchorYoffset", value.AnchorYoffset, R ? R->AnchorYoffset : 0);
  number("AnchorSpaceAbove", value.AnchorSpaceAbove, R ? R->AnchorSpaceAbove : 0);
  closeTag(true);
  return 0;
}

// Here the value field marks whether the record was given: at 0 the element is left out, whatever
// the other fields hold. A record that is given is written in full, since there is no style to
// compare with.
int32_t IDMLFrameSettingWriter::writeBaselineFrameGridOption(const VKBaselineFrameGridRec *grid) {
  if (grid == nullptr || grid->value == 0) return 0;
  const int32_t level = depth;
  indent(level);
  beginElement("BaselineFrameGridOption");
  writeBoolAttribute("UseCustomBaselineFrameGrid", grid->UseCustomBaselineFrameGrid);
  writeNumberAttribute("StartingOffsetForBaselineFrameGrid",
                       grid->StartingOffsetForBaselineFrameGrid);
  writeEnumAttribute("BaselineFrameGridRelativeOption",
                     vkIDMLEnumTable::kBaselineFrameGridRelativeOption,
                     grid->BaselineFrameGridRelativeOption);
  writeNumberAttribute("BaselineFrameGridIncrement", grid->BaselineFrameGridIncrement);
  // Colour 0 means there is no colour to state, so the element closes itself and no Properties
  // child is written.
  if (grid->BaselineFrameGridColor == 0) {
    closeTag(true);
    return 0;
  }
  closeTag(false);
  indent(level + 1);
  beginProperties();
  // The level is passed to indent explicitly for each line, so depth stays as the caller left it
  // and needs no restore on either return.
  indent(level + 2);
  writeColorProperty("BaselineFrameGridColor", grid->BaselineFrameGridColor);
  indent(level + 1);
  endProperties();
  indent(level);
  endElement("BaselineFrameGridOption");
  return 0;
}

// Works in two ways. With an item, its attributes are compared with its object style and the
// element appears only if some value differs. Without one, the element is written in any case and
// gaps may be filled from the document's graphic defaults.
int32_t IDMLFrameSettingWriter::writeFrameFittingOption(const VKBinaryDict *attributes,
                                                        const VKPageItem *item) {
  if (item != nullptr) {
    // An item without a style of its own compares against "[None]", the
    // family's style without formatting.
    auto *group =
        documentData ? static_cast<const VKStylesGroup *>(documentData->objectStyleGroup) : nullptr;
    // An item with style id 0 takes the group's noStyleID; without a style group the id stays 0.
    const int32_t styleID = item->record.AppliedObjectStyle != 0
                                ? item->record.AppliedObjectStyle
                                : (group ? group->record.noStyleID : 0);
    auto *style =
        static_cast<const VKStyle *>(valueWriter.styleEntryForID(objectStyleDictionary(), styleID));
    const VKBinaryDict *reference =
        style ? style->record.objectStyle.frameFittingAttributes.get() : nullptr;
    char pending[kIDMLElementNameSize] = "FrameFittingOption";
    for (const FittingAttribute &attribute : kFittingAttributes) {
      double own = 0;
      double other = 0;
      // A value the item does not hold is skipped, leaving the style's value in force.
      if (VKGetAttribute(attributes, attribute.id, &own) == nullptr) continue;
      // A value is dropped only if the style holds the same one. If the style has no entry, the
      // item's value is written even when it is 0, because other is then just a placeholder.
      if (VKGetAttribute(reference, attribute.id, &other) != nullptr && !differs(own, other))
        continue;
      // Called for each differing value, but only the first call opens the tag. An item whose
      // LeftCrop and TopCrop differ gets one element with two attributes.
      openPendingElement(pending);
      writeFittingValue(this, attribute, own);
    }
    // An emptied buffer means the tag was opened and still needs closing; a filled one means
    // nothing was written.
    if (pending[0] == 0) closeTag(true);
    return 0;
  }
  // Passes null for the value since only the entry's presence matters. It decides how the loop
  // below treats gaps.
  const bool emptyFrameGiven = VKGetAttribute(attributes, kFittingOnEmptyFrame, nullptr) != nullptr;
  const VKBinaryDict *defaults = documentData ? documentData->graphicDefaults : nullptr;
  indent(depth);
  beginElement("FrameFittingOption");
  for (const FittingAttribute &attribute : kFittingAttributes) {
    double value = 0;
    if (VKGetAttribute(attributes, attribute.id, &value) == nullptr) {
      // Once FittingOnEmptyFrame is given, the dictionary speaks for itself and absent values are
      // left out. Otherwise they come from the defaults: a dictionary with only a LeftCrop of 5
      // yields all seven attributes, six of them looked up in the defaults.
      if (emptyFrameGiven) continue;
      VKGetAttribute(defaults, attribute.id, &value);
    }
    writeFittingValue(this, attribute, value);
  }
  closeTag(true);
  return 0;
}

// Turns three flag bits into the text of a layout constraint list. The result points to static
// storage, so callers must not free it.
const char *IDMLFrameSettingWriter::layoutConstraintsText(int32_t flags) {
  // The dimensions of bits 2, 1 and 0, for each setting of the three bits.
  static constexpr const char *kTexts[8] = {
      "FlexibleDimension FlexibleDimension FlexibleDimension",
      "FlexibleDimension FlexibleDimension FixedDimension",
      "FlexibleDimension FixedDimension FlexibleDimension",
      "FlexibleDimension FixedDimension FixedDimension",
      "FixedDimension FlexibleDimension FlexibleDimension",
      "FixedDimension FlexibleDimension FixedDimension",
      "FixedDimension FixedDimension FlexibleDimension",
      "FixedDimension FixedDimension FixedDimension",
  };
  // The mask keeps the index within 0 to 7 whatever higher bits are set. Flags of 13 give index 5,
  // binary 101, and so Fixed, Flexible, Fixed.
  return kTexts[flags & 7];
}

// Returns the object styles that the lookups above search, or null when there is no document data
// or no style group. The group keeps ownership of the dictionary.
const VKBinaryDict *IDMLFrameSettingWriter::objectStyleDictionary() {
  auto *group =
      documentData ? static_cast<const VKStylesGroup *>(documentData->objectStyleGroup) : nullptr;
  return group ? group->record.styles.get() : nullptr;
}

// Writes the footnote settings as an element of their own for targets of version 12 and later.
// Fields equal to the base are left out, and without a base all four are written.
int32_t IDMLFrameSettingWriter::writeFootnoteOptionsObject(const VKTextFramePreferenceRec *options,
                                                           const VKTextFramePreferenceRec *base) {
  if (options == nullptr || targetVersion < vkInDesignVersion::kVersion12) return 0;
  const bool overrides = base == nullptr || base->EnableOverrides != options->EnableOverrides;
  const bool span = base == nullptr || base->SpanFootnotesAcross != options->SpanFootnotesAcross;
  // Written as a negated equality so that a value that is not a number counts as different, in
  // line with differs above.
  const bool minimum =
      base == nullptr || !(base->MinimumSpacingOption == options->MinimumSpacingOption);
  const bool between =
      base == nullptr || !(base->SpaceBetweenFootnotes == options->SpaceBetweenFootnotes);
  // The four results are worked out before anything is written, so a record that matches its base
  // leaves no empty element behind.
  if (!overrides && !span && !minimum && !between) return 0;
  indent(depth);
  beginElement("TextFrameFootnoteOptionsObject");
  if (overrides) writeBoolAttribute("EnableOverrides", options->EnableOverrides);
  if (span) writeBoolAttribute("SpanFootnotesAcross", options->SpanFootnotesAcross);
  if (minimum) writeNumberAttribute("MinimumSpacingOption", options->MinimumSpacingOption);
  if (between) writeNumberAttribute("SpaceBetweenFootnotes", options->SpaceBetweenFootnotes);
  closeTag(true);
  return 0;
}
