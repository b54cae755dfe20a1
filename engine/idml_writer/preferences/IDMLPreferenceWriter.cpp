/*
 * Writes the Preferences part of an IDML package, one element after another, in one of two orders
 * chosen by the target version. Most elements with settings of their own take their attributes
 * from a record in documentData through an attribute table read for that version, while frame,
 * transparency and text style settings go to the shared writers. A start tag stays open from
 * beginElement to closeTag, so an element's attributes must all be written before its Properties.
 * The null check on documentData is made once in writePreferences, and the element writers that
 * read it rely on that check.
 */
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/preferences/IDMLWriterAttributeRows.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKLayoutPreferenceAttributeTables.h"
#include "engine/model/VKViewPreferenceAttributeTables.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

// Code looked up in the chapter number source table, not a chapter number.
constexpr int32_t kContinueFromPreviousDocument = 1;
// These unit codes are compared with the result of VKNormalizeMeasurementUnits, not with the code
// stored in the view preference.
constexpr int32_t kMillimeters = 4;
constexpr int32_t kCentimeters = 5;
// A snap zone of 0.25 mm in points, for metric rulers without a zone of
// their own.
constexpr const char *kMetricSnapZone = "0.70866141732283";
// Layout adjustment flag: the snap zone was set explicitly.
constexpr uint32_t kSnapZoneSet = 1u << 0;

using ElementWriter = int32_t (IDMLPreferenceWriter::*)();

}  // namespace

