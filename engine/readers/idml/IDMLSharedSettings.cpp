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
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/classes/VKWrapAndContour.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;

constexpr int32_t kBevelDirectionTable = 22;
constexpr int32_t kBevelStyleTable = 23;
constexpr int32_t kBevelTechniqueTable = 24;
constexpr int32_t kBlendModeTable = 25;
constexpr int32_t kCornerTypeTable = 89;
constexpr int32_t kFeatherModeTable = 90;
constexpr int32_t kFollowShapeModeTable = 98;
constexpr int32_t kGlowTechniqueTable = 109;
constexpr int32_t kGradientTypeTable = 111;
constexpr int32_t kGlowSourceTable = 137;
constexpr int32_t kDropShadowModeTable = 229;

template <typename Bits>
void setBit(Bits *flags, uint32_t mask, bool on) {
  *flags = static_cast<Bits>(on ? (*flags | mask) : (*flags & ~mask));
}

}  // namespace

int32_t IDMLReader::readEffectSettings(VKTransparencyGroup *group) {
  std::string elementName = token_;
  if (elementName.size() > 1 && elementName.back() == '/') {
    elementName.pop_back();
    emptyElement_ = true;
  }
  const int32_t status =
      readElementItems(elementName.c_str(), [&](const std::string &name, bool isChild) {
        if (!isChild || group == nullptr) return isChild ? kItemNotHandled : 0;
        std::string child = name;
        if (child.size() > 1 && child.back() == '/') child.pop_back();
        std::function<int32_t()> reader;
        if (child == "BlendingSetting")
          reader = [&] { return readBlendingSetting(&group->blending); };
        else if (child == "DropShadowSetting")
          reader = [&] { return readDropShadowSetting(&group->dropShadow); };
        else if (child == "FeatherSetting")
          reader = [&] { return readFeatherSetting(&group->feather); };
        else if (child == "InnerShadowSetting")
          reader = [&] { return readInnerShadowSetting(&group->innerShadow); };
        else if (child == "OuterGlowSetting")
          reader = [&] { return readOuterGlowSetting(&group->outerGlow); };
        else if (child == "InnerGlowSetting")
          reader = [&] { return readInnerGlowSetting(&group->innerGlow); };
        else if (child == "BevelAndEmbossSetting")
          reader = [&] { return readBevelAndEmbossSetting(&group->bevelAndEmboss); };
        else if (child == "SatinSetting")
          reader = [&] { return readSatinSetting(&group->satin); };
        else if (child == "DirectionalFeatherSetting") {
          reader = [&] { return readDirectionalFeatherSetting(&group->directionalFeather); };
        } else if (child == "GradientFeatherSetting") {
          reader = [&] { return readGradientFeatherSetting(&group->gradientFeather); };
        }
        if (!reader) return kItemNotHandled;
        return readNamedChild(reader);
      });
  emptyElement_ = false;
  return status;
}

int32_t IDMLReader::readBlendingSetting(VKBlendingSetting *setting) {
  return readElementItems("BlendingSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "BlendMode")
      setting->blendMode = tokenAsEnum(kBlendModeTable);
    else if (name == "Opacity")
      setting->opacity = tokenAsDouble();
    else if (name == "KnockoutGroup")
      setBit(&setting->flags, kVKBlendingKnockoutGroup, tokenIsTrue());
    else if (name == "IsolateBlending")
      setBit(&setting->flags, kVKBlendingIsolateBlending, tokenIsTrue());
    return 0;
  });
}

