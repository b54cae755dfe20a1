/*
 * Reads what follows an item's record in the file: paths, text links, grid data, picture set-up,
 * group members and stories. readItemContent is the entry; it picks a reader by itemKind and then
 * passes the trailing records of newer versions. The readers share the file manager's stream
 * position, so skipped bytes count as much as used ones: a wrong length makes the next read start
 * in the wrong place. Results go into the item's record and its QuarkItemState, whose
 * runaroundType steers the reading and may change during it.
 */
#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemContentReader.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPictureContent.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkShapeReader.h"
#include "engine/readers/quark/QuarkStoryConverter.h"
#include "engine/readers/quark/QuarkStoryTextReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

constexpr int64_t kGridEntrySize = 67;
constexpr uint32_t kPictureContentTag = 0x51434F5A;  // "QCOZ"

// Codes for which shape data follows in the stream. Code 9 is not among them, although
// readItemContent sets pathShapeFlag for it too.
bool outlineShape(int32_t code) { return code == 3 || code == 4 || code == 10 || code == 11; }

int32_t read32Swapped(QuarkFileMgr *manager) {
  int32_t value = 0;
  manager->readBytes(&value, 4);
  manager->swaps.swap32(&value);
  return value;
}

}  // namespace

void QuarkItemContentReader::readRunaroundPath(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  // Only an outline runaround (type 6) has a path record; its item mask
  // moves on whether or not one was stored.
  if (state == nullptr || state->runaroundType != 6) return;
  VKRef<VKShape> shape;
  // With both path fields zero no shape data is read, and the type falls back to 1, as it does
  // when the shape reader yields no shape. readItemPaths relies on that change.
  if (state->runaroundPathFlag != 0 || state->runaroundPathValue != 0)
    shapes_.readShapeData(&shape);
  if (shape) {
    item->record.textWrap->wrapPath = VKRef<VKObject>::retain(shape.get());
  } else {
    state->runaroundType = 1;
  }
  // The sum is cut to 16 bits, so the mask wraps: 0x7FFF becomes -32768, and -1 becomes 0.
  context_.fileManager()->itemMask =
      static_cast<int16_t>(static_cast<uint16_t>(context_.fileManager()->itemMask) + 1);
}

// Serves item kinds 0 and 1. From version 2560 one extra byte is passed per item: before the
// runaround path, before the shape data, or after both. The first place needs a code that is not
// an outline and the second needs an outline code, so they exclude each other, and skipped settles
// the third.
int32_t QuarkItemContentReader::readItemPaths(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  VKPageItemRec &rec = item->record;
  if (state == nullptr) return 0;
  const bool newer = manager->formatVersion >= 2560;
  bool skipped = false;
  if (rec.EndCap > 2) rec.EndCap = 0;
  const int32_t runaround = state->runaroundType;
  if (runaround == 1 || runaround == 6 || runaround == 9) {
    if (newer && !rec.textWrap.read().wrapPath && !outlineShape(rec.shapeCode)) {
      manager->readBytes(nullptr, 1);
      skipped = true;
    }
    readRunaroundPath(item);
  }
  if (outlineShape(rec.shapeCode)) {
    // Tests the state again rather than the saved runaround. If readRunaroundPath turned 6 into 1
    // for want of a path, the extra byte is passed after the shape data instead.
    if (newer && state->runaroundType == 6) {
      manager->readBytes(nullptr, 1);
      skipped = true;
    }
    VKRef<VKShape> shape;
    shapes_.readShapeData(&shape);
    if (shape) {
      rec.pathShape = shape;
    } else {
      rec.shapeCode = 4;
    }
  }
  if (newer && !skipped) manager->readBytes(nullptr, 1);
  return 0;
}

