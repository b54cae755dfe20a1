// The release of a decoded character map: each subtable's buffers by its
// format, then the list; a second release finds nothing.

#include <gtest/gtest.h>

#include "engine/fonts_colours/programs/VKFontProgramTables.h"
#include "engine/foundation/containers/VKData.h"

namespace {

VKData *Buffer() { return new VKData(2, 4, 0, 4, true); }

TEST(VKReleaseCmapTable, ReleasesWhatEachFormatOwns) {
  VKFontProgramTables tables = {};
  tables.cmapTable = new VKData(1, 8, 0, 8, true);
  tables.cmapVersion = 0;
  tables.cmapSubtableCount = 8;
  tables.cmapSubtables = new VKData(sizeof(VKCmapSubtable), 8, 0, 8, true);
  auto *subtables = reinterpret_cast<VKCmapSubtable *>(tables.cmapSubtables->bytes());
  const uint16_t formats[] = {0, 4, 6, 2, 8, 10, 12, 13};
  for (int index = 0; index < 8; ++index) subtables[index].format = formats[index];
  subtables[0].glyphIDs = Buffer();
  // A format-4 subtable without glyph ids releases its four other buffers.
  subtables[1].endCodes = Buffer();
  subtables[1].startCodes = Buffer();
  subtables[1].idDeltas = Buffer();
  subtables[1].idRangeOffsets = Buffer();
  subtables[2].glyphIDs = Buffer();
  // Formats 2, 8, 10, 12 and 13 own nothing; a buffer one of them points
  // at belongs to someone else and is left alone.
  VKData *foreign = Buffer();
  subtables[4].glyphIDs = foreign;
  VKReleaseCmapTable(&tables);
  EXPECT_EQ(tables.cmapTable, nullptr);
  EXPECT_EQ(tables.cmapSubtables, nullptr);
  EXPECT_EQ(tables.cmapSubtableCount, 8);
  EXPECT_EQ(foreign->retainCount(), 1);
  foreign->release();
  // A second call finds both pointers null.
  VKReleaseCmapTable(&tables);
  EXPECT_EQ(tables.cmapTable, nullptr);

  // A map without subtable list releases its table data only.
  VKFontProgramTables bare = {};
  bare.cmapTable = new VKData(1, 8, 0, 8, true);
  VKReleaseCmapTable(&bare);
  EXPECT_EQ(bare.cmapTable, nullptr);
}

}  // namespace
