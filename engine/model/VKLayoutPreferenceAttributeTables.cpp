/*
 * Describes as constant data how the attributes of five preference elements map to the fields of
 * their records. Each array entry ties an attribute name to a member through a pointer given as
 * template argument, and the tables at the end pair each array with its element name. On/off
 * attributes have no field of their own: they share the record's flags member and differ by mask.
 * The position of an entry counts, because attributes are written in array order, so moving one
 * changes the output.
 */
#include "engine/model/VKLayoutPreferenceAttributeTables.h"

#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

using Document = VKDocumentPreference;
// PagesPerDocument is tied to no field and stands as the constant "1". MasterTextFrame has two
// entries because its directions differ: the read entry names just its own bit, while the write
// entry names that bit together with kCreatePrimaryTextFrame. Merging the two would lose either
// the plain read or the condition on writing. The switches stand between the numbers, not in a
// group, to keep the written order.
constexpr VKIDMLAttribute kDocument[] = {
    VKIDMLNumber<&Document::PageHeight>("PageHeight"),
    VKIDMLNumber<&Document::PageWidth>("PageWidth"),
    VKIDMLBit<&Document::flags>("CreatePrimaryTextFrame", Document::kCreatePrimaryTextFrame),
    VKIDMLConstant("PagesPerDocument", "1"),
    VKIDMLBit<&Document::flags>("FacingPages", Document::kFacingPages),
    VKIDMLNumber<&Document::DocumentBleedTopOffset>("DocumentBleedTopOffset"),
    VKIDMLNumber<&Document::DocumentBleedBottomOffset>("DocumentBleedBottomOffset"),
    VKIDMLNumber<&Document::DocumentBleedInsideOrLeftOffset>("DocumentBleedInsideOrLeftOffset"),
    VKIDMLNumber<&Document::DocumentBleedOutsideOrRightOffset>("DocumentBleedOutsideOrRightOffset"),
    VKIDMLBit<&Document::flags>("DocumentBleedUniformSize", Document::kDocumentBleedUniformSize),
    VKIDMLNumber<&Document::SlugTopOffset>("SlugTopOffset"),
    VKIDMLNumber<&Document::SlugBottomOffset>("SlugBottomOffset"),
    VKIDMLNumber<&Document::SlugInsideOrLeftOffset>("SlugInsideOrLeftOffset"),
    VKIDMLNumber<&Document::SlugRightOrOutsideOffset>("SlugRightOrOutsideOffset"),
    VKIDMLBit<&Document::flags>("DocumentSlugUniformSize", Document::kDocumentSlugUniformSize),
    VKIDMLBit<&Document::flags>("PreserveLayoutWhenShuffling",
                                Document::kPreserveLayoutWhenShuffling),
    VKIDMLBit<&Document::flags>("AllowPageShuffle", Document::kAllowPageShuffle),
    VKIDMLBit<&Document::flags>("OverprintBlack", Document::kOverprintBlack),
    VKIDMLBit<&Document::flags>("ColumnGuideLocked", Document::kColumnGuideLocked),
    VKIDMLEnumeration<&Document::Intent>("Intent", vkIDMLEnumTable::kDocumentIntentOptions),
    VKIDMLEnumeration<&Document::PageBinding>("PageBinding", vkIDMLEnumTable::kPageBindingOptions),
    VKIDMLEnumeration<&Document::ColumnDirection>("ColumnDirection",
                                                  vkIDMLEnumTable::kHorizontalOrVertical),
    // A master text frame is written only with a primary text frame.
    VKIDMLBit<&Document::flags>("MasterTextFrame", Document::kMasterTextFrame,
                                kVKIDMLAttributeRead),
    VKIDMLBits<&Document::flags>(
        "MasterTextFrame", Document::kCreatePrimaryTextFrame | Document::kMasterTextFrame,
        Document::kCreatePrimaryTextFrame | Document::kMasterTextFrame, kVKIDMLAttributeWrite),
    VKIDMLBit<&Document::flags>("SnippetImportUsesOriginalLocation",
                                Document::kSnippetImportUsesOriginalLocation),
};

using Grid = VKGridPreference;
// BaselineViewThreshold is the one entry here with a percentage conversion, so its field and its
// attribute text need not hold the same number. The division and subdivision entries have nearly
// equal names; the attribute name and the member must be changed together.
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
    VKIDMLEnumeration<&Grid::BaselineGridRelativeOption>(
        "BaselineGridRelativeOption", vkIDMLEnumTable::kBaselineGridRelativeOption),
};

using Guide = VKGuidePreference;
// The four switches share one flags member, and the view threshold takes the same percentage
// conversion as the baseline grid's, so the two should be kept alike.
constexpr VKIDMLAttribute kGuide[] = {
    VKIDMLBit<&Guide::flags>("GuidesInBack", Guide::kGuidesInBack),
    VKIDMLBit<&Guide::flags>("GuidesShown", Guide::kGuidesShown),
    VKIDMLBit<&Guide::flags>("GuidesLocked", Guide::kGuidesLocked),
    VKIDMLBit<&Guide::flags>("GuidesSnapto", Guide::kGuidesSnapto),
    VKIDMLNumber<&Guide::RulerGuidesViewThreshold>("RulerGuidesViewThreshold")
        .converted(kVKIDMLConvertPercentage),
};

using Margin = VKMarginPreference;
// The column count is an integer entry, unlike the measurements around it. ColumnDirection uses
// the same enumeration table as the document preference, so a change to that table affects both
// elements.
constexpr VKIDMLAttribute kMargin[] = {
    VKIDMLInteger<&Margin::ColumnCount>("ColumnCount"),
    VKIDMLNumber<&Margin::ColumnGutter>("ColumnGutter"),
    VKIDMLNumber<&Margin::Top>("Top"),
    VKIDMLNumber<&Margin::Bottom>("Bottom"),
    VKIDMLNumber<&Margin::Left>("Left"),
    VKIDMLNumber<&Margin::Right>("Right"),
    VKIDMLEnumeration<&Margin::ColumnDirection>("ColumnDirection",
                                                vkIDMLEnumTable::kHorizontalOrVertical),
};

using LayoutAdjustment = VKLayoutAdjustmentPreference;
// SnapZone is the only number; the other entries are single bits of flags, so a new switch needs a
// bit that none of them uses.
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

// A const at namespace scope has internal linkage in C++ unless declared extern before, so the
// header included above is what makes these tables visible to other files.
const VKIDMLAttributeTable kVKDocumentPreferenceAttributes =
    VKIDMLTableOf("DocumentPreference", kDocument);
const VKIDMLAttributeTable kVKGridPreferenceAttributes = VKIDMLTableOf("GridPreference", kGrid);
const VKIDMLAttributeTable kVKGuidePreferenceAttributes = VKIDMLTableOf("GuidePreference", kGuide);
const VKIDMLAttributeTable kVKMarginPreferenceAttributes =
    VKIDMLTableOf("MarginPreference", kMargin);
// A further element needs the same three parts: an array of entries, a table here and an extern
// declaration in the header.
const VKIDMLAttributeTable kVKLayoutAdjustmentPreferenceAttributes =
    VKIDMLTableOf("LayoutAdjustmentPreference", kLayoutAdjustment);
