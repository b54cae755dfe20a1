/*
 * Writes the Preferences part of an IDML package from the document's settings. writePreferences
 * opens the package element, picks one of two element orders by targetVersion, and calls one
 * writer per entry. The writers share the IDMLWriter's state: documentData as the source,
 * targetVersion for choices of order and content, and depth for nesting. A writer opens its start
 * tag, adds attributes, then either closes an empty element or goes on to a Properties block and
 * an end tag. Attributes therefore have to be complete before closeTag. Several writers read
 * documentData unchecked, relying on the null test in writePreferences.
 */
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/preferences/IDMLWriterAttributeRows.h"
#include "engine/idml_writer/values/VKEnumNormalizers.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKLayoutPreferenceAttributeTables.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKAppRegion.h"

namespace {

// The version codes used here are the major version times 256 plus the minor times 16: 9 gives
// 2304, 13 gives 3328, and 13.1 gives 3328 + 16 = 3344. Plain integer comparison thus orders them
// correctly.
constexpr int32_t kVersion9 = 2304;
constexpr int32_t kVersion13 = 3328;
constexpr int32_t kVersion13_1 = 3344;
constexpr int32_t kMeasurementUnitsTable = 164;
constexpr int32_t kRulerOriginTable = 224;
constexpr int32_t kChapterNumberSourceTable = 35;
constexpr int32_t kContinueFromPreviousDocument = 1;
constexpr int32_t kMillimeters = 4;
constexpr int32_t kCentimeters = 5;
constexpr double kMaximumPasteboardSpace = 8640;
// A snap zone of 0.25 mm in points, for metric rulers without a zone of
// their own.
constexpr const char *kMetricSnapZone = "0.70866141732283";
// Layout adjustment flag: the snap zone was set explicitly.
constexpr uint32_t kSnapZoneSet = 1u << 0;

using ElementWriter = int32_t (IDMLWriter::*)();

}  // namespace

// Closes the open start tag and writes the element's Properties, its
// colours, and its end tag.
static void writeColorProperties(IDMLWriter *writer, const char *element,
                                 std::initializer_list<std::pair<const char *, int32_t>> colors) {
  // This ends the start tag but leaves the element open, so a caller must have written every
  // attribute before calling this helper. Nothing may be added to the element afterwards, because
  // the end tag is written here too.
  writer->closeTag(false);
  writer->indent(2);
  writer->beginProperties();
  // Colours come out in the order the caller lists them. An empty list would still give a
  // Properties block, only with nothing in it.
  for (const auto &[name, color] : colors) {
    writer->indent(3);
    writer->writeColorProperty(name, color);
  }
  writer->indent(2);
  writer->endProperties();
  writer->indent(1);
  writer->endElement(element);
}

// The document's preferences that the shared frame settings writers take
// from records of the model.
static int32_t writeDocumentTextFramePreference(IDMLWriter *writer) {
  return writer->writeTextFramePreference(&writer->documentData->textFramePreference, -1);
}

static int32_t writeDocumentStoryPreference(IDMLWriter *writer) {
  return writer->writeStoryPreference(&writer->documentData->storyPreference);
}

static int32_t writeDocumentAnchoredObjectSetting(IDMLWriter *writer) {
  return writer->writeAnchoredObjectSetting(&writer->documentData->anchoredObjectSetting, nullptr);
}

// The shared writer takes a VKBaselineFrameGridRec, while the document holds a
// VKBaselineFrameGridOption, so the settings are copied field by field. The record is a local and
// its address is valid only during the call. A field added to the option reaches the output only
// if it is also copied here.
static int32_t writeDocumentBaselineFrameGridOption(IDMLWriter *writer) {
  const VKBaselineFrameGridOption &option = writer->documentData->baselineFrameGridOption;
  VKBaselineFrameGridRec grid;
  grid.value = 1;
  grid.UseCustomBaselineFrameGrid = option.UseCustomBaselineFrameGrid;
  grid.StartingOffsetForBaselineFrameGrid = option.StartingOffsetForBaselineFrameGrid;
  grid.BaselineFrameGridRelativeOption = option.BaselineFrameGridRelativeOption;
  grid.BaselineFrameGridIncrement = option.BaselineFrameGridIncrement;
  grid.BaselineFrameGridColor = option.BaselineFrameGridColor;
  return writer->writeBaselineFrameGridOption(&grid);
}

