// Swatches, colour groups, inks, trap presets and colour-management profiles
// of an InDesign document, read from the resources object's lists.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDSwatchReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using parts::bytesLeft;
using parts::fittingCount;

namespace {

// The leading word of a string stored as an internal ("$ID/") name.
constexpr int16_t kInternalNameTag = 0x201;

// Colour-record flag bits this reader sets besides the model's named ones.
constexpr uint32_t kNamedProcessCyan = 0x8;
constexpr uint32_t kNamedProcessMagenta = 0x10;
constexpr uint32_t kNamedProcessYellow = 0x20;
// Set when a kGradient packet stores a swatch kind other than 5, so the record still shows that
// its kind was replaced.
constexpr uint32_t kGradientKindChanged = 0x8000;

// Model value for a colour made of several inks. Both the main and the alternate colour packet set
// it when their space code is 9.
constexpr int32_t kMixedInkModel = 3;

// The mixed-ink entry at position index, created (owner = the swatch, ink -1)
// as needed.
VKMixedInkInfo *mixedInkAt(VKColorDataRec *record, int64_t index) {
  // The list is created on first use, so a colour without mixed inks keeps a null pointer here.
  if (!record->mixedInks) record->mixedInks = VKRef<VKArray>::adopt(new VKArray(4, 4));
  // Fills the gap up to index. Asking for position 2 on an empty list appends entries 0, 1 and 2.
  // This lets the amounts and the ink ids come from separate packets in either order.
  while (record->mixedInks->count() <= index) {
    auto entry = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
    // colorID must already be set on the record. readColorRecord assigns it before it looks at the
    // packets.
    entry->record.mixedInkID = record->colorID;
    entry->record.inkID = -1;
    record->mixedInks->addObject(entry.get());
  }
  return static_cast<VKMixedInkInfo *>(record->mixedInks->objectAtIndex(index));
}

// Views the list's bytes as 32-bit ids without copying, so the pointer is good only while the data
// object lives. Callers bound the index by length() / 4.
const int32_t *idsOf(const VKData *ids) { return reinterpret_cast<const int32_t *>(ids->bytes()); }

// A label packet: six bytes, then one key and one value; null when either
// is empty.
VKRef<VKArray> readLabelPair(IDObjectAccess &objects, VKData *data) {
  // With six bytes or fewer there is nothing after the prefix, so no string is read.
  if (data->length() <= 6) return VKRef<VKArray>();
  data->skip(6);
  auto key = VKRef<VKString>::adopt(objects.readString(data));
  auto value = VKRef<VKString>::adopt(objects.readString(data));
  // A pair counts only when both halves have text. Otherwise the caller gets a null list rather
  // than a list with a half-filled entry.
  if (!key || !value || key->length() == 0 || value->length() == 0) return VKRef<VKArray>();
  auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
  pair->record.Key = key;
  pair->record.Value = value;
  auto list = VKRef<VKArray>::adopt(new VKArray(2, 2));
  list->addObject(pair.get());
  return list;
}

}  // namespace

