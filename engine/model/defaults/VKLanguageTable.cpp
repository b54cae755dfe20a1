/*
 * Scans the table from its first row, so row order settles shared region codes.
 */
#include "engine/model/defaults/VKLanguageTable.h"

int32_t VKLanguageForRegionCode(int32_t regionCode) {
  for (int index = 0; index < kVKLanguageCount; ++index) {
    if (VKLanguageTable[index].regionCode == regionCode) return VKLanguageTable[index].number;
  }
  return 0;
}
