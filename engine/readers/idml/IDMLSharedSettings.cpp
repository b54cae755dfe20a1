// Option elements IDML writes in several places (Preferences.xml defaults,
// page items, object styles): transparency effects, text frame, story,
// anchored object, baseline grid, text wrap, contour and frame fitting
// options. Each reader fills the record it is handed; absent attributes
// keep the record's values.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKExportPreferenceAttributeTables.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKLayoutPreferenceAttributeTables.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/classes/VKWrapAndContour.h"
#include "engine/model/enumerations/VKEnumIndexCodes.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;

// The midpoint IDML gives a stop without one: halfway along its segment.
constexpr double kEvenMidpointPercent = 50;

// "PreserveAppearanceRasterizeContainer" in the preservation codes.
constexpr int32_t kPreserveAppearanceRasterizeContainer = 3;

// Sets or clears just the bits in the mask: flags 5 with mask 4 switched off becomes 1. The cast
// back is needed because combining a narrow flags field with the 32-bit mask gives a wider value.
template <typename Bits>
void setBit(Bits *flags, uint32_t mask, bool on) {
  *flags = static_cast<Bits>(on ? (*flags | mask) : (*flags & ~mask));
}

}  // namespace

// The ten effect elements (BlendingSetting to GradientFeatherSetting) are
// read from the attribute tables the package writer writes them by, one
// table per element, rather than by ten readers of their own: a field added
// to an effect is then read and written alike.
int32_t IDMLElementReader::readEffectSettings(VKTransparencyGroup *group) {
  // Copied because reading the items replaces the token. A trailing slash marks an element without
  // content; it is cut off so that the plain name is used, and the fact is passed on through
  // setEmptyElement.
  std::string elementName = tokenText();
  if (elementName.size() > 1 && elementName.back() == '/') {
    elementName.pop_back();
    setEmptyElement(true);
  }
  const int32_t status = readElementItems(elementName.c_str(), [&](const std::string &name,
                                                                   bool isChild) {
    // Attributes of the outer element are passed over with 0; children are declined when there is
    // no group to fill.
    if (!isChild || group == nullptr) return isChild ? kItemNotHandled : 0;
    std::string child = name;
    if (child.size() > 1 && child.back() == '/') child.pop_back();
    // The child's name decides both which attributes are known and, through the effect's accessor,
    // which record of the group they land in.
    const VKTransparencyEffect *effect = VKTransparencyEffectNamed(child.c_str());
    if (effect == nullptr) return kItemNotHandled;
    // Gradient feather has stops as children, which the plain table reading below would decline
    // for lack of a child handler. The table is recognized by its address.
    if (effect->table == &kVKGradientFeatherSettingAttributes) {
      return readNamedChild([&] { return readGradientFeatherSetting(&group->gradientFeather); });
    }
    return readNamedChild(
        [&] { return readAttributeTable(*effect->table, effect->record(group)); });
  });
  // Cleared whatever the status, so that the state set above does not carry over to the next
  // element.
  setEmptyElement(false);
  return status;
}

// Converts the current token as the row says and writes it through the row's field accessor. The
// record is untyped, so the caller has to pass the kind of record the row's table describes.
void IDMLElementReader::storeAttributeToken(const VKIDMLAttribute &row, void *record) {
  switch (row.kind) {
    case VKIDMLAttributeKind::kNumber:
      // With the percentage conversion "75" is stored as 0.75, without it as 75.
      row.field.set(record, row.conversion == kVKIDMLConvertPercentage ? tokenAsDouble() / 100
                                                                       : tokenAsDouble());
      break;
    case VKIDMLAttributeKind::kInteger:
      row.field.set(record, tokenAsInt());
      break;
    case VKIDMLAttributeKind::kEnumeration: {
      // Image resolutions take one more step, from the enumeration's code to dots per inch.
      const int32_t value = tokenAsEnum(row.table);
      row.field.set(record, row.conversion == kVKIDMLConvertImageResolution
                                ? VKImageResolutionFromIndex(value)
                                : value);
      break;
    }
    case VKIDMLAttributeKind::kBoolean:
      row.field.set(record, tokenIsTrue() ? 1 : 0);
      break;
    case VKIDMLAttributeKind::kBit:
      // The field is read before it is written, so that the bits of other rows sharing it are
      // kept.
      row.field.set(record, VKIDMLWithBit(row, row.field.get(record), tokenIsTrue()));
      break;
    case VKIDMLAttributeKind::kPoint:
      tokenAsPoint(row.field.elements(record));
      break;
    case VKIDMLAttributeKind::kColor:
    case VKIDMLAttributeKind::kConstant:
      // Written only: the reader keeps the record as it is.
      break;
    case VKIDMLAttributeKind::kText: {
      VKString **slot = row.field.text(record);
      // The record owns its string, so the old one is released before the slot takes over the new
      // one.
      VKReleaseAndNull(slot);
      *slot = row.decoding == kVKIDMLNameDecoding ? tokenAsString(nullptr)
                                                  : tokenAsPlainString(row.decoding);
      break;
    }
    case VKIDMLAttributeKind::kPathList: {
      VKArray **slot = row.field.list(record);
      // With this variant a list the record already holds wins and the token is ignored; otherwise
      // the list is replaced.
      if (row.variant == kVKIDMLPathListUnlessGiven && *slot != nullptr) break;
      readPathList(slot);
      break;
    }
  }
}