// Works in three steps: set defaults, apply the packets in stored order, then derive flags from
// the finished record. The derived part must stay after the loop, because it combines fields that
// come from different packets, such as the name, ColorOverride, baseColorID and the gradient
// stops.
void IDSwatchReader::readColorRecord(IDMarkerPacket *object, VKColorData *swatch) {
  if (object == nullptr || swatch == nullptr) return;
  VKColorDataRec &record = swatch->record;
  record.colorID = object->objectId();
  record.auxID = -1;
  // Space, Model, tint and alpha start at values that stand when the matching packet is absent.
  // The packet cases below overwrite just what they carry.
  record.Space = 1;
  record.Model = 1;
  record.SwatchCreatorID = 7937;
  record.AlternateSpace = 4;
  record.flags |= kVKColorRecordColorEditable;
  record.tint = 100;
  record.alpha = 100;
  // Stays -1 for a swatch in no group; readColorGroups fills it in later.
  record.SwatchColorGroupReference = -1;
  // Set by the kSwatch packet alone. Names taken from the kNoneSwatch and kGradient packets
  // therefore do not by themselves start the standard-name lookup after the loop.
  bool nameRead = false;

  for (int64_t position = 0; position < object->count(); ++position) {
    IDPacket *packet = object->packetAt(position);
    if (!objects_.hasPacketData(packet)) continue;
    VKData *data = packet->data.get();
    switch (packet->tag) {
      case tag::kBaseID:
        // A non-zero id marks this swatch as based on another one. It triggers the tint setup
        // after the loop and lets an unnamed swatch be visible.
        record.baseColorID = static_cast<int32_t>(data->readUInt32());
        break;
      case tag::kOwnerID:
        record.auxID2 = static_cast<int32_t>(data->readUInt32());
        break;
      case tag::kSwatchValue:
        record.auxValues[0] = static_cast<int32_t>(data->readUInt32());
        break;
      case tag::kInkLabel:
        // An empty or short label packet yields null, which leaves the record without a label.
        record.label = readLabelPair(objects_, data);
        break;
      case tag::kColorValues: {
        // The code selects the colour space and the 16-bit count follows it. Both are read before
        // the switch so that the cursor stands on the first value in each case. The count itself
        // matters just for code 9; the other cases read a fixed number of values.
        const auto code = static_cast<int32_t>(data->readUInt32());
        const int32_t count = data->readUInt16();
        switch (code) {
          case 3:
            break;
          case 5:
            record.Space = 0;
            record.colorValueCount = 3;
            // Stored components are fractions that the record keeps on a 0 to 255 scale: 0.5
            // becomes 127.5.
            for (double &value : std::span(record.ColorValue, 3))
              value = data->readDouble() * 255.0;
            break;
          case 7:
            record.Space = 2;
            record.colorValueCount = 3;
            // Unlike the other spaces, these three values are kept as stored, without scaling.
            for (double &value : std::span(record.ColorValue, 3)) value = data->readDouble();
            break;
          case 9: {
            record.Space = 3;
            // The amounts go into the mixedInks entries instead of ColorValue, so the value count
            // is zero.
            record.colorValueCount = 0;
            record.Model = kMixedInkModel;
            // Limits the loop to whole doubles still in the packet. A count of 5 with 16 bytes
            // left gives 2 amounts.
            const int64_t amounts = std::clamp<int64_t>(count, 0, bytesLeft(data) / 8);
            for (int64_t index = 0; index < amounts; ++index)
              mixedInkAt(&record, index)->record.tint = data->readDouble();
            break;
          }
          case 14: {
            record.Space = 0;
            record.colorValueCount = 3;
            // The values are converted to RGB at once, and the flag records that the colour was
            // given as HSB. The components are scaled by 100 first, so 0.25 goes into the
            // conversion as 25.
            record.flags |= kVKColorRecordConvertToHsb;
            double hsb[3];
            for (double &value : hsb) value = data->readDouble() * 100.0;
            VKHSBToRGB(hsb, &record.ColorValue[0], &record.ColorValue[1], &record.ColorValue[2]);
            break;
          }
          default:
            // Any code not listed above is read as four components in space 1, scaled by 100: 0.4
            // becomes 40.
            record.Space = 1;
            record.colorValueCount = 4;
            for (double &value : record.ColorValue) value = data->readDouble() * 100.0;
            break;
        }
        break;
      }
      case tag::kMixedInks:
      case tag::kMixedInksAlternative: {
        // Four skipped bytes and a four-byte count make eight, so a shorter packet than nine bytes
        // holds no ink data and leaves the record as it was.
        if (data->length() < 9) break;
        data->skip(4);
        const int64_t stored = data->readUInt32();
        const int64_t count = fittingCount(data, stored, 4);
        // A single ink is not a mixture. The swatch is marked as an alias of a spot ink, and no
        // mixed-ink entry is made here. The test uses the stored count, not the fitted one.
        if (stored == 1) {
          record.flags |= kVKColorRecordSpotInkAlias;
          record.swatchKind = 2;
          record.Model = 0;
          break;
        }
        for (int64_t index = 0; index < count; ++index) {
          // Joins the ink id to the amount at the same position. If the colour values have not
          // been read yet, mixedInkAt creates the entry and the amount is filled in later.
          mixedInkAt(&record, index)->record.inkID = static_cast<int32_t>(data->readUInt32());
        }
        break;
      }
      case tag::kAlternateColor: {
        const auto code = static_cast<int32_t>(data->readUInt32());
        const int32_t count = data->readUInt16();
        switch (code) {
          case 5:
            record.AlternateSpace = 0;
            break;
          case 6:
            record.AlternateSpace = 1;
            break;
          case 7:
            record.AlternateSpace = 2;
            break;
          case 9:
            record.AlternateSpace = 3;
            // A mixed-ink alternate also switches the Model of the main colour.
            record.Model = kMixedInkModel;
            break;
          default:
            record.AlternateSpace = 4;
            break;
        }
        record.alternateColorValueCount = count;
        // Reads at most four values, and no more than the packet holds: a count of 4 with 24 bytes
        // left gives three. These values are stored unscaled, unlike most main colour values.
        const int64_t kept =
            std::clamp<int64_t>(count, 0, std::min<int64_t>(4, bytesLeft(data) / 8));
        for (int64_t index = 0; index < kept; ++index)
          record.AlternateColorValue[index] = data->readDouble();
        break;
      }
      case tag::kSwatch: {
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        record.swatchKind = static_cast<int32_t>(data->readUInt32());
        record.swatchSubKind = static_cast<int32_t>(data->readUInt32());
        // Four bytes between the sub-kind and the creator id are passed over; without the skip the
        // creator id would be read from the wrong place.
        data->skip(4);
        record.SwatchCreatorID = static_cast<int32_t>(data->readUInt32());
        // Both checks take the whole record, so they run after the name, kinds and creator id have
        // been filled in.
        if (VKIsBuiltInSwatchID(&record)) record.flags |= kVKColorRecordBuiltInLibrary;
        if (VKIsBuiltInSwatchIDAlt(&record)) record.flags |= kVKColorRecordBuiltInLibraryAlt;
        nameRead = true;
        break;
      }
      case tag::kTint: {
        const double tint = data->readDouble();
        // A stored tint of -1 stands for no tint and becomes the full 100.
        record.tint = tint == -1 ? 100 : tint;
        // Kept for the steps after the loop, where it decides the special document swatches and
        // the editable, visible and removable flags.
        record.ColorOverride = static_cast<int32_t>(data->readUInt32());
        break;
      }
      case tag::kNoneSwatch:
        record.flags |= kVKColorRecordNoColor;
        record.alpha = 0;
        // The document remembers which swatch is the empty one. Its alpha is zero, so it paints
        // nothing.
        context_.dataRec()->noneSwatchID = record.colorID;
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      case tag::kGradientStops: {
        // One stop takes 20 bytes: a 4-byte colour id, an 8-byte location and an 8-byte midpoint.
        const int64_t count = fittingCount(data, data->readUInt16(), 20);
        // The packet stores the ids of the whole gradient first, then the locations, then the
        // midpoints. They are collected in three arrays of equal length before the stops are
        // built.
        std::vector<int32_t> colours(static_cast<size_t>(count));
        std::vector<double> locations(static_cast<size_t>(count)),
            midpoints(static_cast<size_t>(count));
        for (int32_t &colour : colours) colour = static_cast<int32_t>(data->readUInt32());
        for (double &location : locations) location = data->readDouble();
        for (double &midpoint : midpoints) midpoint = data->readDouble();
        const auto type = static_cast<int32_t>(data->readUInt32());
        // Types other than 1 and 2 fall back to 1.
        record.Type = type == 1 || type == 2 ? type : 1;
        record.gradientStops = VKRef<VKArray>::adopt(new VKArray(count > 0 ? count : 1, 4));
        for (size_t index = 0; index < colours.size(); ++index) {
          auto stop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
          stop->record.colorID = colours[index];
          stop->record.Location = locations[index];
          stop->record.Midpoint = midpoints[index];
          // A stop's midpoint is stored as a position between it and the
          // stop before; a stop at the same place as that one keeps its
          // stored value.
          if (index > 0 && locations[index] != locations[index - 1]) {
            // Turns the absolute position into a fraction of the gap, using the previous entry of
            // the raw arrays. With the previous stop at 20, its midpoint at 35 and this stop at
            // 50, the result is (35 - 20) / (50 - 20) = 0.5. The location test above prevents a
            // division by zero.
            stop->record.Midpoint = (midpoints[index - 1] - locations[index - 1]) /
                                    (locations[index] - locations[index - 1]);
          }
          stop->record.opacity = 100;
          record.gradientStops->addObject(stop.get());
        }
        break;
      }
      case tag::kGradient:
        record.flags |= kVKColorRecordGradient;
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        record.swatchKind = static_cast<int32_t>(data->readUInt32());
        // A gradient must end up as kind 5, because the visibility test below uses that kind to
        // find gradients without stops.
        if (record.swatchKind != 5) {
          record.flags |= kGradientKindChanged;
          record.swatchKind = 5;
        }
        break;
      case tag::kSmoothShade: {
        record.SwatchCreatorID = 0;
        const int32_t shade = context_.defaultIDs.pastedSmoothShade;
        const bool big = context_.objectByteOrder != kVKByteOrderLittleEndian;
        // Native data is kept just for the document's pasted smooth shade. The second default id
        // counts only when the file is not little-endian. The later test for colorID 0 stops an id
        // of zero from matching an unset default.
        const bool listed = record.colorID == shade ||
                            (big && record.colorID == context_.defaultIDs.secondPastedSmoothShade);
        if (!listed || record.colorID == 0 || data->length() < 64) break;
        // Drops the first 64 bytes and works on a copy, so the byte swapping below does not alter
        // the packet.
        auto copy = VKRef<VKData>::adopt(new VKData(data->bytes() + 64, data->length() - 64));
        // Little-endian data is turned into big-endian order, so nativeData has one layout for
        // both kinds of file. The first four bytes are reversed (01 02 03 04 becomes 04 03 02 01),
        // and the two-byte values at 4, 12 and 20 are swapped where the copy is long enough.
        if (!big) {
          uint8_t *bytes = copy->bytes();
          const int64_t length = copy->length();
          if (length >= 4) std::reverse(bytes, bytes + 4);
          for (int64_t at : {4, 12, 20}) {
            if (at + 2 <= length) std::swap(bytes[at], bytes[at + 1]);
          }
        }
        record.nativeData = copy;
        break;
      }
      default:
        break;
    }
  }
  if (nameRead && record.Name) {
    struct NamedSwatch {
      const char *name;
      uint32_t flag;
      int32_t *id;
    };
    // Ties a standard name to a flag and to the document field that receives the swatch id. A flag
    // of 0 means that just the id is recorded.
    const NamedSwatch named[] = {
        {"C=100 M=0 Y=0 K=0", kNamedProcessCyan, &context_.dataRec()->standardSwatchIDs[3]},
        {"C=0 M=100 Y=0 K=0", kNamedProcessMagenta, &context_.dataRec()->standardSwatchIDs[4]},
        {"C=0 M=0 Y=100 K=0", kNamedProcessYellow, &context_.dataRec()->standardSwatchIDs[5]},
        {"Black", kVKColorRecordBlack, &context_.dataRec()->blackSwatchID},
        {"Cyan", 0, &context_.dataRec()->standardSwatchIDs[0]},
        {"Magenta", 0, &context_.dataRec()->standardSwatchIDs[1]},
        {"Yellow", 0, &context_.dataRec()->standardSwatchIDs[2]},
        {"[Registration]", kVKColorRecordRegistration, &context_.dataRec()->registrationSwatchID},
        {"Registration", kVKColorRecordRegistration, &context_.dataRec()->registrationSwatchID},
        {"Paper", kVKColorRecordPaper, &context_.dataRec()->paperSwatchID},
    };
    for (const NamedSwatch &entry : named) {
      // The match is on the exact text and stops at the first hit. If two swatches share a
      // standard name, the one read later takes over the document's id.
      if (!record.Name->isEqualToCString(entry.name)) continue;
      record.flags |= entry.flag;
      *entry.id = record.colorID;
      if (entry.flag == kVKColorRecordRegistration) record.Model = 2;
      break;
    }
  }

  // Runs after the name lookup, so an explicit override of 1 to 3 sets the document's paper, black
  // or registration id even for a swatch with another name. Overrides 2, 3 and 4 also take away
  // the editable flag set at the start.
  switch (record.ColorOverride) {
    case 1:
      context_.dataRec()->paperSwatchID = record.colorID;
      break;
    case 2:
      context_.dataRec()->blackSwatchID = record.colorID;
      record.flags &= ~kVKColorRecordColorEditable;
      break;
    case 3:
      context_.dataRec()->registrationSwatchID = record.colorID;
      record.flags &= ~kVKColorRecordColorEditable;
      record.Model = 2;
      break;
    case 4:
      record.flags &= ~kVKColorRecordColorEditable;
      break;
    default:
      record.flags |= kVKColorRecordColorEditable;
      break;
  }

  // Waits until the loop is done, because the base id and the tint come from separate packets
  // whose order is not fixed here.
  if (record.baseColorID != 0) VKSetupTintColor(context_.dataRec(), &record);

  const bool emptyName = !record.Name || record.Name->length() == 0;
  bool visible;
  // A gradient without stops is hidden whatever its name.
  if (record.swatchKind == 5 && (!record.gradientStops || record.gradientStops->count() == 0)) {
    visible = false;
  } else {
    // A named swatch shows unless its override is 4. An unnamed one shows just when it has a base
    // colour: with baseColorID 12 and no name it is visible, with baseColorID 0 it is not.
    visible = (record.ColorOverride != 4 && !emptyName) || (emptyName && record.baseColorID != 0);
  }
  if (visible) {
    record.flags |= kVKColorRecordVisible;
  } else {
    record.flags &= ~kVKColorRecordVisible;
  }

  // With no override, a swatch can be removed when its owner id is zero. With one, just the value
  // 5 allows it.
  const bool removable = record.ColorOverride == 0 ? record.auxID2 == 0 : record.ColorOverride == 5;
  if (removable) {
    record.flags |= kVKColorRecordColorRemovable;
  } else {
    record.flags &= ~kVKColorRecordColorRemovable;
  }
}

