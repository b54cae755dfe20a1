// Document options of an InDesign document: zero point, layout adjustment,
// the story grid and the named grids, the CJK grid, the default contour,
// colour policies, conditional text, the custom stroke styles, MathML and
// tint settings, and the smaller document values the model keeps aside.

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

using namespace vkInDesignVersion;

using parts::existingData;
using parts::packetData;
using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::setBit;

namespace {

namespace tag = vkInDesignPacket;

// The kinds of stroke style are the tags of their kind packets (dashed,
// dotted or striped).
bool isDashed(int32_t kind) { return kind == tag::kDashedStrokeStyle; }
bool isDotted(int32_t kind) { return kind == tag::kDottedStrokeStyle; }

// ViewPreference flag bits without an IDML attribute.
constexpr uint8_t kViewFlag3 = 1u << 3;
constexpr uint8_t kViewFlag4 = 1u << 4;
constexpr uint8_t kViewFlag5 = 1u << 5;

// Set as soon as the layout adjustment packet is found, even if all its options are off. It shares
// the flags word with the named option bits, so none of those may use bit 0.
constexpr uint32_t kLayoutAdjustmentRead = 1u << 0;

// The image colour settings record: present, a 16-bit and a 32-bit value.
void readOptionRecord(VKData *data, int32_t *record) {
  // The first element tells that a record was found; it keeps a stored pair of zeros apart from no
  // record. The array needs room for three values.
  record[0] = 1;
  record[1] = readShort(data);
  record[2] = readLong(data);
}

}  // namespace

