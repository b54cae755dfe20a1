/*
 * Holds a document's settings as plain records in which every field starts at zero or null, so a
 * new record is empty rather than filled with an application's usual settings. Many switches are
 * packed into flags words and tested with the enum of the same struct, while numbers, codes and
 * texts have fields of their own. The structs have no destructors and their object members are raw
 * pointers: copying a struct copies the pointers without taking references, and releasing them is
 * left to the code that owns the record.
 */
#pragma once

// The preference blocks of a document: one record per IDML preference
// element, holding that element's attributes under their IDML names. Field
// names that are IDML attribute names stand for the value of that attribute.
// Lengths are points, colours are swatch or user-interface colour ids.
//
// Object members (VKString, VKArray) belong to the document data record and
// are released with it; every other field is a plain value. The anchored
// object setting and grid records are those of the model classes.

#include <cstdint>

#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKGridDataInformation.h"

// Pointers are all this header needs; code that reads or releases through them has to include the
// full class headers.
class VKArray;
class VKString;

struct VKDataMergeOption {
  // Masks, not positions: kLinkImages with kCreateNewDocument is 2 + 8 = 10, and a switch is
  // tested with flags & mask.
  enum : uint32_t {
    kCenterImage = 1u << 0,
    kLinkImages = 1u << 1,
    kRemoveBlankLines = 1u << 2,
    kCreateNewDocument = 1u << 3,
  };
  uint32_t flags = 0;
  int32_t DocumentSize = 0;
  int32_t DataSourceFileType = 0;
  int32_t FittingOption = 0;
  VKString *DataSourceFile = nullptr;  // the path of the data source, when there is one
};

struct VKLayoutAdjustmentPreference {
  // The lowest mask is 2, not 1, and all five together make 62. Packing these switches from bit 0
  // would move each of them onto its neighbour's place.
  enum : uint32_t {
    kEnableLayoutAdjustment = 1u << 1,
    kAllowGraphicsToResize = 1u << 2,
    kAllowRulerGuidesToMove = 1u << 3,
    kIgnoreRulerGuideAlignments = 1u << 4,
    kIgnoreObjectOrLayerLocks = 1u << 5,
  };
  uint32_t flags = 0;
  double SnapZone = 0;
  // Of IDML AdjustLayoutPreference, whose switches take bits 1 to 5 of flags.
  double MinimumFontSize = 0;
  double MaximumFontSize = 0;
};

// The accessibility texts of an EPUB export, in this order: feature,
// hazard, mode, summary, mode sufficient, conforms to, certified by,
// credentials, report link; null for empty.
struct VKEpubAccessibility {
  // Indexes into texts, from 0 for kFeature to 8 for kReportLink. kTextCount must stay last,
  // because its value, 9, sizes the array; a text inserted earlier moves the index of those after
  // it.
  enum : int32_t {
    kFeature,
    kHazard,
    kMode,
    kSummary,
    kModeSufficient,
    kConformsTo,
    kCertifiedBy,
    kCredentials,
    kReportLink,
    kTextCount
  };
  // Each non-null slot holds one reference. Assigning over it would leak the old string, so the
  // block is emptied with VKReleaseStringSet before it is filled again.
  VKString *texts[kTextCount] = {};
  int32_t EpubCreatePageNavigation = 0;  // written for reflowable exports only
};

// Releases the nine texts of an accessibility block, first to last, and
// leaves each null: when the document's data goes, and before a reader reads
// the block anew.
void VKReleaseStringSet(VKEpubAccessibility *set);