// Reads one element whose attributes are described by a table, which must fit the record. An
// attribute without a readable row is passed over with 0. Children go to the optional handler;
// without one they are reported as not handled.
int32_t IDMLElementReader::readAttributeTable(const VKIDMLAttributeTable &table, void *record,
                                              const ItemHandler &children) {
  return readElementItems(table.element, [&](const std::string &name, bool isChild) {
    if (isChild) return children ? children(name, true) : kItemNotHandled;
    const VKIDMLAttribute *row = VKIDMLAttributeNamed(table, name.c_str(), kVKIDMLAttributeRead);
    if (row != nullptr) storeAttributeToken(*row, record);
    return 0;
  });
}

int32_t IDMLElementReader::readGradientFeatherSetting(VKGradientFeatherSetting *setting) {
  return readAttributeTable(
      kVKGradientFeatherSettingAttributes, setting, [&](const std::string &name, bool) {
        // Both spellings are accepted because an empty element's name arrives with its slash.
        if (name != "OpacityGradientStop" && name != "OpacityGradientStop/") {
          return kItemNotHandled;
        }
        return readNamedChild([&] { return readOpacityGradientStop(setting); });
      });
}

int32_t IDMLElementReader::readOpacityGradientStop(VKGradientFeatherSetting *setting) {
  // IDML gives locations in percent and each stop's midpoint in percent of
  // the segment from the stop before; the model keeps locations from 0 to 1
  // and the absolute midpoint on the stop that starts the segment. A stop's
  // Self is not kept: the writer names every stop after its setting and its
  // place among the stops, so a read name would never be written.
  double location = 0;
  // The values are collected first because attributes can come in any order, and the midpoint of
  // the stop before depends on both the location and the midpoint read here. A location or opacity
  // that isn't given counts as 0.
  double opacity = 0;
  double midpoint = kEvenMidpointPercent;
  const int32_t status =
      readElementItems("OpacityGradientStop", [&](const std::string &name, bool isChild) {
        if (isChild) return kItemNotHandled;
        if (name == "Opacity")
          opacity = tokenAsDouble();
        else if (name == "Location")
          location = tokenAsDouble() / 100;
        else if (name == "Midpoint")
          midpoint = tokenAsDouble();
        return 0;
      });

  constexpr auto kStopSize = static_cast<int64_t>(sizeof(VKOpacityGradientStopRec));
  const VKData *held = setting->gradientStops.get();
  // A record copied from the defaults or a style shares their buffer: the
  // stops go to a copy of their own, so the others keep theirs.
  if (held == nullptr || held->elementSize() != kStopSize || held->retainCount() > 1) {
    // Earlier stops are carried over only when their element size is the expected one; otherwise
    // the new buffer starts empty.
    const int64_t kept = held != nullptr && held->elementSize() == kStopSize ? held->count() : 0;
    auto stops = VKRef<VKData>::adopt(new VKData(kStopSize, kept, 2, 64, true));
    if (kept > 0 && stops->bytes() != nullptr)
      std::memcpy(stops->bytes(), held->bytes(), static_cast<size_t>(kept * kStopSize));
    setting->gradientStops = stops;
  }
  VKData *stops = setting->gradientStops.get();
  // Taken before the append, so it is the index of the last earlier stop, or -1 when this is the
  // first.
  const int64_t previous = stops->count() - 1;
  auto *slot = static_cast<VKOpacityGradientStopRec *>(stops->appendElements(1, true));
  if (slot == nullptr) return status;
  slot->location = location;
  // No segment starts here until another stop follows, so the midpoint sits on the stop's own
  // location; the next call replaces it.
  slot->midpoint = location;
  slot->opacity = opacity;
  if (previous >= 0) {
    // The bytes are fetched after the append, since growing can move the buffer.
    VKOpacityGradientStopRec &before =
        reinterpret_cast<VKOpacityGradientStopRec *>(stops->bytes())[previous];
    // A stop at 0.2 followed by one at 0.6 with a midpoint of 25 gives 0.2 + 0.25 * 0.4 = 0.3.
    // With the default of 50 it would be 0.4.
    before.midpoint = before.location + midpoint / 100 * (location - before.location);
  }
  return status;
}