// Loads the listed swatches once and puts them in the document's dictionary, keyed by object id.
// Run it before readColorGroups, which looks up member swatches in the document and holds on to
// the objects it finds.
void IDSwatchReader::readSwatches() {
  if (swatchesRead_) return;
  swatchesRead_ = true;
  bool fromPacket = false;
  auto ids = VKRef<VKData>::adopt(
      objects_.listedObjectIDs(tag::kSwatchList, vkInDesignClass::kSwatch, &fromPacket));
  const int64_t count = ids ? ids->length() / 4 : 0;
  // Without ids the error is recorded and the document keeps the swatches it already has.
  if (count == 0) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorDanger, 7,
                       nullptr);
    return;
  }
  // The file's swatches replace the defaults of a new document.
  if (context_.dataRec()->swatches != nullptr) context_.dataRec()->swatches->release();
  context_.dataRec()->swatches = new VKBinaryDict(count, 16);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = idsOf(ids.get())[index];
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    // An id whose object cannot be loaded is left out, so the dictionary can hold fewer swatches
    // than count.
    if (!object) continue;
    auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
    readColorRecord(object.get(), swatch.get());
    context_.dataRec()->swatches->setObjectForKey(swatch.get(), id, 0, 0);
  }
  // The display order sits in the same packet as the id list. When the ids were found another way
  // there is no such packet to read, and the dereference below relies on this test.
  if (!fromPacket) return;
  IDPacket *packet = InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kSwatchList);
  VKData *data = packet->data.get();
  // Goes past the four-byte count and the ids: with 10 swatches the order list starts at byte 44.
  data->seek(4 + 4 * count);
  const int64_t orderCount = data->readUInt32();
  // An order longer than the swatch list is rejected before the old order is released, so the
  // document keeps what it had.
  if (orderCount > count) return;
  VKReleaseAndNull(&context_.dataRec()->swatchOrder);
  context_.dataRec()->swatchOrder = objects_.readIDList(data, orderCount);
}