// Shares many names with VKEPubFixedLayoutExportPreference but not the layout: GIF interlacing is
// a bit here and an int32_t there, and ImageExportResolution is a double here and an int32_t
// there. Values have to be carried over field by field.
struct VKEPubExportPreference {
  // The highest mask is kUseTocStyle, 1 << 14 = 16384. These positions hold for this struct only;
  // VKHTMLExportPreference gives several of the same names other bits.
  enum : uint32_t {
    kViewDocumentAfterExport = 1u << 0,
    kIncludeDocumentMetadata = 1u << 1,
    kPreserveLayoutAppearence = 1u << 2,
    kApplyImageAlignmentToAnchoredObjectSettings = 1u << 3,
    kUseImagePageBreak = 1u << 4,
    kGIFOptionsInterlaced = 1u << 5,
    kIgnoreObjectConversionSettings = 1u << 6,
    kBreakDocument = 1u << 7,
    kFootnoteFollowParagraph = 1u << 8,
    kStripSoftReturn = 1u << 9,
    kIncludeCSSDefinition = 1u << 10,
    kPreserveLocalOverride = 1u << 11,
    kEmbedFont = 1u << 12,
    kFormat = 1u << 13,
    kUseTocStyle = 1u << 14,
  };
  VKString *EpubPublisher = nullptr;
  VKString *Id = nullptr;
  int32_t ExportOrder = 0;
  int32_t EpubCover = 0;
  VKString *CoverImageFile = nullptr;
  int32_t BulletExportOption = 0;
  int32_t NumberedListExportOption = 0;
  double LeftMargin = 0;
  double RightMargin = 0;
  double TopMargin = 0;
  double BottomMargin = 0;
  uint32_t flags = 0;
  double ImagePageBreak = 0;
  double ImageExportResolution = 0;
  // This field and ImageAlignment are doubles here but int32_t in VKHTMLExportPreference, so
  // passing a value across converts it and may drop a fraction.
  double CustomImageSizeOption = 0;
  double ImageAlignment = 0;
  double ImageSpaceBefore = 0;
  double ImageSpaceAfter = 0;
  int32_t ImageConversion = 0;
  int32_t GIFOptionsPalette = 0;
  int32_t JPEGOptionsQuality = 0;
  int32_t JPEGOptionsFormat = 0;
  int32_t Level = 0;
  VKString *TocStyleName = nullptr;
  VKString *ParagraphStyleName = nullptr;
  int32_t MarginUnit = 0;
  int32_t SpaceUnit = 0;
  int32_t CSSExportOption = 0;
  // Kept apart from ExternalStyleSheets, whereas the HTML record has one list that serves for
  // both. Each of the three arrays is an owned reference of its own.
  VKArray *ExternalCSSPath = nullptr;
  VKArray *ExternalStyleSheets = nullptr;
  VKArray *Javascripts = nullptr;
  int32_t Version = 0;
  // The document metadata written into the package; null for none.
  VKString *EpubTitle = nullptr;
  VKString *EpubCreator = nullptr;
  VKString *EpubDate = nullptr;
  VKString *EpubDescription = nullptr;
  VKString *EpubRights = nullptr;
  VKString *EpubSubject = nullptr;
  int32_t FootnotePlacement = 0;
  int32_t UseSVGAs = 0;
  // Held by value, so releasing the strings above does not reach its texts; they need a
  // VKReleaseStringSet call on this block.
  VKEpubAccessibility accessibility;
};

// There is no flags word here, so the masks of VKEPubExportPreference do not apply to this record.
struct VKEPubFixedLayoutExportPreference {
  int32_t EpubCover = 0;
  int32_t ImageExportResolution = 0;
  int32_t ImageConversion = 0;
  int32_t GIFOptionsPalette = 0;
  int32_t GIFOptionsInterlaced = 0;
  int32_t JPEGOptionsFormat = 0;
  int32_t JPEGOptionsQuality = 0;
  int32_t Level = 0;
  VKArray *ExternalStyleSheets = nullptr;
  VKArray *Javascripts = nullptr;
  VKString *EpubTitle = nullptr;
  VKString *EpubCreator = nullptr;
  VKString *EpubDate = nullptr;
  VKString *EpubDescription = nullptr;
  VKString *EpubRights = nullptr;
  VKString *EpubSubject = nullptr;
  VKString *EpubPageRange = nullptr;
  int32_t EpubSpreadControlOptions = 0;
  int32_t EpubNavigationStyles = 0;
  int32_t EpubPageRangeFormat = 0;
  VKString *EpubPublisher = nullptr;
  VKString *Id = nullptr;
  VKString *CoverImageFile = nullptr;
  VKString *TocStyleName = nullptr;
  // Independent of the block in VKEPubExportPreference. Both may point to the same string provided
  // each holds its own reference, since each block releases its texts separately.
  VKEpubAccessibility accessibility;
  // Read from IDML and kept with the document; no part writes them back.
  int32_t ExportOrder = 0;
  int32_t SpaceUnit = 0;
  // An owned array even though it is not written back, so it has to be released with the others.
  VKArray *ExternalCSSPath = nullptr;
  int32_t Version = 0;
  int32_t AllowTextScalingForAnimation = 0;
};

