/*
 * Fills a document record with the values a new document starts from, matches page sizes against a
 * table of standard ones and turns a page number into that page's Self. VKInitDocumentDefaults
 * drives the helpers of the unnamed namespace: it settles the process-wide language type, the
 * colour base and the swatch ids first, then passes the record on. The helpers copy those ids and
 * colour offsets by value, so they must run after that, and a later change of an id or of the base
 * does not reach them. Flag words are changed bit by bit, so a bit that is not named keeps what
 * the record held.
 */
#include "engine/model/defaults/VKNewDocumentDefaults.h"

#include <cmath>
#include <new>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKSystemEnvironment.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKInDesignVersion.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/model/defaults/VKDefaultFlags.h"

namespace {

// Start value of uiColorBase. The colours of guides, grids and tags are stored as this base plus
// an offset: GridColor becomes 24 + 26 = 50.
constexpr int32_t kUIColorBase = 24;
constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;
constexpr double kA4Width = 595.275590551;
constexpr double kA4Height = 841.889763778;
// Just under one thousandth, since cutting to three decimals loses less than that. A width of
// 595.275590551 is cut to 595.275, which is 0.00059 away and matches; 595.274 is 0.00159 away and
// does not.
constexpr double kMetricTolerance = 0.0009999;
constexpr int32_t kMillimetreUnits = 4;

// One row of the size table. A size in whole points survives the cut unchanged and takes a
// tolerance of 0; a metric size has more than three decimals and needs kMetricTolerance.
struct StandardPageSize {
  int32_t index;
  double width;
  double height;
  double tolerance;
};

// The index is stored with the row because the numbers have gaps (5 and 10 are absent), so a
// position in the array is not an index. Orientation counts: 252 x 144 is index 11, while 144 x
// 252 matches no row. Values must not be 14, which is kVKCustomPageSize.
constexpr StandardPageSize kStandardPageSizes[] = {
    {0, 612, 792, 0},
    {1, 612, 1008, 0},
    {2, 792, 1224, 0},
    {3, 396, 612, 0},
    {4, 504, 612, 0},
    {6, 419.527559055, 595.275590551, kMetricTolerance},
    {7, kA4Width, kA4Height, kMetricTolerance},
    {8, 841.889763778, 1190.5511811, kMetricTolerance},
    {9, 498.897637795, 708.661417323, kMetricTolerance},
    {11, 252, 144, 0},
    {12, 340.157480315, 340.157480315, kMetricTolerance},
};

// Decides both the paper and the measurement units, which keeps the two in agreement. An unset
// language counts as English.
bool usesLetterPaper(int32_t languageType) {
  return languageType == kVKLanguageEnglish || languageType == kVKLanguageTypeUnset;
}

double cutToThousandths(double value) { return std::trunc(value * 1000) / 1000; }

// Releases the string held so far before storing the new one, so that initialising a record again
// does not leak it. A null text leaves the member null, and so does a failed allocation, because
// the nothrow form of new returns null.
void replaceString(VKString **member, const char *text) {
  VKReleaseAndNull(member);
  if (text != nullptr) *member = new (std::nothrow) VKString(text);
}

// Builds the settings in a local value and assigns it as a whole, so unlike the flag words nothing
// of the earlier transparency survives. Fields that are not set here keep what the default
// constructor gives. The black and paper swatch ids must already be in the record.
void setDefaultTransparency(VKDocumentDataRec *rec) {
  VKTransparencySettings settings;
  VKTransparencyGroup &object = settings.groups[kVKTransparencyObject];
  object.blending.opacity = 100;
  VKDropShadowSetting &shadow = object.dropShadow;
  shadow.blendMode = 1;
  shadow.opacity = 75;
  shadow.xOffset = 7;
  shadow.yOffset = 7;
  shadow.size = 5;
  // The shadows and the satin pair the black swatch with blend mode 1; the glows and the bevel
  // highlight pair the paper swatch with blend mode 2.
  shadow.effectColor = rec->blackSwatchID;
  shadow.flags = kVKDropShadowKnockedOut;
  object.feather.cornerType = 2;
  object.feather.width = 9;
  VKInnerShadowSetting &innerShadow = object.innerShadow;
  innerShadow.effectColor = rec->blackSwatchID;
  innerShadow.blendMode = 1;
  innerShadow.opacity = 75;
  innerShadow.angle = 120;
  innerShadow.distance = 7;
  innerShadow.size = 7;
  VKOuterGlowSetting &outerGlow = object.outerGlow;
  outerGlow.blendMode = 2;
  outerGlow.opacity = 75;
  outerGlow.effectColor = rec->paperSwatchID;
  outerGlow.size = 7;
  VKInnerGlowSetting &innerGlow = object.innerGlow;
  innerGlow.blendMode = 2;
  innerGlow.opacity = 75;
  innerGlow.effectColor = rec->paperSwatchID;
  innerGlow.size = 7;
  innerGlow.source = 1;
  VKBevelAndEmbossSetting &bevel = object.bevelAndEmboss;
  bevel.style = 1;
  bevel.depth = 100;
  bevel.size = 7;
  bevel.angle = 120;
  bevel.altitude = 30;
  bevel.highlightColor = rec->paperSwatchID;
  bevel.highlightBlendMode = 2;
  bevel.highlightOpacity = 75;
  bevel.shadowColor = rec->blackSwatchID;
  bevel.shadowBlendMode = 1;
  bevel.shadowOpacity = 75;
  VKSatinSetting &satin = object.satin;
  satin.effectColor = rec->blackSwatchID;
  satin.blendMode = 1;
  satin.opacity = 50;
  satin.angle = 120;
  satin.distance = 7;
  satin.size = 7;
  object.directionalFeather.followShapeMode = 1;
  // The object group is complete at this point and serves as the model for the groups from stroke
  // onwards. An effect changed on it after this loop would not reach them.
  for (int group = kVKTransparencyStroke; group < kVKTransparencyGroupCount; ++group) {
    settings.groups[group] = object;
  }
  // The assignment has to come before the copy, which reads defaultTransparency from the record;
  // the other way round, page items would get the previous settings.
  rec->defaultTransparency = settings;
  VKCopyDefaultTransparencySettings(rec);
}

// Sets the four export blocks independently of one another. Image resolution is 150 in the two
// EPUB blocks and in HTML, but 196 for publishing.
void setExportPreferences(VKDocumentDataRec *rec) {
  VKEPubExportPreference &epub = rec->ePubExportPreference;
  epub.ExportOrder = 1;
  epub.EpubCover = 1;
  epub.ImageExportResolution = 150;
  epub.ImageAlignment = 1;
  epub.JPEGOptionsQuality = 2;
  epub.JPEGOptionsFormat = 1;
  epub.Level = 5;
  // Bits 16 and 18 are given by position and add 0x50000 to the named ones. The OR leaves bits
  // outside this list as they were.
  epub.flags |= VKEPubExportPreference::kViewDocumentAfterExport |
                VKEPubExportPreference::kIncludeDocumentMetadata |
                VKEPubExportPreference::kPreserveLayoutAppearence |
                VKEPubExportPreference::kApplyImageAlignmentToAnchoredObjectSettings |
                VKEPubExportPreference::kIncludeCSSDefinition |
                VKEPubExportPreference::kPreserveLocalOverride |
                VKEPubExportPreference::kEmbedFont | VKEPubExportPreference::kFormat | (1u << 16) |
                (1u << 18);

  VKEPubFixedLayoutExportPreference &fixedLayout = rec->ePubFixedLayoutExportPreference;
  fixedLayout.EpubCover = 1;
  fixedLayout.ImageExportResolution = 150;
  fixedLayout.JPEGOptionsFormat = 1;
  fixedLayout.JPEGOptionsQuality = 2;
  fixedLayout.Level = 5;

  VKPublishExportPreference &publish = rec->publishExportPreference;
  publish.PublishFormat = 1;
  publish.ImageExportResolution = 196;
  publish.PublishCover = 1;

  VKHTMLExportPreference &html = rec->htmlExportPreference;
  html.ExportOrder = 1;
  html.ImageExportOption = 1;
  html.ImageExportResolution = 150;
  html.ImageAlignment = 1;
  html.JPEGOptionsQuality = 2;
  html.JPEGOptionsFormat = 1;
  html.Level = 5;
  // Written although it is zero, so that a value held from before does not outlive the
  // initialisation.
  html.UseSVGAs = 0;
  html.flags |= VKHTMLExportPreference::kViewDocumentAfterExport |
                VKHTMLExportPreference::kApplyImageAlignmentToAnchoredObjectSettings |
                VKHTMLExportPreference::kIncludeCSSDefinition |
                VKHTMLExportPreference::kPreserveLocalOverride |
                VKHTMLExportPreference::kLinkToJavascript |
                VKHTMLExportPreference::kGenerateCascadeStyleSheet |
                VKHTMLExportPreference::kIncludeClassesInHTML;
}

// The parameter u is the record's uiColorBase. With the usual 24 the tag colours become 43 for
// stories, 40 for tables, 47 for images and 38 for cells.
void setXMLPreferences(VKDocumentDataRec *rec, int32_t u) {
  VKXMLPreference &xml = rec->xmlPreference;
  // The tag names are released and left null; a new document has tag colours but no tag name
  // strings. Nulling the members also makes a second run harmless.
  VKReleaseAndNull(&xml.DefaultStoryTagName);
  VKReleaseAndNull(&xml.DefaultTableTagName);
  VKReleaseAndNull(&xml.DefaultImageTagName);
  VKReleaseAndNull(&xml.DefaultCellTagName);
  xml.DefaultStoryTagColor = u + 19;
  xml.DefaultTableTagColor = u + 16;
  xml.DefaultImageTagColor = u + 23;
  xml.DefaultCellTagColor = u + 14;
  // Bits 1, 3, 6 and 8 together are 0x14A.
  rec->xmlImportPreference.flags |= (1u << 1) | (1u << 3) | (1u << 6) | (1u << 8);
  rec->xmlImportPreference.ImportStyle = 1;
  rec->xmlExportPreference.flags |= 1u << 3;
  rec->xmlExportPreference.JPEGOptionsQuality = 1;
  rec->xmlExportPreference.ExportUntaggedTablesFormat = 1;
  rec->xmlExportPreference.resolution = 72;
  rec->exportForWebPreference.JPEGOptionsQuality = 1;
  rec->transparencyPreference.BlendingSpace = 3;
  // The same 120 and 30 that setDefaultTransparency writes into the effects as angle and altitude.
  // They are separate literals, so changing one place does not change the other.
  rec->transparencyPreference.GlobalLightAngle = 120;
  rec->transparencyPreference.GlobalLightAltitude = 30;
}

// These are the document's own options, and VKInitPageItemRecord derives those of new items from
// them. It clears the fixed column width bit set here, so the document and its items differ in
// that bit.
void setTextFramePreference(VKDocumentDataRec *rec) {
  VKTextFramePreferenceRec &frame = rec->textFramePreference;
  frame.flags |= kVKTextFrameUseFixedColumnWidth;
  frame.TextColumnCount = 1;
  frame.TextColumnGutter = 12;
  frame.TextColumnFixedWidth = 144;
  frame.FirstBaselineOffset = 1;
  frame.AutoSizingReferencePoint = 4;
  frame.MinimumSpacingOption = 12;
  frame.SpaceBetweenFootnotes = 6;
  frame.columnRule.ColumnRuleInsetChainOverride = 1;
  frame.columnRule.ColumnRuleStrokeWidth = 1;
  // Copies the id, 11 for a new document, so blackSwatchID must have been set before this helper
  // runs.
  frame.columnRule.ColumnRuleStrokeColor = rec->blackSwatchID;
  frame.columnRule.ColumnRuleStrokeType = kVKSolidStrokeType;
  frame.columnRule.ColumnRuleStrokeTint = 100;
}

// Covers the dictionary, endnote and story blocks as well as the text preferences; none of them
// depends on the language, the swatch ids or the colour base.
void setTextPreferences(VKDocumentDataRec *rec) {
  VKTextPreference &text = rec->textPreference;
  text.flags |= VKTextPreference::kTypographersQuotes |
                VKTextPreference::kHighlightSubstitutedFonts | VKTextPreference::kUseOpticalSize |
                VKTextPreference::kHonourTextIndentsWithTextWrap |
                VKTextPreference::kAbutTextToTextWrap | VKTextPreference::kZOrderTextWrap |
                VKTextPreference::kLinkTextFilesWhenImporting |
                VKTextPreference::kQuoteCharactersRotatedInVertical |
                VKTextPreference::kSmartTextReflow | VKTextPreference::kLimitToMasterTextFrames;
  // Needs a step of its own, because the OR above cannot take away a bit that the record already
  // had.
  text.flags &= ~VKTextPreference::kUseParagraphLeading;
  text.SuperscriptSize = 58.3;
  text.SuperscriptPosition = 33.3;
  text.SubscriptSize = 58.3;
  text.SubscriptPosition = 33.3;
  text.SmallCap = 70;
  text.LeadingKeyIncrement = 2;
  text.BaselineShiftKeyIncrement = 2;
  text.KerningKeyIncrement = 0.02;
  rec->dictionaryPreference.Composition = 2;
  rec->dictionaryPreference.flags |= VKDictionaryPreference::kRecomposeWhenChanged;

  rec->endnoteOption.StartEndnoteNumberAt = 1;
  rec->endnoteOption.EndnoteMarkerPositioning = 1;
  rec->endnoteOption.ScopeValue = 1;
  rec->endnoteOption.FrameCreateOption = 1;

  VKStoryPreferenceRec &story = rec->storyPreference;
  story.OpticalMarginAlignment = 0;
  story.OpticalMarginSize = 12;
  story.FrameType = 1;
  story.StoryOrientation = 1;
  story.StoryDirection = 1;
  story.flags |= 1u << 1;
}

// The anchored object values repeat those of VKInitAnchoredObjectSettingRecord, which sets them on
// a single setting; a change to one list has to be made in the other to keep them equal.
void setAnchoringAndFootnotes(VKDocumentDataRec *rec) {
  rec->anchoredObjectDefault.AnchorContent = 2;
  rec->anchoredObjectDefault.InitialAnchorWidth = 72;
  rec->anchoredObjectDefault.InitialAnchorHeight = 72;
  VKAnchoredObjectSettingRec &anchored = rec->anchoredObjectSetting;
  anchored.flags |= VKAnchoredObjectSettingRec::kPinPosition;
  anchored.AnchorPoint = 8;
  anchored.HorizontalAlignment = 2;
  anchored.HorizontalReferencePoint = 1;
  anchored.VerticalAlignment = 0;
  anchored.VerticalReferencePoint = 4;
  // Of the baseline frame grid option just these three fields are written; the custom grid switch
  // and the starting offset keep what they held. New page items take a copy of the option through
  // VKDocumentBaselineFrameGrid.
  rec->baselineFrameGridOption.BaselineFrameGridRelativeOption = 3;
  rec->baselineFrameGridOption.BaselineFrameGridIncrement = 12;
  rec->baselineFrameGridOption.BaselineFrameGridColor = 0;

  VKFootnoteOption &footnote = rec->footnoteOption;
  // Goes through replaceString because the member owns its string, and the previous one has to be
  // released when the record is initialised again.
  replaceString(&footnote.separatorText, "\t");
  footnote.StartAt = 1;
  footnote.flags |= VKFootnoteOption::kRuleOn | VKFootnoteOption::kContinuingRuleOn |
                    VKFootnoteOption::kEnableStraddling;
  footnote.RuleLineWeight = 1;
  footnote.RuleTint = 100;
  footnote.RuleGapTint = 100;
  footnote.RuleWidth = 8640;
  footnote.ContinuingRuleLineWeight = 1;
  footnote.ContinuingRuleTint = 100;
  footnote.ContinuingRuleGapTint = 100;
  footnote.ContinuingRuleWidth = 8640;
  footnote.RuleType = kVKSolidStrokeType;
  footnote.RuleColor = -2;
  footnote.RuleGapColor = -1;
  footnote.ContinuingRuleType = kVKSolidStrokeType;
  footnote.ContinuingRuleColor = -2;
  footnote.ContinuingRuleGapColor = -1;
}

// The language type chooses the paper, where no size is set, and the units; u is the base for the
// guide and grid colours.
void setPageAndLayout(VKDocumentDataRec *rec, int32_t languageType, int32_t u) {
  VKDocumentPreference &document = rec->documentPreference;
  // One missing side replaces both: 500 x 0 under French becomes 595.275590551 x 841.889763778. A
  // size with both sides set is kept, whatever the language.
  if (document.PageWidth == 0 || document.PageHeight == 0) {
    const bool letter = usesLetterPaper(languageType);
    document.PageWidth = letter ? kLetterWidth : kA4Width;
    document.PageHeight = letter ? kLetterHeight : kA4Height;
  }
  // Runs for a kept size too, and may snap it: 595.2759 x 841.8898 turns into the exact size of
  // index 7. It has to follow the fallback above, or a new document would be matched with a zero
  // size.
  document.standardPageSize = VKMatchStandardPageSize(&document.PageWidth, &document.PageHeight);
  // VKInitSpreadRecord reads two of these bits later: facing pages widens the pasteboard by a page
  // width, and page shuffling is handed on to the spread.
  document.flags |=
      VKDocumentPreference::kFacingPages | VKDocumentPreference::kPreserveLayoutWhenShuffling |
      VKDocumentPreference::kAllowPageShuffle | VKDocumentPreference::kOverprintBlack |
      VKDocumentPreference::kColumnGuideLocked | VKDocumentPreference::kDocumentBleedUniformSize;
  document.flags &= ~(VKDocumentPreference::kCreatePrimaryTextFrame |
                      VKDocumentPreference::kSnippetImportUsesOriginalLocation);
  document.Intent = 0;
  document.PageBinding = 1;
  // With the usual base of 24 the margin guides get 29 and the column guides 38.
  document.MarginGuideColor = u + 5;
  document.ColumnGuideColor = u + 14;

  VKMarginPreference &margins = rec->marginPreference;
  margins.ColumnCount = 1;
  margins.ColumnGutter = 12;
  // Half an inch at 72 points to the inch. The page item setup in the record initialisers copies
  // these four margins.
  margins.Top = margins.Bottom = margins.Left = margins.Right = 36;

  VKGridPreference &grid = rec->gridPreference;
  grid.HorizontalGridlineDivision = 72;
  grid.VerticalGridlineDivision = 72;
  grid.HorizontalGridSubdivision = 8;
  grid.VerticalGridSubdivision = 8;
  grid.flags |= VKGridPreference::kGridsInBack;
  grid.BaselineStart = 36;
  grid.BaselineDivision = 12;
  grid.BaselineViewThreshold = 0.75;
  grid.GridColor = u + 26;
  grid.BaselineColor = u;

  VKGuidePreference &guides = rec->guidePreference;
  guides.flags |= VKGuidePreference::kGuidesShown | VKGuidePreference::kGuidesSnapto;
  guides.RulerGuidesViewThreshold = 0.05;
  guides.RulerGuidesColor = u + 6;

  VKPasteboardPreference &pasteboard = rec->pasteboardPreference;
  pasteboard.PasteboardMargins[0] = -1;
  pasteboard.PasteboardMargins[1] = 72;
  // Has to stay above zero to take effect: VKInitSpreadRecord replaces a value of zero or less
  // with its own 72.
  pasteboard.MinimumSpaceAboveAndBelow = 72;
  pasteboard.PreviewBackgroundColor = u + 26;
  pasteboard.BleedGuideColor = u + 30;
  pasteboard.SlugGuideColor = u + 28;

  VKViewPreference &view = rec->viewPreference;
  view.PointsPerInch = 72;
  view.HorizontalCustomPoints = 12;
  view.VerticalCustomPoints = 12;
  view.GuideSnaptoZone = 4;
  view.CursorKeyIncrement = 1;
  // Follows the language and not the page size: a kept size of 612 x 792 under German still gets
  // millimetres.
  const int32_t units = usesLetterPaper(languageType) ? 0 : kMillimetreUnits;
  view.HorizontalMeasurementUnits = units;
  view.VerticalMeasurementUnits = units;
  view.PrintDialogMeasurementUnits = units;
  view.flags |= VKViewPreference::kShowRulers | VKViewPreference::kShowFrameEdges |
                VKViewPreference::kShowNotes | (1u << 4) | (1u << 5);
  // As an unsigned int the complement is 0xFFFFFFF7; cut to a byte it is 0xF7, which clears bit 3
  // and keeps the other seven bits of that byte.
  view.flags &= static_cast<uint8_t>(~(1u << 3));

  rec->indexOptions.flags |= (1u << 0) | (1u << 3);
  rec->indexOptions.IndexFormat = 0;
  rec->FrameFittingOption = 4;
}

// Used for the layout grid and the story grid alike, so both start out equal; a value meant for
// one of them must be set after this call.
void setGridData(VKGridDataInformationRec *grid) {
  grid->PointSize = 12;
  grid->LineAki = 9;
  grid->VerticalScale = 1;
  grid->HorizontalScale = 1;
  grid->LineAlignment = 3;
  grid->GridAlignment = 3;
  grid->CharacterAlignment = 1;
  grid->GridView = 3;
  grid->extra[0] = 0.6;
  grid->extra[1] = 0.6;
}

// With a base of 24 the layout grid colour becomes 59.
void setCjkGrids(VKDocumentDataRec *rec, int32_t u) {
  setGridData(&rec->layoutGridDataInformation);
  setGridData(&rec->storyGridDataInformation);
  VKCjkGridPreference &cjk = rec->cjkGridPreference;
  cjk.flags |= VKCjkGridPreference::kShowAllFrameGrids | VKCjkGridPreference::kSingleLineColorMode |
               VKCjkGridPreference::kShowCharacterCount;
  cjk.MinimumScale = 0.5;
  cjk.ColorEveryNthCell = 10;
  cjk.LayoutGridColorIndex = u + 35;
}

}  // namespace

