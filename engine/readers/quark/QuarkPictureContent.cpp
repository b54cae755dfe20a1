#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPictureBoxes.h"
#include "engine/readers/quark/QuarkPictureContent.h"
#include "engine/readers/quark/QuarkPreviewMaker.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkRecordFields.h"
#include "engine/readers/quark/QuarkShapeReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkPicBoxData.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

constexpr int64_t kReferenceMinimum = 40;
constexpr int64_t kReferencePathAt = 38;
constexpr double kDefaultHalftoneAngle = 45;
constexpr double kDefaultHalftoneFrequency = 60;

void setBit(uint16_t *word, int bit, bool on) {
  if (on) *word = static_cast<uint16_t>(*word | (1u << bit));
}

bool bitOf(uint32_t word, int bit) { return (word >> bit & 1u) != 0; }

bool hasPath(const QuarkPictureState &picture) {
  return picture.path && picture.path.get()->length() > 0;
}

VKPicBoxRec *ensurePictureBox(VKDocumentDataRec *model, VKPageItem *item) {
  VKPageItemRec &rec = item->record;
  if (!rec.graphicContent) {
    rec.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKInitPicBoxRecord(model, &rec.graphicContent.get()->record);
  }
  return &rec.graphicContent.get()->record;
}

// The trailing query of a placed PDF's page reference ("?1=2&3=4": digits,
// two "=", one "&" and the "?", nothing else), or npos when the path has
// none.
size_t pageQueryStart(const std::u16string &path) {
  int equals = 0;
  int ampersands = 0;
  for (size_t at = path.size(); at > 0; --at) {
    const char16_t unit = path[at - 1];
    if (unit == u'?') return equals == 2 && ampersands == 1 ? at - 1 : std::u16string::npos;
    if (unit == u'=') {
      ++equals;
    } else if (unit == u'&') {
      ++ampersands;
    } else if (unit < u'0' || unit > u'9') {
      return std::u16string::npos;
    }
  }
  return std::u16string::npos;
}

bool isPDFType(uint32_t type) {
  return type == 0x50444600u || type == 0x50444620u ||
         type == 0x50444666u;  // "PDF\0" "PDF " "PDFf"
}

}  // namespace

void QuarkSetPictureResolution(QuarkPictureState &picture, double horizontal, double vertical) {
  picture.resolution[0] = horizontal;
  picture.resolution[1] = vertical;
  if (horizontal != 0) {
    picture.bounds.left /= horizontal;
    picture.bounds.right /= horizontal;
  }
  if (vertical != 0) {
    picture.bounds.top /= vertical;
    picture.bounds.bottom /= vertical;
  }
}

double QuarkPictureFixedScale(double value) {
  return VKQuarkFixedToDouble(
      static_cast<int32_t>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX})));
}

