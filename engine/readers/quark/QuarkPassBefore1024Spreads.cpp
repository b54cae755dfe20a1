// The spread and page-item records of version-3 projects (format versions
// below 1024): each spread record's page list is rebuilt in the page layout
// of version 4 for the shared spread builder; guides and master names
// follow; then the spread's item records, whose kind byte and data link are
// masked with a running value, are decoded into page items, converted and
// placed on their layers.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemPlacement.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPageItemConverter.h"
#include "engine/readers/quark/QuarkPassBefore1024.h"
#include "engine/readers/quark/QuarkPictureBoxes.h"
#include "engine/readers/quark/QuarkPictureContent.h"
#include "engine/readers/quark/QuarkPreviewMaker.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkRecordFields.h"
#include "engine/readers/quark/QuarkSpreadSteps.h"
#include "engine/readers/quark/QuarkStoryTextReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Turns the spread records of old projects into spreads with page items, reading one stream
// strictly forwards. readSpreadBefore1024 rebuilds the page list, reads guides and names, and ends
// in readPageItemsBefore1024, which decodes the items and calls the polygon, box shape and preview
// readers as an item needs them. Whether a further record follows is told by values read earlier,
// so one read too many or too few puts everything after it out of step. The running mask value in
// counters_ carries over from item to item, and readFailed in the file manager carries failures
// out of nested reads.
constexpr int64_t kPageEntrySize = 60;
// A rebuilt entry is larger than a stored one. A two-page record of 4 + 2 * 60 = 124 bytes becomes
// 8 + 2 * 104 = 216 bytes.
constexpr int64_t kNewPageEntrySize = 104;
constexpr int32_t kMaxSpreadPages = 49;
constexpr int32_t kMaxMasterPages = 3;
constexpr int64_t kCommonPartSize = 34;
constexpr int64_t kExtensionSize = 6;
// Must not be smaller than the largest value of kindPartLength, now 108, since that many bytes are
// read into a buffer of this size.
constexpr int64_t kKindPartCapacity = 112;
// 1.0 as a 16.16 fixed-point number.
constexpr int32_t kOnePoint = 0x10000;
constexpr double kThinnestLine = 0.125;

// Host-order stores of the converted records.
void store16(uint8_t *at, int32_t value) { VKStoreLE16(at, static_cast<uint16_t>(value)); }
void store32(uint8_t *at, int32_t value) { VKStoreLE32(at, static_cast<uint32_t>(value)); }

// A prefix byte as a UTF-16 unit: Windows bytes pass through Mac OS Roman.
char16_t prefixUnit(const QuarkFileContext &context, uint8_t byte) {
  // ASCII needs no conversion. Higher bytes depend on the text encoding of the file and go through
  // the text converter; if that yields nothing, the raw byte value is used.
  if (byte < 0x80) return byte;
  VKRef<VKString> string = VKRef<VKString>::adopt(
      VKQuarkTextToString(context.fileManager(), &context.document, &byte, 1, 0));
  if (!string || string.get()->length() < 1) return byte;
  // One unit per byte is kept, because the rebuilt page entry has one 16-bit slot for each of the
  // four prefix bytes.
  return string.get()->uniChars()[0];
}

// The kind part's length of a decoded item kind; 0 for kinds without one.
int64_t kindPartLength(int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
      return 22;
    case 2:
      return 2;
    case 3:
      return 92;
    case 4:
      return 38;
    case 11:
      return 30;
    case 9:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      return 108;
    default:
      return 0;
  }
}

// The kind an item must have according to its extension bytes, compared with the unmasked kind to
// catch a mask or stream that is out of step. Box type 4 with shape 3 gives 12 + (3 - 2) = 13; box
// type 2 hands the shape back as the kind.
int32_t expectedKind(int32_t boxType, int32_t shape) {
  switch (boxType) {
    case 1:
      return 11;
    case 2:
      return shape;
    case 3:
      return 3;
    case 4:
    case 5:
      return shape >= 2 && shape <= 5 ? 12 + (shape - 2) : 12;
    case 6:
      return 4;
    default:
      return 2;
  }
}

// Versions below 816 have no extension bytes, so the shape follows from the kind alone. Codes
// below 5 are treated as lines further on, and 5 is the plain rectangle that a box falls back to.
int32_t shapeCodeBefore816(int32_t kind) {
  switch (kind) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 13:
      return 6;
    case 14:
      return 9;
    case 15:
      return 10;
    default:
      return 5;
  }
}

// Takes the shape byte of the extension, not the kind, and must agree with the table above for
// boxes: shape 3 goes with kind 13, and both give 6. Shape 0 gives 4, though, where kind 0 gives 1
// in older versions.
int32_t shapeCodeFrom816(int32_t shape) {
  switch (shape) {
    case 0:
      return 4;
    case 1:
      return 2;
    case 3:
      return 6;
    case 4:
      return 9;
    case 5:
      return 10;
    case 6:
      return 11;
    default:
      return 5;
  }
}

int32_t contentCodeForKind(int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
      return 3;
    case 4:
      return 5;
    case 11:
      return 2;
    default:
      return 4;
  }
}

// Compares four raw bytes, as the tag in the record has no terminator. With bothOrders set, "1TPX"
// is accepted for "XPT1" as well.
bool tagIs(const uint8_t *tag, const char *name, bool bothOrders) {
  if (std::memcmp(tag, name, 4) == 0) return true;
  if (!bothOrders) return false;
  const uint8_t reversed[4] = {tag[3], tag[2], tag[1], tag[0]};
  return std::memcmp(reversed, name, 4) == 0;
}

}  // namespace