// The preference records hold the attributes of their IDML elements only.
// The values of a new document that no attribute names (the further values
// after the data merge, export, story, endnote, footnote, guide, index and
// grid blocks, the flag byte before the linked page item option, the two
// further option blocks and the compatibility block with its version bit)
// have no field to go into: no reader, writer or view reads them, and the
// package carries no element for them.
void VKInitDocumentDefaults(VKDocumentDataRec *rec) {
  if (rec == nullptr) return;
  // A version of 0 counts as not yet recorded, so later documents of the same process skip this.
  if (VKOSVersion() == 0) VKRecordOSVersion();
  // A language that is already set wins over the system's. This must come before languageType is
  // read below, or the first document of a process would get its paper and units from the unset
  // value.
  if (VKLanguageType() == kVKLanguageTypeUnset) VKSetLanguageType(VKSystemLanguageType());
  VKSetUpAppRegionCode();
  const int32_t languageType = VKLanguageType();

  VKSetInDesignVersionStrings(rec);
  // Zero means unset. When a base is kept, uiColorBaseCopy is left alone as well.
  if (rec->uiColorBase == 0) {
    rec->uiColorBase = kUIColorBase;
    rec->uiColorBaseCopy = kUIColorBase;
  }
  const int32_t u = rec->uiColorBase;

  // The ids come before the helper calls because setDefaultTransparency and setTextFramePreference
  // copy the black and paper ids out of the record.
  rec->noneSwatchID = 14;
  rec->paperSwatchID = 15;
  rec->blackSwatchID = 11;
  rec->registrationSwatchID = 16;
  // The order is not ascending: position 3 holds 20 and position 5 holds 18. Sorting the list
  // would give these positions other ids.
  const int32_t standardSwatchIDs[6] = {12, 13, 17, 20, 19, 18};
  for (int index = 0; index < 6; ++index) rec->standardSwatchIDs[index] = standardSwatchIDs[index];
  const int32_t processInkIDs[4] = {7, 8, 9, 10};
  for (int index = 0; index < 4; ++index) rec->processInkIDs[index] = processInkIDs[index];
  // Repeats the paper id 15 and the black id 11 as literals; they do not follow a change of the
  // two fields above.
  const int32_t furtherSwatchIDs[4] = {15, 15, 11, 11};
  for (int index = 0; index < 4; ++index) rec->furtherSwatchIDs[index] = furtherSwatchIDs[index];
  rec->swatchReferenceValues[0] = 142;
  rec->swatchReferenceValues[1] = 142;

  rec->SolidColorIntent = 11;
  rec->AfterBlendingIntent = -1;
  rec->DefaultImageIntent = -1;
  // Four characters packed into one integer with the first in the highest byte: 0x70 is 'p', 0x72
  // is 'r'.
  rec->RGBPolicy = 0x70726573;   // "pres"
  rec->CMYKPolicy = 0x7064696C;  // "pdil"
  rec->AccurateLABSpots = 0;
  rec->AppliedMathMLFontSize = 10;
  for (double &component : rec->AppliedMathMLRgbColor) component = 0;
  rec->TintValue = 100;

  VKWatermarkPreference &watermark = rec->watermarkPreference;
  watermark.flags |= VKWatermarkPreference::kWatermarkDrawInBack;
  watermark.WatermarkFontPointSize = 48;
  watermark.WatermarkOpacity = 50;
  watermark.WatermarkHorizontalPosition = 1;
  watermark.WatermarkVerticalPosition = 1;
  watermark.WatermarkFontColor = u + 8;
  rec->linkedPageItemOption.flags |= VKLinkedPageItemOption::kWarnOnUpdateOfEditedPageItem;

  rec->dataMergeOption.flags |= VKDataMergeOption::kLinkImages;
  rec->dataMergeOption.DocumentSize = 50;
  rec->dataMergeOption.DataSourceFileType = 0;
  rec->layoutAdjustmentPreference.flags |= VKLayoutAdjustmentPreference::kAllowGraphicsToResize |
                                           VKLayoutAdjustmentPreference::kAllowRulerGuidesToMove |
                                           VKLayoutAdjustmentPreference::kIgnoreObjectOrLayerLocks;
  rec->layoutAdjustmentPreference.SnapZone = 2;

  // The transparency and text frame helpers need the swatch ids, and those given u need the colour
  // base; among themselves the helpers do not read each other's results.
  setExportPreferences(rec);
  setXMLPreferences(rec, u);
  setDefaultTransparency(rec);
  setTextFramePreference(rec);
  setTextPreferences(rec);
  setAnchoringAndFootnotes(rec);
  setPageAndLayout(rec, languageType, u);
  setCjkGrids(rec, u);
}