void QuarkPictureContent::applyPictureBoxRecord(const QuarkItemRecord &record, VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  const QuarkFileMgr *manager = context_.fileManager();
  if (state == nullptr || manager == nullptr) return;
  ensurePictureBox(context_.model(), item);
  state->hasPicture = true;
  const int32_t version = manager->formatVersion;
  if (version >= 2560) return;
  QuarkPictureState &picture = state->picture;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;

  // The flag word of the record (its fields in host bit order).
  const uint16_t flags = record.tu16(0);
  setBit(&picture.flags, 3, bitOf(flags, 0));
  picture.flagValue = static_cast<uint8_t>(flags >> 1 & 0x7F);
  setBit(&picture.flags, 4, bitOf(flags, 8));
  setBit(&picture.flags, 5, bitOf(flags, 9));
  if (bitOf(flags, 10)) picture.state |= 1u << 5;
  setBit(&picture.flags, 6, bitOf(flags, 11));
  setBit(&picture.flags, 7, bitOf(flags, 12));
  setBit(&picture.flags, 1, bitOf(flags, 13));
  setBit(&picture.flags, 2, bitOf(flags, 14));
  setBit(&picture.flags, 8, bitOf(flags, 15));

  // Stored bounds of no extent stand for the box's own width or height.
  const VKRect &box = item->record.geometricBounds;
  int32_t stored[4] = {record.t16(8), record.t16(10), record.t16(12), record.t16(14)};
  if (stored[3] == stored[1]) {
    stored[1] = 0;
    stored[3] = static_cast<int32_t>(std::clamp(box.right - box.left, -1e6, 1e6));
  }
  if (stored[2] == stored[0]) {
    stored[0] = 0;
    stored[2] = static_cast<int32_t>(std::clamp(box.bottom - box.top, -1e6, 1e6));
  }
  const bool swapped = version < 1792 && little;
  const double top = swapped ? stored[1] : stored[0];
  const double left = swapped ? stored[0] : stored[1];
  const double height = (swapped ? stored[3] : stored[2]) - top;
  const double width = (swapped ? stored[2] : stored[3]) - left;
  picture.bounds = VKRect{0, 0, height, width};
  const double fixedBounds[4] = {0, 0, height, width};
  std::copy(fixedBounds, fixedBounds + 4, picture.fixedBounds);

  for (int at = 0; at < 4; ++at) picture.bytes[at] = record.t8(56 + at);
  picture.values[0] = VKQuarkFixedToDouble(record.t32(60));
  picture.values[1] = VKQuarkFixedToDouble(record.t32(64));

  // The clipping settings. Their kind is the byte at 72 and the 32-bit
  // value before it says whether an outline follows, as the runaround
  // block's path value does for the runaround outline.
  picture.clippingGiven = true;
  picture.clippingType = record.t8(72);
  int32_t *clipping = picture.clippingValues;
  clipping[0] = record.t32(68);
  clipping[1] = record.t8(72);
  clipping[2] = record.t16(104);
  clipping[3] = record.t16(106);
  clipping[4] = record.t32(80);
  for (int at = 0; at < 4; ++at) clipping[5 + at] = record.t32(80 + 4 * at);
  clipping[9] = record.t32(76);
  clipping[10] = record.t32(96);
  clipping[11] = static_cast<int32_t>(std::lround(VKQuarkFixedToDouble(record.t32(108)) * 255));
  clipping[12] = record.t8(75);
  clipping[13] = record.t32(112);
  clipping[14] = record.t32(100);
  picture.clippingFlags = 0;
  if (record.t8(74) == 0) picture.clippingFlags |= 1u << 2;
  if (record.t8(73) != 0) picture.clippingFlags |= 1u << 4;
  if ((record.tu16(104) & 1u) != 0) picture.clippingFlags |= 1u;

  picture.furtherByte = record.t8(3);
  picture.shapeFlag = true;
  if (version >= 1792) return;

  picture.pictureByte = record.t8(2);
  setBit(&picture.flags, 0, record.t8(4) != 0);
  picture.colour = record.t16(18);
  picture.shade = VKQuarkFixedToPercent(record.t32(20));
  picture.secondShade = 100;
  picture.modeValue = 0;
  picture.percentages[0] = picture.percentages[1] = 100;
  const double horizontal = record.t32(48) / 65536.0;
  const double vertical = record.t32(52) / 65536.0;
  QuarkSetPictureResolution(picture, horizontal, vertical);
  picture.scale[0] = QuarkPictureFixedScale(record.t32(40) * horizontal);
  picture.scale[1] = QuarkPictureFixedScale(record.t32(44) * vertical);
  picture.angle = VKQuarkFixedToDouble(record.t32(24));
  picture.skew = VKQuarkFixedToDouble(record.t32(28));
  picture.offset[0] = VKQuarkFixedToDouble(record.t32(32));
  picture.offset[1] = VKQuarkFixedToDouble(record.t32(36));
  // The item's second flag word, whose bits 7 and 8 are these two states
  // in version-3 items as well.
  const uint16_t itemFlags = record.hu16(kQItemFlags2);
  if (bitOf(itemFlags, 7)) picture.state |= 1u << 2;
  if (bitOf(itemFlags, 8)) picture.state |= 1u << 3;
  pictureBoxes_.placeRotatedPicture(item);
  picture.extraRecord = record.t8(116) != 0;
}

