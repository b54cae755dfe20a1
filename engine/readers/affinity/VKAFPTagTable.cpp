/*
 * Looks up four-character tags in sorted static tables and uses the result to find where values in
 * document data end. VKAFPFindTag decides what counts as a tag, VKAFPNextKnownTag tries it at
 * successive byte offsets, and VKAFPValueLength measures a value by running that scan. The last
 * two move the data's read position, which callers must expect.
 */
#include "engine/readers/affinity/VKAFPTagTable.h"

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"

namespace {

constexpr int64_t kLongestSkippedCount = 1024;

}  // namespace

const VKAFPTagRow *VKAFPFindTag(uint32_t word) {
  uint32_t first = word >> 24;
  if (first >= 'a' && first <= 'z') first -= 'a' - 'A';
  int list = -1;
  if (first >= 'A' && first <= 'Z') {
    list = static_cast<int>(first - 'A') + 1;
  } else if (first == '_' || first == '0') {
    list = 0;
  }
  if (list < 0) return nullptr;
  const auto wanted = static_cast<int32_t>(word);
  // Case is folded only to choose the list; the whole word is compared unfolded, so case still
  // matters for a match.
  for (const VKAFPTagRow *row = kVKAFPTagLists[list]; row->tag != 0; ++row) {
    const auto tag = static_cast<int32_t>(row->tag);
    if (tag == wanted) return row;
    if (tag > wanted) return nullptr;
  }
  return nullptr;
}

bool VKAFPIsLengthPrefixedTag(uint32_t tag) {
  const VKAFPTagRow *row = VKAFPFindTag(tag);
  return row != nullptr && row->counted;
}

bool VKAFPWordAt(const VKData *data, int64_t position, uint32_t *word) {
  if (data == nullptr || data->bytes() == nullptr || position < 0 || position > data->length() - 4)
    return false;
  const uint8_t *p = data->bytes() + position;
  *word = VKLoadLE32(p);
  return true;
}

const VKAFPTagRow *VKAFPNextKnownTag(VKData *data) {
  if (data == nullptr) return nullptr;
  for (int64_t position = data->position(); position <= data->length() - 4; ++position) {
    uint32_t word = 0;
    if (!VKAFPWordAt(data, position, &word)) break;
    if (const VKAFPTagRow *row = VKAFPFindTag(word)) {
      data->seek(position);
      return row;
    }
  }
  data->seek(data->length());
  return nullptr;
}

int64_t VKAFPValueLength(VKData *data, uint32_t tag) {
  if (data == nullptr) return -1;
  const int64_t start = data->position();
  if (VKAFPIsLengthPrefixedTag(tag)) {
    uint32_t word = 0;
    if (VKAFPWordAt(data, start, &word)) {
      const auto count = static_cast<int32_t>(word);
      data->seek(start + 4);
      // With a count of 20 at position 100 the scan resumes at 124, so tag-like bytes inside the
      // counted part cannot cut the value short. If a tag stands at 124, the result is 24, count
      // word included.
      if (count > 0 && (count < kLongestSkippedCount || tag == VKAFPTag("Utf8"))) {
        data->skip(count);
      } else if (count != 0) {
        data->seek(start);
      }
    }
  }
  if (VKAFPNextKnownTag(data) == nullptr) return -1;
  return data->position() - start;
}