// Marks the record as given before any item is read, so an element without attributes counts too.
// Attributes come through the long chain below, the inset spacing through the Properties block.
int32_t IDMLElementReader::readTextFramePreference(VKTextFramePreferenceRec *preference) {
  VKTextFramePreferenceRec &record = *preference;
  record.flags |= kVKTextFramePreferenceGiven;
  auto flag = [&](uint32_t mask) { setBit(&record.flags, mask, tokenIsTrue()); };
  return readElementItems("TextFramePreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      // Any child is taken to be the Properties block, and InsetSpacing is the one property used
      // from it.
      return readPropertiesBlock("TextFramePreference", [&](VKBinaryDict *block) {
        for (int64_t index = 0; index < block->count(); ++index) {
          auto *property = static_cast<VKProperty *>(block->objectAtIndex(index));
          if (property == nullptr || !property->record.Name || !property->record.children ||
              !property->record.Name->isEqualToCString("InsetSpacing")) {
            continue;
          }
          VKBinaryDict *items = property->record.children.get();
          // The values are assigned by position, so the order of this array matters: 1, 2, 3 and 4
          // become top 1, left 2, bottom 3 and right 4.
          double *sides[] = {&record.InsetSpacing.top, &record.InsetSpacing.left,
                             &record.InsetSpacing.bottom, &record.InsetSpacing.right};
          int next = 0;
          // Values after the fourth are ignored; with fewer than four, the remaining sides keep
          // what they had.
          for (int64_t item = 0; item < items->count() && next < 4; ++item) {
            auto *entry = static_cast<VKProperty *>(items->objectAtIndex(item));
            // An entry without a value does not use up a side, as next moves only when a number is
            // stored.
            if (entry == nullptr || !entry->record.value) continue;
            setToken(entry->record.value->cString());
            *sides[next++] = tokenAsDouble();
          }
        }
      });
    }
    // Any of these names marks the auto sizing options as given, whatever the value, even "Off" or
    // "false". The test stands apart from the chain below because each name also has a field to
    // fill there.
    static const std::initializer_list<std::string_view> kAutoSizingNames = {
        "AutoSizingType",
        "AutoSizingReferencePoint",
        "UseMinimumHeightForAutoSizing",
        "MinimumHeightForAutoSizing",
        "UseMinimumWidthForAutoSizing",
        "MinimumWidthForAutoSizing",
        "UseNoLineBreaksForAutoSizing",
        "VerticalBalanceColumns"};
    if (std::find(kAutoSizingNames.begin(), kAutoSizingNames.end(), name) !=
        kAutoSizingNames.end()) {
      record.flags |= kVKTextFrameAutoSizingGiven;
    }
    // The names beginning with "Footnotes" fill the same four fields as
    // readTextFrameFootnoteOptions, so if both are read into one record, the later one wins.
    if (name == "TextColumnCount")
      record.TextColumnCount = tokenAsInt();
    else if (name == "TextColumnGutter")
      record.TextColumnGutter = tokenAsDouble();
    else if (name == "TextColumnFixedWidth")
      record.TextColumnFixedWidth = tokenAsDouble();
    else if (name == "UseFixedColumnWidth")
      flag(kVKTextFrameUseFixedColumnWidth);
    else if (name == "FirstBaselineOffset") {
      // In this and the later indexIn calls the order of the names is part of the encoding,
      // because the result is stored as the code. Inserting or moving a name would change what the
      // others are stored as.
      record.FirstBaselineOffset = indexIn(
          tokenText(),
          {"LeadingOffset", "AscentOffset", "CapHeight", "EmboxHeight", "XHeight", "FixedHeight"});
    } else if (name == "MinimumFirstBaselineOffset")
      record.MinimumFirstBaselineOffset = tokenAsDouble();
    else if (name == "VerticalJustification") {
      record.VerticalJustification =
          indexIn(tokenText(), {"TopAlign", "CenterAlign", "BottomAlign", "JustifyAlign"});
    } else if (name == "VerticalThreshold")
      record.VerticalThreshold = tokenAsDouble();
    else if (name == "IgnoreWrap")
      flag(kVKTextFrameIgnoreWrap);
    else if (name == "UseFlexibleColumnWidth")
      flag(kVKTextFrameUseFlexibleColumnWidth);
    else if (name == "TextColumnMaxWidth")
      record.TextColumnMaxWidth = tokenAsDouble();
    else if (name == "AutoSizingType") {
      record.AutoSizingType = indexIn(
          tokenText(),
          {"Off", "HeightOnly", "WidthOnly", "HeightAndWidth", "HeightAndWidthProportionally"});
    } else if (name == "AutoSizingReferencePoint") {
      record.AutoSizingReferencePoint =
          indexIn(tokenText(), {"TopLeftPoint", "TopCenterPoint", "TopRightPoint",
                                "LeftCenterPoint", "CenterPoint", "RightCenterPoint",
                                "BottomLeftPoint", "BottomCenterPoint", "BottomRightPoint"});
    } else if (name == "UseMinimumHeightForAutoSizing")
      flag(kVKTextFrameUseMinimumHeightForAutoSizing);
    else if (name == "MinimumHeightForAutoSizing")
      record.MinimumHeightForAutoSizing = tokenAsDouble();
    else if (name == "UseMinimumWidthForAutoSizing")
      flag(kVKTextFrameUseMinimumWidthForAutoSizing);
    else if (name == "MinimumWidthForAutoSizing")
      record.MinimumWidthForAutoSizing = tokenAsDouble();
    else if (name == "UseNoLineBreaksForAutoSizing")
      flag(kVKTextFrameUseNoLineBreaksForAutoSizing);
    else if (name == "VerticalBalanceColumns")
      flag(kVKTextFrameVerticalBalanceColumns);
    else if (name == "FootnotesEnableOverrides")
      record.EnableOverrides = tokenIsTrue() ? 1 : 0;
    else if (name == "FootnotesSpanAcrossColumns")
      record.SpanFootnotesAcross = tokenIsTrue() ? 1 : 0;
    else if (name == "FootnotesMinimumSpacing")
      record.MinimumSpacingOption = tokenAsDouble();
    else if (name == "FootnotesSpaceBetween")
      record.SpaceBetweenFootnotes = tokenAsDouble();
    else if (name == "ColumnRuleOverride")
      record.columnRule.ColumnRuleOverride = tokenIsTrue() ? 1 : 0;
    else if (name == "ColumnRuleOffset")
      record.columnRule.ColumnRuleOffset = tokenAsDouble();
    else if (name == "ColumnRuleTopInset")
      record.columnRule.ColumnRuleTopInset = tokenAsDouble();
    else if (name == "ColumnRuleInsetChainOverride") {
      // The column rule settings sit in a nested record, with their switches kept as 1 or 0 rather
      // than as bits in flags.
      record.columnRule.ColumnRuleInsetChainOverride = tokenIsTrue() ? 1 : 0;
    } else if (name == "ColumnRuleBottomInset")
      record.columnRule.ColumnRuleBottomInset = tokenAsDouble();
    else if (name == "ColumnRuleStrokeWidth")
      record.columnRule.ColumnRuleStrokeWidth = tokenAsDouble();
    else if (name == "ColumnRuleStrokeTint")
      record.columnRule.ColumnRuleStrokeTint = tokenAsDouble();
    else if (name == "ColumnRuleOverprintOverride") {
      record.columnRule.ColumnRuleOverprintOverride = tokenIsTrue() ? 1 : 0;
    }
    // Unknown names end here too, so an attribute without a field does not stop the reading.
    return 0;
  });
}