// Closes the open start tag and writes the element's Properties, its
// colours, and its end tag.
static void writeColorProperties(IDMLPreferenceWriter *writer, const char *element,
                                 std::initializer_list<std::pair<const char *, int32_t>> colors) {
  // The caller must have begun the element and written its attributes, since no attribute can
  // follow this call. False keeps the element open for children and an end tag; true would end it
  // at once, as the elements without Properties do. The fixed indents 1 to 3 suit an element
  // directly below the root.
  writer->closeTag(false);
  writer->indent(2);
  writer->beginProperties();
  // The colours come out in the order the caller lists them.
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
static int32_t writeDocumentTextFramePreference(IDMLPreferenceWriter *writer) {
  return writer->frameWriter.writeTextFramePreference(&writer->documentData->textFramePreference,
                                                      -1);
}

// Like its neighbours, this adapter gives a shared writer's method the plain function signature
// that PreferenceElement can hold.
static int32_t writeDocumentStoryPreference(IDMLPreferenceWriter *writer) {
  return writer->frameWriter.writeStoryPreference(&writer->documentData->storyPreference);
}

static int32_t writeDocumentAnchoredObjectSetting(IDMLPreferenceWriter *writer) {
  return writer->frameWriter.writeAnchoredObjectSetting(
      &writer->documentData->anchoredObjectSetting, nullptr);
}

static int32_t writeDocumentBaselineFrameGridOption(IDMLPreferenceWriter *writer) {
  const VKBaselineFrameGridOption &option = writer->documentData->baselineFrameGridOption;
  // The shared writer takes a frame's grid record, while the document keeps its settings in a
  // different type, so the fields are copied into a local record that lives just for this call. A
  // field added to the option reaches the output only if it is copied here as well.
  VKBaselineFrameGridRec grid;
  // Has no counterpart in the document's option, so it is set by hand.
  grid.value = 1;
  grid.UseCustomBaselineFrameGrid = option.UseCustomBaselineFrameGrid;
  grid.StartingOffsetForBaselineFrameGrid = option.StartingOffsetForBaselineFrameGrid;
  grid.BaselineFrameGridRelativeOption = option.BaselineFrameGridRelativeOption;
  grid.BaselineFrameGridIncrement = option.BaselineFrameGridIncrement;
  grid.BaselineFrameGridColor = option.BaselineFrameGridColor;
  return writer->frameWriter.writeBaselineFrameGridOption(&grid);
}

// Wrap and contour settings are two records in the document but go into one call.
static int32_t writeDocumentTextWrapPreference(IDMLPreferenceWriter *writer) {
  return writer->frameWriter.writeTextWrapSettings(&writer->documentData->textWrapPreference,
                                                   &writer->documentData->contourOption);
}

static int32_t writeDocumentTransparencyPreference(IDMLPreferenceWriter *writer) {
  return writer->transparencyWriter.writeTransparencyPreference();
}

static int32_t writeDocumentTransparencyContainer(IDMLPreferenceWriter *writer) {
  return writer->transparencyWriter.writeTransparencyDefaultContainerObject();
}

// Passes null for both arguments: unlike the text frame and text wrap adapters, it hands over no
// record of the document.
static int32_t writeDocumentFrameFittingOption(IDMLPreferenceWriter *writer) {
  return writer->frameWriter.writeFrameFittingOption(nullptr, nullptr);
}

// One element of the part: a writer of its own or one of the shared
// settings writers above.
struct PreferenceElement {
  // Each entry sets one of the two pointers. The loop in writePreferences tests this one and, when
  // it is null, calls shared without a further test.
  ElementWriter member;
  int32_t (*shared)(IDMLPreferenceWriter *);
};

// Lists the elements in two tables, picks one by target version and runs its entries in sequence.
// The sequence of the elements in the part is therefore the sequence in the table, and the return
// value is 0 on both paths.
int32_t IDMLPreferenceWriter::writePreferences() {
  writeXMLDeclaration();
  beginPackageElement("Preferences");
  depth = 1;
  // Without document data the part is still written, as a root element with nothing in it.
  if (documentData == nullptr) {
    endPackageElement("Preferences");
    return 0;
  }
  // These entries appear in both tables, so they are built once and copied into each.
  const PreferenceElement transparency{nullptr, writeDocumentTransparencyPreference};
  const PreferenceElement transparencyContainer{nullptr, writeDocumentTransparencyContainer};
  const PreferenceElement textFrame{nullptr, writeDocumentTextFramePreference};
  const PreferenceElement story{nullptr, writeDocumentStoryPreference};
  const PreferenceElement anchored{nullptr, writeDocumentAnchoredObjectSetting};
  const PreferenceElement baselineGrid{nullptr, writeDocumentBaselineFrameGridOption};
  const PreferenceElement frameFitting{nullptr, writeDocumentFrameFittingOption};
  const PreferenceElement textWrap{nullptr, writeDocumentTextWrapPreference};
  // Wraps a member writer as an entry and leaves shared null, which sends the loop down the member
  // branch.
  auto own = [](ElementWriter member) { return PreferenceElement{member, nullptr}; };

  // DataMerge stands in order A only.
  const PreferenceElement orderA[] = {
      own(&IDMLPreferenceWriter::writeXMLPreference),
      own(&IDMLPreferenceWriter::writeXMLImportPreference),
      own(&IDMLPreferenceWriter::writeXMLExportPreference),
      own(&IDMLPreferenceWriter::writeExportForWebPreference),
      transparency,
      transparencyContainer,
      textFrame,
      own(&IDMLPreferenceWriter::writeTextPreference),
      own(&IDMLPreferenceWriter::writeTextDefault),
      own(&IDMLPreferenceWriter::writeDictionaryPreference),
      story,
      own(&IDMLPreferenceWriter::writeAnchoredObjectDefault),
      anchored,
      baselineGrid,
      own(&IDMLPreferenceWriter::writeFootnoteOption),
      textWrap,
      own(&IDMLPreferenceWriter::writeDocumentPreference),
      own(&IDMLPreferenceWriter::writeGridPreference),
      own(&IDMLPreferenceWriter::writeGuidePreference),
      own(&IDMLPreferenceWriter::writeDocumentMarginPreference),
      own(&IDMLPreferenceWriter::writePasteboardPreference),
      own(&IDMLPreferenceWriter::writeViewPreference),
      own(&IDMLPreferenceWriter::writePrintPreference),
      own(&IDMLPreferenceWriter::writePrintBookletOption),
      own(&IDMLPreferenceWriter::writePrintBookletPrintPreference),
      own(&IDMLPreferenceWriter::writeIndexOptions),
      own(&IDMLPreferenceWriter::writeIndexHeaderSetting),
      own(&IDMLPreferenceWriter::writePageItemDefault),
      frameFitting,
      own(&IDMLPreferenceWriter::writeButtonPreference),
      own(&IDMLPreferenceWriter::writeTinDocumentDataObject),
      own(&IDMLPreferenceWriter::writeLayoutGridDataInformation),
      own(&IDMLPreferenceWriter::writeStoryGridDataInformation),
      own(&IDMLPreferenceWriter::writeCjkGridPreference),
      own(&IDMLPreferenceWriter::writeMojikumiUiPreference),
      own(&IDMLPreferenceWriter::writeChapterNumberPreference),
      own(&IDMLPreferenceWriter::writeDataMerge),
      own(&IDMLPreferenceWriter::writeDataMergeOption),
      own(&IDMLPreferenceWriter::writeLayoutAdjustmentPreference),
      own(&IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference),
      own(&IDMLPreferenceWriter::writeEPubExportPreference),
      own(&IDMLPreferenceWriter::writeHTMLExportPreference),
  };
  // Holds the elements of order A without DataMerge, 41 against 42, in another sequence. An
  // element meant for all target versions has to be entered in both tables.
  const PreferenceElement orderB[] = {
      own(&IDMLPreferenceWriter::writeButtonPreference),
      own(&IDMLPreferenceWriter::writePrintPreference),
      own(&IDMLPreferenceWriter::writePrintBookletOption),
      own(&IDMLPreferenceWriter::writePrintBookletPrintPreference),
      own(&IDMLPreferenceWriter::writePageItemDefault),
      frameFitting,
      story,
      textFrame,
      own(&IDMLPreferenceWriter::writeTextPreference),
      own(&IDMLPreferenceWriter::writeTextDefault),
      own(&IDMLPreferenceWriter::writeDictionaryPreference),
      own(&IDMLPreferenceWriter::writeAnchoredObjectDefault),
      anchored,
      baselineGrid,
      own(&IDMLPreferenceWriter::writeFootnoteOption),
      textWrap,
      own(&IDMLPreferenceWriter::writeMojikumiUiPreference),
      own(&IDMLPreferenceWriter::writeXMLImportPreference),
      own(&IDMLPreferenceWriter::writeXMLExportPreference),
      own(&IDMLPreferenceWriter::writeXMLPreference),
      own(&IDMLPreferenceWriter::writeExportForWebPreference),
      own(&IDMLPreferenceWriter::writeIndexOptions),
      own(&IDMLPreferenceWriter::writeIndexHeaderSetting),
      own(&IDMLPreferenceWriter::writeTinDocumentDataObject),
      own(&IDMLPreferenceWriter::writeChapterNumberPreference),
      own(&IDMLPreferenceWriter::writeDocumentPreference),
      own(&IDMLPreferenceWriter::writeGridPreference),
      own(&IDMLPreferenceWriter::writeGuidePreference),
      own(&IDMLPreferenceWriter::writeDocumentMarginPreference),
      own(&IDMLPreferenceWriter::writePasteboardPreference),
      own(&IDMLPreferenceWriter::writeViewPreference),
      transparency,
      transparencyContainer,
      own(&IDMLPreferenceWriter::writeLayoutGridDataInformation),
      own(&IDMLPreferenceWriter::writeStoryGridDataInformation),
      own(&IDMLPreferenceWriter::writeCjkGridPreference),
      own(&IDMLPreferenceWriter::writeDataMergeOption),
      own(&IDMLPreferenceWriter::writeLayoutAdjustmentPreference),
      own(&IDMLPreferenceWriter::writeEPubExportPreference),
      own(&IDMLPreferenceWriter::writeHTMLExportPreference),
      own(&IDMLPreferenceWriter::writeEPubFixedLayoutExportPreference),
  };
  // Order B starts at version 13 itself, whereas the attribute orders in the writers below change
  // at 13.1. A target of 13.0 thus gets the later element order together with the earlier
  // attribute orders.
  const bool laterOrder = targetVersion >= vkInDesignVersion::kVersion13;
  const PreferenceElement *elements = laterOrder ? orderB : orderA;
  // The size is taken from the arrays themselves, because the pointer chosen above no longer knows
  // its length and the two lengths differ.
  const size_t count = laterOrder ? std::size(orderB) : std::size(orderA);
  for (size_t index = 0; index < count; ++index) {
    // Reset for each element because a writer may leave depth changed: writeTextDefault ends with
    // it at 3, and the element after it would otherwise start from there.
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

// Writes the page setup attributes first and the two guide colours afterwards as Properties, since
// colours are child elements here and not attributes.
int32_t IDMLPreferenceWriter::writeDocumentPreference() {
  const VKDocumentPreference &preference = documentData->documentPreference;
  const IDMLWriterTableRows rows(kVKDocumentPreferenceAttributes, targetVersion);
  indent(1);
  beginElement("DocumentPreference");
  // Targets before 13.1 take the attributes as the table lists them; from 13.1 on, the list below
  // sets the order. Its names must match the names in the table, as they are what the rows are
  // picked by.
  if (targetVersion < vkInDesignVersion::kVersion13_1) {
    IDMLWriteAttributeRows(this, rows.inTableOrder(), &preference);
  } else {
    IDMLWriteAttributeRows(this,
                           rows.inOrder({"PageHeight",
                                         "PageWidth",
                                         "PagesPerDocument",
                                         "FacingPages",
                                         "DocumentBleedTopOffset",
                                         "DocumentBleedBottomOffset",
                                         "DocumentBleedInsideOrLeftOffset",
                                         "DocumentBleedOutsideOrRightOffset",
                                         "DocumentBleedUniformSize",
                                         "SlugTopOffset",
                                         "SlugBottomOffset",
                                         "SlugInsideOrLeftOffset",
                                         "SlugRightOrOutsideOffset",
                                         "DocumentSlugUniformSize",
                                         "PreserveLayoutWhenShuffling",
                                         "AllowPageShuffle",
                                         "OverprintBlack",
                                         "PageBinding",
                                         "ColumnDirection",
                                         "Intent",
                                         "CreatePrimaryTextFrame",
                                         "ColumnGuideLocked",
                                         "MasterTextFrame",
                                         "SnippetImportUsesOriginalLocation"}),
                           &preference);
  }
  writeColorProperties(this, "DocumentPreference",
                       {{"ColumnGuideColor", preference.ColumnGuideColor},
                        {"MarginGuideColor", preference.MarginGuideColor}});
  return 0;
}

// One attribute order serves all target versions here; the version matters only to the choice of
// rows.
int32_t IDMLPreferenceWriter::writeGridPreference() {
  const VKGridPreference &grid = documentData->gridPreference;
  indent(1);
  beginElement("GridPreference");
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKGridPreferenceAttributes, targetVersion).inTableOrder(), &grid);
  writeColorProperties(this, "GridPreference",
                       {{"GridColor", grid.GridColor}, {"BaselineColor", grid.BaselineColor}});
  return 0;
}

// Follows the same path as the grid preference, with a single colour in its Properties.
int32_t IDMLPreferenceWriter::writeGuidePreference() {
  const VKGuidePreference &guides = documentData->guidePreference;
  indent(1);
  beginElement("GuidePreference");
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKGuidePreferenceAttributes, targetVersion).inTableOrder(),
      &guides);
  writeColorProperties(this, "GuidePreference", {{"RulerGuidesColor", guides.RulerGuidesColor}});
  return 0;
}