int32_t QuarkPictureContent::readPictureReference(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  if (state == nullptr || manager == nullptr) return -1;
  QuarkPictureState &picture = state->picture;
  if ((picture.flags & 1u) == 0) return -1;
  VKRef<VKData> reference = readQuarkRecord(manager);
  if (!reference || reference.get()->length() < kReferenceMinimum) return -1;
  const uint8_t *bytes = reference.get()->bytes();
  const int64_t length = reference.get()->length();
  // The record's values are big-endian: "II" files store it so (their
  // reader converts it), and in "MM" files it is as the rest of the file.
  const QuarkRecordFields fields{bytes, length, false};
  int32_t bounds[4] = {fields.s32(10), fields.s32(14), fields.s32(18), fields.s32(22)};
  if (bounds[2] < bounds[0] || bounds[3] < bounds[1]) {
    const double own[4] = {picture.bounds.top, picture.bounds.left, picture.bounds.bottom,
                           picture.bounds.right};
    for (int at = 0; at < 4; ++at)
      bounds[at] =
          static_cast<int32_t>(std::clamp(own[at] * 65536, double{INT32_MIN}, double{INT32_MAX}));
  }
  picture.fileType = VKLoadBE32(bytes);
  const uint16_t referenceFlags = quarkBitFields(fields, 4, "5b,1b,1b,1b,5b,1b,1b,1b");
  static constexpr int kFrom[5] = {5, 6, 7, 13, 14};
  static constexpr int kTo[5] = {9, 13, 14, 10, 11};
  for (int at = 0; at < 5; ++at) setBit(&picture.flags, kTo[at], bitOf(referenceFlags, kFrom[at]));
  setBit(&picture.flags, 12, bitOf(referenceFlags, 15));
  picture.referenceValue = static_cast<uint32_t>(fields.s32(6));
  for (int at = 0; at < 4; ++at) picture.fixedBounds[at] = bounds[at];
  picture.referenceValues[0] = static_cast<int32_t>(VKLoadLE32(bytes + 32));
  picture.referenceValues[1] = fields.s16(36);

  if (!hasPath(picture)) {
    QuarkRecordCursor cursor(bytes, length, static_cast<uint16_t>(manager->byteOrder));
    const uint8_t *text = nullptr;
    int64_t count = 0;
    if (cursor.skip(kReferencePathAt) && cursor.readNameField(&text, &count) && count > 0)
      picture.path = VKRef<VKString>::adopt(
          VKQuarkTextToString(manager, &context_.document, text, count, textEncoding_));
  }
  pictureBoxes_.completePicturePath(&picture);
  return 0;
}

int32_t QuarkPictureContent::isPictureBlock(int32_t block) const {
  const QuarkFileMgr *manager = context_.fileManager();
  return manager != nullptr && manager->isImageBlock(block) ? 1 : 0;
}

void QuarkPictureContent::remapPictureBlock(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  const QuarkFileMgr *manager = context_.fileManager();
  if (state == nullptr || manager == nullptr) return;
  // The stored number is the picture's object number; the object index
  // gives its slot and the block table the slot's first block. Without
  // those tables the number stays as it is.
  if (manager->objectSlots.empty() || manager->blockTable.empty()) return;
  const int32_t stored = state->dataBlock;
  state->dataBlock = 0;
  if (stored <= 0 || stored > manager->maxObjectId) return;
  const auto found = manager->objectSlots.find(stored);
  if (found == manager->objectSlots.end()) return;
  const int32_t slot = found->second;
  if (slot >= 0 && static_cast<size_t>(slot) < manager->blockTable.size())
    state->dataBlock = manager->blockTable[static_cast<size_t>(slot)];
}