struct VKPublishExportPreference {
  // While this is 0, zeros in the fields below are starting values and not choices read from a
  // document, so test it before relying on them.
  int32_t set = 0;  // 1 once a document's own publish settings were read
  int32_t PublishFormat = 0;
  int32_t ImageExportResolution = 0;
  int32_t PublishCover = 0;
  VKString *CoverImageFile = nullptr;
  int32_t JPEGOptionsQuality = 0;
  int32_t PublishPageRangeFormat = 0;
  int32_t ImageConversion = 0;
  int32_t GIFOptionsPalette = 0;
  int32_t PublishPdf = 0;
  VKString *PublishPageRange = nullptr;
  VKString *PublishDescription = nullptr;
  VKString *PublishFileName = nullptr;
  // The field starts as null, so code that looks for "no page" can meet null as well as an empty
  // string.
  VKString *CoverPage = nullptr;  // the page name; empty for none
};

struct VKHTMLExportPreference {
  // Not the bit order of VKEPubExportPreference, though many names match: kIncludeCSSDefinition is
  // bit 6 here and bit 10 there, and kViewDocumentAfterExport is bit 2 here and bit 0 there. Flags
  // must be translated one by one, not copied as a word. Bit 1 has no name here.
  enum : uint16_t {
    kExportSelection = 1u << 0,
    kViewDocumentAfterExport = 1u << 2,
    kApplyImageAlignmentToAnchoredObjectSettings = 1u << 3,
    kGIFOptionsInterlaced = 1u << 4,
    kIgnoreObjectConversionSettings = 1u << 5,
    kIncludeCSSDefinition = 1u << 6,
    kPreserveLocalOverride = 1u << 7,
    kLinkToJavascript = 1u << 8,
    kGenerateCascadeStyleSheet = 1u << 9,
    kIncludeClassesInHTML = 1u << 10,
  };
  // Sixteen bits are enough for the highest mask, 1 << 10 = 1024, and leave bits 11 to 15 for more
  // switches.
  uint16_t flags = 0;
  int32_t CustomImageSizeOption = 0;
  int32_t ExportOrder = 0;
  int32_t BulletExportOption = 0;
  int32_t NumberedListExportOption = 0;
  int32_t ImageExportOption = 0;
  int32_t ImageExportResolution = 0;
  // A field of its own here, but the bit kPreserveLayoutAppearence in the EPUB record.
  int32_t PreserveLayoutAppearence = 0;
  int32_t ImageAlignment = 0;
  double ImageSpaceBefore = 0;
  double ImageSpaceAfter = 0;
  int32_t ImageConversion = 0;
  int32_t GIFOptionsPalette = 0;
  int32_t JPEGOptionsQuality = 0;
  int32_t JPEGOptionsFormat = 0;
  int32_t Level = 0;
  int32_t CSSExportOption = 0;
  double LeftMargin = 0;
  double RightMargin = 0;
  double TopMargin = 0;
  double BottomMargin = 0;
  int32_t MarginUnit = 0;
  int32_t SpaceUnit = 0;
  int32_t UseSVGAs = 0;
  VKString *ServerPath = nullptr;
  VKString *ImageExtension = nullptr;  // null for ".jpg"
  // Path lists; the external style sheets also stand for the CSS paths.
  VKArray *JavascriptURL = nullptr;
  VKArray *ExternalStyleSheets = nullptr;
  VKArray *Javascripts = nullptr;
};

struct VKXMLPreference {
  VKString *DefaultStoryTagName = nullptr;
  VKString *DefaultTableTagName = nullptr;
  VKString *DefaultImageTagName = nullptr;
  VKString *DefaultCellTagName = nullptr;
  // The four colours follow the order of the four names above: story, table, image, cell. A name
  // is an owned string and its colour a plain id, so only the names need releasing.
  int32_t DefaultStoryTagColor = 0;
  int32_t DefaultTableTagColor = 0;
  int32_t DefaultImageTagColor = 0;
  int32_t DefaultCellTagColor = 0;
  int32_t DeleteElementOnContentDeletion = 0;
};

