/*
 * Ties the attribute names of three preference elements to fields and flag bits of the model's
 * records. Each row pairs an XML name with a member pointer, and rows for enumerations also name
 * the table that spells their values. The arrays stay private to this file; other code reaches
 * them through the three exported tables at the end, each of which joins an array to its element
 * name.
 */
#include "engine/model/VKTextPreferenceAttributeTables.h"

#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

using Text = VKTextPreference;
// Row order is output order, so moving a row moves its attribute in the written XML. The bit rows
// share the one flags field, so each needs a mask of its own; the HarfBuzz mask, 1 << 24, is
// 16777216. SmartTextReflow is such a bit, while AddPages comes from the separate field
// smartTextReflow. KerningKeyIncrement is the only number here with a scale, 1000. Rows ending in
// from(kVersion15) apply from that version on.
constexpr VKIDMLAttribute kText[] = {
    VKIDMLBit<&Text::flags>("TypographersQuotes", Text::kTypographersQuotes),
    VKIDMLBit<&Text::flags>("HighlightHjViolations", Text::kHighlightHjViolations),
    VKIDMLBit<&Text::flags>("HighlightKeeps", Text::kHighlightKeeps),
    VKIDMLBit<&Text::flags>("HighlightSubstitutedGlyphs", Text::kHighlightSubstitutedGlyphs),
    VKIDMLBit<&Text::flags>("HighlightCustomSpacing", Text::kHighlightCustomSpacing),
    VKIDMLBit<&Text::flags>("HighlightSubstitutedFonts", Text::kHighlightSubstitutedFonts),
    VKIDMLBit<&Text::flags>("UseOpticalSize", Text::kUseOpticalSize),
    VKIDMLBit<&Text::flags>("UseParagraphLeading", Text::kUseParagraphLeading),
    VKIDMLNumber<&Text::SuperscriptSize>("SuperscriptSize"),
    VKIDMLNumber<&Text::SuperscriptPosition>("SuperscriptPosition"),
    VKIDMLNumber<&Text::SubscriptSize>("SubscriptSize"),
    VKIDMLNumber<&Text::SubscriptPosition>("SubscriptPosition"),
    VKIDMLNumber<&Text::SmallCap>("SmallCap"),
    VKIDMLNumber<&Text::LeadingKeyIncrement>("LeadingKeyIncrement"),
    VKIDMLNumber<&Text::BaselineShiftKeyIncrement>("BaselineShiftKeyIncrement"),
    VKIDMLScaledNumber<&Text::KerningKeyIncrement, 1000>("KerningKeyIncrement"),
    VKIDMLBit<&Text::flags>("ShowInvisibles", Text::kShowInvisibles),
    VKIDMLBit<&Text::flags>("JustifyTextWraps", Text::kJustifyTextWraps),
    VKIDMLBit<&Text::flags>("AbutTextToTextWrap", Text::kAbutTextToTextWrap),
    VKIDMLBit<&Text::flags>("ZOrderTextWrap", Text::kZOrderTextWrap),
    VKIDMLBit<&Text::flags>("LinkTextFilesWhenImporting", Text::kLinkTextFilesWhenImporting),
    VKIDMLBit<&Text::flags>("HighlightKinsoku", Text::kHighlightKinsoku),
    VKIDMLBit<&Text::flags>("QuoteCharactersRotatedInVertical",
                            Text::kQuoteCharactersRotatedInVertical),
    VKIDMLBit<&Text::flags>("SmartTextReflowSync", Text::kSmartTextReflowSync)
        .from(vkInDesignVersion::kVersion15),
    // The writer also sets it for a document with right-to-left languages.
    VKIDMLBit<&Text::flags>("ShapeIndicAndLatinWithHarbuzz", kVKTextPreferenceShapeWithHarfBuzz)
        .from(vkInDesignVersion::kVersion15),
    VKIDMLBit<&Text::flags>("UseNewVerticalScaling", Text::kUseNewVerticalScaling),
    VKIDMLBit<&Text::flags>("UseCidMojikumi", Text::kUseCidMojikumi),
    VKIDMLBit<&Text::flags>("HonourTextIndentsWithTextWrap", Text::kHonourTextIndentsWithTextWrap)
        .from(vkInDesignVersion::kVersion15),
    VKIDMLBit<&Text::flags>("EnableStylePreviewMode", Text::kEnableStylePreviewMode),
    VKIDMLBit<&Text::flags>("SmartTextReflow", Text::kSmartTextReflow),
    // The writer writes the first option unless smart text reflow is on.
    VKIDMLEnumeration<&Text::smartTextReflow>("AddPages", vkIDMLEnumTable::kAddPageOptions),
    VKIDMLBit<&Text::flags>("LimitToMasterTextFrames", Text::kLimitToMasterTextFrames),
    VKIDMLBit<&Text::flags>("PreserveFacingPageSpreads", Text::kPreserveFacingPageSpreads),
    VKIDMLBit<&Text::flags>("DeleteEmptyPages", Text::kDeleteEmptyPages),
};

using Dictionary = VKDictionaryPreference;
// Composition has a field of its own, while the other two rows are bits of this record's flags,
// which are separate from the text preference's flags.
constexpr VKIDMLAttribute kDictionary[] = {
    VKIDMLEnumeration<&Dictionary::Composition>("Composition", vkIDMLEnumTable::kComposeUsing),
    VKIDMLBit<&Dictionary::flags>("MergeUserDictionary", Dictionary::kMergeUserDictionary),
    VKIDMLBit<&Dictionary::flags>("RecomposeWhenChanged", Dictionary::kRecomposeWhenChanged),
};

using Anchored = VKAnchoredObjectDefault;
// Each row has its own field here; no flag word is involved.
constexpr VKIDMLAttribute kAnchored[] = {
    VKIDMLEnumeration<&Anchored::AnchorContent>("AnchorContent",
                                                vkIDMLEnumTable::kAnchorContentType),
    VKIDMLNumber<&Anchored::InitialAnchorHeight>("InitialAnchorHeight"),
    VKIDMLNumber<&Anchored::InitialAnchorWidth>("InitialAnchorWidth"),
};

}  // namespace

// A const at namespace scope is local to its file by default. The extern declarations in the
// included header are what let other files link to these tables.
const VKIDMLAttributeTable kVKTextPreferenceAttributes = VKIDMLTableOf("TextPreference", kText);
const VKIDMLAttributeTable kVKDictionaryPreferenceAttributes =
    VKIDMLTableOf("DictionaryPreference", kDictionary);
const VKIDMLAttributeTable kVKAnchoredObjectDefaultAttributes =
    VKIDMLTableOf("AnchoredObjectDefault", kAnchored);