int32_t IDMLElementReader::readStoryPreference(VKStoryPreferenceRec *preference) {
  // Marked before any attribute: an element without attributes still gives
  // the story its options.
  preference->flags |= kVKStoryPreferenceGiven;
  return readElementItems("StoryPreference", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "OpticalMarginAlignment") {
      // The text has to be exactly "true", and the on state is stored as kOpticalMarginOn;
      // anything else stores 0.
      preference->OpticalMarginAlignment = tokenText() == "true" ? kOpticalMarginOn : 0;
    } else if (name == "OpticalMarginSize") {
      preference->OpticalMarginSize = tokenAsDouble();
    } else if (name == "FrameType") {
      // The unknown value holds the first place in this list and the two after it. Leaving it out
      // would shift the codes of the real choices.
      preference->FrameType = indexIn(tokenText(), {"Unknown", "TextFrameType", "FrameGridType"});
    } else if (name == "StoryOrientation") {
      preference->StoryOrientation = indexIn(tokenText(), {"Unknown", "Horizontal", "Vertical"});
    } else if (name == "StoryDirection") {
      preference->StoryDirection = indexIn(
          tokenText(), {"UnknownDirection", "LeftToRightDirection", "RightToLeftDirection"});
    }
    return 0;
  });
}

// Only fields whose attributes occur are written, so a setting copied from elsewhere keeps the
// rest. The three booleans are bits of one flags field and go through setBit, so none disturbs the
// others.
int32_t IDMLElementReader::readAnchoredObjectSetting(VKAnchoredObjectSettingRec *setting) {
  return readElementItems("AnchoredObjectSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "AnchoredPosition") {
      setting->AnchoredPosition = indexIn(tokenText(), {"InlinePosition", "Anchored", "AboveLine"});
    } else if (name == "SpineRelative") {
      setBit(&setting->flags, VKAnchoredObjectSettingRec::kSpineRelative, tokenIsTrue());
    } else if (name == "LockPosition") {
      setBit(&setting->flags, VKAnchoredObjectSettingRec::kLockPosition, tokenIsTrue());
    } else if (name == "PinPosition") {
      setBit(&setting->flags, VKAnchoredObjectSettingRec::kPinPosition, tokenIsTrue());
    } else if (name == "AnchorPoint") {
      setting->AnchorPoint =
          indexIn(tokenText(), {"TopLeftAnchor", "TopCenterAnchor", "TopRightAnchor",
                                "LeftCenterAnchor", "CenterAnchor", "RightCenterAnchor",
                                "BottomLeftAnchor", "BottomCenterAnchor", "BottomRightAnchor"});
    } else if (name == "HorizontalAlignment") {
      // Right comes first and left third, so these codes do not run from left to right.
      setting->HorizontalAlignment =
          indexIn(tokenText(), {"RightAlign", "CenterAlign", "LeftAlign", "TextAlign"});
    } else if (name == "HorizontalReferencePoint") {
      setting->HorizontalReferencePoint = indexIn(
          tokenText(), {"ColumnEdge", "TextFrame", "PageMargins", "PageEdge", "AnchorLocation"});
    } else if (name == "VerticalAlignment") {
      setting->VerticalAlignment = indexIn(tokenText(), {"TopAlign", "CenterAlign", "BottomAlign"});
    } else if (name == "VerticalReferencePoint") {
      // Starts with the same four names as the horizontal list and then departs from it: the fifth
      // is "LineBaseline" here and "AnchorLocation" there. The codes of the two fields are
      // therefore not interchangeable.
      setting->VerticalReferencePoint = indexIn(
          tokenText(), {"ColumnEdge", "TextFrame", "PageMargins", "PageEdge", "LineBaseline",
                        "LineXheight", "Capheight", "LineAscent", "TopOfLeading"});
    } else if (name == "AnchorXoffset") {
      setting->AnchorXoffset = tokenAsDouble();
    } else if (name == "AnchorYoffset") {
      setting->AnchorYoffset = tokenAsDouble();
    } else if (name == "AnchorSpaceAbove") {
      setting->AnchorSpaceAbove = tokenAsDouble();
    }
    return 0;
  });
}