// Masters 0 and 1 are read through but not built, so their guides, names and item blocks still
// have to be consumed. Masters from 2 on and ordinary spreads are built before their guides and
// items are read, as those are attached to the finished spread.
int32_t QuarkPassBefore1024::readSpreadBefore1024(int32_t index) {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return -7;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const bool master = (manager->documentSettings.passFlags & kQuarkPassReadingMasters) != 0;
  manager->readBytes(nullptr, 2);
  VKRef<VKData> record = readQuarkRecord(manager);
  const int64_t length = record ? record.get()->length() : 0;
  // A valid record has 4 leading bytes and one 60-byte entry per page, 64 bytes for the first
  // page. A length of 184 gives two extra pages, three in all; 190 leaves a remainder and is
  // refused. The limits work out at 48 entries for a spread and 2 for a master.
  const int64_t extraPages = (length - 64) / kPageEntrySize;
  if (length < 64 || (length - 64) % kPageEntrySize != 0 ||
      extraPages + 1 > (master ? kMaxMasterPages - 1 : kMaxSpreadPages - 1)) {
    manager->readFailed = 1;
    return -3;
  }
  const QuarkRecordFields fields{record.get()->bytes(), length, little};
  int32_t pages = fields.s16(0);
  if (!little && (manager->documentSettings.readerFlags & kQuarkFirstSpreadCheck) != 0) {
    // The flag is cleared before the test, so the check is made once: the first spread of a
    // big-endian file must hold a single page. It looks at the stored count, before that is cut to
    // the entries present.
    manager->documentSettings.readerFlags &= ~kQuarkFirstSpreadCheck;
    if (pages != 1) {
      manager->readFailed = 1;
      return -3;
    }
  }
  // The record never holds more pages than its entries.
  pages = std::clamp<int32_t>(pages, 0, static_cast<int32_t>((length - 4) / kPageEntrySize));

  if (!master || index >= 2) {
    const int64_t size = 8 + kNewPageEntrySize * pages;
    // A spread without pages is refused here, though for masters 0 and 1 the same count is let
    // through.
    if (size <= 8) return -3;
    auto layout = VKRef<VKData>::adopt(new VKData(size, 1, 0, 1, true));
    uint8_t *out = layout.get()->bytes();
    if (out == nullptr) return -3;
    store16(out, pages);
    out[2] = fields.u8(2);
    out[3] = fields.u8(3);
    for (int32_t page = 0; page < pages; ++page) {
      const int64_t from = 4 + kPageEntrySize * page;
      uint8_t *entry = out + 8 + kNewPageEntrySize * page;
      for (int at = 0; at < 16; at += 4) store32(entry + at, fields.s32(from + at));
      // These eight bytes are copied as they stand, without a change of byte order.
      std::memcpy(entry + 16, fields.bytes + from + 16, 8);
      store16(entry + 24, fields.s16(from + 24));
      // The widths add up to 16 bits. Reading by field gives the same host word for files of both
      // byte orders.
      store16(entry + 26, quarkBitFields(fields, from + 26, "4b,3b,1b,1b,7b"));
      // From here the offsets part: the four prefix bytes at 28 grow to four 16-bit units at 32,
      // so the fields stored behind them move up to 28 and 30, in front of the prefix.
      store16(entry + 28, fields.s16(from + 32));
      entry[30] = fields.u8(from + 34);
      int32_t used = 0;
      for (int unit = 0; unit < 4; ++unit) {
        const uint8_t byte = fields.u8(from + 28 + unit);
        const char16_t value = prefixUnit(context_, byte);
        std::memcpy(entry + 32 + 2 * unit, &value, 2);
        // Counts the non-zero bytes of the prefix; 'A', 'B', 0, 0 stores 2 at offset 70.
        if (byte != 0) ++used;
      }
      for (int at = 0; at < 16; at += 4) store32(entry + 40 + at, fields.s32(from + 36 + at));
      store16(entry + 56, fields.s16(from + 52));
      store16(entry + 58, fields.s16(from + 54));
      store32(entry + 60, fields.s32(from + 56));
      store16(entry + 70, used);
    }
    const int32_t status = steps_.buildSpread(index, layout.get());
    // Leaves with the guides and items of this spread unread, so the stream is not at the next
    // spread record.
    if (status != 0) return status;
  }

  // Pages of masters 0 and 1 are counted too, although those masters were not built.
  counters_.pageCounter += pages;
  // The guide and page-extra steps are those the later spread passes use:
  // readGuides reads one page's guides (-1: the spread's), and
  // skipExtraPageRecords passes over the extra page records of "II" files.
  for (int32_t page = 0; page < pages && manager->readFailed == 0; ++page) {
    steps_.readGuides(page);
    manager->readRawDataRecord(nullptr);
  }
  steps_.readGuides(-1);
  manager->readDataRecord(nullptr);
  if (little) steps_.skipExtraPageRecords();
  // The name record is read for ordinary spreads as well, to bring the stream to the item block;
  // it is used for masters from 2 on.
  VKRef<VKData> name = readQuarkRecord(manager);
  if (name && master && index >= 2) steps_.nameMasterSpread(index, name.get());
  return readPageItemsBefore1024(index);
}