// The parts are read in stored order: shape data, link data, runaround path, version-dependent
// records, baseline grid. The shape comes before the runaround path here, the reverse of
// readItemPaths.
int32_t QuarkItemContentReader::readTextBoxContent(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  VKPageItemRec &rec = item->record;
  if (state == nullptr) return 0;
  const int32_t version = manager->formatVersion;
  if (outlineShape(rec.shapeCode)) {
    VKRef<VKShape> shape;
    shapes_.readShapeData(&shape);
    if (shape) {
      rec.pathShape = shape;
    } else {
      // Code 5 is not an outline code, so outlineShape no longer holds for an item left without a
      // shape.
      rec.shapeCode = 5;
    }
  }
  // These link fields are read only before version 1536, and only for a box whose chainPrevious is
  // zero.
  if (version < 1536 && state->chainPrevious == 0) {
    state->textLinkValue = read32Swapped(manager);
    const int32_t count = read32Swapped(manager);
    manager->readBytes(nullptr, 4);
    if (count != 0) {
      VKData *raw = nullptr;
      manager->readRawDataRecord(&raw);
      state->textExtension = VKRef<VKData>::adopt(raw);
    }
    // All 16 bytes are consumed, but only the first and third words are kept, so only those are
    // swapped. In these versions readItemContent reads no story for a box with contentId 0.
    if (state->contentId == 0) {
      int32_t values[4] = {};
      manager->readBytes(values, 16);
      manager->swaps.swap32(&values[0]);
      manager->swaps.swap32(&values[2]);
      state->textLinkExtras[0] = values[0];
      state->textLinkExtras[1] = values[2];
    }
  }
  const int32_t runaround = state->runaroundType;
  if (runaround == 1 || runaround == 6 || runaround == 9) readRunaroundPath(item);
  if (version >= 1792) {
    if (version < 2560) {
      manager->readRawDataRecord(nullptr);
      manager->readRawDataRecord(nullptr);
    } else {
      // Eleven fixed bytes, then a count of 5-byte entries: n = 3 passes 15 bytes. Widening n
      // first keeps the product from overflowing.
      manager->readBytes(nullptr, 1 + 4 + 6);
      const int32_t n = read32Swapped(manager);
      if (n > 0) manager->readBytes(nullptr, 5 * static_cast<int64_t>(n));
    }
  }
  if (version >= 2048) {
    // The baseline-grid entries (readBaselineGridEntries): a count, five or six 67-byte grid
    // settings and 4 bytes, as the grid-settings reader of the style records
    // reads them. Only the fourth setting's offset and increment are used,
    // so they are taken from the bytes here rather than converted whole.
    const QuarkFileMgr::Place probe = manager->place();
    // The place was noted before these 4 bytes so that the fallback can read the record from its
    // start. Below version 2560 the count is used unswapped, in line with the little flag further
    // down.
    if (version < 2560) manager->readBytes(nullptr, 4);
    int32_t count = 0;
    manager->readBytes(&count, 4);
    if (version >= 2560) manager->swaps.swap32(&count);
    // The limit of six keeps the read inside entries, which holds 402 bytes; five settings fill
    // 335 of them. A count whose read failed is treated as no grid.
    if ((count == 5 || count == 6) && manager->readFailed == 0) {
      uint8_t entries[6 * kGridEntrySize] = {};
      manager->readBytes(entries, kGridEntrySize * count);
      manager->readBytes(nullptr, 4);
      const bool little = version < 2560 || manager->byteOrder == kVKQuarkLittleEndian;
      // The fourth setting begins at 3 * 67 = 201, so its increment is read at byte 213 and its
      // offset at byte 221.
      const uint8_t *fourth = entries + 3 * kGridEntrySize;
      const auto fixedAt = [&](int at) {
        return VKQuarkFixedToDouble(
            static_cast<int32_t>(VKLoad32(fourth + at, VKByteOrderLittleIf(little))));
      };
      VKBaselineFrameGridRec &grid = rec.setup->baselineFrameGrid;
      grid.UseCustomBaselineFrameGrid = 1;
      grid.BaselineFrameGridRelativeOption = 3;
      grid.StartingOffsetForBaselineFrameGrid = std::max(fixedAt(20), 0.0);
      double increment = fixedAt(12);
      // An increment outside 1 to 120 gives way to baselineGridIncrement_: 0.5 is replaced, 12
      // stays.
      if (increment < 1 || increment > 120) increment = baselineGridIncrement_;
      grid.BaselineFrameGridIncrement = increment;
      grid.BaselineFrameGridColor = 0;
    } else {
      // Not a grid: back to where the probe started, then past the record.
      manager->returnTo(probe);
      if (version >= 2560) {
        const int32_t n = read32Swapped(manager);
        // Passes n settings and the 4 closing bytes: n = 2 passes 138. After a negative count
        // nothing more is skipped.
        if (n >= 0) manager->readBytes(nullptr, kGridEntrySize * n + 4);
      } else {
        manager->readRawDataRecord(nullptr);
      }
    }
  }
  return 0;
}