int32_t IDMLReader::readDropShadowSetting(VKDropShadowSetting *setting) {
  return readElementItems("DropShadowSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "Distance")
      setting->distance = tokenAsDouble();
    else if (name == "Angle")
      setting->angle = tokenAsDouble();
    else if (name == "Mode")
      setting->mode = tokenAsEnum(kDropShadowModeTable);
    else if (name == "BlendMode")
      setting->blendMode = tokenAsEnum(kBlendModeTable);
    else if (name == "Opacity")
      setting->opacity = tokenAsDouble();
    else if (name == "XOffset")
      setting->xOffset = tokenAsDouble();
    else if (name == "YOffset")
      setting->yOffset = tokenAsDouble();
    else if (name == "Size")
      setting->size = tokenAsDouble();
    else if (name == "Noise")
      setting->noise = tokenAsDouble();
    else if (name == "Spread")
      setting->spread = tokenAsDouble();
    else if (name == "UseGlobalLight")
      setBit(&setting->flags, kVKDropShadowUseGlobalLight, tokenIsTrue());
    else if (name == "KnockedOut")
      setBit(&setting->flags, kVKDropShadowKnockedOut, tokenIsTrue());
    else if (name == "HonorOtherEffects")
      setBit(&setting->flags, kVKDropShadowHonorOtherEffects, tokenIsTrue());
    return 0;
  });
}

int32_t IDMLReader::readFeatherSetting(VKFeatherSetting *setting) {
  return readElementItems("FeatherSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "Mode")
      setting->mode = tokenAsEnum(kFeatherModeTable);
    else if (name == "CornerType")
      setting->cornerType = tokenAsEnum(kCornerTypeTable);
    else if (name == "Width")
      setting->width = tokenAsDouble();
    else if (name == "Noise")
      setting->noise = tokenAsDouble();
    else if (name == "ChokeAmount")
      setting->chokeAmount = tokenAsDouble();
    return 0;
  });
}

int32_t IDMLReader::readInnerShadowSetting(VKInnerShadowSetting *setting) {
  return readElementItems("InnerShadowSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "XOffset")
      setting->xOffset = tokenAsDouble();
    else if (name == "YOffset")
      setting->yOffset = tokenAsDouble();
    else if (name == "Applied")
      setting->applied = tokenIsTrue() ? 1 : 0;
    else if (name == "BlendMode")
      setting->blendMode = tokenAsEnum(kBlendModeTable);
    else if (name == "Opacity")
      setting->opacity = tokenAsDouble();
    else if (name == "Angle")
      setting->angle = tokenAsDouble();
    else if (name == "Distance")
      setting->distance = tokenAsDouble();
    else if (name == "UseGlobalLight")
      setting->useGlobalLight = tokenIsTrue() ? 1 : 0;
    else if (name == "ChokeAmount")
      setting->chokeAmount = tokenAsDouble();
    else if (name == "Size")
      setting->size = tokenAsDouble();
    else if (name == "Noise")
      setting->noise = tokenAsDouble();
    return 0;
  });
}

// The attributes the outer and inner glow share; false for any other.
template <typename Glow>
bool IDMLReader::readGlowAttribute(const std::string &name, Glow *setting) {
  if (name == "Applied")
    setting->applied = tokenIsTrue() ? 1 : 0;
  else if (name == "BlendMode")
    setting->blendMode = tokenAsEnum(kBlendModeTable);
  else if (name == "Opacity")
    setting->opacity = tokenAsDouble();
  else if (name == "Noise")
    setting->noise = tokenAsDouble();
  else if (name == "Technique")
    setting->technique = tokenAsEnum(kGlowTechniqueTable);
  else if (name == "Spread")
    setting->spread = tokenAsDouble();
  else if (name == "Size")
    setting->size = tokenAsDouble();
  else
    return false;
  return true;
}

int32_t IDMLReader::readOuterGlowSetting(VKOuterGlowSetting *setting) {
  return readElementItems("OuterGlowSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    readGlowAttribute(name, setting);
    return 0;
  });
}

int32_t IDMLReader::readInnerGlowSetting(VKInnerGlowSetting *setting) {
  return readElementItems("InnerGlowSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (!readGlowAttribute(name, setting) && name == "Source") {
      setting->source = tokenAsEnum(kGlowSourceTable);
    }
    return 0;
  });
}