static int32_t writeDocumentTextWrapPreference(IDMLWriter *writer) {
  return writer->writeTextWrapSettings(&writer->documentData->textWrapPreference,
                                       &writer->documentData->contourOption);
}

// Unlike the neighbouring adapters, this one hands over no record from documentData: both pointers
// are null.
static int32_t writeDocumentFrameFittingOption(IDMLWriter *writer) {
  return writer->writeFrameFittingOption(nullptr, nullptr);
}

// One element of the part: a writer of its own or one of the shared
// settings writers above.
struct PreferenceElement {
  // Exactly one of the two pointers is set in an entry. The loop in writePreferences tests this
  // one first and calls the other without a check, so an entry with both null would crash.
  ElementWriter member;
  int32_t (*shared)(IDMLWriter *);
};

// Writes the whole part and returns 0 in every case; the results of the individual element writers
// are dropped, so a failure reported by one of them neither stops the loop nor reaches the caller.
int32_t IDMLWriter::writePreferences() {
  writeXMLDeclaration();
  beginPackageElement("Preferences");
  depth = 1;
  // With no document data the part still gets its declaration and an opened and closed package
  // element, just without children. The test has to come before the loop, since the writers
  // dereference documentData directly.
  if (documentData == nullptr) {
    endPackageElement("Preferences");
    return 0;
  }
  // Entries built from the adapters above, and the two transparency ones, are named once so that
  // both order lists can refer to them.
  const PreferenceElement transparency{&IDMLWriter::writeTransparencyPreference, nullptr};
  const PreferenceElement transparencyContainer{&IDMLWriter::writeTransparencyDefaultContainerObject,
                                                nullptr};
  const PreferenceElement textFrame{nullptr, writeDocumentTextFramePreference};
  const PreferenceElement story{nullptr, writeDocumentStoryPreference};
  const PreferenceElement anchored{nullptr, writeDocumentAnchoredObjectSetting};
  const PreferenceElement baselineGrid{nullptr, writeDocumentBaselineFrameGridOption};
  const PreferenceElement frameFitting{nullptr, writeDocumentFrameFittingOption};
  const PreferenceElement textWrap{nullptr, writeDocumentTextWrapPreference};
  // Wraps a member writer in an entry whose shared pointer is null, which keeps the lists below
  // short.
  auto own = [](ElementWriter member) { return PreferenceElement{member, nullptr}; };

  // DataMerge stands in order A only.
  const PreferenceElement orderA[] = {
      own(&IDMLWriter::writeXMLPreference),
      own(&IDMLWriter::writeXMLImportPreference),
      own(&IDMLWriter::writeXMLExportPreference),
      own(&IDMLWriter::writeExportForWebPreference),
      transparency,
      transparencyContainer,
      textFrame,
      own(&IDMLWriter::writeTextPreference),
      own(&IDMLWriter::writeTextDefault),
      own(&IDMLWriter::writeDictionaryPreference),
      story,
      own(&IDMLWriter::writeAnchoredObjectDefault),
      anchored,
      baselineGrid,
      own(&IDMLWriter::writeFootnoteOption),
      textWrap,
      own(&IDMLWriter::writeDocumentPreference),
      own(&IDMLWriter::writeGridPreference),
      own(&IDMLWriter::writeGuidePreference),
      own(&IDMLWriter::writeDocumentMarginPreference),
      own(&IDMLWriter::writePasteboardPreference),
      own(&IDMLWriter::writeViewPreference),
      own(&IDMLWriter::writePrintPreference),
      own(&IDMLWriter::writePrintBookletOption),
      own(&IDMLWriter::writePrintBookletPrintPreference),
      own(&IDMLWriter::writeIndexOptions),
      own(&IDMLWriter::writeIndexHeaderSetting),
      own(&IDMLWriter::writePageItemDefault),
      frameFitting,
      own(&IDMLWriter::writeButtonPreference),
      own(&IDMLWriter::writeTinDocumentDataObject),
      own(&IDMLWriter::writeLayoutGridDataInformation),
      own(&IDMLWriter::writeStoryGridDataInformation),
      own(&IDMLWriter::writeCjkGridPreference),
      own(&IDMLWriter::writeMojikumiUiPreference),
      own(&IDMLWriter::writeChapterNumberPreference),
      own(&IDMLWriter::writeDataMerge),
      own(&IDMLWriter::writeDataMergeOption),
      own(&IDMLWriter::writeLayoutAdjustmentPreference),
      own(&IDMLWriter::writeEPubFixedLayoutExportPreference),
      own(&IDMLWriter::writeEPubExportPreference),
      own(&IDMLWriter::writeHTMLExportPreference),
  };
  // Order B holds the same entries as order A apart from the one noted above, 41 against 42. An
  // element meant for all targets has to be added to both lists.
  const PreferenceElement orderB[] = {
      own(&IDMLWriter::writeButtonPreference),
      own(&IDMLWriter::writePrintPreference),
      own(&IDMLWriter::writePrintBookletOption),
      own(&IDMLWriter::writePrintBookletPrintPreference),
      own(&IDMLWriter::writePageItemDefault),
      frameFitting,
      story,
      textFrame,
      own(&IDMLWriter::writeTextPreference),
      own(&IDMLWriter::writeTextDefault),
      own(&IDMLWriter::writeDictionaryPreference),
      own(&IDMLWriter::writeAnchoredObjectDefault),
      anchored,
      baselineGrid,
      own(&IDMLWriter::writeFootnoteOption),
      textWrap,
      own(&IDMLWriter::writeMojikumiUiPreference),
      own(&IDMLWriter::writeXMLImportPreference),
      own(&IDMLWriter::writeXMLExportPreference),
      own(&IDMLWriter::writeXMLPreference),
      own(&IDMLWriter::writeExportForWebPreference),
      own(&IDMLWriter::writeIndexOptions),
      own(&IDMLWriter::writeIndexHeaderSetting),
      own(&IDMLWriter::writeTinDocumentDataObject),
      own(&IDMLWriter::writeChapterNumberPreference),
      own(&IDMLWriter::writeDocumentPreference),
      own(&IDMLWriter::writeGridPreference),
      own(&IDMLWriter::writeGuidePreference),
      own(&IDMLWriter::writeDocumentMarginPreference),
      own(&IDMLWriter::writePasteboardPreference),
      own(&IDMLWriter::writeViewPreference),
      transparency,
      transparencyContainer,
      own(&IDMLWriter::writeLayoutGridDataInformation),
      own(&IDMLWriter::writeStoryGridDataInformation),
      own(&IDMLWriter::writeCjkGridPreference),
      own(&IDMLWriter::writeDataMergeOption),
      own(&IDMLWriter::writeLayoutAdjustmentPreference),
      own(&IDMLWriter::writeEPubExportPreference),
      own(&IDMLWriter::writeHTMLExportPreference),
      own(&IDMLWriter::writeEPubFixedLayoutExportPreference),
  };
  // Element order switches at 3328, but the attribute orders inside several writers switch only at
  // 3344. A target of exactly 3328 therefore gets order B with the earlier attribute order, so the
  // two thresholds must not be merged.
  const bool laterOrder = targetVersion >= kVersion13;
  const PreferenceElement *elements = laterOrder ? orderB : orderA;
  // The lists differ in length, so the count has to be chosen by the same condition as the
  // pointer; pairing order B with order A's count would read past its end.
  const size_t count = laterOrder ? std::size(orderB) : std::size(orderA);
  for (size_t index = 0; index < count; ++index) {
    // Depth is reset for each element because a writer may leave it changed: writeTextDefault, for
    // one, assigns 3 and does not assign it back.
    depth = 1;
    if (elements[index].member) {
      (this->*elements[index].member)();
    } else {
      elements[index].shared(this);
    }
  }
  endPackageElement("Preferences");
  return 0;
}