// Builds the groups and writes the membership back into the swatches. An existing dictionary means
// the work is done; it is created even for an empty list, so a second call returns at once.
void IDSwatchReader::readColorGroups() {
  if (context_.dataRec()->colorGroups != nullptr) return;
  IDPacket *list =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kColorGroupList);
  if (!objects_.hasPacketData(list)) return;
  auto ids = VKRef<VKData>::adopt(objects_.readIDList(list->data.get(), list->data->readUInt32()));
  const int64_t count = ids->length() / 4;
  // The capacity is at least 1 even when the list is empty.
  context_.dataRec()->colorGroups = new VKBinaryDict(count > 0 ? count : 1, 8);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = idsOf(ids.get())[index];
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto group = VKRef<VKColorGroup>::adopt(new VKColorGroup());
    group->record.Self = id;
    IDPacket *name = InDesignFileMgr::packetOfObject(object.get(), tag::kName);
    if (objects_.hasPacketData(name)) {
      group->record.Name = VKRef<VKString>::adopt(objects_.readString(name->data.get()));
      group->record.IsRootColorGroup =
          group->record.Name->isEqualToCString("[Root Color Group]") ? 1 : 0;
    }
    IDPacket *members = InDesignFileMgr::packetOfObject(object.get(), tag::kColorGroupMembers);
    if (objects_.hasPacketData(members)) {
      VKData *data = members->data.get();
      const int64_t memberCount = data->readUInt32();
      if (memberCount > 0) {
        auto memberIDs = VKRef<VKData>::adopt(objects_.readIDList(data, memberCount));
        // The group keeps its member swatches themselves, as the IDML reader
        // files a ColorGroup's members and the writer writes them: an id
        // that names no swatch has nothing to write and is left out.
        group->record.swatchItems = VKRef<VKArray>::adopt(new VKArray(4, 8));
        for (int64_t member = 0; member < memberIDs->length() / 4; ++member) {
          const int32_t swatchID = idsOf(memberIDs.get())[member];
          VKColorData *swatch = VKFindColorByID(context_.dataRec(), swatchID);
          if (swatch == nullptr) continue;
          // The swatch names its group by the group's id, as the IDML reader
          // fills SwatchColorGroupReference, and its place in the group goes
          // to the second id field: the writer makes the member's Self
          // ("ColorGroupSwatch") from the two, so the position alone, in the
          // group-reference field, would lose which group it belongs to.
          swatch->record.SwatchColorGroupReference = id;
          // The position is the number of members kept so far, so ids that name no swatch leave no
          // gap: for a found, a missing and a found id, the two swatches get 0 and 1. The value
          // must be taken before the swatch is added.
          swatch->record.auxID = static_cast<int32_t>(group->record.swatchItems->count());
          group->record.swatchItems->addObject(swatch);
        }
      }
    }
    context_.dataRec()->colorGroups->setObjectForKey(group.get(), id, 0, 0);
  }
}

