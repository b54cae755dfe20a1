/*
 * Frees what a font-program record owns, inner buffers before the list whose bytes hold the
 * pointers to them. The full release starts with the character map, goes on to the other lists and
 * ends by zeroing the record.
 */
#include "engine/fonts_colours/programs/VKFontProgramTables.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"

void VKReleaseCmapTable(VKFontProgramTables *tables) {
  VKReleaseAndNull(&tables->cmapTable);
  if (tables->cmapSubtables == nullptr) return;
  auto *subtables = reinterpret_cast<VKCmapSubtable *>(tables->cmapSubtables->bytes());
  // Runs to the list's own count rather than cmapSubtableCount, and not at all when the list has
  // no storage.
  for (int64_t index = 0; subtables != nullptr && index < tables->cmapSubtables->count(); ++index) {
    VKCmapSubtable &subtable = subtables[index];
    switch (subtable.format) {
      case 0:
      case 6:
        VKReleaseAndNull(&subtable.glyphIDs);
        break;
      case 4:
        VKReleaseAndNull(&subtable.endCodes);
        VKReleaseAndNull(&subtable.startCodes);
        VKReleaseAndNull(&subtable.idDeltas);
        VKReleaseAndNull(&subtable.idRangeOffsets);
        VKReleaseAndNull(&subtable.glyphIDs);
        break;
      default:
        break;
    }
  }
  VKReleaseAndNull(&tables->cmapSubtables);
}

void VKFontProgramTablesRelease(VKFontProgramTables *tables) {
  VKReleaseCmapTable(tables);
  if (tables->cffEncodings != nullptr) {
    auto *blocks = reinterpret_cast<VKCFFEncodingBlock *>(tables->cffEncodings->bytes());
    for (int64_t index = 0; index < tables->cffEncodings->count(); ++index)
      VKReleaseAndNull(&blocks[index].entries);
  }
  VKReleaseAndNull(&tables->postNames);
  VKReleaseAndNull(&tables->cffEncodings);
  VKReleaseAndNull(&tables->charsetRanges);
  VKReleaseAndNull(&tables->type1Encoding);
  // Also clears the counts and flag words that the releases leave, so a second call finds only
  // null pointers.
  std::memset(tables, 0, sizeof *tables);
}