// Reverses the listed fields in place, so it must run exactly once on a part: a second run would
// turn the fields back. The offsets are those of the layout before version 816, which is why the
// caller first closes the gap in newer picture parts.
void QuarkPassBefore1024::swapItemKindRecord(int32_t kind, uint8_t *part, int64_t length) const {
  if (context_.fileManager() == nullptr ||
      context_.fileManager()->byteOrder == kVKQuarkLittleEndian)
    return;
  auto swap32At = [&](int64_t at) {
    // A field that would reach past the end is left as it is, not half reversed.
    if (at + 4 <= length) std::reverse(part + at, part + at + 4);
  };
  auto swap16At = [&](int64_t at) {
    if (at + 2 <= length) std::reverse(part + at, part + at + 2);
  };
  auto convertFlags = [&](int64_t at, const char *layout) {
    if (at + 2 > length) return;
    uint8_t converted[2] = {};
    // Packed flags are converted by field, not by swapping two bytes, since bit fields are laid
    // out from opposite ends in the two orders. The result goes to a separate buffer before it
    // replaces the source.
    VKConvertRecordLayout(part + at, converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                          layout);
    part[at] = converted[0];
    part[at + 1] = converted[1];
  };
  if (kind == 0 || kind == 1) {
    for (int at = 0; at < 20; at += 4) swap32At(at);
  } else if (kind == 3) {
    // The gaps in the list are deliberate: 24, 25, 70 and 71 are single bytes, and 38 and 40 are
    // 16-bit fields handled below.
    for (int at : {0, 4, 8, 12, 16, 20, 26, 30, 34, 42, 46, 50, 54, 58, 62, 66, 72, 76, 80, 84, 88})
      swap32At(at);
    swap16At(38);
    convertFlags(40, "5b,11b");
  } else if (kind == 4) {
    // Bytes 34 to 37 stay in file order, because the item reader compares them with a
    // four-character tag.
    for (int at : {0, 4, 8, 12, 16, 20, 26, 30}) swap32At(at);
  } else if (kind == 11) {
    for (int at = 0; at <= 20; at += 4) swap32At(at);
    swap16At(26);
    convertFlags(28, "1b,1b,14b");
  } else if (kind >= 12 && kind <= 15) {
    // Offset 40 is left out, which does no harm while the item reader tests that value for zero
    // alone. Offsets 24, 25, 39, 52, 53 and 90 to 93 are read as single bytes.
    for (int at : {0, 4, 8, 12, 16, 20, 26, 30, 34}) swap32At(at);
    for (int at : {44, 46, 48, 50}) swap16At(at);
    for (int at = 54; at <= 86; at += 4) swap32At(at);
    swap32At(94);
    swap32At(98);
    convertFlags(102, "1b,7b,1b,1b,1b,1b,1b,1b,1b,1b");
    swap32At(104);
  }
}

// A polygon record is one 16-bit size followed by 32-bit values. A tail of fewer than four bytes
// is not touched, and a second run would undo the first, so callers convert a record once, just
// before its path is built.
void QuarkPassBefore1024::swapPolygonRecord(uint8_t *record, int64_t length) const {
  if (context_.fileManager() == nullptr ||
      context_.fileManager()->byteOrder == kVKQuarkLittleEndian)
    return;
  if (length >= 2) std::reverse(record, record + 2);
  for (int64_t at = 2; at + 4 <= length; at += 4) std::reverse(record + at, record + at + 4);
}

// Expects host order: size, then top, left, bottom and right, then points as vertical and
// horizontal pairs. The first 18 bytes are 2 + 4 * 4; a shorter record leaves the shape unchanged.
// Any paths the shape already had are replaced.
void QuarkPassBefore1024::buildPolygonPath(VKShape *shape, const uint8_t *polygon,
                                           int64_t length) const {
  if (shape == nullptr || polygon == nullptr || length < 18) return;
  int32_t size = 0;
  int16_t stored = 0;
  std::memcpy(&stored, polygon, 2);
  // The size is unsigned, so values above 32767 do not turn negative. It includes the 18 leading
  // bytes: a size of 50 claims 4 points, but in a record of 42 bytes 3 are taken.
  size = static_cast<uint16_t>(stored);
  // The point count the record claims, cut to the points it holds.
  const int64_t count = std::max<int64_t>(0, std::min<int64_t>((size - 18) / 8, (length - 18) / 8));
  auto load = [&](int64_t at) {
    int32_t value = 0;
    std::memcpy(&value, polygon + at, 4);
    return VKQuarkFixedToDouble(value);
  };
  // positions_ holds the vertical offset first and the horizontal one second.
  const double dy = positions_[0];
  const double dx = positions_[1];
  auto path = VKRef<VKPath>::adopt(new VKPath());
  VKPathRec &rec = path.get()->record;
  rec.bounds = VKRect{load(2) + dy, load(6) + dx, load(10) + dy, load(14) + dx};
  rec.points = VKRef<VKData>::adopt(
      new VKData(sizeof(VKPathPoint), count, count, kVKPathPointGrowStep, true));
  auto *points = reinterpret_cast<VKPathPoint *>(rec.points.get()->bytes());
  for (int64_t index = 0; points != nullptr && index < count; ++index) {
    VKPathPoint &point = points[index];
    point = VKPathPoint{};
    // The first point opens the path with kind 2, and those after it have kind 1.
    point.kind = index == 0 ? 2 : 1;
    // The file stores the vertical value first while VKPoint takes the horizontal one first, so
    // the first point reads offset 22 and then 18.
    point.anchor = VKPoint{load(18 + 8 * index + 4) + dx, load(18 + 8 * index) + dy};
    // Direction points that lie on the anchor give straight segments.
    point.leftDirection = point.anchor;
    point.rightDirection = point.anchor;
  }
  rec.flags &= static_cast<uint16_t>(~kVKPathOpen);
  VKShapeRec &shapeRec = shape->record;
  shapeRec.paths = VKRef<VKArray>::adopt(new VKArray());
  shapeRec.paths.get()->addObject(path.get());
  shapeRec.pathCount = 1;
  shapeRec.flags &= static_cast<uint8_t>(~kVKShapeHasOpenPath);
}

// Hands a new shape to the caller, who adopts it. Null stands for a record under 18 bytes or none
// at all, and makes the item reader fall back to shape code 5; the record has been consumed in
// either case.
VKShape *QuarkPassBefore1024::readItemPolygon() {
  VKRef<VKData> record = readQuarkRecord(context_.fileManager());
  if (!record || record.get()->length() < 18) return nullptr;
  uint8_t *bytes = record.get()->bytes();
  const int64_t length = record.get()->length();
  swapPolygonRecord(bytes, length);
  auto *shape = new VKShape();
  auto load = [&](int64_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes + at, 4);
    return VKQuarkFixedToDouble(value);
  };
  shape->record.bounds = VKRect{load(2) + positions_[0], load(6) + positions_[1],
                                load(10) + positions_[0], load(14) + positions_[1]};
  buildPolygonPath(shape, bytes, length);
  return shape;
}

