// EPS text: the opaque record InDesign keeps for text pasted as EPS, copied
// for the IDML writer in big-endian order whatever the document's order.

#include <algorithm>
#include <utility>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDGraphicReader.h"
#include "engine/readers/indesign/IDInteractiveReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/IDStoryReader.h"

namespace vkReader {

namespace {

// Reverses count bytes at *at when they lie inside the copy; false once
// they do not (the swap stops at the end of its copy).
bool reverse(uint8_t *bytes, int64_t length, int64_t *at, int count) {
  if (*at < 0 || *at + count > length) return false;
  std::reverse(bytes + *at, bytes + *at + count);
  *at += count;
  return true;
}

// The runs of a text whose character count (little-endian) sits at
// countAt, from runsAt on; answers the position after them, or -1 past the
// end of the copy.
int64_t swapRuns(uint8_t *bytes, int64_t length, int64_t countAt, int64_t runsAt) {
  if (countAt + 2 > length) return -1;
  int32_t count = VKLoadLE16(bytes + countAt);
  int64_t at = countAt;
  if (!reverse(bytes, length, &at, 2)) return -1;
  at = runsAt;
  while (count > 0) {
    if (at + 2 > length) return -1;
    const int32_t head = VKLoadLE16(bytes + at);
    reverse(bytes, length, &at, 2);
    const int32_t characters = head & 0x1FFF;
    // An empty run would never lower the count: damage, so the swap stops.
    if (characters == 0) return -1;
    if ((head >> 12) == 8) {
      for (int32_t index = 0; index < characters; ++index) {
        if (!reverse(bytes, length, &at, 2)) return -1;
      }
    } else {
      at += characters;
    }
    count -= characters;
  }
  return at;
}

}  // namespace

void IDPageItemReader::readEPSText(VKPageItemRec *record, VKData *data) {
  if (record == nullptr || data == nullptr) return;
  if (!record->rare->epsText) record->rare->epsText = VKRef<VKEPSText>::adopt(new VKEPSText());
  VKEPSTextRec &text = record->rare->epsText->record;
  const int64_t length = data->length();
  text.data = VKRef<VKData>::adopt(new VKData(data->bytes(), length));
  if (!text.data || (length > 0 && text.data->bytes() == nullptr)) {
    record->rare->epsText = VKRef<VKEPSText>();
    return;
  }
  data->seek(4);
  text.texts[0] = VKRef<VKString>::adopt(objects_.readString(data));
  // The transform is read only to reach the second text: the model keeps
  // no copy of it, since the writer writes the record whole, transform
  // included, and nothing else draws EPS text.
  VKMatrix transform;
  data->readMatrix(&transform);
  data->skip(24);
  text.texts[1] = VKRef<VKString>::adopt(objects_.readString(data));
  if (data->byteOrder() != kVKByteOrderLittleEndian) return;

  uint8_t *bytes = text.data->bytes();
  int64_t at = 0;
  if (!reverse(bytes, length, &at, 4) || !reverse(bytes, length, &at, 2)) return;
  at = swapRuns(bytes, length, 7, 9);
  for (int value = 0; value < 9 && at >= 0; ++value) {
    if (!reverse(bytes, length, &at, 8)) return;
  }
  if (at < 0) return;
  const int64_t second = at;
  if (!reverse(bytes, length, &at, 2)) return;
  at = swapRuns(bytes, length, second + 3, second + 5);
  if (at < 0) return;
  reverse(bytes, length, &at, 4);
}

}  // namespace vkReader