int32_t QuarkPictureContent::applyPictureListEntry(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  const QuarkFileMgr *manager = context_.fileManager();
  if (state == nullptr || manager == nullptr || !item->record.graphicContent ||
      !manager->pictureDataList)
    return 0;
  QuarkPictureState &picture = state->picture;
  VKQuarkPicBoxData *found = nullptr;
  const VKArray *list = manager->pictureDataList.get();
  for (int64_t index = 0; index < list->count() && found == nullptr; ++index) {
    auto *entry = dynamic_cast<VKQuarkPicBoxData *>(list->objectAtIndex(index));
    if (entry != nullptr && entry->record.pictureID == picture.pictureId) found = entry;
  }
  if (found == nullptr) return 0;
  VKQuarkPicBoxRec &entry = found->record;
  const int32_t version = manager->formatVersion;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // The picture record is in host order.
  const QuarkRecordFields fields{entry.pictureRecord, sizeof entry.pictureRecord, true};

  // The preview's block; an entry whose preview lies before the file's
  // content slots has none.
  const int32_t pictureNumber = fields.s32(4);
  if (pictureNumber < manager->firstContentSlot) {
    state->dataBlock = 0;
  } else {
    state->dataBlock = entry.previewBlock;
    if (state->dataBlock != 0 && isPictureBlock(state->dataBlock) == 0) state->dataBlock = 1;
  }
  if (state->dataBlock == 0 && (entry.picturePath.count > 0 || hasPath(picture)))
    state->dataBlock = 1;

  picture.pictureByte = fields.u8(104);
  picture.colour = fields.s16(20);
  picture.shade = VKQuarkFixedToPercent(fields.s32(12));
  picture.secondShade = VKQuarkFixedToPercent(fields.s32(16));
  if (version >= 3328) picture.blendMode = VKQuarkMapRuleCode(fields.s16(22));
  picture.modeValue = fields.s16(44);
  picture.percentages[0] = VKQuarkFixedToPercent(fields.s32(36));
  picture.percentages[1] = VKQuarkFixedToPercent(fields.s32(40));
  // The halftone screen (from the item record) defaults to 45 degrees at
  // 60 lines.
  if (picture.values[0] == 0) picture.values[0] = kDefaultHalftoneAngle;
  if (picture.values[1] == 0) picture.values[1] = kDefaultHalftoneFrequency;

  const double horizontal = fields.fixed(96);
  const double vertical = fields.fixed(100);
  picture.resolution[0] = horizontal;
  picture.resolution[1] = vertical;
  picture.scale[0] = QuarkPictureFixedScale(fields.s32(88) * horizontal);
  picture.scale[1] = QuarkPictureFixedScale(fields.s32(92) * vertical);
  if (picture.scale[0] == 0) picture.scale[0] = 1;
  if (picture.scale[1] == 0) picture.scale[1] = 1;
  picture.angle = fields.fixed(72);
  picture.skew = fields.fixed(76);
  picture.offset[0] = fields.fixed(80);
  picture.offset[1] = fields.fixed(84);

  // The description: its type code and flag word as stored.
  const VKQuarkImageInfo &info = entry.imageInfo;
  picture.fileType = VKLoadBE32(info.imageType);
  uint16_t entryFlags = info.flagWord;
  if (!little) entryFlags = static_cast<uint16_t>(entryFlags >> 8 | entryFlags << 8);
  static constexpr int kFrom[5] = {5, 6, 7, 13, 14};
  static constexpr int kTo[5] = {10, 11, 12, 9, 13};
  for (int at = 0; at < 5; ++at) setBit(&picture.flags, kTo[at], bitOf(entryFlags, kFrom[at]));
  setBit(&picture.flags, 14, bitOf(entryFlags, 15));
  // The entry's own values; the halftone pair above stays the item
  // record's, which the entry does not replace.
  const int32_t listValues[5] = {info.value26, info.linkInfo, info.pdfPage, info.value46,
                                 static_cast<int32_t>(VKLoadLE16(info.bytes48))};
  std::copy(listValues, listValues + 5, picture.listValues);

  // Fixed bounds relative to their top-left; no extent stands for the box's
  // own at the picture's scale.
  double fixedBounds[4];
  for (int at = 0; at < 4; ++at) fixedBounds[at] = VKQuarkFixedToDouble(info.imageBounds[at]);
  fixedBounds[2] -= fixedBounds[0];
  fixedBounds[3] -= fixedBounds[1];
  fixedBounds[0] = fixedBounds[1] = 0;
  const VKRect &box = item->record.geometricBounds;
  if (fixedBounds[2] == 0) fixedBounds[2] = (box.bottom - box.top) / picture.scale[1];
  if (fixedBounds[3] == 0) fixedBounds[3] = (box.right - box.left) / picture.scale[0];
  std::copy(fixedBounds, fixedBounds + 4, picture.fixedBounds);
  const auto allZero = [](const double *values) {
    return std::all_of(values, values + 4, [](double value) { return value == 0; });
  };
  const double *boundsFrom = nullptr;
  double entryBounds[4];
  for (int at = 0; at < 4; ++at) entryBounds[at] = entry.pictureBounds[at] / 65536.0;
  if (version >= 2560 && !allZero(entryBounds)) {
    boundsFrom = entryBounds;
  } else if (!allZero(fixedBounds)) {
    boundsFrom = fixedBounds;
  }
  if (boundsFrom != nullptr)
    picture.bounds = VKRect{0, 0, boundsFrom[2] - boundsFrom[0], boundsFrom[3] - boundsFrom[1]};
  pictureBoxes_.placeRotatedPicture(item);

  if (!hasPath(picture) && entry.picturePath.count > 0) {
    std::u16string path(entry.picturePath.units, std::min<uint32_t>(entry.picturePath.count, 1024));
    if (version >= 2560 && isPDFType(picture.fileType)) {
      const size_t query = pageQueryStart(path);
      if (query != std::u16string::npos) path.erase(query);
    }
    if (!path.empty())
      picture.path =
          VKRef<VKString>::adopt(new VKString(path.data(), static_cast<int64_t>(path.size())));
  }
  pictureBoxes_.completePicturePath(&picture);

  if (version >= 2560) {
    picture.clippingGiven = true;
    for (int at = 0; at < 11; ++at) picture.clippingValues[at] = fields.s32(116 + 4 * at);
    if (entry.extraData) {
      // The embedded clipping path moves into the box. It is kept as the
      // entry stores it: the outline reader reads outlines from the file's
      // block chain only.
      picture.clippingType = -1;
      picture.shapeFlag = true;
      picture.clippingData = entry.extraData;
      entry.extraData = VKRef<VKData>();
      picture.clippingFlags |= 1u << 4;
    } else {
      picture.clippingType = 0;
      picture.clippingValues[0] = 0;
    }
  }
  return 0;
}