int32_t IDMLReader::readBevelAndEmbossSetting(VKBevelAndEmbossSetting *setting) {
  return readElementItems("BevelAndEmbossSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "Applied")
      setting->applied = tokenIsTrue() ? 1 : 0;
    else if (name == "Style")
      setting->style = tokenAsEnum(kBevelStyleTable);
    else if (name == "Technique")
      setting->technique = tokenAsEnum(kBevelTechniqueTable);
    else if (name == "Depth")
      setting->depth = tokenAsDouble();
    else if (name == "Direction")
      setting->direction = tokenAsEnum(kBevelDirectionTable);
    else if (name == "Size")
      setting->size = tokenAsDouble();
    else if (name == "Soften")
      setting->soften = tokenAsDouble();
    else if (name == "Angle")
      setting->angle = tokenAsDouble();
    else if (name == "Altitude")
      setting->altitude = tokenAsDouble();
    else if (name == "UseGlobalLight")
      setting->useGlobalLight = tokenIsTrue() ? 1 : 0;
    else if (name == "HighlightBlendMode")
      setting->highlightBlendMode = tokenAsEnum(kBlendModeTable);
    else if (name == "HighlightOpacity")
      setting->highlightOpacity = tokenAsDouble();
    else if (name == "ShadowBlendMode")
      setting->shadowBlendMode = tokenAsEnum(kBlendModeTable);
    else if (name == "ShadowOpacity")
      setting->shadowOpacity = tokenAsDouble();
    return 0;
  });
}

int32_t IDMLReader::readSatinSetting(VKSatinSetting *setting) {
  return readElementItems("SatinSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "Applied")
      setting->applied = tokenIsTrue() ? 1 : 0;
    else if (name == "BlendMode")
      setting->blendMode = tokenAsEnum(kBlendModeTable);
    else if (name == "Opacity")
      setting->opacity = tokenAsDouble();
    else if (name == "Angle")
      setting->angle = tokenAsDouble();
    else if (name == "Distance")
      setting->distance = tokenAsDouble();
    else if (name == "Size")
      setting->size = tokenAsDouble();
    else if (name == "InvertEffect")
      setting->invertEffect = tokenIsTrue() ? 1 : 0;
    return 0;
  });
}

int32_t IDMLReader::readDirectionalFeatherSetting(VKDirectionalFeatherSetting *setting) {
  return readElementItems("DirectionalFeatherSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "Applied")
      setting->applied = tokenIsTrue() ? 1 : 0;
    else if (name == "LeftWidth")
      setting->leftWidth = tokenAsDouble();
    else if (name == "RightWidth")
      setting->rightWidth = tokenAsDouble();
    else if (name == "TopWidth")
      setting->topWidth = tokenAsDouble();
    else if (name == "BottomWidth")
      setting->bottomWidth = tokenAsDouble();
    else if (name == "ChokeAmount")
      setting->chokeAmount = tokenAsDouble();
    else if (name == "Angle")
      setting->angle = tokenAsDouble();
    else if (name == "FollowShapeMode")
      setting->followShapeMode = tokenAsEnum(kFollowShapeModeTable);
    else if (name == "Noise")
      setting->noise = tokenAsDouble();
    return 0;
  });
}

int32_t IDMLReader::readGradientFeatherSetting(VKGradientFeatherSetting *setting) {
  return readElementItems("GradientFeatherSetting", [&](const std::string &name, bool isChild) {
    if (isChild) {
      if (name != "OpacityGradientStop" && name != "OpacityGradientStop/") return kItemNotHandled;
      return readNamedChild([&] { return readOpacityGradientStop(setting); });
    }
    if (name == "Applied")
      setting->applied = tokenIsTrue() ? 1 : 0;
    else if (name == "Type")
      setting->type = tokenAsEnum(kGradientTypeTable);
    else if (name == "Angle")
      setting->angle = tokenAsDouble();
    else if (name == "Length")
      setting->length = tokenAsDouble();
    else if (name == "GradientStart")
      tokenAsPoint(setting->gradientStart);
    else if (name == "HiliteAngle")
      setting->hiliteAngle = tokenAsDouble();
    else if (name == "HiliteLength")
      setting->hiliteLength = tokenAsDouble();
    return 0;
  });
}