// The mark in value is set before any item is read, so an empty element still counts. The color
// comes from the Properties block, the other options from attributes.
int32_t IDMLElementReader::readBaselineFrameGridOption(VKBaselineFrameGridRec *option) {
  option->value = 1;
  return readElementItems("BaselineFrameGridOption", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock("BaselineFrameGridOption", [&](VKBinaryDict *block) {
        // The string handed back has to be released here; without such a property the color keeps
        // its value.
        if (VKString *color = designmap::propertyValue(block, "BaselineFrameGridColor")) {
          // Copied before the release, because the name is still needed for the color lookup
          // afterwards.
          const std::string colorName(designmap::withoutIDPrefix(color->cString()));
          color->release();
          option->BaselineFrameGridColor =
              VKStockColorIDForEnumName(documentData(), colorName.c_str());
        }
      });
    }
    if (name == "UseCustomBaselineFrameGrid") {
      option->UseCustomBaselineFrameGrid = tokenIsTrue() ? 1 : 0;
    } else if (name == "StartingOffsetForBaselineFrameGrid") {
      option->StartingOffsetForBaselineFrameGrid = tokenAsDouble();
    } else if (name == "BaselineFrameGridIncrement") {
      option->BaselineFrameGridIncrement = tokenAsDouble();
    } else if (name == "BaselineFrameGridRelativeOption") {
      option->BaselineFrameGridRelativeOption =
          indexIn(tokenText(), {"TopOfPage", "TopOfMargin", "TopOfFrame", "TopOfInset"});
    }
    return 0;
  });
}

// Reads the wrap into one record and the nested contour into another. A caller that keeps no
// contour passes null, and the ContourOption child is then declined.
int32_t IDMLElementReader::readTextWrapPreference(VKTextWrapRec *wrap, VKContourRec *contour) {
  wrap->value = 1;
  return readElementItems("TextWrapPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      // Tested first because any other child is taken for the Properties block.
      if (name == "ContourOption" || name == "ContourOption/") {
        if (contour == nullptr) return kItemNotHandled;
        return readNamedChild([&] { return readContourOption(contour); });
      }
      return readPropertiesBlock("TextWrapPreference", [&](VKBinaryDict *block) {
        for (int64_t index = 0; index < block->count(); ++index) {
          auto *property = static_cast<VKProperty *>(block->objectAtIndex(index));
          // The offsets are attributes of the TextWrapOffset element itself, unlike the inset
          // spacing of a text frame, whose values are children. So the attribute list is what must
          // be present.
          if (property == nullptr || !property->record.Name || !property->record.attributes ||
              !property->record.Name->isEqualToCString("TextWrapOffset")) {
            continue;
          }
          VKArray *attributes = property->record.attributes.get();
          for (int64_t at = 0; at < attributes->count(); ++at) {
            auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(at));
            if (attribute == nullptr || !attribute->record.name || !attribute->record.value)
              continue;
            // Sides are matched by name, so their order does not matter and a side that isn't
            // given keeps its value. The text goes through the token because that is what
            // tokenAsDouble reads.
            setToken(attribute->record.value->cString());
            const VKString *side = attribute->record.name.get();
            if (side->isEqualToCString("Top"))
              wrap->TextWrapOffset.top = tokenAsDouble();
            else if (side->isEqualToCString("Left"))
              wrap->TextWrapOffset.left = tokenAsDouble();
            else if (side->isEqualToCString("Bottom"))
              wrap->TextWrapOffset.bottom = tokenAsDouble();
            else if (side->isEqualToCString("Right"))
              wrap->TextWrapOffset.right = tokenAsDouble();
          }
        }
      });
    }
    if (name == "Inverse") {
      setBit(&wrap->flags, kVKTextWrapInverse, tokenIsTrue());
    } else if (name == "ApplyToMasterPageOnly") {
      setBit(&wrap->flags, kVKTextWrapApplyToMasterPageOnly, tokenIsTrue());
    } else if (name == "TextWrapSide") {
      wrap->TextWrapSide =
          indexIn(tokenText(), {"BothSides", "LeftSide", "RightSide", "SideTowardsSpine",
                                "SideAwayFromSpine", "LargestArea"});
    } else if (name == "TextWrapMode") {
      wrap->TextWrapMode =
          indexIn(tokenText(), {"None", "JumpObjectTextWrap", "NextColumnTextWrap",
                                "BoundingBoxTextWrap", "WithinHoles", "AutoContour", "Contour",
                                "UserModified", "LeftContour", "RightContour"});
    }
    return 0;
  });
}

