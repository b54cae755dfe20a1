#include "engine/model/VKLayoutPreferenceAttributeTables.h"

#include "engine/model/VKDocumentPreferences.h"

namespace {

// Enumeration-name tables.
constexpr int32_t kBaselineGridRelativeTable = 20;
constexpr int32_t kColumnDirectionTable = 119;

using Grid = VKGridPreference;
constexpr VKIDMLAttribute kGrid[] = {
    VKIDMLBit<&Grid::flags>("DocumentGridShown", Grid::kDocumentGridShown),
    VKIDMLBit<&Grid::flags>("DocumentGridSnapto", Grid::kDocumentGridSnapto),
    VKIDMLNumber<&Grid::HorizontalGridlineDivision>("HorizontalGridlineDivision"),
    VKIDMLNumber<&Grid::VerticalGridlineDivision>("VerticalGridlineDivision"),
    VKIDMLNumber<&Grid::HorizontalGridSubdivision>("HorizontalGridSubdivision"),
    VKIDMLNumber<&Grid::VerticalGridSubdivision>("VerticalGridSubdivision"),
    VKIDMLBit<&Grid::flags>("GridsInBack", Grid::kGridsInBack),
    VKIDMLBit<&Grid::flags>("BaselineGridShown", Grid::kBaselineGridShown),
    VKIDMLNumber<&Grid::BaselineStart>("BaselineStart"),
    VKIDMLNumber<&Grid::BaselineDivision>("BaselineDivision"),
    VKIDMLNumber<&Grid::BaselineViewThreshold>("BaselineViewThreshold")
        .converted(kVKIDMLConvertPercentage),
    VKIDMLEnumeration<&Grid::BaselineGridRelativeOption>("BaselineGridRelativeOption",
                                                         kBaselineGridRelativeTable),
};

using Guide = VKGuidePreference;
constexpr VKIDMLAttribute kGuide[] = {
    VKIDMLBit<&Guide::flags>("GuidesInBack", Guide::kGuidesInBack),
    VKIDMLBit<&Guide::flags>("GuidesShown", Guide::kGuidesShown),
    VKIDMLBit<&Guide::flags>("GuidesLocked", Guide::kGuidesLocked),
    VKIDMLBit<&Guide::flags>("GuidesSnapto", Guide::kGuidesSnapto),
    VKIDMLNumber<&Guide::RulerGuidesViewThreshold>("RulerGuidesViewThreshold")
        .converted(kVKIDMLConvertPercentage),
};

using Margin = VKMarginPreference;
constexpr VKIDMLAttribute kMargin[] = {
    VKIDMLInteger<&Margin::ColumnCount>("ColumnCount"),
    VKIDMLNumber<&Margin::ColumnGutter>("ColumnGutter"),
    VKIDMLNumber<&Margin::Top>("Top"),
    VKIDMLNumber<&Margin::Bottom>("Bottom"),
    VKIDMLNumber<&Margin::Left>("Left"),
    VKIDMLNumber<&Margin::Right>("Right"),
    VKIDMLEnumeration<&Margin::ColumnDirection>("ColumnDirection", kColumnDirectionTable),
};

using LayoutAdjustment = VKLayoutAdjustmentPreference;
constexpr VKIDMLAttribute kLayoutAdjustment[] = {
    VKIDMLBit<&LayoutAdjustment::flags>("EnableLayoutAdjustment",
                                        LayoutAdjustment::kEnableLayoutAdjustment),
    VKIDMLNumber<&LayoutAdjustment::SnapZone>("SnapZone"),
    VKIDMLBit<&LayoutAdjustment::flags>("AllowGraphicsToResize",
                                        LayoutAdjustment::kAllowGraphicsToResize),
    VKIDMLBit<&LayoutAdjustment::flags>("AllowRulerGuidesToMove",
                                        LayoutAdjustment::kAllowRulerGuidesToMove),
    VKIDMLBit<&LayoutAdjustment::flags>("IgnoreRulerGuideAlignments",
                                        LayoutAdjustment::kIgnoreRulerGuideAlignments),
    VKIDMLBit<&LayoutAdjustment::flags>("IgnoreObjectOrLayerLocks",
                                        LayoutAdjustment::kIgnoreObjectOrLayerLocks),
};

}  // namespace

const VKIDMLAttributeTable kVKGridPreferenceAttributes = VKIDMLTableOf("GridPreference", kGrid);
const VKIDMLAttributeTable kVKGuidePreferenceAttributes = VKIDMLTableOf("GuidePreference", kGuide);
const VKIDMLAttributeTable kVKMarginPreferenceAttributes =
    VKIDMLTableOf("MarginPreference", kMargin);
const VKIDMLAttributeTable kVKLayoutAdjustmentPreferenceAttributes =
    VKIDMLTableOf("LayoutAdjustmentPreference", kLayoutAdjustment);