int32_t IDMLReader::readOpacityGradientStop(VKGradientFeatherSetting *setting) {
  if (!setting->gradientStops) {
    setting->gradientStops = VKRef<VKData>::adopt(
        new VKData(static_cast<int64_t>(sizeof(VKOpacityGradientStopRec)), 0, 2, 64, true));
  }
  VKOpacityGradientStopRec stop;
  const int32_t status =
      readElementItems("OpacityGradientStop", [&](const std::string &name, bool isChild) {
        if (isChild) return kItemNotHandled;
        if (name == "Self")
          stop.Self = tokenAsObjectID(nullptr);
        else if (name == "Opacity")
          stop.Opacity = tokenAsDouble();
        else if (name == "Location")
          stop.Location = tokenAsDouble();
        else if (name == "Midpoint")
          stop.Midpoint = tokenAsDouble();
        return 0;
      });
  if (void *slot = setting->gradientStops->appendElements(1, true))
    std::memcpy(slot, &stop, sizeof stop);
  return status;
}

int32_t IDMLReader::readTextFramePreference(VKTextFramePreferenceRec *preference) {
  VKTextFramePreferenceRec &record = *preference;
  record.flags |= kVKTextFramePreferenceGiven;
  auto flag = [&](uint32_t mask) { setBit(&record.flags, mask, tokenIsTrue()); };
  return readElementItems("TextFramePreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock("TextFramePreference", [&](VKBinaryDict *block) {
        for (int64_t index = 0; index < block->count(); ++index) {
          auto *property = static_cast<VKProperty *>(block->objectAtIndex(index));
          if (property == nullptr || !property->record.Name || !property->record.children ||
              !property->record.Name->isEqualToCString("InsetSpacing")) {
            continue;
          }
          VKBinaryDict *items = property->record.children.get();
          double *sides[] = {&record.InsetSpacing.top, &record.InsetSpacing.left,
                             &record.InsetSpacing.bottom, &record.InsetSpacing.right};
          int next = 0;
          for (int64_t item = 0; item < items->count() && next < 4; ++item) {
            auto *entry = static_cast<VKProperty *>(items->objectAtIndex(item));
            if (entry == nullptr || !entry->record.value) continue;
            setToken(entry->record.value->cString());
            *sides[next++] = tokenAsDouble();
          }
        }
      });
    }
    static const std::initializer_list<std::string_view> kAutoSizingNames = {
        "AutoSizingType", "AutoSizingReferencePoint", "UseMinimumHeightForAutoSizing", "MinimumHeightForAutoSizing",
        "UseMinimumWidthForAutoSizing", "MinimumWidthForAutoSizing", "UseNoLineBreaksForAutoSizing",
        "VerticalBalanceColumns"};
    if (std::find(kAutoSizingNames.begin(), kAutoSizingNames.end(), name) != kAutoSizingNames.end()) {
      record.flags |= kVKTextFrameAutoSizingGiven;
    }
    if (name == "TextColumnCount")
      record.TextColumnCount = tokenAsInt();
    else if (name == "TextColumnGutter")
      record.TextColumnGutter = tokenAsDouble();
    else if (name == "TextColumnFixedWidth")
      record.TextColumnFixedWidth = tokenAsDouble();
    else if (name == "UseFixedColumnWidth")
      flag(kVKTextFrameUseFixedColumnWidth);
    else if (name == "FirstBaselineOffset") {
      record.FirstBaselineOffset = indexIn(token_, {"LeadingOffset", "AscentOffset", "CapHeight",
                                                    "EmboxHeight", "XHeight", "FixedHeight"});
    } else if (name == "MinimumFirstBaselineOffset")
      record.MinimumFirstBaselineOffset = tokenAsDouble();
    else if (name == "VerticalJustification") {
      record.VerticalJustification =
          indexIn(token_, {"TopAlign", "CenterAlign", "BottomAlign", "JustifyAlign"});
    } else if (name == "VerticalThreshold")
      record.VerticalThreshold = tokenAsDouble();
    else if (name == "IgnoreWrap")
      flag(kVKTextFrameIgnoreWrap);
    else if (name == "UseFlexibleColumnWidth")
      flag(kVKTextFrameUseFlexibleColumnWidth);
    else if (name == "TextColumnMaxWidth")
      record.TextColumnMaxWidth = tokenAsDouble();
    else if (name == "AutoSizingType") {
      record.AutoSizingType = indexIn(token_, {"Off", "HeightOnly", "WidthOnly", "HeightAndWidth",
                                               "HeightAndWidthProportionally"});
    } else if (name == "AutoSizingReferencePoint") {
      record.AutoSizingReferencePoint =
          indexIn(token_, {"TopLeftPoint", "TopCenterPoint", "TopRightPoint", "LeftCenterPoint",
                           "CenterPoint", "RightCenterPoint", "BottomLeftPoint",
                           "BottomCenterPoint", "BottomRightPoint"});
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
    return 0;
  });
}