// Has no colours to write, so the element is closed in its start tag and needs no end tag.
int32_t IDMLPreferenceWriter::writeDocumentMarginPreference() {
  indent(1);
  beginElement("MarginPreference");
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKMarginPreferenceAttributes, targetVersion).inTableOrder(),
      &documentData->marginPreference);
  closeTag(true);
  return 0;
}

int32_t IDMLPreferenceWriter::writePasteboardPreference() {
  const VKPasteboardPreference &pasteboard = documentData->pasteboardPreference;
  const IDMLWriterTableRows rows(kVKPasteboardPreferenceAttributes, targetVersion);
  indent(1);
  beginElement("PasteboardPreference");
  // The case is the reverse of DocumentPreference: here the targets before 13.1 need the explicit
  // list, and the table itself is in the order used from 13.1 on.
  IDMLWriteAttributeRows(this,
                         targetVersion < vkInDesignVersion::kVersion13_1
                             ? rows.inOrder({"PasteboardMargins", "MinimumSpaceAboveAndBelow",
                                             "MatchPreviewBackgroundToThemeColor"})
                             : rows.inTableOrder(),
                         &pasteboard);
  // The three colours stay out of the attribute list above because they are written as Properties.
  writeColorProperties(this, "PasteboardPreference",
                       {{"PreviewBackgroundColor", pasteboard.PreviewBackgroundColor},
                        {"BleedGuideColor", pasteboard.BleedGuideColor},
                        {"SlugGuideColor", pasteboard.SlugGuideColor}});
  return 0;
}