int32_t IDMLWriter::writeDocumentPreference() {
  const VKDocumentPreference &preference = documentData->documentPreference;
  const IDMLWriterTableRows rows(kVKDocumentPreferenceAttributes, targetVersion);
  indent(1);
  beginElement("DocumentPreference");
  // Below 3344 the attributes follow the table's own order. From 3344 on the order is spelled out
  // by name, so a change to the table's attributes needs a look at this list as well.
  if (targetVersion < kVersion13_1) {
    IDMLWriteAttributeRows(this, rows.inTableOrder(), &preference);
  } else {
    IDMLWriteAttributeRows(
        this,
        rows.inOrder({"PageHeight", "PageWidth", "PagesPerDocument", "FacingPages", "DocumentBleedTopOffset",
                      "DocumentBleedBottomOffset", "DocumentBleedInsideOrLeftOffset",
                      "DocumentBleedOutsideOrRightOffset", "DocumentBleedUniformSize", "SlugTopOffset",
                      "SlugBottomOffset", "SlugInsideOrLeftOffset", "SlugRightOrOutsideOffset",
                      "DocumentSlugUniformSize", "PreserveLayoutWhenShuffling", "AllowPageShuffle",
                      "OverprintBlack", "PageBinding", "ColumnDirection", "Intent", "CreatePrimaryTextFrame",
                      "ColumnGuideLocked", "MasterTextFrame", "SnippetImportUsesOriginalLocation"}),
        &preference);
  }
  // The two colours are written as properties rather than attributes, which is why they come after
  // the rows and through the helper that also ends the element.
  writeColorProperties(this, "DocumentPreference",
                       {{"ColumnGuideColor", preference.ColumnGuideColor},
                        {"MarginGuideColor", preference.MarginGuideColor}});
  return 0;
}

