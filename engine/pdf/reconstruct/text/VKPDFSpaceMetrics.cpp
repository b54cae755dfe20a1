/*
 * Finds how wide a space is for a text run and remembers the answer per font and size. A run first
 * gets a width from its own font data or from an estimate by size. The cache is then searched
 * through an index by font id, and only a miss measures through the platform and appends an entry.
 * The cache and its index both live in the context's reconstruction state, and the index catches
 * up with appended entries at the next look-up.
 */
#include "engine/pdf/reconstruct/text/VKPDFSpaceMetrics.h"

#include <algorithm>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

namespace {

// The estimate scales linearly with size, so 24 points give 6.666.
constexpr double kSpaceWidthPerTwelvePoints = 3.333;
constexpr double kSizeTolerance = 0.25;
constexpr int64_t kCacheGrowStep = 32;

// The second name is stored in an entry but takes no part in the match. A size of 12.2 is served
// by an entry made at 12, with the widths of 12.
bool matches(const VKPDFSpaceMetricsEntry &entry, const VKPDFRunFont &font, double fontSize) {
  return entry.fontID == font.fontID && VKUniStr64Equal(entry.fontName, font.fontName) &&
         entry.styleWord == font.styleWord &&
         VKDifferenceWithin(entry.fontSize, fontSize, kSizeTolerance);
}

// Measures the width of " " in the named font at the size through the
// platform; the width found so far stays when the font is not installed.
void measureFontSpace(VKPDFContext *context, VKPDFSpaceMetricsEntry *entry, double estimate) {
  VKPDFSpaceWidthEntry request{};
  request.fontID = static_cast<int32_t>(entry->fontID);
  request.fontName = entry->fontName;
  request.fontSize = entry->fontSize;
  // The width so far goes along with the request, and a result of zero or less leaves it in place.
  request.givenSpaceWidth = entry->metrics.spaceWidth;
  const double measured = VKPDFMeasureSpaceWidth(context, &request);
  if (measured > 0) entry->metrics.spaceWidth = measured;
  // The second width never takes the measured value: it is the font's own width where there is
  // one, otherwise the estimate.
  entry->metrics.secondSpaceWidth =
      entry->metrics.fontSpaceWidth != 0 ? entry->metrics.fontSpaceWidth : estimate;
}

}  // namespace

VKPDFSpaceMetricsEntry *VKPDFSpaceMetricsEntries(VKPDFContext *context) {
  if (context == nullptr || context->reconstruction->spaceMetricsCache == nullptr) return nullptr;
  return reinterpret_cast<VKPDFSpaceMetricsEntry *>(
      context->reconstruction->spaceMetricsCache->bytes());
}

int32_t VKPDFSpaceMetricsCount(VKPDFContext *context) {
  if (context == nullptr || context->reconstruction->spaceMetricsCache == nullptr) return 0;
  return static_cast<int32_t>(context->reconstruction->spaceMetricsCache->count());
}

bool VKPDFLookupSpaceMetrics(VKPDFContext *context, const VKPDFRunFont *font, double fontSize,
                             VKPDFSpaceMetrics *metrics) {
  if (font == nullptr || metrics == nullptr) return false;
  VKPDFSpaceMetricsEntry *entries = VKPDFSpaceMetricsEntries(context);
  const int32_t count = VKPDFSpaceMetricsCount(context);
  if (entries == nullptr || count == 0) return false;
  // The first entry that matches is one of the font's: only those are
  // read, in list order. Entries appended since the last look-up join the
  // index; a list replaced or shortened is indexed anew.
  VKPDFReconstructionState::SpaceMetricsIndex &index = context->reconstruction->spaceMetricsIndex;
  const VKData *cache = context->reconstruction->spaceMetricsCache;
  if (index.cache != cache || index.indexed > count) {
    index = VKPDFReconstructionState::SpaceMetricsIndex();
    index.cache = cache;
  }
  // With 3 entries indexed and 5 in the list, only positions 3 and 4 are added. An entry's font id
  // must therefore stay unchanged once it is indexed.
  for (; index.indexed < count; ++index.indexed) {
    index.byFont[entries[index.indexed].fontID].push_back(static_cast<int32_t>(index.indexed));
  }
  const auto found = index.byFont.find(font->fontID);
  if (found == index.byFont.end()) return false;
  // Positions were added in ascending order, so where entries at 12 and 12.4 both match 12.2, the
  // earlier one wins.
  for (const int32_t position : found->second) {
    if (matches(entries[position], *font, fontSize)) {
      *metrics = entries[position].metrics;
      return true;
    }
  }
  return false;
}

void VKPDFMeasureSpaceWidth(VKPDFContext *context, VKPageItem *frame, VKPDFTextRecord *text,
                            VKPDFSpaceMetrics *metrics) {
  if (text == nullptr || metrics == nullptr) return;
  const double size = text->state.fontSize;
  const double estimate = size / 12 * kSpaceWidthPerTwelvePoints;
  double width = estimate;
  metrics->fontSpaceWidth = 0;
  if ((text->font.flags & kVKPDFRunFontNoSpaceWidth) == 0 && text->fontSpaceWidthPerSize != 0) {
    // A font width of 0.25 per unit of size gives 3 at 12 points, in place of the estimated 3.333.
    width = text->fontSpaceWidthPerSize * size;
    metrics->fontSpaceWidth = width;
  }
  metrics->spaceWidth = metrics->secondSpaceWidth = width;
  // Set before the cache is consulted, so the run has a width even without a context or when the
  // append fails.
  text->spaceWidth = width;
  if (context == nullptr) return;

  VKPDFUseTypingFontAsDefault(context, frame);
  // A hit overwrites all the metrics set above, including the font's own width, with those of the
  // run that created the entry.
  if (!VKPDFLookupSpaceMetrics(context, &text->font, size, metrics)) {
    // Taken by reference so that a newly created cache is stored in the reconstruction state.
    VKData *&cache = context->reconstruction->spaceMetricsCache;
    if (cache == nullptr)
      cache = new VKData(sizeof(VKPDFSpaceMetricsEntry), 0, 0, kCacheGrowStep, true);
    auto *entry = static_cast<VKPDFSpaceMetricsEntry *>(cache->appendElements(1, true));
    if (entry == nullptr) {
      context->errorCode = kVKStatusMemoryFull;
      return;
    }
    entry->fontID = text->font.fontID;
    entry->fontName = text->font.fontName;
    entry->styleWord = text->font.styleWord;
    entry->secondName = text->font.secondName;
    entry->fontSize = size;
    // Must precede the measuring, which reads the space width and the font's own width from the
    // entry.
    entry->metrics = *metrics;
    // The new entry is already counted here, so its position is the count less one.
    entry->metrics.cacheIndex = static_cast<int32_t>(cache->count() - 1);
    measureFontSpace(context, entry, estimate);
    *metrics = entry->metrics;
  }
  // Replaces the provisional width with the cached or newly measured one.
  text->spaceWidth = metrics->spaceWidth;
}