struct VKXMLImportPreference {
  // The one named switch sits at bit 6, mask 64, so flags has to be tested with the mask and not
  // as a plain yes or no.
  enum : uint16_t { kImportToSelected = 1u << 6 };
  uint16_t flags = 0;
  int32_t ImportStyle = 0;
  VKString *TransformFilename = nullptr;
  // The one transform parameter a document keeps: a key and its value.
  VKString *TransformParameterKey = nullptr;
  // Only a whole number fits here, although the key is a string.
  int32_t TransformParameterValue = 0;
};

struct VKXMLExportPreference {
  // Numbered separately from moreFlags below: a mask for one byte means nothing in the other.
  uint8_t flags = 0;
  int32_t JPEGOptionsQuality = 0;
  int32_t JPEGOptionsFormat = 0;
  int32_t ExportUntaggedTablesFormat = 0;
  double resolution = 0;
  // Bits 0 CopyFormattedImages, 1 GIFOptionsInterlaced, 2 AllowTransform.
  uint8_t moreFlags = 0;
  int32_t CopyOptimizedImages = 0;
  int32_t FileEncoding = 0;
  int32_t ImageConversion = 0;
  int32_t GIFOptionsPalette = 0;
  int32_t CharacterReferences = 0;
  VKString *PreferredBrowser = nullptr;
  VKString *TransformFilename = nullptr;
};

struct VKExportForWebPreference {
  // The masks are 1, 4 and 8, with bit 1 left out; originals with interlaced GIF make 4 + 8 = 12.
  uint8_t flags = 0;  // bit 0 copy formatted or optimised images, 2 originals, 3 interlaced GIF
  int32_t ImageConversion = 0;
  int32_t GIFOptionsPalette = 0;
  int32_t JPEGOptionsQuality = 0;
  int32_t JPEGOptionsFormat = 0;
};

struct VKTransparencyPreference {
  int32_t BlendingSpace = 0;
  double GlobalLightAngle = 0;
  double GlobalLightAltitude = 0;
};

struct VKTextPreference {
  // Twenty-four switches fill bits 0 to 23, so the value must not pass through a 16-bit variable:
  // kUseNewVerticalScaling, 1 << 16, and those after it would be lost.
  enum : uint32_t {
    kTypographersQuotes = 1u << 0,
    kHighlightHjViolations = 1u << 1,
    kHighlightKeeps = 1u << 2,
    kHighlightSubstitutedGlyphs = 1u << 3,
    kHighlightCustomSpacing = 1u << 4,
    kHighlightSubstitutedFonts = 1u << 5,
    kUseOpticalSize = 1u << 6,
    kUseParagraphLeading = 1u << 7,
    kShowInvisibles = 1u << 8,
    kJustifyTextWraps = 1u << 9,
    kHonourTextIndentsWithTextWrap = 1u << 10,
    kAbutTextToTextWrap = 1u << 11,
    kZOrderTextWrap = 1u << 12,
    kLinkTextFilesWhenImporting = 1u << 13,
    kHighlightKinsoku = 1u << 14,
    kQuoteCharactersRotatedInVertical = 1u << 15,
    kUseNewVerticalScaling = 1u << 16,
    kUseCidMojikumi = 1u << 17,
    kEnableStylePreviewMode = 1u << 18,
    kSmartTextReflow = 1u << 19,
    kLimitToMasterTextFrames = 1u << 20,
    kPreserveFacingPageSpreads = 1u << 21,
    kDeleteEmptyPages = 1u << 22,
    kSmartTextReflowSync = 1u << 23,
  };
  uint32_t flags = 0;
  // Not the kSmartTextReflow bit of flags, despite the name; writing one leaves the other
  // unchanged.
  int32_t smartTextReflow = 0;
  double SuperscriptSize = 0;
  double SuperscriptPosition = 0;
  double SubscriptSize = 0;
  double SubscriptPosition = 0;
  double SmallCap = 0;
  double LeadingKeyIncrement = 0;
  double BaselineShiftKeyIncrement = 0;
  double KerningKeyIncrement = 0;
};

struct VKDictionaryPreference {
  enum : uint8_t { kMergeUserDictionary = 1u << 0, kRecomposeWhenChanged = 1u << 1 };
  int32_t Composition = 0;
  uint8_t flags = 0;
};