int32_t IDMLWriter::writeGridPreference() {
  const VKGridPreference &grid = documentData->gridPreference;
  indent(1);
  beginElement("GridPreference");
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKGridPreferenceAttributes, targetVersion).inTableOrder(), &grid);
  writeColorProperties(this, "GridPreference",
                       {{"GridColor", grid.GridColor}, {"BaselineColor", grid.BaselineColor}});
  return 0;
}

int32_t IDMLWriter::writeGuidePreference() {
  const VKGuidePreference &guides = documentData->guidePreference;
  indent(1);
  beginElement("GuidePreference");
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKGuidePreferenceAttributes, targetVersion).inTableOrder(), &guides);
  writeColorProperties(this, "GuidePreference", {{"RulerGuidesColor", guides.RulerGuidesColor}});
  return 0;
}

int32_t IDMLWriter::writeDocumentMarginPreference() {
  indent(1);
  beginElement("MarginPreference");
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKMarginPreferenceAttributes, targetVersion).inTableOrder(),
      &documentData->marginPreference);
  closeTag(true);
  return 0;
}

int32_t IDMLWriter::writePasteboardPreference() {
  const VKPasteboardPreference &pasteboard = documentData->pasteboardPreference;
  // Keeps the stored space within 0 to 8640: -5 becomes 0, 72 stays 72, and 9000 becomes 8640.
  // Both version branches below write this limited value.
  const double space =
      std::clamp(pasteboard.MinimumSpaceAboveAndBelow, 0.0, kMaximumPasteboardSpace);
  // The margins are fixed and not read from the document; only the vertical space, the background
  // match and the colours come from the model.
  const double margins[2] = {-1, 72};
  indent(1);
  beginElement("PasteboardPreference");
  // The branches write the same two attributes and differ only in which comes first.
  if (targetVersion < kVersion13_1) {
    writeNumberListAttribute("PasteboardMargins", margins, 2);
    writeNumberAttribute("MinimumSpaceAboveAndBelow", space);
  } else {
    writeNumberAttribute("MinimumSpaceAboveAndBelow", space);
    writeNumberListAttribute("PasteboardMargins", margins, 2);
  }
  // Targets below 2304 get no such attribute at all, rather than a default value.
  if (targetVersion >= kVersion9) {
    writeBoolAttribute("MatchPreviewBackgroundToThemeColor",
                       pasteboard.MatchPreviewBackgroundToThemeColor);
  }
  writeColorProperties(this, "PasteboardPreference",
                       {{"PreviewBackgroundColor", pasteboard.PreviewBackgroundColor},
                        {"BleedGuideColor", pasteboard.BleedGuideColor},
                        {"SlugGuideColor", pasteboard.SlugGuideColor}});
  return 0;
}