// Goes through the rows one by one instead of handing over the whole list, because the measurement
// units need their own treatment: they are normalized for the application's region, or left out
// for a document read from PDF.
int32_t IDMLPreferenceWriter::writeViewPreference() {
  const VKViewPreference &view = documentData->viewPreference;
  // A document read from PDF has no ruler units of its own.
  const bool withUnits = documentData->documentType != kVKDocumentTypePDF;
  // Fetched once, as the same region applies to each unit row in the loop.
  const int32_t region = valueWriter.applicationRegionCode();
  const IDMLWriterTableRows rows(kVKViewPreferenceAttributes, targetVersion);
  indent(1);
  beginElement("ViewPreference");
  // As with the pasteboard, targets before 13.1 get the explicit order and later ones the order of
  // the table.
  const std::vector<const VKIDMLAttribute *> ordered =
      targetVersion < vkInDesignVersion::kVersion13_1
          ? rows.inOrder({"PointsPerInch", "HorizontalCustomPoints", "VerticalCustomPoints",
                          "StrokeMeasurementUnits", "GuideSnaptoZone", "CursorKeyIncrement",
                          "HorizontalMeasurementUnits", "VerticalMeasurementUnits", "RulerOrigin",
                          "ShowRulers", "ShowFrameEdges", "LineMeasurementUnits",
                          "TypographicMeasurementUnits", "TextSizeMeasurementUnits",
                          "PrintDialogMeasurementUnits", "ShowNotes"})
          : rows.inTableOrder();
  for (const VKIDMLAttribute *row : ordered) {
    // Three outcomes: a row that is not a unit is written from the record as it stands, a unit row
    // is normalized and written as an enumeration value, and a unit row of a PDF document matches
    // neither branch, so its attribute is absent from the element.
    if (row->conversion != kVKIDMLConvertMeasurementUnits) {
      IDMLWriteAttributeRow(this, *row, &view);
    } else if (withUnits) {
      // A row without a getter counts as code 0, which then goes through the normalizer like a
      // stored code.
      const auto code = row->field.get != nullptr ? static_cast<int32_t>(row->field.get(&view)) : 0;
      writeEnumAttribute(row->name, row->table, VKNormalizeMeasurementUnits(code, region));
    }
  }
  closeTag(true);
  return 0;
}

