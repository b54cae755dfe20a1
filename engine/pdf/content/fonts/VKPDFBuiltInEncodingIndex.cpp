/*
 * Builds and queries a lookup from character code to the first matching entry of a font's built-in
 * encoding list. Indexing walks the list once and hangs the result on the font; a lookup then
 * reads it only while it still matches the list by pointer and count, and otherwise walks the
 * list. Both ways give the same entry, so a failed allocation costs speed and not correctness.
 * After the list has changed, indexing must run again to regain the fast path.
 */
#include "engine/pdf/content/fonts/VKPDFBuiltInEncodingIndex.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "engine/fonts_colours/programs/VKFontProgramTables.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"

// The first entry of each code: single-byte codes in a table, the rare
// larger codes in a list ordered by code.
struct VKPDFBuiltInEncodingIndex {
  // Borrowed from the font's program tables and kept only to be compared, so deleting the index
  // never touches the list.
  const VKData *list = nullptr;
  int64_t count = 0;
  // Positions in the list, with -1 for a code that has no entry.
  std::array<int64_t, 256> byteCodes;
  struct LargeCode {
    uint16_t code;
    int64_t entry;
  };
  std::vector<LargeCode> largeCodes;
};

namespace {

const VKType1EncodingEntry *entriesOf(const VKData *list) {
  return reinterpret_cast<const VKType1EncodingEntry *>(list->bytes());
}

}  // namespace

void VKPDFIndexBuiltInEncoding(VKPDFFont *font) {
  if (font == nullptr) return;
  VKPDFReleaseBuiltInEncodingIndex(font);
  const VKData *list = font->programTables.type1Encoding;
  if (list == nullptr) return;
  auto *index = new (std::nothrow) VKPDFBuiltInEncodingIndex();
  if (index == nullptr) return;
  index->list = list;
  index->count = list->count();
  index->byteCodes.fill(-1);
  const VKType1EncodingEntry *entries = entriesOf(list);
  try {
    for (int64_t entry = 0; entry < index->count; ++entry) {
      const uint16_t code = entries[entry].code;
      if (code < index->byteCodes.size()) {
        // Only an empty slot is filled, so codes 65, 66, 65 leave slot 65 at entry 0, not 2.
        if (index->byteCodes[code] < 0) index->byteCodes[code] = entry;
      } else {
        index->largeCodes.push_back({code, entry});
      }
    }
  } catch (const std::bad_alloc &) {
    // Without an index, lookups scan the list.
    delete index;
    return;
  }
  // Entries were added in list order: a stable sort keeps a code's first
  // entry first.
  std::stable_sort(index->largeCodes.begin(), index->largeCodes.end(),
                   [](const auto &left, const auto &right) { return left.code < right.code; });
  font->builtInEncodingIndex = index;
}

void VKPDFReleaseBuiltInEncodingIndex(VKPDFFont *font) {
  if (font == nullptr) return;
  delete font->builtInEncodingIndex;
  font->builtInEncodingIndex = nullptr;
}

bool VKPDFBuiltInEncodingIsIndexed(const VKPDFFont *font) {
  if (font == nullptr) return false;
  const VKData *list = font->programTables.type1Encoding;
  const VKPDFBuiltInEncodingIndex *index = font->builtInEncodingIndex;
  // Only the pointer and the count are compared: a code rewritten in place goes unnoticed until
  // the list is indexed again.
  return list != nullptr && index != nullptr && index->list == list &&
         index->count == list->count();
}

const VKType1EncodingEntry *VKPDFBuiltInEncodingEntry(const VKPDFFont *font, uint16_t code) {
  if (font == nullptr) return nullptr;
  const VKData *list = font->programTables.type1Encoding;
  if (list == nullptr) return nullptr;
  const VKType1EncodingEntry *entries = entriesOf(list);
  const VKPDFBuiltInEncodingIndex *index = font->builtInEncodingIndex;
  if (VKPDFBuiltInEncodingIsIndexed(font)) {
    int64_t entry = -1;
    if (code < index->byteCodes.size()) {
      entry = index->byteCodes[code];
    } else {
      // With {300, 5} and {300, 7} stored, the lower bound for 300 lands on entry 5. For an absent
      // code it lands on a larger code or the end, hence the check that follows.
      const auto found =
          std::lower_bound(index->largeCodes.begin(), index->largeCodes.end(), code,
                           [](const auto &item, uint16_t wanted) { return item.code < wanted; });
      if (found != index->largeCodes.end() && found->code == code) entry = found->entry;
    }
    return entry >= 0 ? &entries[entry] : nullptr;
  }
  for (int64_t entry = 0; entry < list->count(); ++entry) {
    if (entries[entry].code == code) return &entries[entry];
  }
  return nullptr;
}