struct VKEndnoteOption {
  // This record owns seven strings: four here and three among the numbers further down, which are
  // easy to miss when releasing.
  VKString *EndnoteTitle = nullptr;
  VKString *EndnoteTitleStyle = nullptr;
  VKString *EndnoteMarkerStyle = nullptr;
  VKString *EndnoteTextStyle = nullptr;
  int32_t StartEndnoteNumberAt = 0;
  // This and the next four fields are 16 bits wide, the first two signed. A wider value is cut to
  // its low 16 bits on assignment, so 65536 would be stored as 0.
  int16_t RestartEndnoteNumbering = 0;
  int16_t EndnoteMarkerPositioning = 0;
  uint16_t ScopeValue = 0;
  uint16_t FrameCreateOption = 0;
  uint16_t ShowEndnotePrefixSuffix = 0;
  int32_t TitleCheck = 0;
  int32_t EndnoteNumberingStyle = 0;  // a numbering style id
  VKString *EndnoteSeparatorText = nullptr;
  int32_t EmptyPageDeletion = 0;
  VKString *EndnotePrefix = nullptr;
  VKString *EndnoteSuffix = nullptr;
};

struct VKAnchoredObjectDefault {
  int32_t AnchorContent = 0;
  double InitialAnchorWidth = 0;
  double InitialAnchorHeight = 0;
  // Styles are numbers here, while VKFootnoteOption holds them by name, so the two cannot be
  // compared without a lookup.
  int32_t AnchoredParagraphStyle = 0;
  int32_t AnchoredObjectStyle = 0;
};

struct VKBaselineFrameGridOption {
  int32_t UseCustomBaselineFrameGrid = 0;
  double StartingOffsetForBaselineFrameGrid = 0;
  int32_t BaselineFrameGridRelativeOption = 0;
  // Starts at 0, so code that steps through grid lines by this amount must rule out zero first or
  // it would not advance.
  double BaselineFrameGridIncrement = 0;
  int32_t BaselineFrameGridColor = 0;
};

struct VKFootnoteOption {
  // The rule and the continuing rule have matching switches, but not in the same order: gap
  // overprint is bit 3 and overprint bit 4 for the first, against bits 7 and 6 for the second.
  // Shifting by three therefore maps kRuleOn to kContinuingRuleOn but swaps the other two.
  enum : uint32_t {
    kEosPlacement = 1u << 0,
    kNoSplitting = 1u << 1,
    kRuleOn = 1u << 2,
    kRuleGapOverprint = 1u << 3,
    kRuleOverprint = 1u << 4,
    kContinuingRuleOn = 1u << 5,
    kContinuingRuleOverprint = 1u << 6,
    kContinuingRuleGapOverprint = 1u << 7,
    kEnableStraddling = 1u << 8,
  };
  int32_t StartAt = 0;
  VKString *Prefix = nullptr;
  VKString *Suffix = nullptr;
  VKString *separatorText = nullptr;
  double SpaceBetween = 0;
  double Spacer = 0;
  double FootnoteFirstBaselineOffset = 0;
  double FootnoteMinimumFirstBaselineOffset = 0;
  uint32_t flags = 0;
  // Six measures of the rule, then the same six in the same order for the continuing rule; their
  // types and colours come further down.
  double RuleLineWeight = 0;
  double RuleTint = 0;
  double RuleGapTint = 0;
  double RuleLeftIndent = 0;
  double RuleWidth = 0;
  double RuleOffset = 0;
  double ContinuingRuleLineWeight = 0;
  double ContinuingRuleTint = 0;
  double ContinuingRuleGapTint = 0;
  double ContinuingRuleLeftIndent = 0;
  double ContinuingRuleWidth = 0;
  double ContinuingRuleOffset = 0;
  int32_t RestartNumbering = 0;
  int32_t ShowPrefixSuffix = 0;
  int32_t RuleType = 0;
  int32_t RuleColor = 0;
  int32_t RuleGapColor = 0;
  int32_t ContinuingRuleType = 0;
  int32_t ContinuingRuleColor = 0;
  int32_t ContinuingRuleGapColor = 0;
  VKString *FootnoteTextStyle = nullptr;    // a paragraph style name
  VKString *FootnoteMarkerStyle = nullptr;  // a character style name
  int32_t FootnoteNumberingStyle = 0;
  // Tells normal from superscript only. Subscript and ruby are noted in the two fields below, so 0
  // here does not rule them out.
  int32_t markerPosition = 0;   // 0 normal, 1 superscript
  int32_t rubyMarker = 0;       // 1 once a ruby marker was given
  int32_t subscriptMarker = 0;  // 1 once a subscript marker was given
};

