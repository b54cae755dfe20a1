/*
 * Describes the pasteboard and view preference elements as rows that tie XML names to record
 * fields. Most rows carry a value as it stands; the exceptions are a clamped number, a constant
 * and the measurement units, which are marked for conversion.
 */
#include "engine/model/VKViewPreferenceAttributeTables.h"

#include <algorithm>

#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

// The space above and below the pages, written within what IDML accepts.
double pasteboardSpace(double kept) { return std::clamp(kept, 0.0, 8640.0); }

using Pasteboard = VKPasteboardPreference;
// The clamp turns a kept 9000 into 8640 and -5 into 0. PasteboardMargins needs two rows of the
// same name: the first only reads into the field, the second supplies the fixed text for writing.
constexpr VKIDMLAttribute kPasteboard[] = {
    VKIDMLNumber<&Pasteboard::MinimumSpaceAboveAndBelow>(
        "MinimumSpaceAboveAndBelow", kVKIDMLAttributeReadWrite, pasteboardSpace),
    // The writer writes the margins of a new document whatever was read.
    VKIDMLPoint<&Pasteboard::PasteboardMargins>("PasteboardMargins", kVKIDMLAttributeRead),
    VKIDMLConstant("PasteboardMargins", "-1 72"),
    VKIDMLBoolean<&Pasteboard::MatchPreviewBackgroundToThemeColor>(
        "MatchPreviewBackgroundToThemeColor")
        .from(vkInDesignVersion::kVersion9),
};

// A measurement units row of the field Member points to.
template <auto Member>
constexpr VKIDMLAttribute units(const char *name) {
  // Building every units row here keeps the value table and the conversion mark together, so no
  // row can miss the mark.
  return VKIDMLEnumeration<Member>(name, vkIDMLEnumTable::kMeasurementUnits)
      .converted(kVKIDMLConvertMeasurementUnits);
}

using View = VKViewPreference;
// Units rows stand between the others because the sequence is the written order; grouping them
// would reorder the output.
constexpr VKIDMLAttribute kView[] = {
    VKIDMLBit<&View::flags>("ShowNotes", View::kShowNotes),
    VKIDMLInteger<&View::GuideSnaptoZone>("GuideSnaptoZone"),
    VKIDMLNumber<&View::CursorKeyIncrement>("CursorKeyIncrement"),
    units<&View::HorizontalMeasurementUnits>("HorizontalMeasurementUnits"),
    units<&View::VerticalMeasurementUnits>("VerticalMeasurementUnits"),
    VKIDMLEnumeration<&View::RulerOrigin>("RulerOrigin", vkIDMLEnumTable::kRulerOrigin),
    VKIDMLBit<&View::flags>("ShowRulers", View::kShowRulers),
    VKIDMLBit<&View::flags>("ShowFrameEdges", View::kShowFrameEdges),
    units<&View::LineMeasurementUnits>("LineMeasurementUnits"),
    units<&View::TypographicMeasurementUnits>("TypographicMeasurementUnits"),
    units<&View::TextSizeMeasurementUnits>("TextSizeMeasurementUnits"),
    units<&View::PrintDialogMeasurementUnits>("PrintDialogMeasurementUnits"),
    units<&View::StrokeMeasurementUnits>("StrokeMeasurementUnits"),
    VKIDMLNumber<&View::PointsPerInch>("PointsPerInch"),
    VKIDMLNumber<&View::HorizontalCustomPoints>("HorizontalCustomPoints"),
    VKIDMLNumber<&View::VerticalCustomPoints>("VerticalCustomPoints"),
};

}  // namespace

// The header's extern declarations give these constants external linkage.
const VKIDMLAttributeTable kVKPasteboardPreferenceAttributes =
    VKIDMLTableOf("PasteboardPreference", kPasteboard);
const VKIDMLAttributeTable kVKViewPreferenceAttributes = VKIDMLTableOf("ViewPreference", kView);