// Runs the region setup before each read, so a caller need not arrange for it earlier. Both
// writeViewPreference and writeLayoutAdjustmentPreference depend on this when they normalize
// measurement units.
int32_t IDMLWriter::applicationRegionCode() {
  VKSetUpAppRegionCode();
  return VKAppRegionCode();
}

int32_t IDMLWriter::writeViewPreference() {
  const VKViewPreference &view = documentData->viewPreference;
  // A document read from PDF has no ruler units of its own.
  const bool withUnits = documentData->documentType != kVKDocumentTypePDF;
  const int32_t region = applicationRegionCode();
  // Leaves the attribute out entirely when the document came from PDF, and otherwise writes the
  // code normalized for the region. All unit attributes go through here; RulerOrigin does not, so
  // it is written for PDF documents too.
  auto units = [&](const char *name, int32_t code) {
    if (withUnits) {
      writeEnumAttribute(name, kMeasurementUnitsTable, VKNormalizeMeasurementUnits(code, region));
    }
  };
  // The model keeps one setting for the line, typographic and text size
  // units: points.
  auto furtherUnits = [&] {
    units("LineMeasurementUnits", 0);
    units("TypographicMeasurementUnits", 0);
    units("TextSizeMeasurementUnits", 0);
    units("PrintDialogMeasurementUnits", view.PrintDialogMeasurementUnits);
  };
  indent(1);
  beginElement("ViewPreference");
  // Both branches write the same set of attributes. From 3344 on, ShowNotes moves to the front,
  // while the stroke units, points per inch and custom points move to the end. A new attribute has
  // to be placed in both branches.
  if (targetVersion < kVersion13_1) {
    writeNumberAttribute("PointsPerInch", view.PointsPerInch);
    writeNumberAttribute("HorizontalCustomPoints", view.HorizontalCustomPoints);
    writeNumberAttribute("VerticalCustomPoints", view.VerticalCustomPoints);
    units("StrokeMeasurementUnits", view.StrokeMeasurementUnits);
    // The cast cuts any fraction off toward zero, so a zone of 4.7 would be written as 4.
    writeIntAttribute("GuideSnaptoZone", static_cast<int32_t>(view.GuideSnaptoZone));
    writeNumberAttribute("CursorKeyIncrement", view.CursorKeyIncrement);
    units("HorizontalMeasurementUnits", view.HorizontalMeasurementUnits);
    units("VerticalMeasurementUnits", view.VerticalMeasurementUnits);
    writeEnumAttribute("RulerOrigin", kRulerOriginTable, view.RulerOrigin);
    writeBoolAttribute("ShowRulers", view.flags & VKViewPreference::kShowRulers);
    writeBoolAttribute("ShowFrameEdges", view.flags & VKViewPreference::kShowFrameEdges);
    furtherUnits();
    writeBoolAttribute("ShowNotes", view.flags & VKViewPreference::kShowNotes);
  } else {
    writeBoolAttribute("ShowNotes", view.flags & VKViewPreference::kShowNotes);
    writeIntAttribute("GuideSnaptoZone", static_cast<int32_t>(view.GuideSnaptoZone));
    writeNumberAttribute("CursorKeyIncrement", view.CursorKeyIncrement);
    units("HorizontalMeasurementUnits", view.HorizontalMeasurementUnits);
    units("VerticalMeasurementUnits", view.VerticalMeasurementUnits);
    writeEnumAttribute("RulerOrigin", kRulerOriginTable, view.RulerOrigin);
    writeBoolAttribute("ShowRulers", view.flags & VKViewPreference::kShowRulers);
    writeBoolAttribute("ShowFrameEdges", view.flags & VKViewPreference::kShowFrameEdges);
    furtherUnits();
    units("StrokeMeasurementUnits", view.StrokeMeasurementUnits);
    writeNumberAttribute("PointsPerInch", view.PointsPerInch);
    writeNumberAttribute("HorizontalCustomPoints", view.HorizontalCustomPoints);
    writeNumberAttribute("VerticalCustomPoints", view.VerticalCustomPoints);
  }
  closeTag(true);
  return 0;
}