// Finds the packets by tag, so their order does not matter. The kInk packet itself is a fixed run
// of fields, and its reads must stay in this order because each one moves the cursor.
void IDSwatchReader::readInkRecord(IDMarkerPacket *object, VKInk *ink) {
  if (object == nullptr || ink == nullptr) return;
  VKInkRec &record = ink->record;
  record.Self = object->objectId();
  record.secondID = -1;
  IDPacket *owner = InDesignFileMgr::packetOfObject(object, tag::kOwnerID);
  if (objects_.hasPacketData(owner))
    record.values[0] = static_cast<int32_t>(owner->data->readUInt32());
  IDPacket *label = InDesignFileMgr::packetOfObject(object, tag::kInkLabel);
  if (objects_.hasPacketData(label)) {
    if (VKRef<VKArray> pairs = readLabelPair(objects_, label->data.get()))
      record.attachment = VKRef<VKObject>::retain(pairs.get());
  }
  IDPacket *packet = InDesignFileMgr::packetOfObject(object, tag::kInk);
  // An ink without this packet keeps its id, owner and label and has no name.
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  record.Name = VKRef<VKString>::adopt(objects_.readString(data));
  // A name stored as an internal one (the process inks) is written "$ID/".
  record.builtIn = (record.Name->tag() & kInternalNameTag) == kInternalNameTag ? 1 : 0;
  record.PrintInk = data->readUInt16() & 1;
  record.flag = data->readUInt16();
  record.values[1] = data->readUInt16();
  data->skip(8);
  record.NeutralDensity = data->readDouble();
  record.InkType = static_cast<int32_t>(data->readUInt32());
  // Stored from zero, kept from one: a stored 0 becomes trap order 1.
  record.TrapOrder = static_cast<int32_t>(data->readUInt32()) + 1;
  record.fileValues[0] = data->readUInt16();
  record.Frequency = data->readDouble();
  record.Angle = data->readDouble();
  VKSnapPercent(&record.Angle);
  record.value = data->readDouble();
  record.ConvertToProcess = data->readUInt16() & 1;
  record.fileValues[1] = static_cast<int32_t>(data->readUInt32());
  for (double &number : record.fileDoubles) number = data->readDouble();
}

