#include "engine/fonts_colours/programs/VKFontProgramTables.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"

void VKFontProgramTablesRelease(VKFontProgramTables *tables) {
  if (tables->cmapSubtables != nullptr) {
    auto *subtables = reinterpret_cast<VKCmapSubtable *>(tables->cmapSubtables->bytes());
    for (int64_t index = 0; index < tables->cmapSubtables->count(); ++index) {
      VKCmapSubtable &subtable = subtables[index];
      VKReleaseAndNull(&subtable.endCodes);
      VKReleaseAndNull(&subtable.startCodes);
      VKReleaseAndNull(&subtable.idDeltas);
      VKReleaseAndNull(&subtable.idRangeOffsets);
      VKReleaseAndNull(&subtable.glyphIDs);
    }
  }
  if (tables->cffEncodings != nullptr) {
    auto *blocks = reinterpret_cast<VKCFFEncodingBlock *>(tables->cffEncodings->bytes());
    for (int64_t index = 0; index < tables->cffEncodings->count(); ++index)
      VKReleaseAndNull(&blocks[index].entries);
  }
  VKReleaseAndNull(&tables->cmapTable);
  VKReleaseAndNull(&tables->cmapSubtables);
  VKReleaseAndNull(&tables->postNames);
  VKReleaseAndNull(&tables->cffEncodings);
  VKReleaseAndNull(&tables->charsetRanges);
  VKReleaseAndNull(&tables->type1Encoding);
  std::memset(tables, 0, sizeof *tables);
}