void QuarkPassBefore1024::readBoxShapeBefore1024(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  // Read before the tests below, so that the stream moves past the record even when its content is
  // not used.
  VKRef<VKData> record = readQuarkRecord(manager);
  if (!record || state == nullptr) return;
  const QuarkRecordFields fields{record.get()->bytes(), record.get()->length(),
                                 manager->byteOrder == kVKQuarkLittleEndian};
  // The meaning of the record depends on the frame shape: for 1 it holds four insets, which
  // replace those set from the kind part; for 0 it is ignored; otherwise it starts with the number
  // of polygon records that follow.
  if (state->frameShape == 1) {
    VKRect &insets = item->record.textFramePreferences->InsetSpacing;
    insets = VKRect{fields.fixed(0), fields.fixed(4), fields.fixed(8), fields.fixed(12)};
    return;
  }
  if (state->frameShape == 0) return;
  const int32_t paths = fields.s16(0);
  if (paths <= 0) {
    manager->readFailed = 1;
    return;
  }
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  // The count comes from the file and can be as high as 32767, so no more than 64 is asked of the
  // array at the start.
  shape.get()->record.paths = VKRef<VKArray>::adopt(new VKArray(std::min(paths, 64), 8));
  // The record's own bounds are not 16.16 values; the paths carry theirs.
  for (int32_t index = 0; index < paths && manager->readFailed == 0; ++index) {
    VKRef<VKData> polygon = readQuarkRecord(manager);
    if (!polygon) {
      // The item loop picks this value up as its status, which ends the block.
      manager->readFailed = -3;
      break;
    }
    swapPolygonRecord(polygon.get()->bytes(), polygon.get()->length());
    // Built in a shape of its own, because buildPolygonPath replaces the path list and would drop
    // the paths collected so far.
    auto single = VKRef<VKShape>::adopt(new VKShape());
    buildPolygonPath(single.get(), polygon.get()->bytes(), polygon.get()->length());
    if (single.get()->record.paths && single.get()->record.paths.get()->count() > 0) {
      auto *path = static_cast<VKPath *>(single.get()->record.paths.get()->objectAtIndex(0));
      if (shape.get()->record.pathCount == 0) {
        // The first path sets the bounds outright; a union with the initial rectangle could
        // stretch them to points no path has.
        shape.get()->record.bounds = path->record.bounds;
      } else {
        VKRectUnion(&shape.get()->record.bounds, &path->record.bounds, &shape.get()->record.bounds);
      }
      shape.get()->record.paths.get()->addObject(path);
      shape.get()->record.pathCount += 1;
    }
  }
  state->frameShapeData = shape;
}

// Must leave the stream where it found it: the preview lies at the item's data block, while the
// item's next records follow the current place.
void QuarkPassBefore1024::readPicturePreviewBefore1024(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  QuarkFileMgr *manager = context_.fileManager();
  VKPicBoxRec *box =
      item->record.graphicContent ? &item->record.graphicContent.get()->record : nullptr;
  if (state == nullptr || box == nullptr) return;
  const QuarkFileMgr::Place place = manager->place();
  VKRef<VKData> preview = parts_.pictureBoxes.readStoredPreview(state->dataBlock);
  manager->returnTo(place);
  if (!preview) {
    // A picture without a stored preview gets a substitute, and the state bit set below stays
    // clear.
    parts_.previews.makeMissingPicturePreview(&item->record);
    return;
  }
  state->picture.state |= 1u << 10;
  parts_.pictureBoxes.makePreviewPICT(&preview);
  // Assigned after the conversion, which works on the reference and may put other data in it.
  box->imageData = preview;
}

