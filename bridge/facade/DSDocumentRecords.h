#pragma once

// The readings of engine records that several facade operations share.

#include <cstdint>

class VKArray;
struct VKDocumentDataRec;

class VKBinaryDict;
class VKFontFamily;
class VKObject;
class VKPageItem;

// The styles dictionary of a style group (a VKStylesGroup); null without one.
VKBinaryDict *DSStylesOf(VKObject *styleGroup);

// Whether a font family takes part in the font count and the flattened font
// index, and the slots it takes there: its number of fonts, at least 1.
bool DSFontFamilyCounts(const VKDocumentDataRec *record, const VKFontFamily *family);
int32_t DSFontFamilySlots(const VKFontFamily *family);

// A picture whose link names a file that is neither embedded nor found.
bool DSPictureIsMissing(const VKPageItem *item);
// A picture counted as embedded: a plain link whose stored state is
// "Embedded", or any picture without a plain link (no link path, or embedded
// data).
bool DSPictureIsEmbedded(const VKPageItem *item);

// The entries of a dictionary or an array, at most INT32_MAX; 0 without one.
int32_t DSCountOf(const VKBinaryDict *dictionary);
int32_t DSCountOf(const VKArray *array);

// A count kept in *counter (negative: not yet): computed when not yet and
// kept when compute leaves its keep flag set. Without a record it is 0 and
// nothing is kept, so the count is taken once the record is there; the record
// is asked before the kept value because released document data answers 0,
// not the counts of the document that was.
template <typename Compute>
int32_t DSCachedCount(const VKDocumentDataRec *record, int32_t *counter, Compute compute) {
  if (record == nullptr) return 0;
  if (*counter >= 0) return *counter;
  bool keep = true;
  const int32_t value = compute(&keep);
  if (keep) *counter = value;
  return value;
}