// Usually reached from the text wrap reader. The mark in value is set first, so a contour element
// without attributes still counts as given.
int32_t IDMLElementReader::readContourOption(VKContourRec *contour) {
  contour->value = 1;
  return readElementItems("ContourOption", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "ContourType") {
      contour->ContourType =
          indexIn(tokenText(), {"BoundingBox", "DetectEdges", "AlphaChannel", "PhotoshopPath",
                                "GraphicFrame", "SameAsClipping"});
    } else if (name == "IncludeInsideEdges") {
      contour->IncludeInsideEdges = tokenIsTrue() ? 1 : 0;
    }
    return 0;
  });
}

// Fills an attribute dictionary instead of a record: the element's schema entries decide the key
// and the type of each value. With no dictionary it returns 0 at once and reads no item.
int32_t IDMLElementReader::readFrameFittingOption(VKBinaryDict *attributes) {
  if (attributes == nullptr) return 0;
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("FrameFittingOption");
  return readElementItems("FrameFittingOption", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str());
    // Entries with a key of 0 or below are passed over. The null is the property tree record,
    // which a plain attribute does not have.
    if (entry != nullptr && entry->key > 0) setAttributeFromToken(attributes, entry, nullptr);
    return 0;
  });
}

// Returns a new list that the caller owns, empty for an empty token. The pieces are stored as they
// stand, so "%20" is not turned into a space here.
VKArray *IDMLElementReader::tokenAsStringList(int32_t split) {
  auto *list = new VKArray();
  if (tokenText().empty()) return list;
  // An escaped space implies that plain spaces separate entries, so it forces a split even when
  // split is 0. With split 0, "My File" stays one entry, while "My%20File Other" gives "My%20File"
  // and "Other".
  const bool escaped = tokenText().find("%20") != std::string::npos;
  auto add = [list](const std::string &piece) {
    auto string =
        VKRef<VKString>::adopt(new VKString(piece.data(), static_cast<int64_t>(piece.size())));
    list->addObject(string.get());
  };
  if (split == 0 && !escaped) {
    add(tokenText());
    return list;
  }
  size_t start = 0;
  // Cuts at each single space, so two in a row leave an empty entry between them: "a", "" and "b".
  for (;;) {
    const size_t space = tokenText().find(' ', start);
    if (space == std::string::npos) {
      add(tokenText().substr(start));
      return list;
    }
    add(tokenText().substr(start, space - start));
    start = space + 1;
  }
}

// With no record to fill, each item is reported as not handled, attributes included.
int32_t IDMLElementReader::readTextFrameFootnoteOptions(VKTextFramePreferenceRec *options) {
  return readElementItems("TextFrameFootnoteOptionsObject",
                          [&](const std::string &name, bool isChild) {
                            if (isChild || options == nullptr) return kItemNotHandled;
                            if (name == "EnableOverrides") {
                              options->EnableOverrides = tokenIsTrue() ? 1 : 0;
                            } else if (name == "SpanFootnotesAcross") {
                              options->SpanFootnotesAcross = tokenIsTrue() ? 1 : 0;
                            } else if (name == "MinimumSpacingOption") {
                              options->MinimumSpacingOption = tokenAsDouble();
                            } else if (name == "SpaceBetweenFootnotes") {
                              options->SpaceBetweenFootnotes = tokenAsDouble();
                            }
                            return 0;
                          });
}

int32_t IDMLElementReader::readMarginPreference(VKMarginPreference *margins) {
  if (margins == nullptr) {
    // The items are still gone through when there is nowhere to store them; the handler declines
    // each one.
    return readElementItems("MarginPreference",
                            [](const std::string &, bool) { return kItemNotHandled; });
  }
  return readAttributeTable(kVKMarginPreferenceAttributes, margins);
}