// Copies the option packets of the resources object into the document record, or into
// settingsExtras for values the document record has no place for here. Each packet is optional,
// and a missing one leaves its target as it was. Inside a packet the reads follow the stored
// order, so they cannot be rearranged.
void IDSettingsReader::readDocumentOptions() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  const int32_t v = context_.versionCode;
  // The parameter hides the namespace alias of the same name inside the lambda; callers still
  // write the alias in front of the packet names.
  const auto packet = [&](int32_t tag) {
    return packetData(InDesignFileMgr::packetOfObject(resources, tag));
  };

  if (VKData *data = packet(tag::kZeroPoint)) {
    context_.dataRec()->ZeroPoint[0] = data->readDouble();
    context_.dataRec()->ZeroPoint[1] = data->readDouble();
    context_.settingsExtras.zeroPointValue = readShort(data);
  }
  // The test is for exactly this version, neither older nor newer ones.
  if (v == kVersion7) {
    if (VKData *data = packet(tag::kLineUnits))
      context_.dataRec()->viewPreference.LineMeasurementUnits = readLong(data);
  }
  if (VKData *data = packet(tag::kLayoutAdjustment)) {
    VKLayoutAdjustmentPreference &layout = context_.dataRec()->layoutAdjustmentPreference;
    layout.flags |= kLayoutAdjustmentRead;
    // Both states are written, so an option that is off in the file also clears a bit that was set
    // before.
    setBit(&layout.flags, VKLayoutAdjustmentPreference::kEnableLayoutAdjustment, readFlag(data));
    setBit(&layout.flags, VKLayoutAdjustmentPreference::kAllowGraphicsToResize, readFlag(data));
    setBit(&layout.flags, VKLayoutAdjustmentPreference::kAllowRulerGuidesToMove, readFlag(data));
    setBit(&layout.flags, VKLayoutAdjustmentPreference::kIgnoreObjectOrLayerLocks, readFlag(data));
    // These two bytes lie between the fourth and the fifth flag; without the skip the last flag
    // and the snap zone would be misread.
    data->skip(2);
    setBit(&layout.flags, VKLayoutAdjustmentPreference::kIgnoreRulerGuideAlignments,
           readFlag(data));
    layout.SnapZone = data->readDouble();
  }
  if (VKData *data = packet(tag::kStoryGrid))
    options_.readGridDataInformation(data, &context_.dataRec()->storyGridDataInformation, true);
  if (VKData *data = packet(tag::kNamedGrids)) readNamedGrids(data);
  if (VKData *data = packet(tag::kGridPair)) {
    context_.settingsExtras.gridPair[0] = readShort(data);
    // The second value is there when the packet has at least 6 bytes, 2 for the first value and 4
    // for this one. Otherwise it keeps its previous value.
    if (data->length() > 5) context_.settingsExtras.gridPair[1] = readLong(data);
  }
  // Taken outside the test because the single-flag packets below change the same preference, even
  // when the combined packet is missing.
  VKCjkGridPreference &cjk = context_.dataRec()->cjkGridPreference;
  if (VKData *data = packet(tag::kCjkGridPreference)) {
    setBit(&cjk.flags, VKCjkGridPreference::kSnapToLayoutGrid, readFlag(data));
    data->skip(4);
    // Up to kVersion3 the packet has 2 more bytes here and 8 more before the colour index. Both
    // skips are needed to bring the later fields of those files into line.
    if (v <= kVersion3) data->skip(2);
    cjk.ColorEveryNthCell = readShort(data);
    setBit(&cjk.flags, VKCjkGridPreference::kSingleLineColorMode, readFlag(data));
    setBit(&cjk.flags, VKCjkGridPreference::kICFMode, readFlag(data));
    setBit(&cjk.flags, VKCjkGridPreference::kUseCircularCells, readFlag(data));
    cjk.MinimumScale = data->readDouble();
    setBit(&cjk.flags, VKCjkGridPreference::kShowAllLayoutGrids, readFlag(data));
    setBit(&cjk.flags, VKCjkGridPreference::kShowAllFrameGrids, readFlag(data));
    setBit(&cjk.flags, VKCjkGridPreference::kShowCharacterCount, readFlag(data));
    if (v <= kVersion3) data->skip(8);
    cjk.LayoutGridColorIndex = readLong(data);
  }
  const struct {
    int32_t tag;
    uint8_t bit;
  } kCjkFlags[] = {
      {tag::kCjkShowAllLayoutGrids, VKCjkGridPreference::kShowAllLayoutGrids},
      {tag::kCjkSnapToLayoutGrid, VKCjkGridPreference::kSnapToLayoutGrid},
      {tag::kCjkShowCharacterCount, VKCjkGridPreference::kShowCharacterCount},
      {tag::kCjkShowAllFrameGrids, VKCjkGridPreference::kShowAllFrameGrids},
  };
  // Each of these packets holds one flag that the combined packet above may have set too. Running
  // afterwards lets the single packet win; moved up, it would be overwritten.
  for (const auto &entry : kCjkFlags) {
    if (VKData *data = packet(entry.tag)) setBit(&cjk.flags, entry.bit, readFlag(data));
  }
  if (VKData *data = packet(tag::kTextDefaults)) {
    // Replacements for a stored value below 1, one for each of the first three positions.
    static constexpr int32_t kBelowOne[3] = {0, 3, 2};
    int32_t *values = context_.settingsExtras.textDefaults;
    for (int index = 0; index < 3; ++index) {
      const int32_t value = readShort(data);
      // The first three values are stored counting from one and kept counting from zero: a stored
      // 3 becomes 2. A stored 0 at index 1 becomes 3 from the table. The last two values are kept
      // as stored.
      values[index] = value < 1 ? kBelowOne[index] : value - 1;
    }
    values[3] = readShort(data);
    values[4] = readShort(data);
  }
  if (VKData *data = packet(tag::kDocumentContour))
    options_.readContourOptions(data, &context_.dataRec()->contourOption);
  if (VKData *data = packet(tag::kColorPolicies)) {
    context_.settingsExtras.policyValue = readLong(data);
    context_.dataRec()->RGBPolicy = data->readUInt32();
    context_.dataRec()->CMYKPolicy = data->readUInt32();
  }
  // Any value other than zero is kept as 1.
  if (VKData *data = packet(tag::kAccurateLabSpots))
    context_.dataRec()->AccurateLABSpots = data->readUInt32() != 0 ? 1 : 0;
  if (VKData *data = packet(tag::kObjectReference)) {
    // Object ids filling the packet; the last object with an option record
    // wins.
    while (parts::bytesLeft(data) >= 4) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(data)));
      if (!object) continue;
      if (VKData *option =
              packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kImageColorSettings)))
        readOptionRecord(option, context_.settingsExtras.optionRecord);
    }
  }
  // The three packets below each change one bit of these flags and leave the others alone.
  VKViewPreference &view = context_.dataRec()->viewPreference;
  if (VKData *data = packet(tag::kViewPreferenceBit3))
    setBit(&view.flags, kViewFlag3, readFlag(data));
  if (VKData *data = packet(tag::kDocumentValue1))
    context_.settingsExtras.documentValues[0] = readLong(data);
  if (VKData *data = packet(tag::kViewPreferenceBit4))
    setBit(&view.flags, kViewFlag4, readFlag(data));
  if (VKData *data = packet(tag::kViewPreferenceBit5))
    setBit(&view.flags, kViewFlag5, readFlag(data));
  if (VKData *data = packet(tag::kFourValueRecord)) {
    context_.settingsExtras.fourValueInts[0] = readShort(data);
    context_.settingsExtras.fourValueDoubles[0] = data->readDouble();
    // Files before kVersion3 lack this value between the two doubles. Reading it there would shift
    // the second double by 2 bytes.
    if (v >= kVersion3) context_.settingsExtras.fourValueInts[1] = readShort(data);
    context_.settingsExtras.fourValueDoubles[1] = data->readDouble();
  }
  if (VKData *data = packet(tag::kDocumentValue2))
    context_.settingsExtras.documentValues[1] = readLong(data);
  if (VKData *data = packet(tag::kActiveConditionSet))
    context_.dataRec()->ActiveConditionSet = readLong(data);
  if (VKData *data = packet(tag::kShowConditionIndicators))
    context_.dataRec()->ShowConditionIndicators = readLong(data);
  if (VKData *data = existingData(InDesignFileMgr::packetOfObject(resources, tag::kStrokeStyles)))
    readStrokeStyles(data);
  if (VKData *data =
          existingData(InDesignFileMgr::packetOfObject(resources, tag::kDocumentString1)))
    context_.settingsExtras.documentStrings[0] = VKRef<VKString>::adopt(objects_.readString(data));
  if (VKData *data = existingData(InDesignFileMgr::packetOfObject(resources, tag::kName)))
    context_.settingsExtras.documentStrings[1] = VKRef<VKString>::adopt(objects_.readString(data));
  if (VKData *data = packet(tag::kDocumentFlagGroup)) {
    uint8_t &flags = context_.settingsExtras.flagGroup;
    // Bit 0 records that the group was present, apart from the flags it holds.
    flags |= 1u;
    setBit(&flags, 1u << 1, readFlag(data));
    setBit(&flags, 1u << 2, readFlag(data));
    setBit(&flags, 1u << 3, readFlag(data));
    // Bits are filled in the order of the file, not of their numbers: bit 5 comes before the two
    // doubles and bit 4 after them.
    setBit(&flags, 1u << 5, readFlag(data));
    context_.settingsExtras.flagGroupValues[0] = data->readDouble();
    context_.settingsExtras.flagGroupValues[1] = data->readDouble();
    setBit(&flags, 1u << 4, readFlag(data));
  }
  if (VKData *data = packet(tag::kDocumentShortValue))
    context_.settingsExtras.documentShortValue = readShort(data);
  if (VKData *data = packet(tag::kMathMLSettings)) {
    context_.dataRec()->AppliedMathMLFontSize = data->readDouble();
    // The loop covers the whole colour array, so the size of that array also decides where the
    // tint value is read.
    for (double &component : context_.dataRec()->AppliedMathMLRgbColor)
      component = data->readDouble();
    context_.dataRec()->TintValue = data->readDouble();
  }
}