struct VKDocumentPreference {
  enum : uint32_t {
    kFacingPages = 1u << 0,
    kCreatePrimaryTextFrame = 1u << 1,
    kMasterTextFrame = 1u << 2,
    kDocumentBleedUniformSize = 1u << 3,
    kDocumentSlugUniformSize = 1u << 4,
    kPreserveLayoutWhenShuffling = 1u << 5,
    kAllowPageShuffle = 1u << 6,
    kOverprintBlack = 1u << 7,
    kColumnGuideLocked = 1u << 8,
    kSnippetImportUsesOriginalLocation = 1u << 9,
  };
  // When width and height match no standard size, standardPageSize needs 14; its starting value of
  // 0 does not say custom.
  double PageWidth = 0;
  double PageHeight = 0;
  uint32_t flags = 0;
  // Setting kDocumentBleedUniformSize changes none of these four offsets, and
  // kDocumentSlugUniformSize likewise leaves the slug offsets as they are. Code that changes one
  // side of a uniform bleed has to write the other three too.
  double DocumentBleedTopOffset = 0;
  double DocumentBleedBottomOffset = 0;
  double DocumentBleedInsideOrLeftOffset = 0;
  double DocumentBleedOutsideOrRightOffset = 0;
  double SlugTopOffset = 0;
  double SlugBottomOffset = 0;
  double SlugInsideOrLeftOffset = 0;
  double SlugRightOrOutsideOffset = 0;
  int32_t Intent = 0;
  int32_t PageBinding = 0;
  int32_t ColumnDirection = 0;
  int32_t ColumnGuideColor = 0;
  int32_t MarginGuideColor = 0;
  // Index into the standard page sizes; 14 for a custom size.
  int32_t standardPageSize = 0;
};

struct VKGridPreference {
  enum : uint8_t {
    kDocumentGridShown = 1u << 0,
    kDocumentGridSnapto = 1u << 1,
    kGridsInBack = 1u << 2,
    kBaselineGridShown = 1u << 3,
  };
  uint8_t flags = 0;
  double HorizontalGridlineDivision = 0;
  double VerticalGridlineDivision = 0;
  double HorizontalGridSubdivision = 0;
  double VerticalGridSubdivision = 0;
  double BaselineStart = 0;
  // Like the other grid distances it starts at 0, so check it before dividing by it.
  double BaselineDivision = 0;
  double BaselineViewThreshold = 0;
  int32_t BaselineGridRelativeOption = 0;
  int32_t GridColor = 0;
  int32_t BaselineColor = 0;
};

struct VKGuidePreference {
  // Shown, locked and snapping together make 2 + 4 + 8 = 14.
  enum : uint8_t {
    kGuidesInBack = 1u << 0,
    kGuidesShown = 1u << 1,
    kGuidesLocked = 1u << 2,
    kGuidesSnapto = 1u << 3,
  };
  uint8_t flags = 0;
  double RulerGuidesViewThreshold = 0;
  int32_t RulerGuidesColor = 0;
};

struct VKMarginPreference {
  // Stays 0 until set, so dividing a text width among the columns needs a check first.
  int32_t ColumnCount = 0;
  double ColumnGutter = 0;
  double Top = 0;
  double Bottom = 0;
  double Left = 0;
  double Right = 0;
  // Separate from the field of the same name in VKDocumentPreference; neither follows the other.
  int32_t ColumnDirection = 0;
};

struct VKPasteboardPreference {
  double PasteboardMargins[2] = {};  // horizontal, vertical
  double MinimumSpaceAboveAndBelow = 0;
  int32_t MatchPreviewBackgroundToThemeColor = 0;
  int32_t PreviewBackgroundColor = 0;
  int32_t BleedGuideColor = 0;
  int32_t SlugGuideColor = 0;
};

struct VKViewPreference {
  enum : uint8_t { kShowRulers = 1u << 0, kShowFrameEdges = 1u << 1, kShowNotes = 1u << 2 };
  // Starts at 0, not at a usual value such as 72, so a conversion that divides by it must test it.
  double PointsPerInch = 0;
  double HorizontalCustomPoints = 0;
  double VerticalCustomPoints = 0;
  int32_t StrokeMeasurementUnits = 0;
  double GuideSnaptoZone = 0;
  double CursorKeyIncrement = 0;
  // Unit codes; 0 is points.
  int32_t HorizontalMeasurementUnits = 0;
  // Independent of the horizontal unit. As 0 is a real code, a record that was never filled looks
  // the same as one where points were chosen.
  int32_t VerticalMeasurementUnits = 0;
  int32_t RulerOrigin = 0;
  uint8_t flags = 0;
  int32_t PrintDialogMeasurementUnits = 0;
  int32_t LineMeasurementUnits = 0;
  int32_t TypographicMeasurementUnits = 0;
  int32_t TextSizeMeasurementUnits = 0;
};

