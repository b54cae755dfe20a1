// Layout preferences of an InDesign document: page size, bleed and slug,
// margins and columns, guides, the document and baseline grids, units and
// rulers, transparency, the pasteboard and the watermark. A later packet
// that sets the same value overwrites the earlier one.

#include <optional>

#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::existingData;
using parts::packetData;
using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::replaceString;
using parts::setBit;

namespace {

// DocumentPreference flag bits of this reader's own.
constexpr uint32_t kColumnsFlag = 1u << 10;
constexpr uint32_t kMarginsFlag = 1u << 11;
// Worked out from the page size, not stored in the file: a page 792 wide and 612 high sets it, and
// a square page does not.
constexpr uint32_t kLandscape = 1u << 12;
// GridPreference flag bits from the grid packets.
constexpr uint8_t kDocumentGridValue = 1u << 4;
// Like the document grid bit, this is taken from the low bit of a long in the grid's own packet.
constexpr uint8_t kBaselineGridValue = 1u << 5;

}  // namespace

// Collects the page setup from several packets of the resources object into the document and
// margin preferences. A packet that is absent leaves its values alone. The fields have no markers,
// so the version tests decide which reads take place and thereby where the following ones start.
void IDSettingsReader::readDocumentPreference() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  VKDocumentPreference &document = context_.dataRec()->documentPreference;
  VKMarginPreference &margins = context_.dataRec()->marginPreference;
  const int32_t v = context_.versionCode;

  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kDocumentPreference))) {
    // From version 8 on, the width and height are stored directly and 36 further bytes are passed
    // over. Earlier files store a rectangle instead, and the size is the difference of its edges:
    // left 10 and right 605 give a width of 595.
    if (v >= kVersion8) {
      document.PageWidth = data->readDouble();
      document.PageHeight = data->readDouble();
      data->skip(36);
    } else {
      VKRect bounds;
      bounds.left = data->readDouble();
      bounds.top = data->readDouble();
      bounds.right = data->readDouble();
      bounds.bottom = data->readDouble();
      document.PageWidth = bounds.right - bounds.left;
      document.PageHeight = bounds.bottom - bounds.top;
    }
    setBit(&document.flags, kLandscape, document.PageWidth > document.PageHeight);
    data->readUInt16();
    // The pages of a new document (PagesPerDocument). It is 1 in documents
    // whose master text frame is off, so it does not stand for that flag.
    context_.settingsExtras.pagesPerDocument = readLong(data);
    // Only a stored 2 means facing pages; any other number turns the flag off.
    setBit(&document.flags, VKDocumentPreference::kFacingPages, data->readUInt32() == 2);
    data->skip(2);
    // The stored binding counts from 0 and the model's from 1, so 0 becomes 1.
    document.PageBinding = readLong(data) + 1;
    data->skip(2);
    // Bleed and slug each take four doubles and a flag, in the order inside or left, top, outside
    // or right, bottom. Files before version 3 end before them and keep the values the record
    // already had.
    if (v >= kVersion3) {
      document.DocumentBleedInsideOrLeftOffset = data->readDouble();
      document.DocumentBleedTopOffset = data->readDouble();
      document.DocumentBleedOutsideOrRightOffset = data->readDouble();
      document.DocumentBleedBottomOffset = data->readDouble();
      setBit(&document.flags, VKDocumentPreference::kDocumentBleedUniformSize, readFlag(data));
      document.SlugInsideOrLeftOffset = data->readDouble();
      document.SlugTopOffset = data->readDouble();
      document.SlugRightOrOutsideOffset = data->readDouble();
      document.SlugBottomOffset = data->readDouble();
      setBit(&document.flags, VKDocumentPreference::kDocumentSlugUniformSize, readFlag(data));
      if (v >= kVersion7) {
        data->skip(4);
        document.Intent = readLong(data);
        // Caps the intent from above: a stored 5 becomes 2, while 0, 1 and 2 pass unchanged.
        if (document.Intent > 2) document.Intent = 2;
      }
    }
  }
  if (VKData *data =
          existingData(InDesignFileMgr::packetOfObject(resources, tag::kMarginPreference))) {
    margins.Left = data->readDouble();
    margins.Top = data->readDouble();
    margins.Right = data->readDouble();
    margins.Bottom = data->readDouble();
    // The margin packet fills two records: the distances go to the margin preference, the flag and
    // the guide colour to the document preference.
    setBit(&document.flags, kMarginsFlag, (data->readUInt32() & 1) != 0);
    document.MarginGuideColor = readLong(data);
    data->readUInt16();
  }
  if (VKData *data =
          existingData(InDesignFileMgr::packetOfObject(resources, tag::kColumnPreference))) {
    margins.ColumnCount = readLong(data);
    margins.ColumnGutter = data->readDouble();
    margins.ColumnDirection = readShort(data);
    // The direction is kept in both records, so a change to one has to be made to the other too.
    document.ColumnDirection = margins.ColumnDirection;
    setBit(&document.flags, kColumnsFlag, (data->readUInt32() & 1) != 0);
    document.ColumnGuideColor = readLong(data);
    // The lock flag is part of this packet from version 4 on. The separate lock packet, read in
    // the loop below, replaces it when present.
    if (v >= kVersion4)
      setBit(&document.flags, VKDocumentPreference::kColumnGuideLocked, readFlag(data));
  }
  // Pairs each single-flag packet with the document flag it controls. A further 16-bit flag needs
  // just a new row; one of another width also needs a case in the loop.
  const struct {
    int32_t tag;
    uint32_t bit;
  } kFlagPackets[] = {
      {tag::kCreatePrimaryTextFrame, VKDocumentPreference::kCreatePrimaryTextFrame},
      {tag::kColumnGuideLocked, VKDocumentPreference::kColumnGuideLocked},
      {tag::kOverprintBlack, VKDocumentPreference::kOverprintBlack},
      {tag::kSnippetImportUsesOriginalLocation,
       VKDocumentPreference::kSnippetImportUsesOriginalLocation},
      {tag::kAllowPageShuffle, VKDocumentPreference::kAllowPageShuffle},
  };
  for (const auto &entry : kFlagPackets) {
    VKData *data = existingData(InDesignFileMgr::packetOfObject(resources, entry.tag));
    // Without the packet the bit stays as the steps above left it, which matters for the column
    // guide lock.
    if (data == nullptr) continue;
    // Overprinting black is a byte; the others are 16-bit flags.
    const bool on =
        entry.tag == tag::kOverprintBlack ? (data->readByte() & 1) != 0 : readFlag(data);
    setBit(&document.flags, entry.bit, on);
  }
}