// Needs pictureCode set beforehand and a record that is not null; readItemContent sees to both.
// When the code is not the tag, only the item kind and the runaround path are dealt with.
int32_t QuarkItemContentReader::readPictureBoxContent(QuarkItemRecord *record, VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr) return 0;
  VKPageItemRec &rec = item->record;
  rec.itemKind = 4;
  if (static_cast<uint32_t>(state->pictureCode) == kPictureContentTag) {
    state->boxKind = 4;
    state->contentId = context_.fileManager()->formatVersion >= 2048 ? -1 : 0;
    if (!rec.graphicContent) {
      rec.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
      VKInitPicBoxRecord(context_.model(), &rec.graphicContent.get()->record);
    }
    VKPicBoxRec &picture = rec.graphicContent.get()->record;
    // The frame is moved to the origin, height before width: top 72, bottom 200, left 36 and right
    // 136 give 0, 0, 128, 100.
    picture.rectangle = VKRect{
        0, 0,
        VKQuarkFixedToDouble(record->h32(kQBottom)) - VKQuarkFixedToDouble(record->h32(kQTop)),
        VKQuarkFixedToDouble(record->h32(kQRight)) - VKQuarkFixedToDouble(record->h32(kQLeft))};
    // The box may already exist (an extension entry that names the picture
    // makes it), so its scales and opacity and the first picture settings
    // of its placement record (two factors, a code, a percentage, a second
    // code and two percentages) get their unscaled, full-strength values
    // either way.
    picture.horizontalScale = 1.0;
    picture.verticalScale = 1.0;
    picture.opacity = 100.0;
    VKPicBoxPlacementRecord &placement = picture.placement.get();
    placement.doubles[0] = 1.0;
    placement.doubles[1] = 1.0;
    placement.firstCode = 1;
    placement.firstValue = 100.0;
    placement.secondCode = 0;
    placement.moreDoubles[0] = 100.0;
    placement.moreDoubles[1] = 100.0;
  }
  const int32_t runaround = state->runaroundType;
  if (runaround == 1 || runaround == 6 || runaround == 9) readRunaroundPath(item);
  return 0;
}

int32_t QuarkItemContentReader::readShapeItemContent(QuarkItemRecord *record, VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr) return 0;
  VKPageItemRec &rec = item->record;
  if (outlineShape(rec.shapeCode)) {
    VKRef<VKShape> shape;
    shapes_.readShapeData(&shape);
    if (shape) {
      rec.pathShape = shape;
    } else {
      rec.shapeCode = 5;
    }
  }
  // A shaped box of box kind 4 holds a picture. Shaped boxes without
  // content get no picture box.
  const int32_t kind = rec.itemKind;
  // Decided once, so that the read and finish calls below stay paired even if the first one alters
  // the item. The runaround path is read between them.
  const bool picture = kind >= 12 && kind <= 15 && state->boxKind == 4 && record != nullptr;
  if (picture) pictures_.readPictureBoxContent(*record, item);
  const int32_t runaround = state->runaroundType;
  if (runaround == 1 || runaround == 6 || runaround == 9) readRunaroundPath(item);
  if (picture) pictures_.finishPictureBoxContent(item);
  return 0;
}

