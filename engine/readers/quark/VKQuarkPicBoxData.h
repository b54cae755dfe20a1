#pragma once

// What the picture records of a QuarkXPress project (format 1536 and later)
// say about one placed picture: the picture record, its image description,
// its link path and where its preview lies.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKUniStr.h"

namespace vkReader {

class QuarkFileMgr;

// The 50-byte image description, its fields in host order.
struct VKQuarkImageInfo {
  uint8_t imageType[4] = {};  // four-character code, bytes as stored
  int32_t value4 = 0;         // as stored
  uint16_t flagWord = 0;      // as stored
  int32_t imageBounds[4] = {};
  int32_t value26 = 0;   // as stored
  int32_t linkInfo = 0;  // from format 2560 the link-table entry's link value
  int32_t value34 = 0;   // 0 from format 2048
  int16_t value38 = 0;   // 0 from format 2048
  int32_t value40 = 0;
  int16_t pdfPage = 0;  // 1-based page of a placed PDF
  int16_t value46 = 0;
  uint8_t bytes48[2] = {};
};

struct VKQuarkPicBoxRec {
  // The picture record as read (108 bytes, and from format 2560 56 more),
  // its swapped fields in host order.
  uint8_t pictureRecord[164] = {};
  int32_t auxDataIndex = 0;      // slot of the description record
  int32_t previewDataIndex = 0;  // slot of the preview record
  int32_t pictureID = 0;
  uint16_t pictureFlags = 0;  // the record's flag word at 106
  int32_t extraDataSize = 0;  // format 2560 and later
  VKRef<VKData> extraData;    // the bytes after the record; null when none
  VKQuarkImageInfo imageInfo;
  double pictureBounds[4] = {};  // top, left, bottom, right: raw 16.16 values
  VKUniStr1024 picturePath = {};
  int32_t previewIndex = 0;
  int32_t previewObjectID = 0;
  int32_t previewBlock = 0;  // 1-based first block of the preview; 0 when none
};

class VKQuarkPicBoxData : public VKObject {
 public:
  VKQuarkPicBoxRec record;

 protected:
  ~VKQuarkPicBoxData() override = default;
};

// 1 for the image type codes QuarkXPress writes (the first four bytes of a
// description record, read as a big-endian number); 0 for 0 and any other.
int32_t VKQuarkIsImageTypeCode(uint32_t code);
// Swap the fields of a picture record (length bytes) and of a 50-byte image
// description into host order in place; nothing in "II" files.
void VKQuarkSwapPictureRecord(const QuarkFileMgr *manager, uint8_t *record, int64_t length);
void VKQuarkSwapImageInfo(const QuarkFileMgr *manager, uint8_t *description);

}  // namespace vkReader