// The element is constant: nothing is read from documentData.
int32_t IDMLWriter::writeButtonPreference() {
  indent(1);
  beginElement("ButtonPreference");
  writeAttribute("Name", "");
  closeTag(true);
  return 0;
}

// Number, source and format are all fixed values, so every document gets the same element. The
// format is a property, hence the start tag is closed with the element still open.
int32_t IDMLWriter::writeChapterNumberPreference() {
  indent(1);
  beginElement("ChapterNumberPreference");
  writeAttribute("ChapterNumber", "1");
  writeEnumAttribute("ChapterNumberSource", kChapterNumberSourceTable, kContinueFromPreviousDocument);
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  writeStringProperty("ChapterNumberFormat", "1, 2, 3, 4...", false);
  indent(2);
  endProperties();
  indent(1);
  endElement("ChapterNumberPreference");
  return 0;
}

int32_t IDMLWriter::writeLayoutAdjustmentPreference() {
  const VKLayoutAdjustmentPreference &layout = documentData->layoutAdjustmentPreference;
  const VKIDMLAttributeTable &table = kVKLayoutAdjustmentPreferenceAttributes;
  // The row is looked up once and later recognized by its address, which works because the rows
  // walked below point into the same table. Were the lookup to give null, no row would match and
  // each would be written from the stored values.
  const VKIDMLAttribute *snapZone = VKIDMLAttributeNamed(table, "SnapZone", kVKIDMLAttributeWrite);
  // Normalized the same way as in writeViewPreference, so the metric test sees the unit that
  // element reports. It also applies to documents from PDF, for which the view element omits its
  // units.
  const int32_t horizontalUnits = VKNormalizeMeasurementUnits(
      documentData->viewPreference.HorizontalMeasurementUnits, applicationRegionCode());
  // The fixed zone applies only when the explicit flag is clear and the horizontal unit is 4 or 5.
  // Unit 4 with bit 0 set keeps the stored zone, and so does unit 0 with the bit clear.
  const bool metricZone = !(layout.flags & kSnapZoneSet) &&
                          (horizontalUnits == kMillimeters || horizontalUnits == kCentimeters);
  indent(1);
  beginElement("LayoutAdjustmentPreference");
  const IDMLWriterTableRows rows(table, targetVersion);
  for (const VKIDMLAttribute *row : rows.inTableOrder()) {
    // Replacing the value inside the loop keeps SnapZone at its place in the table order. The
    // constant is written as text, so its digits do not pass through number formatting.
    if (row == snapZone && metricZone) {
      writeAttribute("SnapZone", kMetricSnapZone);
    } else {
      IDMLWriteAttributeRow(this, *row, &layout);
    }
  }
  closeTag(true);
  return 0;
}

// The default styles are written in two passes over the same routine: with false while the start
// tag is open, for the attributes, and with true inside Properties. The order of the calls is
// fixed by the closeTag between them.
int32_t IDMLWriter::writeTextDefault() {
  indent(1);
  beginElement("TextDefault");
  writeDefaultTextStyles(false);
  closeTag(false);
  indent(2);
  beginProperties();
  // Only the level is set here, with no indent(3) before the call as in the other writers, so the
  // second pass starts from depth 3. The value is not restored here, and the loop in
  // writePreferences resets it for the next element.
  depth = 3;
  writeDefaultTextStyles(true);
  indent(2);
  endProperties();
  indent(1);
  endElement("TextDefault");
  return 0;
}