// The element name is a parameter because it is used both for the element and for its Properties
// block, and has to be that of the element being read. With story false, the alignment, view and
// character count attributes are ignored.
int32_t IDMLElementReader::readGridData(const char *elementName, VKGridDataInformationRec *grid,
                                        bool story) {
  return readElementItems(elementName, [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock(elementName, [&](VKBinaryDict *block) {
        // Adopting the string hands its reference to the grid, so it must not be released here as
        // the baseline grid's color is.
        if (VKString *font = designmap::propertyValue(block, "AppliedFont")) {
          grid->AppliedFont = VKRef<VKString>::adopt(font);
        }
      });
    }
    // The attributes read for both kinds of grid come first; the test of story then ends the chain
    // for the plain kind. A new attribute goes before or after that test accordingly. The two
    // scales are stored as fractions, "90" as 0.9.
    if (name == "FontStyle")
      grid->FontStyle = VKRef<VKString>::adopt(tokenAsString(nullptr));
    else if (name == "PointSize")
      grid->PointSize = tokenAsDouble();
    else if (name == "CharacterAki")
      grid->CharacterAki = tokenAsDouble();
    else if (name == "LineAki")
      grid->LineAki = tokenAsDouble();
    else if (name == "HorizontalScale")
      grid->HorizontalScale = tokenAsDouble() / 100;
    else if (name == "VerticalScale")
      grid->VerticalScale = tokenAsDouble() / 100;
    else if (!story)
      return 0;
    else if (name == "LineAlignment") {
      grid->LineAlignment =
          indexIn(tokenText(), {"LeftOrTopLineAlign", "CenterLineAlign", "RightOrBottomLineAlign",
                                "LeftOrTopLineJustify", "CenterLineJustify",
                                "RightOrBottomLineJustify", "FullLineJustify"});
    } else if (name == "GridAlignment") {
      grid->GridAlignment =
          indexIn(tokenText(), {"None", "AlignBaseline", "AlignEmTop", "AlignEmCenter",
                                "AlignEmBottom", "AlignICFTop", "AlignICFBottom"});
    } else if (name == "CharacterAlignment") {
      // "None" is last here but first in the grid alignment list, and the other names are ordered
      // differently too, so the same code means different things in the two fields.
      grid->CharacterAlignment =
          indexIn(tokenText(), {"AlignBaseline", "AlignEmCenter", "AlignEmBottom", "AlignEmTop",
                                "AlignICFBottom", "AlignICFTop", "None"});
    } else if (name == "GridView") {
      grid->GridView = indexIn(
          tokenText(), {"GridViewEnum", "ZnViewEnum", "AlignViewEnum", "GridAndZnViewEnum"});
    } else if (name == "CharacterCountLocation") {
      grid->CharacterCountLocation =
          indexIn(tokenText(), {"None", "TopAlign", "LeftAlign", "BottomAlign", "RightAlign"});
    } else if (name == "CharacterCountSize") {
      grid->CharacterCountSize = tokenAsDouble();
    }
    return 0;
  });
}

// A list of paths separated by spaces, each with a space inside written as
// "%2520"; an empty value or "$ID/" leaves the list as it is.
void IDMLElementReader::readPathList(VKArray **slot) {
  // Returning before the release is what keeps the present list for an empty value.
  if (tokenText().empty() || tokenText() == "$ID/") return;
  VKReleaseAndNull(slot);
  auto *list = new VKArray();
  size_t start = 0;
  // The bound includes the size itself, so a trailing space still yields a last, empty path. After
  // the final piece start is size + 1 and the loop ends.
  while (start <= tokenText().size()) {
    size_t end = tokenText().find(' ', start);
    if (end == std::string::npos) end = tokenText().size();
    std::string piece = tokenText().substr(start, end - start);
    // The search goes on behind the space just put in. "a%2520b c" gives "a b" and "c", because
    // the token is split before escaped spaces are restored.
    for (size_t at = piece.find("%2520"); at != std::string::npos;
         at = piece.find("%2520", at + 1)) {
      piece.replace(at, 5, " ");
    }
    auto path =
        VKRef<VKString>::adopt(new VKString(piece.data(), static_cast<int64_t>(piece.size())));
    // Decoded after the split, so no character produced here can be taken for a separator.
    VKDecodeSpecialCharCodes(path.get(), 1);
    list->addObject(path.get());
    start = end + 1;
  }
  *slot = list;
}

// Writes straight into the document's own record, so attributes missing from the element leave the
// present values there.
int32_t IDMLElementReader::readHTMLExportPreference() {
  return readAttributeTable(kVKHTMLExportPreferenceAttributes,
                            &documentData()->htmlExportPreference);
}