// Works on cut copies, so the caller's values change on a match and at no other time. A null
// pointer gives the custom index.
int32_t VKMatchStandardPageSize(double *width, double *height) {
  if (width == nullptr || height == nullptr) return kVKCustomPageSize;
  const double cutWidth = cutToThousandths(*width);
  const double cutHeight = cutToThousandths(*height);
  for (const StandardPageSize &size : kStandardPageSizes) {
    // Both sides must match the same row, and with a tolerance of 0 the cut value has to be equal.
    // A NaN fails the comparison and ends up as custom.
    if (std::fabs(cutWidth - size.width) <= size.tolerance &&
        std::fabs(cutHeight - size.height) <= size.tolerance) {
      *width = size.width;
      *height = size.height;
      return size.index;
    }
  }
  return kVKCustomPageSize;
}

// Walks spreads, then the pages of their page layer. A result equal to n can mean that no page was
// found, so a caller cannot tell the two apart by the value alone.
int32_t VKPageIDForNumber(const VKDocumentDataRec *rec, int32_t n) {
  if (rec == nullptr || rec->spreads == nullptr) return n;
  // Starts at 1 and is raised before the comparison, so the n-th page is reached at n + 1. With
  // spreads of one and two pages and n = 3, the count is 2, 3 and then 4 at the third page. For n
  // of 0 or less nothing matches and n comes back.
  int32_t count = 1;
  for (int64_t spreadIndex = 0; spreadIndex < rec->spreads->count(); ++spreadIndex) {
    const auto *spread = dynamic_cast<const VKSpread *>(rec->spreads->objectAtIndex(spreadIndex));
    // A spread without a page layer, or an entry that is no spread, adds nothing to the count.
    if (spread == nullptr || !spread->record.pageLayer) continue;
    const VKArray *pages = spread->record.pageLayer->record.items.get();
    if (pages == nullptr) continue;
    for (int64_t pageIndex = 0; pageIndex < pages->count(); ++pageIndex) {
      ++count;
      const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(pageIndex));
      // An entry that is no page item takes back its count and ends this spread; the numbering
      // goes on with the next one.
      if (page == nullptr) {
        --count;
        break;
      }
      if (count == n + 1) return page->record.Self;
    }
  }
  return n;
}

// The copy retains what it shares (the gradient stops): both settings are
// released with the record, and a shared reference left unretained would be
// released twice.
void VKCopyDefaultTransparencySettings(VKDocumentDataRec *rec) {
  // The whole value is replaced, so settings made for page items alone are lost.
  if (rec != nullptr) rec->pageItemTransparency = rec->defaultTransparency;
}