// Reads the measurement units as one block and then three small packets for the rulers, the frame
// edges and the ruler origin. Each packet is optional and is looked up by its tag, so their order
// in the file does not matter.
void IDSettingsReader::readViewPreference() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  VKViewPreference &view = context_.dataRec()->viewPreference;
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kMeasurementUnits))) {
    view.HorizontalMeasurementUnits = readLong(data);
    view.VerticalMeasurementUnits = readLong(data);
    view.TypographicMeasurementUnits = readLong(data);
    view.TextSizeMeasurementUnits = readLong(data);
    view.PrintDialogMeasurementUnits = readLong(data);
    view.StrokeMeasurementUnits = readLong(data);
    // The packet has no unit for lines, so they take the one for strokes.
    view.LineMeasurementUnits = view.StrokeMeasurementUnits;
    view.HorizontalCustomPoints = data->readDouble();
    view.VerticalCustomPoints = data->readDouble();
    view.CursorKeyIncrement = data->readDouble();
    // Files before version 4 do not store this double and get 72 points to the inch.
    view.PointsPerInch = context_.versionCode >= kVersion4 ? data->readDouble() : 72;
  }
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kShowRulers)))
    setBit(&view.flags, VKViewPreference::kShowRulers, readFlag(data));
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kShowFrameEdges)))
    setBit(&view.flags, VKViewPreference::kShowFrameEdges, readFlag(data));
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kRulerOrigin)))
    view.RulerOrigin = readShort(data);
}