void QuarkPictureContent::readPreviewBefore1792(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  VKRef<VKData> preview = pictureBoxes_.readStoredPreview(state->dataBlock);
  if (!preview) {
    previews_.makeMissingPicturePreview(&item->record);
    return;
  }
  state->picture.state |= 1u << 10;
  pictureBoxes_.makePreviewPICT(&preview);
  item->record.graphicContent.get()->record.imageData = preview;
}

void QuarkPictureContent::readPreviewFrom1792(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  if (state->dataBlock == 1) {
    previews_.makeMissingPicturePreview(&item->record);
    return;
  }
  manager->startChainAtBlock(state->dataBlock);
  uint32_t &flags = manager->documentSettings.readerFlags;
  flags |= kQuarkStopAtBadLink;
  flags &= ~kQuarkStoppedAtBadLink;
  VKData *raw = nullptr;
  manager->readPreviewRecord(&raw);
  auto preview = VKRef<VKData>::adopt(raw);
  flags &= ~kQuarkStopAtBadLink;
  const bool stopped = (flags & kQuarkStoppedAtBadLink) != 0;
  flags &= ~kQuarkStoppedAtBadLink;
  if (stopped || !preview || preview.get()->length() <= 0 || manager->readFailed != 0) {
    previews_.makeMissingPicturePreview(&item->record);
    return;
  }
  item->record.graphicContent.get()->record.imageData = preview;
  previews_.makePicturePreview(&item->record);
}