// Reads nothing from the document, so the element is the same in each package.
int32_t IDMLPreferenceWriter::writeButtonPreference() {
  indent(1);
  beginElement("ButtonPreference");
  writeAttribute("Name", "");
  closeTag(true);
  return 0;
}

// Writes fixed values and no document setting: chapter number 1, continued from the previous
// document, with a plain numeral format.
int32_t IDMLPreferenceWriter::writeChapterNumberPreference() {
  indent(1);
  beginElement("ChapterNumberPreference");
  writeAttribute("ChapterNumber", "1");
  writeEnumAttribute("ChapterNumberSource", vkIDMLEnumTable::kChapterNumberSources,
                     kContinueFromPreviousDocument);
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  // The format is written as a property, so it has to come after closeTag and between
  // beginProperties and endProperties, unlike the two attributes above.
  writeStringProperty("ChapterNumberFormat", "1, 2, 3, 4...", false);
  indent(2);
  endProperties();
  indent(1);
  endElement("ChapterNumberPreference");
  return 0;
}

// Writes the record's attributes in table order but replaces the snap zone for metric rulers when
// the document has not set one.
int32_t IDMLPreferenceWriter::writeLayoutAdjustmentPreference() {
  const VKLayoutAdjustmentPreference &layout = documentData->layoutAdjustmentPreference;
  const VKIDMLAttributeTable &table = kVKLayoutAdjustmentPreferenceAttributes;
  // Looked up once so that the loop can recognise the row by its address. That works because the
  // rows in the loop are built from this same table.
  const VKIDMLAttribute *snapZone = VKIDMLAttributeNamed(table, "SnapZone", kVKIDMLAttributeWrite);
  // Only the horizontal unit decides whether the rulers count as metric. The document type is not
  // considered here, so the stored unit is used even for a PDF document, whose units
  // writeViewPreference leaves out.
  const int32_t horizontalUnits = VKNormalizeMeasurementUnits(
      documentData->viewPreference.HorizontalMeasurementUnits, valueWriter.applicationRegionCode());
  // Both conditions must hold. With flags 0 and a normalized unit of 4 or 5, the metric zone is
  // written; with bit 0 set, or with another unit, the record's own value is.
  const bool metricZone = !(layout.flags & kSnapZoneSet) &&
                          (horizontalUnits == kMillimeters || horizontalUnits == kCentimeters);
  indent(1);
  beginElement("LayoutAdjustmentPreference");
  const IDMLWriterTableRows rows(table, targetVersion);
  for (const VKIDMLAttribute *row : rows.inTableOrder()) {
    // The replacement takes the row's place in the sequence, so the attribute order stays the
    // same. Its value is 0.25 mm converted to points: 0.25 * 72 / 25.4 = 0.70866.
    if (row == snapZone && metricZone) {
      writeAttribute("SnapZone", kMetricSnapZone);
    } else {
      IDMLWriteAttributeRow(this, *row, &layout);
    }
  }
  closeTag(true);
  return 0;
}

// Calls the style writer twice for the same defaults: the first pass, with false, adds attributes
// to the open start tag, and the second, with true, writes the child properties. The first must
// therefore come before closeTag and the second inside Properties.
int32_t IDMLPreferenceWriter::writeTextDefault() {
  indent(1);
  beginElement("TextDefault");
  styleWriter.writeDefaultTextStyles(false);
  closeTag(false);
  indent(2);
  beginProperties();
  // Sets the level of entries inside Properties for the second pass. It is not restored here;
  // writePreferences puts depth back to 1 before the next element.
  depth = 3;
  styleWriter.writeDefaultTextStyles(true);
  indent(2);
  endProperties();
  indent(1);
  endElement("TextDefault");
  return 0;
}