// Starts with the combined guide packet and then applies the packets that carry single settings.
// The snap packet reaches beyond the guides: it also sets a grid flag and the snap zone of the
// view preference.
void IDSettingsReader::readGuidePreference() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  VKGuidePreference &guides = context_.dataRec()->guidePreference;
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kGuidePreference))) {
    setBit(&guides.flags, VKGuidePreference::kGuidesInBack, readFlag(data));
    setBit(&guides.flags, VKGuidePreference::kGuidesShown, readFlag(data));
    data->skip(2);
    guides.RulerGuidesViewThreshold = data->readDouble();
    // A long that is not kept stands between the threshold and the colour.
    data->readUInt32();
    if (context_.versionCode >= kVersion3) guides.RulerGuidesColor = readLong(data);
  }
  // Comes after the combined packet, which holds the same flag, so that this one prevails where
  // both exist.
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kGuidesShown)))
    setBit(&guides.flags, VKGuidePreference::kGuidesShown, readFlag(data));
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kSnapToGuides))) {
    setBit(&guides.flags, VKGuidePreference::kGuidesSnapto, readFlag(data));
    // The second flag of the packet concerns the document grid and goes to the grid preference. It
    // has to be read before the zone, which follows it.
    setBit(&context_.dataRec()->gridPreference.flags, VKGridPreference::kDocumentGridSnapto,
           readFlag(data));
    // Stored as a real and kept in whole points; a value no whole number
    // of points holds (not a number, or out of range) keeps the default.
    if (const std::optional<int32_t> zone = VKNarrow<int32_t>(data->readDouble()))
      context_.dataRec()->viewPreference.GuideSnaptoZone = *zone;
  }
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kGuidesLocked)))
    setBit(&guides.flags, VKGuidePreference::kGuidesLocked, readFlag(data));
}

// Handles the baseline grid first, then the document grid and the layout grid. For the first two,
// a full packet is read before the packets that repeat one of its flags. The snap flag of the
// document grid is not set here but in readGuidePreference.
void IDSettingsReader::readGridPreference() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  VKGridPreference &grid = context_.dataRec()->gridPreference;
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kBaselineGridPreference))) {
    setBit(&grid.flags, VKGridPreference::kBaselineGridShown, readFlag(data));
    grid.BaselineDivision = data->readDouble();
    grid.BaselineStart = data->readDouble();
    grid.BaselineViewThreshold = data->readDouble();
    setBit(&grid.flags, kBaselineGridValue, (data->readUInt32() & 1) != 0);
    // The colour was added in version 3 and the relative option in version 4, each at the end of
    // the packet. A version 3 file therefore has the first and not the second.
    if (context_.versionCode >= kVersion3) grid.BaselineColor = readLong(data);
    if (context_.versionCode >= kVersion4) grid.BaselineGridRelativeOption = readShort(data);
  }
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kBaselineGridShown)))
    setBit(&grid.flags, VKGridPreference::kBaselineGridShown, readFlag(data));
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kBaselineFrameGridOption)))
    options_.readBaselineFrameGridOption(data, &context_.dataRec()->baselineFrameGridOption);
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kDocumentGridPreference))) {
    setBit(&grid.flags, VKGridPreference::kDocumentGridShown, readFlag(data));
    setBit(&grid.flags, kDocumentGridValue, (data->readUInt32() & 1) != 0);
    setBit(&grid.flags, VKGridPreference::kGridsInBack, readFlag(data));
    // Division and subdivision alternate, a double and then a long, first for the horizontal and
    // then for the vertical direction. Grouping the reads by type would misplace them.
    grid.HorizontalGridlineDivision = data->readDouble();
    grid.HorizontalGridSubdivision = readLong(data);
    grid.VerticalGridlineDivision = data->readDouble();
    grid.VerticalGridSubdivision = readLong(data);
    if (context_.versionCode >= kVersion3) grid.GridColor = readLong(data);
  }
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(resources, tag::kDocumentGridShown)))
    setBit(&grid.flags, VKGridPreference::kDocumentGridShown, readFlag(data));
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kGridsInBack)))
    setBit(&grid.flags, VKGridPreference::kGridsInBack, readFlag(data));
  if (VKData *data = existingData(InDesignFileMgr::packetOfObject(resources, tag::kLayoutGridData)))
    options_.readGridDataInformation(data, &context_.dataRec()->layoutGridDataInformation, true);
}