// Without an options object, attributes are accepted and dropped while children are declined.
int32_t IDMLElementReader::readObjectExportOption(VKObjectExportOptions *options) {
  return readElementItems(
      "ObjectExportOption", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return kItemNotHandled;
        if (options == nullptr) return 0;
        VKObjectExportOptionsRec &fields = options->record;
        // Set by each attribute rather than on entry, so an element without attributes does not
        // count as given, unlike a text frame or story preference.
        fields.given = 1;
        // Enumerations keep the codes of the tables the writer names them by;
        // a value no table row names gives 0.
        if (name == "AltTextSourceType") {
          // Alternative text and actual text share one source table, so equal codes mean the same
          // source in both fields.
          fields.AltTextSourceType = tokenAsEnum(vkIDMLEnumTable::kSourceType);
        } else if (name == "ActualTextSourceType") {
          fields.ActualTextSourceType = tokenAsEnum(vkIDMLEnumTable::kSourceType);
        } else if (name == "CustomAltText") {
          // The record takes over the reference to the new string.
          fields.CustomAltText = VKRef<VKString>::adopt(tokenAsString(nullptr));
        } else if (name == "CustomActualText") {
          fields.CustomActualText = VKRef<VKString>::adopt(tokenAsString(nullptr));
        } else if (name == "ApplyTagType") {
          fields.ApplyTagType = tokenAsEnum(vkIDMLEnumTable::kTagType);
        } else if (name == "PreserveAppearanceFromLayout") {
          // The record keeps whether the container is rasterized, the one
          // choice besides the default that the writer gives back.
          fields.preserveAppearance = tokenAsEnum(vkIDMLEnumTable::kPreserveAppearanceFromLayout) ==
                                              kPreserveAppearanceRasterizeContainer
                                          ? 1
                                          : 0;
        } else if (name == "CustomImageConversion") {
          // In this record value holds a real setting, not a mark that the element was present;
          // given serves for that.
          fields.value = tokenIsTrue() ? 1 : 0;
        } else if (name == "ImageConversionType") {
          fields.ImageConversionType = tokenAsEnum(vkIDMLEnumTable::kImageConversion);
        } else if (name == "CustomImageSizeOption") {
          fields.CustomImageSizeOption = tokenAsEnum(vkIDMLEnumTable::kImageSizeOption);
        } else if (name == "ImageExportResolution") {
          // In dots per inch, the unit the model keeps every export
          // resolution in and the writer turns back into "Ppi300" and the
          // rest.
          fields.resolution =
              VKImageResolutionFromIndex(tokenAsEnum(vkIDMLEnumTable::kImageResolution));
        } else if (name == "GIFOptionsPalette") {
          fields.GIFOptionsPalette = tokenAsEnum(vkIDMLEnumTable::kGIFOptionsPalette);
        } else if (name == "GIFOptionsInterlaced") {
          fields.GIFOptionsInterlaced = tokenIsTrue() ? 1 : 0;
        } else if (name == "JPEGOptionsQuality") {
          fields.JPEGOptionsQuality = tokenAsEnum(vkIDMLEnumTable::kJPEGOptionsQuality);
        } else if (name == "JPEGOptionsFormat") {
          fields.JPEGOptionsFormat = tokenAsEnum(vkIDMLEnumTable::kJPEGOptionsFormat);
        } else if (name == "ImageAlignment") {
          fields.ImageAlignment = tokenAsEnum(vkIDMLEnumTable::kImageAlignmentType);
        } else if (name == "ImageSpaceBefore") {
          fields.ImageSpaceBefore = tokenAsDouble();
        } else if (name == "ImageSpaceAfter") {
          fields.ImageSpaceAfter = tokenAsDouble();
        } else if (name == "UseImagePageBreak") {
          fields.UseImagePageBreak = tokenIsTrue() ? 1 : 0;
        } else if (name == "ImagePageBreak") {
          fields.ImagePageBreak = tokenAsEnum(vkIDMLEnumTable::kImagePageBreakType);
        } else if (name == "CustomImageAlignment") {
          fields.CustomImageAlignment = tokenIsTrue() ? 1 : 0;
        } else if (name == "SpaceUnit") {
          fields.SpaceUnit = tokenAsEnum(vkIDMLEnumTable::kSpaceUnitType);
        } else if (name == "CustomLayout") {
          fields.CustomLayout = tokenIsTrue() ? 1 : 0;
        } else if (name == "CustomLayoutType") {
          fields.CustomLayoutType = tokenAsEnum(vkIDMLEnumTable::kCustomLayoutType);
        } else if (name == "UseOriginalImage") {
          fields.UseOriginalImage = tokenIsTrue() ? 1 : 0;
        }
        // An unknown attribute ends here as well, with given already set.
        return 0;
      });
}

int32_t IDMLElementReader::readStyleExportTagMap() {
  // Nothing is kept: attributes are accepted and dropped, children declined. The call in
  // readSchemaElement serves to get past the element, and a result other than 0 ends the loop
  // there.
  return readElementItems("StyleExportTagMap", [](const std::string &, bool isChild) -> int32_t {
    return isChild ? kItemNotHandled : 0;
  });
}

}  // namespace vkReader