// Returns -3 when a group's member count is impossible or its buffer cannot be made; the stream
// then stands just after the count and the trailing records are not read. A null record or state
// gives 0 with nothing read.
int32_t QuarkItemContentReader::readItemContent(QuarkItemRecord *record, VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  if (record == nullptr || state == nullptr) return 0;
  VKPageItemRec &rec = item->record;
  const int32_t version = manager->formatVersion;
  if (rec.itemKind == kVKPageItemGroup) {
    manager->documentSettings.passFlags |= 1u << 8;
    VKRef<VKData> members;
    if (version < 2560) {
      VKData *raw = nullptr;
      manager->readDataRecord(&raw);
      members = VKRef<VKData>::adopt(raw);
    } else {
      const int32_t n = read32Swapped(manager);
      // A count the file cannot hold is a buffer that cannot be made.
      if (n < 0 || n > manager->fileLength / 4) return -3;
      members = VKRef<VKData>::adopt(new VKData(4 * static_cast<int64_t>(n), 1, 0, 1, true));
      if (n > 0 && members.get()->bytes() == nullptr) return -3;
      if (n > 0) manager->readBytes(members.get()->bytes(), 4 * static_cast<int64_t>(n));
    }
    state->members.clear();
    state->hasMembers = true;
    // Each id takes 4 bytes and a remainder is ignored, so 10 bytes give 2 ids. Missing data gives
    // an empty list. The second part of each member is left null here.
    const int64_t count = members ? members.get()->length() / 4 : 0;
    for (int64_t at = 0; at < count; ++at) {
      int32_t id = 0;
      std::memcpy(&id, members.get()->bytes() + 4 * at, 4);
      manager->swaps.swap32(&id);
      state->members.push_back(QuarkGroupMember{id, nullptr});
    }
    // An anchored group's anchor flag, option flags D, G, H and I and its
    // anchor parameter and offset are those mapItemRecord set just before
    // from this same record; nothing since changes them, so they are not
    // set a second time here.
  } else {
    // Looked at before the readers run, because they replace shapeCode when no shape arrives;
    // pathShapeFlag thus reflects the code the item came with.
    const int32_t code = rec.shapeCode;
    if (code == 3 || code == 4 || code == 9 || code == 10 || code == 11)
      state->pathShapeFlag = true;
    int32_t status = 0;
    const int32_t kind = rec.itemKind;
    if (kind == 0 || kind == 1) {
      status = readItemPaths(item);
    } else if (kind == kVKPageItemTextFrame) {
      status = readTextBoxContent(item);
    } else if (kind == 4) {
      // Must be set before the call, since readPictureBoxContent compares this code with the
      // picture tag.
      state->pictureCode = record->t32(0);
      state->pictureCorner = VKQuarkFixedToDouble(record->h32(kQCornerRadius2));
      status = readPictureBoxContent(record, item);
    } else if (kind == 7 || (kind >= 12 && kind <= 15)) {
      status = readShapeItemContent(record, item);
    }
    if (status != 0) return status;
    // From version 1536 the story reader runs even when contentId is zero; before that only a
    // non-zero id leads to a story.
    if (kind == kVKPageItemTextFrame && (state->contentId != 0 || version >= 1536)) {
      // The box is kept whatever its story reader says.
      if (version >= 1536) {
        stories_.readTextStory(item);
      } else {
        // A dataBlock already set is kept; otherwise contentId takes its place before the story is
        // read.
        if (state->dataBlock == 0) state->dataBlock = state->contentId;
        storyTexts_.readStory1024(item);
      }
    }
  }
  // Groups come through here as well as single items, so these records are passed for both.
  if (version >= 3584) {
    manager->readDataRecord(nullptr);
    manager->readDataRecord(nullptr);
    if (version >= 3840) {
      int32_t word = 0;
      manager->readBytes(&word, 4);
      // The words are only compared with zero, so byte order does not matter. A second word is
      // read only after a zero one, and two zeros end the record.
      if (word == 0) manager->readBytes(&word, 4);
      if (word != 0) {
        // Passes bytes up to and including a zero, then seven more: two non-zero bytes and the
        // zero make 10 in all. readFailed is tested before the byte, because byte starts at 0 and
        // a failed read could pass for the terminator.
        for (;;) {
          uint8_t byte = 0;
          manager->readBytes(&byte, 1);
          if (manager->readFailed != 0) break;
          if (byte == 0) {
            manager->readBytes(nullptr, 7);
            break;
          }
        }
      }
    }
  }
  return 0;
}

}  // namespace vkReader