// An item is read in a fixed order: 34 common bytes, 6 extension bytes from version 816 on, the
// XTension list, the kind part, an OLE record, then what its kind calls for. Failures in nested
// readers show in readFailed, which is looked at before the next item and once more after the
// last.
int32_t QuarkPassBefore1024::readPageItemsBefore1024(int32_t index) {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return -7;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const bool master = (manager->documentSettings.passFlags & kQuarkPassReadingMasters) != 0;
  const int32_t version = manager->formatVersion;
  const int32_t count = manager->read32();
  if (count < 0) {
    manager->readFailed = 1;
    return -3;
  }
  counters_.spreadProgressSpan = 1024;
  // An empty block ends well before a spread is looked up, so masters 0 and 1, which have none,
  // return 0 here and -1 if they hold items.
  if (count == 0) {
    counters_.itemProgressStep = 1024;
    return 0;
  }
  // Shares 1024 progress units among the items: 3 items advance by 341, and 5000 items by 1, as
  // the step must not become 0.
  counters_.itemProgressStep = std::max(1, 1024 / count);

  VKSpread *spread = nullptr;
  if (master) {
    // Masters 0 and 1 are not in the model, so master 2 is the first in the list.
    if (index >= 2 && context_.model()->masterSpreads != nullptr)
      spread = static_cast<VKSpread *>(context_.model()->masterSpreads->objectAtIndex(index - 2));
  } else if (context_.model()->spreads != nullptr) {
    spread = static_cast<VKSpread *>(context_.model()->spreads->objectAtIndex(index));
  }
  if (spread == nullptr) return -1;

  lists_.blockItems = VKRef<VKArray>::adopt(new VKArray());
  int32_t status = 0;
  for (int32_t itemIndex = 0; itemIndex < count && status == 0; ++itemIndex) {
    if (manager->readFailed != 0) {
      status = manager->readFailed;
      break;
    }
    auto item = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(context_.model()));
    VKPageItemRec &rec = item.get()->record;
    QuarkItemState &state = item.get()->quark;
    VKInitPageItemRecord(context_.model(), &rec);
    rec.self = &rec;
    state.itemIndex = itemIndex;
    rec.Self = VKNextObjectID(context_.model());
    // The item's own number serves as story and link number until a text chain supplies others.
    state.storyId = rec.Self;
    state.linkId = rec.Self;

    uint8_t common[kCommonPartSize] = {};
    manager->readBytes(common, kCommonPartSize);
    const QuarkRecordFields head{common, kCommonPartSize, little};
    // The kind is masked with the low byte of the running value and the link with the whole value.
    // With 0x0105 running, a stored byte of 0x06 gives kind 3.
    int32_t kind = (common[0] ^ static_cast<uint8_t>(counters_.countRunningValue)) & 0xFF;
    const int32_t link = head.s32(6) ^ static_cast<int32_t>(counters_.countRunningValue);
    // Stepped on for an item as soon as its common part is read, before anything can leave the
    // loop body. The value wraps at 16 bits and must not be reset between spreads here.
    counters_.countRunningValue =
        static_cast<int16_t>(counters_.countRunningValue + counters_.countStep);
    // Stored kinds 5 to 8 are the picture boxes known as 12 to 15 from here on.
    if (kind >= 5 && kind <= 8) kind += 7;
    // A negative link on a text or picture box is taken as damage, before any data is looked for
    // there.
    if ((kind == 3 || (kind >= 12 && kind <= 15)) && link < 0) {
      status = -3;
      break;
    }
    int32_t boxType = 0;
    int32_t extensionShape = 0;
    int32_t extensionCorner = 0;
    if (version >= 816) {
      uint8_t extension[kExtensionSize] = {};
      manager->readBytes(extension, kExtensionSize);
      const QuarkRecordFields ext{extension, kExtensionSize, little};
      boxType = extension[0];
      extensionShape = extension[1];
      extensionCorner = ext.s32(2);
      // A box of type 4 or 5 with shape 5 is a polygon whatever kind was stored, so the kind is
      // set before the comparison that would otherwise refuse it.
      if (extensionShape == 5 && (boxType == 4 || boxType == 5)) kind = 15;
      if (expectedKind(boxType, extensionShape) != kind) {
        status = -3;
        break;
      }
    }
    const int64_t partLength = kindPartLength(kind);
    if (partLength == 0) {
      // No record layout is known for this kind: the rest of the block
      // cannot be read in step.
      VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                         "Page Item");
      // The status stays 0, so the items read up to this point are still placed on their layers.
      break;
    }

    // The XTension list.
    bool skipOle = false;
    // A non-zero value says that a list record follows; its size is not taken from here.
    if (head.s32(24) != 0) {
      VKRef<VKData> list = readQuarkRecord(manager);
      if (list) {
        uint8_t *bytes = list.get()->bytes();
        const int64_t length = list.get()->length();
        const QuarkRecordFields entry{bytes, length, little};
        walkVersion3XTensions(
            bytes, length, little, [&](const uint8_t *tag, int64_t dataAt, int64_t size) {
              static const char *const kValueTags[] = {"XPT1", "XPT2", "XPT:", "XPT3",
                                                       "XPT7", "XPT9", "XPT8"};
              for (int value = 0; value < 7; ++value) {
                if (!tagIs(tag, kValueTags[value], true)) continue;
                // The seven tags use bits 20 to 26 and slots 0 to 6: "XPT3" is entry 3, sets bit
                // 23 and fills slot 3. The bit is set even when the data is too short for a value.
                state.secondFlags |= 1ull << (20 + value);
                if (size >= 4) state.xptValues[value] = entry.s32(dataAt);
              }
              if (tagIs(tag, "XQBK", true)) {
                // The background blend, brought into host order where it
                // stands: the blend conversion reads it from the kept list.
                if (!little) {
                  // Three 16-bit and three 32-bit fields are reversed, leaving out those that lie
                  // beyond the entry's size.
                  for (int64_t word : {4, 6, 8}) {
                    if (word + 2 <= size)
                      std::reverse(bytes + dataAt + word, bytes + dataAt + word + 2);
                  }
                  for (int64_t word : {12, 16, 20}) {
                    if (word + 4 <= size)
                      std::reverse(bytes + dataAt + word, bytes + dataAt + word + 4);
                  }
                }
                state.secondFlags |= kQuarkItemFillBlend;
              }
              // This entry announces one more record, which stands behind the kind part and is
              // read there.
              if (tagIs(tag, "OLE1", false)) skipOle = true;
              return true;
            });
        state.xtensionData = list;
      }
    }

    uint8_t part[kKindPartCapacity] = {};
    manager->readBytes(part, partLength);
    if (version >= 816 && kind >= 12 && kind <= 15) {
      // From version 816 on, picture parts have four more bytes at 34. Moving the 70 bytes from 38
      // down to 34 lets one set of offsets serve both layouts. The last four bytes, 104 to 107,
      // become zero, so the record announced at 104 is not looked for in these versions.
      std::memmove(part + 34, part + 38, static_cast<size_t>(partLength - 38));
      std::memset(part + partLength - 4, 0, 4);
    }
    swapItemKindRecord(kind, part, partLength);
    if (skipOle) manager->readDataRecord(nullptr);
    // The kind part in host order.
    const QuarkRecordFields body{part, partLength, true};

    state.contentCode = contentCodeForKind(kind);
    int32_t shapeCode =
        version >= 816 ? shapeCodeFrom816(extensionShape) : shapeCodeBefore816(kind);
    // Fields count from the lowest bit: bit 0 is the no-fill mark, bits 5 and 6 choose the frame
    // shape, and three 3-bit values start at 7, 10 and 13.
    const uint16_t flagsA = quarkBitFields(head, 10, "1b,1b,1b,1b,1b,2b,3b,3b,3b");
    const uint16_t flagsB = quarkBitFields(head, 32, "1b,1b,1b,1b,1b,1b,1b,1b,1b,2b,1b,1b,1b,2b");
    state.anchorMark = head.s16(30);

    if (kind == 11) {
      rec.itemKind = kVKPageItemGroup;
      rec.shapeCode = kVKPageItemShapeRectangle;
      state.flags |= kQuarkItemGroup;
      VKRef<VKData> members = readQuarkRecord(manager);
      // Set even when the member list could not be read, which leaves a group with an empty list.
      state.hasMembers = true;
      if (members) {
        const QuarkRecordFields list{members.get()->bytes(), members.get()->length(), little};
        // A group holds at most the other items of its block.
        for (int64_t at = 0; at + 4 <= list.length && at / 4 < count; at += 4)
          state.members.push_back(QuarkGroupMember{list.s32(at), nullptr});
      }
      manager->documentSettings.passFlags |= kQuarkPassHasGroups;
      // A group has no geometry of its own: it takes its spread and page
      // here and its bounds from its members when assembled. It keeps none
      // of its option bits, also when anchored: the page-item conversion,
      // the only reader of the non-printing bit, never sees a group, and its
      // members carry their own.
      rec.classCode = kVKPageItemClassGroup;
      rec.spreadID = spread->record.Self;
      VKMatrixSetIdentity(&rec.ItemTransform);
      if (spread->record.pageLayer) {
        rec.spreadLayerID = spread->record.pageLayer.get()->record.ownID;
        const VKArray *pages = spread->record.pageLayer.get()->record.items.get();
        if (pages != nullptr && pages->count() > 0) {
          auto *page = static_cast<VKPageItem *>(pages->objectAtIndex(0));
          rec.page = page;
          rec.indexInSpread = page->record.indexInSpread;
          rec.pageNumber = page->record.pageNumber;
        }
      }
      lists_.blockItems.get()->addObject(item.get());
      continue;
    }

    rec.itemKind = kind;
    state.dataBlock = link;
    // The colour is a signed byte: 0xFF becomes -1, not 255.
    rec.FillColor = static_cast<int8_t>(common[1]);
    rec.FillTint = VKQuarkFixedToPercent(head.s32(2));
    // Lines have no fill of their own; the colour in the common part is used for their stroke
    // below.
    if (shapeCode < 5 || (flagsA & 1) != 0) state.flags |= kQuarkItemNoFill;
    for (int value = 0; value < 3; ++value)
      state.threeBitValues[value] = flagsA >> (7 + 3 * value) & 7;
    state.rotation = head.fixed(12);
    state.skew = head.fixed(16);
    state.itemValue = head.s16(28);
    // Of the item option bits only the non-printing bit is kept: it is the
    // one whose place in the item's flag words means the same to the
    // conversion as in this record. The other places the version-3 bits
    // would take are read there as a drop-shadow carrier (7, never placed
    // itself), overprint of the fill, stroke or gap (14-16) and group
    // membership (27), or are not read for this generation at all; set from
    // these bits, items would be taken for shadow carriers, overprinting or
    // group members they are not. The two fixed frame values of this
    // generation (2.0 and 25) have no field in the model.
    if ((flagsB >> 8 & 1) != 0) state.flags |= kQuarkItemNonprinting;

    // Geometry: lines and shapes lose a point all round, boxes two at the
    // right and bottom.
    int32_t bounds[4] = {body.s32(0), body.s32(4), body.s32(8), body.s32(12)};
    // In numbers: a line side stored as 73.0 becomes 72.0, and a box with its right side at 102.0
    // ends at 100.0 while its left side stays.
    if (shapeCode < 5 || shapeCode == 11) {
      for (int32_t &side : bounds) side -= kOnePoint;
    } else {
      bounds[2] -= 2 * kOnePoint;
      bounds[3] -= 2 * kOnePoint;
    }
    rec.geometricBounds = VKRect{VKQuarkFixedToDouble(bounds[0]) + positions_[0],
                                 VKQuarkFixedToDouble(bounds[1]) + positions_[1],
                                 VKQuarkFixedToDouble(bounds[2]) + positions_[0],
                                 VKQuarkFixedToDouble(bounds[3]) + positions_[1]};
    // One header byte decides the frame alignment for the whole file.
    rec.strokeExtras->StrokeAlignment = manager->header8(111) == 0 ? 2 : 1;
    static const int32_t kFrameShapes[4] = {1, 0, 8, 6};
    // Codes 1 and 0 are the two that readBoxShapeBefore1024 treats apart; the other two lead to
    // polygon records.
    state.frameShape = kFrameShapes[flagsA >> 5 & 3];

    const bool isBox = kind == 3 || kind == 4 || (kind >= 12 && kind <= 15);
    if (kind == 0 || kind == 1) {
      rec.StrokeColor = static_cast<int8_t>(common[1]);
      rec.StrokeTint = VKQuarkFixedToPercent(head.s32(2));
      rec.StrokeWeight = body.fixed(16);
      // A stored width of zero is still a visible line, so it gets the thinnest weight.
      if (rec.StrokeWeight == 0) rec.StrokeWeight = kThinnestLine;
      // A line keeps its stored style and takes the stroke type of that
      // style, as the lines of newer projects do, so that the conversion
      // reads both alike.
      state.frameStyleCode = body.u8(20);
      rec.StrokeType = VKQuarkStrokeTypeForLineStyle(state.frameStyleCode, nullptr, 0);
    } else if (isBox) {
      rec.StrokeColor = static_cast<int8_t>(body.u8(24));
      rec.StrokeTint = VKQuarkFixedToPercent(body.s32(20));
      rec.StrokeWeight = body.fixed(16);
      // For a box, zero means no frame, unless its shape code is that of a line.
      if (rec.StrokeWeight == 0 && shapeCode < 5) rec.StrokeWeight = kThinnestLine;
      if (rec.StrokeWeight != 0) {
        state.frameStyleCode = body.u8(25);
        rec.StrokeType = VKQuarkStrokeTypeForLineStyle(state.frameStyleCode, nullptr, 0);
      } else {
        state.frameStyleCode = 0;
        rec.StrokeType = kVKSolidStrokeType;
      }
      state.textInset = body.fixed(26);
      const double inset = state.textInset;
      rec.textFramePreferences->InsetSpacing = VKRect{inset, inset, inset, inset};
      const int32_t corner = version >= 816 ? extensionCorner : body.s32(34);
      // The stored corner value is twice the radius: 12.0 gives 6.0. Polygon boxes from version
      // 816 on get no corner radius.
      if (!(version >= 816 && kind == 15)) {
        rec.strokeExtras->CornerRadius =
            VKQuarkFixedToDouble(static_cast<int32_t>(corner / 2 + 0.5));
        if (rec.strokeExtras->CornerRadius != 0) {
          static const int32_t kCornerOptions[4] = {23061, 23064, 23062, 23061};
          rec.strokeExtras->CornerOption = kCornerOptions[flagsB >> 9 & 3];
        }
      }
    }

    if (kind == 3) {
      VKTextFramePreferenceRec &text = rec.textFramePreferences.get();
      const uint16_t textFlags = static_cast<uint16_t>(body.u16(40));
      const int32_t baseline = textFlags >> 3 & 3;
      // Stored 3 becomes 0, 1 becomes 2, and both 0 and 2 become 1.
      text.FirstBaselineOffset = baseline == 3 ? 0 : baseline == 1 ? 2 : 1;
      text.TextColumnGutter = body.fixed(42);
      // The byte is signed, so 0 and values from 128 up also end as one column.
      text.TextColumnCount = std::max<int32_t>(1, static_cast<int8_t>(body.u8(70)));
      text.VerticalJustification = std::clamp<int32_t>(static_cast<int8_t>(body.u8(71)), 0, 3);
      text.VerticalThreshold = body.fixed(72);
      text.MinimumFirstBaselineOffset = body.fixed(76);
      // The text box keeps an inset of its own for each side (top, left,
      // right, bottom as stored); the box part's single inset stays the
      // item's.
      const int32_t sides[4] = {body.s32(46), body.s32(50), body.s32(58), body.s32(54)};
      text.InsetSpacing = VKRect{VKQuarkFixedToDouble(sides[0]), VKQuarkFixedToDouble(sides[1]),
                                 VKQuarkFixedToDouble(sides[2]), VKQuarkFixedToDouble(sides[3])};
      // The raw fixed-point values are compared, so that rounding cannot make equal sides differ.
      if (sides[0] != sides[1] || sides[0] != sides[2] || sides[0] != sides[3])
        state.secondFlags |= 1ull << 33;
      for (int bit = 0; bit < 3; ++bit) {
        if ((textFlags >> bit & 1) != 0) state.secondFlags |= 1ull << (29 + bit);
      }
      // The frame's own flags stay as the defaults give them: here they are
      // the fixed and flexible column-width settings, which boxes of this
      // generation do not have, and setting them would give every box a
      // fixed column width.
      state.chainNext = body.s32(80);
      state.chainPrevious = body.s32(84);
      // Kept raw, as the newer item records keep the same two values.
      state.textValueA = body.s32(62);
      state.textValueB = body.s32(66);
      state.storyLinkRecordId = body.s32(88);
      // For a first box the link says where its text is, so it does not become the story number;
      // for a continuing box it does.
      if (state.chainPrevious != 0 || link == 0) {
        state.chainStory = link;
        if (link != 0) state.storyId = link;
      }
      // A box that continues a chain holds its link number where a first
      // box holds its text: the box before it names that number as its
      // next box, so the chain is keyed by it.
      if (state.chainPrevious != 0 && link != 0) state.linkId = link;
      if (version >= 816 && extensionShape == 5) {
        // The outline record stands directly after the kind part and has to be read before the
        // first-box values. Without an outline the box becomes a rectangle.
        rec.pathShape = VKRef<VKShape>::adopt(readItemPolygon());
        if (!rec.pathShape) shapeCode = 5;
      }
      // A continuing box has none of these fields. A first box has three 32-bit values, a record
      // when the second is non-zero, and 12 more bytes when it has no link.
      if (state.chainPrevious == 0) {
        state.firstBoxValue = manager->read32();
        const int32_t value = manager->read32();
        manager->readBytes(nullptr, 4);
        if (value != 0) state.firstBoxRecord = readQuarkRecord(manager, true);
        if (link == 0) {
          uint8_t words[12] = {};
          manager->readBytes(words, sizeof words);
          const QuarkRecordFields fields{words, sizeof words, little};
          state.firstBoxWords[0] = fields.s16(0);
          state.firstBoxWords[1] = fields.s16(6);
        }
      }
    } else if (kind == 4) {
      if (std::memcmp(part + 34, "XPTA", 4) == 0) {
        state.flags |= kQuarkItemNoFill;
      } else {
        rec.itemKind = static_cast<int32_t>(VKLoadLE32(part + 34));
      }
    } else if (kind >= 12 && kind <= 15) {
      rec.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
      VKInitPicBoxRecord(context_.model(), &rec.graphicContent.get()->record);
      state.hasPicture = true;
      QuarkPictureState &picture = state.picture;
      picture.pictureByte = body.u8(39);
      const double top = body.s16(44), left = body.s16(46), bottom = body.s16(48),
                   right = body.s16(50);
      // Files in little-endian order store the two coordinates of a corner the other way round, so
      // they are exchanged to give top, left, bottom, right.
      picture.bounds = little ? VKRect{left, top, right, bottom} : VKRect{top, left, bottom, right};
      for (int side = 0; side < 4; ++side)
        picture.fixedBounds[side] = body.s16(44 + 2 * side) * 65536.0;
      picture.contentByte = body.u8(52);
      picture.colour = body.u8(53);
      picture.shade = VKQuarkFixedToPercent(body.s32(54));
      for (int byte = 0; byte < 4; ++byte) picture.bytes[byte] = body.u8(90 + byte);
      picture.values[0] = body.fixed(94);
      picture.values[1] = body.fixed(98);
      const uint16_t pictureFlags = body.u16(102);
      // Bits 0, 8, 9, 11 and 12 move to 3, 4, 5, 6 and 7: 0x0101 becomes 0x18. Bit 10 goes to the
      // picture state below.
      picture.flags = static_cast<uint16_t>(
          (pictureFlags & 1) << 3 | (pictureFlags >> 8 & 1) << 4 | (pictureFlags >> 9 & 1) << 5 |
          (pictureFlags >> 11 & 1) << 6 | (pictureFlags >> 12 & 1) << 7);
      if ((pictureFlags >> 10 & 1) != 0) picture.state |= 1u << 5;
      // Version 800 has four more bytes in both byte orders, versions below it in little-endian
      // files alone.
      if (version == 800 || (little && version < 800)) manager->readBytes(nullptr, 4);
      if (kind == 15) {
        rec.pathShape = VKRef<VKShape>::adopt(readItemPolygon());
        if (!rec.pathShape) shapeCode = 5;
      }
      const double horizontal = body.s32(82) / 65536.0;
      const double vertical = body.s32(86) / 65536.0;
      QuarkSetPictureResolution(picture, horizontal, vertical);
      // The scales are kept at the resolution of the file.
      picture.scale[0] = QuarkPictureFixedScale(body.s32(74) * horizontal);
      picture.scale[1] = QuarkPictureFixedScale(body.s32(78) * vertical);
      picture.angle = body.fixed(58);
      picture.skew = body.fixed(62);
      picture.offset[0] = body.fixed(66);
      picture.offset[1] = body.fixed(70);
      if ((flagsB >> 7 & 1) != 0) picture.state |= 1u << 2;
      if ((flagsB >> 8 & 1) != 0) picture.state |= 1u << 3;
      // Comes after the scale, angle, skew and offset have been set, as it is handed the finished
      // item.
      parts_.pictureBoxes.placeRotatedPicture(item.get());
      if (body.s32(40) != 0) {
        VKRef<VKData> reference = readQuarkRecord(manager);
        // The file name starts at byte 32, so a shorter record has no room for it and is passed
        // over.
        if (reference && reference.get()->length() >= 34) {
          const QuarkRecordFields ref{reference.get()->bytes(), reference.get()->length(), little};
          // The type is four characters, so it is loaded in the same order for both kinds of file.
          picture.fileType = VKLoadBE32(reference.get()->bytes());
          const uint16_t referenceFlags = quarkBitFields(ref, 4, "5b,1b,1b,1b,5b,1b,1b,1b");
          if ((referenceFlags >> 6 & 1) != 0) picture.flags |= 1u << 13;
          if ((referenceFlags >> 7 & 1) != 0) picture.flags |= 1u << 14;
          if ((referenceFlags >> 15 & 1) != 0) picture.flags |= 1u << 12;
          const uint8_t *text = nullptr;
          int64_t textCount = 0;
          QuarkRecordCursor cursor(reference.get()->bytes(), reference.get()->length(),
                                   static_cast<uint16_t>(manager->byteOrder));
          // An empty or unreadable name leaves the path unset, which the test for a linked data
          // block below relies on.
          if (cursor.skip(32) && cursor.readNameField(&text, &textCount) && textCount > 0) {
            picture.path = VKRef<VKString>::adopt(
                VKQuarkTextToString(manager, &context_.document, text, textCount, textEncoding_));
            parts_.pictureBoxes.completePicturePath(&picture);
          }
        }
      }
      if (link != 0) {
        state.secondFlags |= 1ull << 4;
        // With data in the project but no path to a file, the picture is marked as a PICT.
        if (!picture.path || picture.path.get()->length() == 0) {
          picture.fileType = VKFileTypeCode("PICT");
          picture.state |= 1u << 7;
        }
        readPicturePreviewBefore1024(item.get());
      }
    }
    if (isBox && body.s32(30) != 0) {
      readBoxShapeBefore1024(item.get());
      // Without outline data the frame is treated as shape 1, so that no later step looks for
      // polygons that are not there.
      if (!state.frameShapeData && state.frameShape != 1) state.frameShape = 1;
    }
    if (kind >= 12 && kind <= 15 && body.s32(104) != 0) manager->readDataRecord(nullptr);
    // Stored this late because a missing outline may have changed the code to 5.
    rec.shapeCode = shapeCode;
    // Lines, ovals and polygon shapes are marked by the final shape: a
    // polygon box whose outline is missing has become a rectangle above and
    // must not be written as a polygon.
    if (shapeCode == 3 || shapeCode == 4 || shapeCode == kVKPageItemShapeOval ||
        shapeCode == kVKPageItemShapePolygon || shapeCode == 11)
      state.flags |= kQuarkItemOval;

    VKQuarkClampItemValues(item.get());

    // An item the converter turns down is left out and the loop goes on with the next; its status
    // does not end the block.
    if (parts_.converter.convertPageItem(spread, item.get()) != 0) continue;
    if (state.anchorMark != 0) {
      auto anchor = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
      // The counter belongs to the caller and is not reset here, so numbers go on from spread to
      // spread: 0x414D0000, then 0x414D0001.
      anchor.get()->record.anchorID = 0x414D0000 + lists_.anchorCounter++;
      auto holder = VKRef<VKArray>::adopt(new VKArray());
      holder.get()->addObject(item.get());
      anchor.get()->record.item = VKRef<VKObject>::retain(holder.get());
      if (!lists_.anchoredItems) lists_.anchoredItems = VKRef<VKArray>::adopt(new VKArray());
      lists_.anchoredItems.get()->addObject(anchor.get());
    }
    // Text is read for the first box of a chain; continuing boxes share that story and would
    // otherwise have it read again.
    if (kind == 3 && state.chainPrevious == 0 && link != 0)
      parts_.storyTexts.readStoryBefore1024(item.get());
    lists_.blockItems.get()->addObject(item.get());
  }
  // Catches a failure in the last item, for which the test at the head of the loop does not run
  // again.
  if (status == 0 && manager->readFailed != 0) status = manager->readFailed;
  // Finishing the spread (finishSpreadItems; the spread passes' one
  // finishing step, placeItemsOnLayers): the collected items go onto their
  // layers; the anchored ones wait in the anchored-item list for
  // attachAnchoredItems (placeAnchoredItems).
  if (status == 0) status = parts_.placement.placeItemsOnLayers(spread);
  lists_.blockItems = VKRef<VKArray>();
  // Cancelling (-2) is not reported as an error; other failures are recorded with the label of the
  // spread.
  if (status != 0 && status != -2) {
    char text[256] = "Page Item";
    VKAppendSpreadLabel(index, master ? 1 : 0, text);
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical, 17,
                       text);
  }
  return status;
}

}  // namespace vkReader