// Loads the document's inks once, falling back to a second object class when the list gives no
// ids.
void IDSwatchReader::readInks() {
  if (inksRead_) return;
  inksRead_ = true;
  auto ids =
      VKRef<VKData>::adopt(objects_.listedObjectIDs(tag::kInkList, vkInDesignClass::kInk, nullptr));
  if (!ids || ids->length() == 0)
    ids = VKRef<VKData>::adopt(context_.fileMgr ? context_.fileMgr->objectIdsOfClass(
                                                      vkInDesignClass::kInkFallback, nullptr)
                                                : nullptr);
  const int64_t count = ids ? ids->length() / 4 : 0;
  // With no ink from either source, a warning is recorded and the inks already in the document
  // stay. The old dictionary is released only after this test.
  if (count == 0) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 8, nullptr);
    return;
  }
  if (context_.dataRec()->inks != nullptr) context_.dataRec()->inks->release();
  context_.dataRec()->inks = new VKBinaryDict(count, 8);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = idsOf(ids.get())[index];
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto ink = VKRef<VKInk>::adopt(new VKInk());
    readInkRecord(object.get(), ink.get());
    context_.dataRec()->inks->setObjectForKey(ink.get(), id, 0, 0);
  }
}

void IDSwatchReader::readTrapPresets() {
  if (context_.dataRec()->trapPresets != nullptr) return;
  IDPacket *list =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kTrapPresetList);
  if (!objects_.hasPacketData(list)) return;
  auto ids = VKRef<VKData>::adopt(objects_.readIDList(list->data.get(), list->data->readUInt32()));
  const int64_t count = ids->length() / 4;
  context_.dataRec()->trapPresets = new VKBinaryDict(count > 0 ? count : 1, 4);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = idsOf(ids.get())[index];
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto preset = VKRef<VKTrapPreset>::adopt(new VKTrapPreset());
    VKTrapPresetRec &record = preset->record;
    record.Self = id;
    for (int64_t position = 0; position < object->count(); ++position) {
      // The place in the list gives the first two presets their starting bits. The first gets bits
      // 8, 9 and 10 (0x700); the second gets bits 8 and 10 (0x500) with bit 9 cleared.
      if (index == 0) record.flags |= 0x7u << 8;
      if (index == 1) record.flags = (record.flags | 0x5u << 8) & ~(0x2u << 8);
      IDPacket *packet = object->packetAt(position);
      if (!objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      if (packet->tag == tag::kTrapPreset) {
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        // Consumes four bytes and uses the lowest bit to set or clear the flag. Because it moves
        // the cursor, its calls are part of the field order: three come right after the name and
        // one between ImagePlacement and TrapJoin.
        const auto flag = [&](uint32_t bit) {
          if (data->readUInt32() & 1) {
            record.flags |= bit;
          } else {
            record.flags &= ~bit;
          }
        };
        flag(kVKTrapPresetObjectsToImages);
        flag(kVKTrapPresetImagesToImages);
        flag(kVKTrapPresetInternalImages);
        record.DefaultTrapWidth = data->readDouble();
        record.BlackWidth = data->readDouble();
        record.ColorReduction = data->readDouble();
        record.StepThreshold = data->readDouble();
        record.BlackColorThreshold = data->readDouble();
        record.BlackDensity = data->readDouble();
        record.SlidingTrapThreshold = data->readDouble();
        record.ImagePlacement = static_cast<int32_t>(data->readUInt32());
        flag(kVKTrapPresetOneBitImages);
        record.TrapJoin = static_cast<int32_t>(data->readUInt32());
        record.TrapEnd = static_cast<int32_t>(data->readUInt32());
      } else if (packet->tag == tag::kTrapPresetFlags) {
        // Three 16-bit values map to bits 8, 9 and 10 in turn.
        for (uint32_t bit = 0; bit < 3; ++bit) {
          if (data->readUInt16() & 1) {
            record.flags |= 1u << (8 + bit);
          } else {
            record.flags &= ~(1u << (8 + bit));
          }
        }
      }
    }
    context_.dataRec()->trapPresets->setObjectForKey(preset.get(), id, 0, 0);
  }
}