int32_t IDMLReader::readStoryPreference(VKStoryPreferenceRec *preference) {
  return readElementItems("StoryPreference", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "OpticalMarginAlignment") {
      preference->OpticalMarginAlignment = token_ == "true" ? kOpticalMarginOn : 0;
    } else if (name == "OpticalMarginSize") {
      preference->OpticalMarginSize = tokenAsDouble();
    } else if (name == "FrameType") {
      preference->FrameType = indexIn(token_, {"Unknown", "TextFrameType", "FrameGridType"});
    } else if (name == "StoryOrientation") {
      preference->StoryOrientation = indexIn(token_, {"Unknown", "Horizontal", "Vertical"});
    } else if (name == "StoryDirection") {
      preference->StoryDirection =
          indexIn(token_, {"UnknownDirection", "LeftToRightDirection", "RightToLeftDirection"});
    }
    return 0;
  });
}

int32_t IDMLReader::readAnchoredObjectSetting(VKAnchoredObjectSettingRec *setting) {
  return readElementItems("AnchoredObjectSetting", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "AnchoredPosition") {
      setting->AnchoredPosition = indexIn(token_, {"InlinePosition", "Anchored", "AboveLine"});
    } else if (name == "SpineRelative") {
      setBit(&setting->flags, VKAnchoredObjectSettingRec::kSpineRelative, tokenIsTrue());
    } else if (name == "LockPosition") {
      setBit(&setting->flags, VKAnchoredObjectSettingRec::kLockPosition, tokenIsTrue());
    } else if (name == "PinPosition") {
      setBit(&setting->flags, VKAnchoredObjectSettingRec::kPinPosition, tokenIsTrue());
    } else if (name == "AnchorPoint") {
      setting->AnchorPoint =
          indexIn(token_, {"TopLeftAnchor", "TopCenterAnchor", "TopRightAnchor", "LeftCenterAnchor",
                           "CenterAnchor", "RightCenterAnchor", "BottomLeftAnchor",
                           "BottomCenterAnchor", "BottomRightAnchor"});
    } else if (name == "HorizontalAlignment") {
      setting->HorizontalAlignment =
          indexIn(token_, {"RightAlign", "CenterAlign", "LeftAlign", "TextAlign"});
    } else if (name == "HorizontalReferencePoint") {
      setting->HorizontalReferencePoint =
          indexIn(token_, {"ColumnEdge", "TextFrame", "PageMargins", "PageEdge", "AnchorLocation"});
    } else if (name == "VerticalAlignment") {
      setting->VerticalAlignment = indexIn(token_, {"TopAlign", "CenterAlign", "BottomAlign"});
    } else if (name == "VerticalReferencePoint") {
      setting->VerticalReferencePoint =
          indexIn(token_, {"ColumnEdge", "TextFrame", "PageMargins", "PageEdge", "LineBaseline",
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

int32_t IDMLReader::readBaselineFrameGridOption(VKBaselineFrameGridRec *option) {
  option->value = 1;
  return readElementItems("BaselineFrameGridOption", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return readPropertiesBlock("BaselineFrameGridOption", [&](VKBinaryDict *block) {
        if (VKString *color = designmap::propertyValue(block, "BaselineFrameGridColor")) {
          const std::string colorName(designmap::withoutIDPrefix(color->cString()));
          color->release();
          option->BaselineFrameGridColor = VKStockColorIDForEnumName(dataRec, colorName.c_str());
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
          indexIn(token_, {"TopOfPage", "TopOfMargin", "TopOfFrame", "TopOfInset"});
    }
    return 0;
  });
}

int32_t IDMLReader::readTextWrapPreference(VKTextWrapRec *wrap, VKContourRec *contour) {
  wrap->value = 1;
  return readElementItems("TextWrapPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      if (name == "ContourOption" || name == "ContourOption/") {
        if (contour == nullptr) return kItemNotHandled;
        return readNamedChild([&] { return readContourOption(contour); });
      }
      return readPropertiesBlock("TextWrapPreference", [&](VKBinaryDict *block) {
        for (int64_t index = 0; index < block->count(); ++index) {
          auto *property = static_cast<VKProperty *>(block->objectAtIndex(index));
          if (property == nullptr || !property->record.Name || !property->record.attributes ||
              !property->record.Name->isEqualToCString("TextWrapOffset")) {
            continue;
          }
          VKArray *attributes = property->record.attributes.get();
          for (int64_t at = 0; at < attributes->count(); ++at) {
            auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(at));
            if (attribute == nullptr || !attribute->record.name || !attribute->record.value)
              continue;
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
          indexIn(token_, {"BothSides", "LeftSide", "RightSide", "SideTowardsSpine",
                           "SideAwayFromSpine", "LargestArea"});
    } else if (name == "TextWrapMode") {
      wrap->TextWrapMode =
          indexIn(token_, {"None", "JumpObjectTextWrap", "NextColumnTextWrap",
                           "BoundingBoxTextWrap", "WithinHoles", "AutoContour", "Contour",
                           "UserModified", "LeftContour", "RightContour"});
    }
    return 0;
  });
}

int32_t IDMLReader::readContourOption(VKContourRec *contour) {
  contour->value = 1;
  return readElementItems("ContourOption", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "ContourType") {
      contour->ContourType = indexIn(token_, {"BoundingBox", "DetectEdges", "AlphaChannel",
                                              "PhotoshopPath", "GraphicFrame", "SameAsClipping"});
    } else if (name == "IncludeInsideEdges") {
      contour->IncludeInsideEdges = tokenIsTrue() ? 1 : 0;
    }
    return 0;
  });
}

int32_t IDMLReader::readFrameFittingOption(VKBinaryDict *attributes) {
  if (attributes == nullptr) return 0;
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("FrameFittingOption");
  return readElementItems("FrameFittingOption", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str());
    if (entry != nullptr && entry->key > 0) setAttributeFromToken(attributes, entry, nullptr);
    return 0;
  });
}

VKArray *IDMLReader::tokenAsStringList(int32_t split) {
  auto *list = new VKArray();
  if (token_.empty()) return list;
  const bool escaped = token_.find("%20") != std::string::npos;
  auto add = [list](const std::string &piece) {
    auto string =
        VKRef<VKString>::adopt(new VKString(piece.data(), static_cast<int64_t>(piece.size())));
    list->addObject(string.get());
  };
  if (split == 0 && !escaped) {
    add(token_);
    return list;
  }
  size_t start = 0;
  for (;;) {
    const size_t space = token_.find(' ', start);
    if (space == std::string::npos) {
      add(token_.substr(start));
      return list;
    }
    add(token_.substr(start, space - start));
    start = space + 1;
  }
}

}  // namespace vkReader