// Reads the blending space and the global light. The two values in between have no field in the
// preference here and are kept in the settings extras.
void IDSettingsReader::readTransparencyPreference() {
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kTransparencyPreference));
  if (data == nullptr) return;
  VKTransparencyPreference &transparency = context_.dataRec()->transparencyPreference;
  transparency.BlendingSpace = readLong(data);
  context_.settingsExtras.transparencyValue = data->readDouble();
  context_.settingsExtras.transparencyLong = readLong(data);
  // Files before version 5 hold no global light, so they get an angle of 120 and an altitude of 30
  // instead of whatever the record held before.
  if (context_.versionCode >= kVersion5) {
    transparency.GlobalLightAngle = data->readDouble();
    transparency.GlobalLightAltitude = data->readDouble();
  } else {
    transparency.GlobalLightAngle = 120;
    transparency.GlobalLightAltitude = 30;
  }
}

// Draws on two objects: the extra margins come from the document object, the rest from the
// resources object. Either packet may be absent without affecting the other.
void IDSettingsReader::readPasteboardPreference() {
  VKPasteboardPreference &pasteboard = context_.dataRec()->pasteboardPreference;
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kPasteboardMargins))) {
    // The file stores each pair the other way round from the array. Stored values 10, 20, 30, 40
    // end up as 20, 10, 40, 30.
    double *margins = context_.settingsExtras.pasteboardExtraMargins;
    margins[1] = data->readDouble();
    margins[0] = data->readDouble();
    margins[3] = data->readDouble();
    margins[2] = data->readDouble();
  }
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kPasteboardPreference));
  if (data == nullptr) return;
  // Versions above 6 store two doubles here and earlier ones a single double. They are read to
  // reach the colours, not for their values.
  if (context_.versionCode > kVersion6) data->readDouble();
  data->readDouble();
  // The stored margins are not kept: new documents show these.
  pasteboard.PasteboardMargins[0] = -1;
  pasteboard.PasteboardMargins[1] = 72;
  pasteboard.MinimumSpaceAboveAndBelow = 72;
  // Version 6 already stores the pasteboard colour, although it has the single margin above, so
  // the two tests differ on purpose. Older files take a colour id counted from the base of the
  // interface colours: a base of 100 gives 135.
  context_.settingsExtras.pasteboardColor =
      context_.versionCode >= kVersion6 ? readLong(data) : context_.dataRec()->uiColorBase + 35;
  pasteboard.BleedGuideColor = readLong(data);
  pasteboard.SlugGuideColor = readLong(data);
  pasteboard.PreviewBackgroundColor = readLong(data);
  // Files before version 9 end with the preview colour, and the setting keeps its earlier value.
  if (context_.versionCode >= kVersion9)
    pasteboard.MatchPreviewBackgroundToThemeColor = readShort(data);
}

// Reads the watermark packet in one pass: three flags, three strings, then the numbers. The
// strings vary in length, so the numbers have no fixed offset and can be reached only by reading
// the strings first.
void IDSettingsReader::readWatermarkPreference() {
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kWatermarkPreference));
  if (data == nullptr) return;
  VKWatermarkPreference &watermark = context_.dataRec()->watermarkPreference;
  setBit(&watermark.flags, VKWatermarkPreference::kWatermarkVisibility, readFlag(data));
  setBit(&watermark.flags, VKWatermarkPreference::kWatermarkDoPrint, readFlag(data));
  setBit(&watermark.flags, VKWatermarkPreference::kWatermarkDrawInBack, readFlag(data));
  replaceString(&watermark.WatermarkText, objects_.readString(data));
  replaceString(&watermark.WatermarkFontFamily, objects_.readString(data));
  replaceString(&watermark.WatermarkFontStyle, objects_.readString(data));
  watermark.WatermarkFontPointSize = readLong(data);
  watermark.WatermarkFontColor = readLong(data);
  watermark.WatermarkOpacity = readLong(data);
  watermark.WatermarkRotation = readLong(data);
  // For each direction a long for the position comes first and then a double for the offset, so
  // the reads have to keep alternating.
  watermark.WatermarkHorizontalPosition = readLong(data);
  watermark.WatermarkHorizontalOffset = data->readDouble();
  watermark.WatermarkVerticalPosition = readLong(data);
  watermark.WatermarkVerticalOffset = data->readDouble();
}

}  // namespace vkReader