struct VKLinkedPageItemOption {
  // The preserve switches are bits 2 to 6, together 4 + 8 + 16 + 32 + 64 = 124.
  enum : uint8_t {
    kUpdateLinkWhileSaving = 1u << 0,
    kWarnOnUpdateOfEditedPageItem = 1u << 1,
    kPreserveSizeAndShape = 1u << 2,
    kPreserveAppearance = 1u << 3,
    kPreserveInteractivity = 1u << 4,
    kPreserveFrameContent = 1u << 5,
    kPreserveOthers = 1u << 6,
  };
  uint8_t flags = 0;
};

struct VKIndexOptions {
  enum : uint8_t {
    kReplaceExistingIndex = 1u << 0,
    kIncludeBookDocuments = 1u << 1,
    kIncludeHiddenEntries = 1u << 2,
    kIncludeSectionHeadings = 1u << 3,
    kIncludeEmptyIndexSections = 1u << 4,
  };
  // The first of sixteen owned strings: two here, eight style names and six separators.
  VKString *Title = nullptr;
  VKString *TitleStyle = nullptr;
  uint8_t flags = 0;
  int32_t IndexFormat = 0;
  // Paragraph style names of the four levels and the section headings,
  // character style names of page numbers and cross-references; null for
  // none.
  VKString *Level1Style = nullptr;
  VKString *Level2Style = nullptr;
  VKString *Level3Style = nullptr;
  VKString *Level4Style = nullptr;
  VKString *SectionHeadingStyle = nullptr;
  VKString *PageNumberStyle = nullptr;
  VKString *CrossReferenceStyle = nullptr;
  VKString *CrossReferenceTopicStyle = nullptr;
  // Separator texts, special characters as themselves or as IDML caret
  // codes ("^t"); null for the separators of a new document.
  VKString *FollowingTopicSeparator = nullptr;
  // Null asks for the separator of a new document, so an empty string is not a substitute for it:
  // that is a separator without text.
  VKString *BetweenEntriesSeparator = nullptr;
  VKString *PageRangeSeparator = nullptr;
  VKString *BetweenPageNumbersSeparator = nullptr;
  VKString *BeforeCrossReferenceSeparator = nullptr;
  VKString *EntryEndSeparator = nullptr;
};

struct VKWatermarkPreference {
  enum : uint8_t {
    kWatermarkVisibility = 1u << 0,
    kWatermarkDoPrint = 1u << 1,
    kWatermarkDrawInBack = 1u << 2,
  };
  uint8_t flags = 0;
  VKString *WatermarkText = nullptr;
  VKString *WatermarkFontFamily = nullptr;
  VKString *WatermarkFontStyle = nullptr;
  // A whole number, while the two offsets below are doubles: 12.5 assigned here is stored as 12.
  int32_t WatermarkFontPointSize = 0;
  int32_t WatermarkOpacity = 0;
  int32_t WatermarkRotation = 0;
  int32_t WatermarkHorizontalPosition = 0;
  int32_t WatermarkVerticalPosition = 0;
  double WatermarkHorizontalOffset = 0;
  double WatermarkVerticalOffset = 0;
  int32_t WatermarkFontColor = 0;
};

struct VKCjkGridPreference {
  enum : uint8_t {
    kShowAllLayoutGrids = 1u << 0,
    kShowAllFrameGrids = 1u << 1,
    kSnapToLayoutGrid = 1u << 2,
    kSingleLineColorMode = 1u << 3,
    kICFMode = 1u << 4,
    kUseCircularCells = 1u << 5,
    kShowCharacterCount = 1u << 6,
  };
  uint8_t flags = 0;
  // Starts at 0, which must not be used as a divisor when picking out cells.
  int32_t ColorEveryNthCell = 0;
  double MinimumScale = 0;
  int32_t LayoutGridColorIndex = 0;
};