// Adds the grids to the document's dictionary, creating it if needed, so a second call extends
// what is there. Each grid object supplies up to three packets: its grid data, its values with the
// name, and its label.
void IDSettingsReader::readNamedGrids(VKData *data) {
  // The first grid's id, a 16-bit count n, then n more ids.
  const int32_t firstId = readLong(data);
  // The count leaves out the first id, so n = 2 means three grids; this is the reason for the
  // capacity of more + 1 and for index <= more in the loop.
  const int64_t more = parts::fittingCount(data, static_cast<uint16_t>(data->readUInt16()), 4);
  if (context_.dataRec()->namedGrids == nullptr)
    context_.dataRec()->namedGrids = new VKBinaryDict(more + 1, 64);
  VKBinaryDict *grids = context_.dataRec()->namedGrids;
  for (int64_t index = 0; index <= more; ++index) {
    // The id is read before the object is loaded, so a grid that fails to load is skipped without
    // disturbing the ids after it.
    const int32_t id = index == 0 ? firstId : readLong(data);
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto grid = VKRef<VKNamedGrid>::adopt(new VKNamedGrid());
    VKNamedGridRec &record = grid->record;
    record.Self = id;
    // Stored before its packets are looked at, so a grid without any of them still has an entry
    // with its id.
    grids->setObjectForKey(grid.get(), id, 0, 0);
    for (int64_t position = 0; position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      VKData *gridData = packetData(packet);
      if (gridData == nullptr) continue;
      if (packet->tag == tag::kFrameGridData) {
        record.gridDataInformation =
            VKRef<VKGridDataInformation>::adopt(new VKGridDataInformation());
        options_.readGridDataInformation(gridData, &record.gridDataInformation->record, false);
      } else if (packet->tag == tag::kGridName) {
        // The size of the values array fixes how many 16-bit values are passed before the name;
        // changing it would move the start of the string.
        for (int16_t &value : record.values) value = static_cast<int16_t>(gridData->readUInt16());
        record.Name = VKRef<VKString>::adopt(objects_.readString(gridData));
      } else if (packet->tag == tag::kGridLabel && gridData->length() > 6) {
        gridData->skip(6);
        record.attachment = VKRef<VKObject>::adopt(options_.readLabel(gridData));
      }
    }
  }
}

