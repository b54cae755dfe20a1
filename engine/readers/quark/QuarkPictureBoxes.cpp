// Picture-box helpers shared by the item readers: a rotated picture kept in
// place, stored preview bytes completed into PICT data, and the stored path
// of a linked picture made a POSIX path and looked up beside the document.

#include <algorithm>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/io/VKForeignPaths.h"
#include "engine/foundation/io/VKLocateLinkedFile.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/images/VKImageSettings.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPictureBoxes.h"
#include "engine/readers/quark/QuarkRecordFields.h"

namespace vkReader {

namespace {

constexpr int64_t kPICTHeaderSize = 512;
constexpr int64_t kStoredHeadBefore1792 = 46;
// The head of a preview record: its size first.
constexpr int64_t kPreviewHeadSize = 14;

}  // namespace

void QuarkPictureBoxes::placeRotatedPicture(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr) return;
  QuarkPictureState &picture = state->picture;
  if (picture.angle == 0 && picture.skew == 0) return;
  const VKRect &box = item->record.geometricBounds;
  const VKRect rect{box.top + picture.offset[1] + picture.bounds.top,
                    box.left + picture.offset[0] + picture.bounds.left,
                    box.top + picture.offset[1] + picture.scale[1] * picture.bounds.bottom,
                    box.left + picture.offset[0] + picture.scale[0] * picture.bounds.right};
  VKPoint point{rect.left, rect.top};
  VKRotatePointAboutRectCenter(&rect, &point, picture.angle, picture.skew);
  picture.offset[0] = point.x - box.left;
  picture.offset[1] = point.y - box.top;
}

VKRef<VKData> QuarkPictureBoxes::readStoredPreview(int32_t firstBlock) {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return {};
  const int64_t start = (static_cast<int64_t>(firstBlock) - 1) * manager->blockSize();
  if (start < 0 || start >= manager->fileLength) return {};
  // The head also holds a block count that, where it differs from the
  // size's low half, announces a run link after the head; where in the head
  // the count lies is not known, so the block reader follows the chain's
  // links as it does for every record.
  manager->startBlockChain(firstBlock - 1);
  uint8_t head[kPreviewHeadSize] = {};
  manager->readBytes(head, sizeof head);
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const QuarkRecordFields fields{head, sizeof head, little};
  const auto size = static_cast<uint32_t>(fields.s32(0));
  if (manager->readFailed != 0 || (!little && (size == 0 || (size & 0xFE000000u) != 0))) return {};
  uint32_t &flags = manager->documentSettings.readerFlags;
  flags |= kQuarkStopAtBadLink;
  flags &= ~kQuarkStoppedAtBadLink;
  VKRef<VKData> preview = readQuarkRecord(manager, true);
  flags &= ~kQuarkStopAtBadLink;
  const bool stopped = (flags & kQuarkStoppedAtBadLink) != 0;
  flags &= ~kQuarkStoppedAtBadLink;
  if (stopped || manager->readFailed != 0) return {};
  return preview;
}

void QuarkPictureBoxes::makePreviewPICT(VKRef<VKData> *data) const {
  const QuarkFileMgr *fileManager = context_.fileManager();
  if (data == nullptr || !*data || fileManager == nullptr) return;
  const VKData *stored = data->get();
  const int64_t length = stored->length();
  if (fileManager->byteOrder != kVKQuarkLittleEndian) {
    auto pict = VKRef<VKData>::adopt(new VKData(kPICTHeaderSize + length, 1, 0, 1, true));
    if (pict.get()->bytes() == nullptr) return;
    std::memcpy(pict.get()->bytes() + kPICTHeaderSize, stored->bytes(),
                static_cast<size_t>(length));
    *data = pict;
  } else if (fileManager->formatVersion < 1792) {
    const int64_t kept = std::max<int64_t>(0, length - kStoredHeadBefore1792);
    auto pict = VKRef<VKData>::adopt(new VKData(kept, 1, 0, 1, true));
    if (kept > 0) {
      if (pict.get()->bytes() == nullptr) return;
      std::memcpy(pict.get()->bytes(), stored->bytes() + kStoredHeadBefore1792,
                  static_cast<size_t>(kept));
    }
    *data = pict;
  }
}

void QuarkPictureBoxes::completePicturePath(QuarkPictureState *picture) {
  if (picture == nullptr || !picture->path || picture->path.get()->length() == 0) return;
  VKUniStr1024 path = {};
  const int64_t count = std::min<int64_t>(picture->path.get()->length(), 1024);
  const char16_t *units = picture->path.get()->uniChars();
  if (units == nullptr) return;
  path.count = static_cast<uint32_t>(count);
  std::copy(units, units + count, path.units);
  if (VKUniStrWindowsToPOSIXPath(&path) || VKUniStrHFSToPOSIXPath(&path))
    picture->path = VKRef<VKString>::adopt(new VKString(path.units, path.count));
  // Looking for the file beside the document is a setting of its own.
  if (!VKLinkProbingEnabled()) return;
  if (VKLocateLinkedFile(sourcePath_, &path)) {
    picture->state |= 1u;
    picture->path = VKRef<VKString>::adopt(new VKString(path.units, path.count));
  }
}

}  // namespace vkReader
