#include "engine/model/VKViewPreferenceAttributeTables.h"

#include <algorithm>

#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/VKFormatCodes.h"

namespace {

// The space above and below the pages, written within what IDML accepts.
double pasteboardSpace(double kept) { return std::clamp(kept, 0.0, 8640.0); }

using Pasteboard = VKPasteboardPreference;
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

}  // namespace

const VKIDMLAttributeTable kVKPasteboardPreferenceAttributes =
    VKIDMLTableOf("PasteboardPreference", kPasteboard);