// Turns each listed object into a custom stroke. The context's dictionary is created by the first
// call and extended by later ones, and the document shares that same dictionary unless it already
// has one of its own.
void IDSettingsReader::readStrokeStyles(VKData *data) {
  const int64_t count = parts::fittingCount(data, data->readUInt32(), 4);
  if (!context_.strokeStyles) {
    context_.strokeStyles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(count > 0 ? count : 1, 64));
    // The document keeps them for its writers.
    VKDocumentDataRec *record = context_.dataRec();
    if (record != nullptr && record->customStrokeStyles == nullptr) {
      record->customStrokeStyles = context_.strokeStyles.get();
      // The context and the document each need their own reference, as the pointer is stored in
      // the document record without one.
      record->customStrokeStyles->retain();
    }
  }
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    const int32_t id = readLong(data);
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto stroke = VKRef<VKCustomStroke>::adopt(new VKCustomStroke());
    VKCustomStrokeRec &record = stroke->record;
    record.Self = id;
    for (int64_t position = 0; position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      VKData *strokeData = packetData(packet);
      if (strokeData == nullptr) continue;
      // The kind packet has to come before the pattern packet within the object: the pattern's
      // layout and its fallback both depend on record.kind.
      switch (packet->tag) {
        case tag::kDashedStrokeStyle:
        case tag::kDottedStrokeStyle:
        case tag::kStripedStrokeStyle:
          record.kind = packet->tag;
          record.members[0] = VKRef<VKObject>::adopt(objects_.readString(strokeData));
          break;
        case tag::kStrokePattern: {
          // Dashes, or dots stored as pairs of which the second counts.
          const bool dotted = isDotted(record.kind);
          int64_t stored = parts::readCount(strokeData);
          // The stored count is of single doubles. For dots, 6 stored doubles are 3 pairs of 16
          // bytes, and the skip below passes over the first half of each pair, which leaves 3
          // values.
          if (dotted) stored /= 2;
          const int64_t values = parts::fittingCount(strokeData, stored, dotted ? 16 : 8);
          auto array = VKRef<VKData>::adopt(new VKData(8, 0, values, 8, false));
          for (int64_t at = 0; at < values; ++at) {
            if (dotted) strokeData->skip(8);
            const double value = strokeData->readDouble();
            if (auto *slot = static_cast<double *>(array->appendElements(1, false))) *slot = value;
          }
          // Detaching hands the array's reference to the member without another retain. Patterns
          // and stripes share this member, so record.kind tells how to read the numbers.
          record.members[1] = VKRef<VKObject>::adopt(array.detach());
          record.StrokeCornerAdjustment = readShort(strokeData);
          // Values outside 0 to 3 are replaced according to the kind: 3 for dashed, 2 for dotted
          // and 0 for the rest.
          if (record.StrokeCornerAdjustment < 0 || record.StrokeCornerAdjustment > 3)
            record.StrokeCornerAdjustment = isDashed(record.kind)   ? 3
                                            : isDotted(record.kind) ? 2
                                                                    : 0;
          record.EndCap = readShort(strokeData);
          break;
        }
        case tag::kStrokeStripes: {
          // Stripes: a start and a width each, kept as start and end in
          // hundredths.
          const int64_t stripes = parts::fittingCount(strokeData, parts::readCount(strokeData), 16);
          auto array = VKRef<VKData>::adopt(new VKData(8, 0, 2 * stripes, 8, false));
          for (int64_t at = 0; at < stripes; ++at) {
            const double start = strokeData->readDouble();
            const double width = strokeData->readDouble();
            // Both slots are requested together, so the array holds whole pairs. A start of 0.25
            // and a width of 0.5 become 25 and 75.
            if (auto *slots = static_cast<double *>(array->appendElements(2, false))) {
              slots[0] = start * 100;
              slots[1] = (start + width) * 100;
            }
          }
          record.members[1] = VKRef<VKObject>::adopt(array.detach());
          break;
        }
        default:
          break;
      }
    }
    // The stroke is stored under its object id even if none of its packets was recognised.
    context_.strokeStyles->setObjectForKey(stroke.get(), id, 0, 0);
  }
}

// Fills the same record as the object walk in readDocumentOptions, here from the resources
// object's own packet. Without that packet the values found by the walk remain.
void IDSettingsReader::readResourcesOption() {
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kImageColorSettings)))
    readOptionRecord(data, context_.settingsExtras.optionRecord);
}

}  // namespace vkReader