// Fills the profile dictionary once and picks the document's RGB and CMYK profile names from it
// along the way.
void IDSwatchReader::readColorProfiles() {
  VKDocumentDataRec *dataRec = context_.dataRec();
  if (dataRec->colorProfiles != nullptr) return;
  IDPacket *list =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kColorProfileList);
  if (!objects_.hasPacketData(list)) return;
  VKData *data = list->data.get();
  // Two bytes come before the count in this list, unlike the colour group and trap preset lists.
  data->skip(2);
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  dataRec->colorProfiles = new VKBinaryDict(count > 0 ? count : 1, 4);
  for (int64_t index = 0; index < count; ++index) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    auto profile = VKRef<VKProfile>::adopt(new VKProfile());
    VKProfileRec &record = profile->record;
    record.value = id;
    // Filed before the object is loaded, so an id without a readable object still has an entry
    // that carries its id. The fields set below reach the same profile object.
    dataRec->colorProfiles->setObjectForKey(profile.get(), id, 0, 0);
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    IDPacket *name = InDesignFileMgr::packetOfObject(object.get(), tag::kName);
    // Declared outside the block because the choice of default profiles below needs the name
    // together with the kind.
    VKRef<VKString> profileName;
    if (objects_.hasPacketData(name)) {
      profileName = VKRef<VKString>::adopt(objects_.readString(name->data.get()));
      record.members[0] = VKRef<VKObject>::retain(profileName.get());
    }
    IDPacket *kind = InDesignFileMgr::packetOfObject(object.get(), tag::kProfileValues);
    if (objects_.hasPacketData(kind)) {
      VKData *values = kind->data.get();
      record.kind = static_cast<int32_t>(values->readUInt32());
      record.colorSpace = static_cast<int32_t>(values->readUInt32());
      for (int32_t &value : record.values) value = static_cast<int32_t>(values->readUInt32());
      // The first named profile of kind 3 with colour space 2 becomes the document's RGB profile,
      // and the first with colour space 3 its CMYK profile. The null tests keep later profiles,
      // and this reader in general, from replacing a name already set. The document gets its own
      // copy of the string.
      if (profileName && record.kind == 3 && record.colorSpace == 2 &&
          dataRec->RGBProfile == nullptr) {
        dataRec->RGBProfile = profileName->copy();
      } else if (profileName && record.kind == 3 && record.colorSpace == 3 &&
                 dataRec->CMYKProfile == nullptr) {
        dataRec->CMYKProfile = profileName->copy();
      }
    }
    IDPacket *first = InDesignFileMgr::packetOfObject(object.get(), tag::kProfileValue1);
    if (objects_.hasPacketData(first))
      record.firstValue = static_cast<int32_t>(first->data->readUInt32());
    IDPacket *second = InDesignFileMgr::packetOfObject(object.get(), tag::kProfileValue2);
    if (objects_.hasPacketData(second))
      record.secondValue = static_cast<int32_t>(second->data->readUInt32());
  }
}

}  // namespace vkReader