void QuarkPictureContent::readPreview(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  if (state == nullptr || manager == nullptr || !item->record.graphicContent) return;
  // The placeholder of a missing preview takes the picture's size.
  item->record.graphicContent.get()->record.contentBounds = state->picture.bounds;
  // The preview lies elsewhere in the file: the reader comes back to the
  // item block afterwards, with its failure flag as it was.
  const QuarkFileMgr::Place place = manager->place();
  if (manager->formatVersion < 1792) {
    readPreviewBefore1792(item);
  } else {
    readPreviewFrom1792(item);
  }
  manager->returnTo(place);
}

// The picture of a box of format 1024 and later. Two things the box reader
// of the version-3 files does are not done here: reading a shaped frame's
// outline, because from 1024 the item records give no frame shape and no
// frame-shape record follows the content (the frame's outline is the item's
// own path, read with the item), and setting picture defaults for a box
// without a picture, because only a box whose content is a picture comes
// here and only such a box has a picture converted.
int32_t QuarkPictureContent::readPictureBoxContent(const QuarkItemRecord &record,
                                                   VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  if (state == nullptr || manager == nullptr) return 0;
  const int32_t version = manager->formatVersion;
  applyPictureBoxRecord(record, item);
  QuarkPictureState &picture = state->picture;
  if (version >= 1792) {
    if (version < 2560) {
      VKData *raw = nullptr;
      manager->readRawDataRecord(&raw);
      auto id = VKRef<VKData>::adopt(raw);
      if (id && id.get()->length() >= 4) {
        int32_t value = 0;
        std::memcpy(&value, id.get()->bytes(), 4);
        manager->swaps.swap32(&value);
        picture.pictureId = value;
      } else {
        picture.pictureId = -1;
      }
    } else {
      int32_t value = 0;
      manager->readBytes(&value, 4);
      manager->swaps.swap32(&value);
      picture.pictureId = value;
      uint8_t shapeFlag = 0;
      manager->readBytes(&shapeFlag, 1);
      picture.shapeFlag = shapeFlag != 0;
    }
    applyPictureListEntry(item);
    // The item's second flag word gives these two states from 1792.
    const uint16_t itemFlags = record.hu16(kQItemFlags2);
    if (bitOf(itemFlags, 10)) picture.state |= 1u << 2;
    if (bitOf(itemFlags, 11)) picture.state |= 1u << 3;
  } else {
    // Below 1792 the box's content id is the first block of its preview.
    state->dataBlock = state->contentId;
    readPictureReference(item);
    if (version >= 1536) remapPictureBlock(item);
  }
  if (state->dataBlock > 0) {
    state->secondFlags |= 1ull << 4;
    if (!hasPath(picture)) picture.state |= 1u << 7;
    readPreview(item);
  }
  return 0;
}

void QuarkPictureContent::finishPictureBoxContent(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  if (state == nullptr || manager == nullptr) return;
  QuarkPictureState &picture = state->picture;
  if (picture.clippingType >= 1 && picture.clippingType <= 9 && picture.clippingValues[0] != 0 &&
      (!picture.clippingShape || (picture.clippingFlags & (1u << 4)) == 0)) {
    picture.clippingFlags |= 1u << 4;
    shapes_.readShapeData(&picture.clippingShape);
    if (!picture.clippingShape) picture.clippingType = 1;
  }
  if (picture.extraRecord) manager->readRawDataRecord(nullptr);
}

}  // namespace vkReader
