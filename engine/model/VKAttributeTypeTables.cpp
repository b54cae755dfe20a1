#include "engine/model/VKAttributeTypeTables.h"

#include <new>

#include "engine/model/VKAttributeListItem.h"

namespace {

constexpr int64_t kTableGrowStep = 64;

}  // namespace

void VKBuildAttributeTypeTable(VKBinaryDict **table, const VKAttributeTypeRow *firstRow) {
  if (table == nullptr || *table != nullptr || firstRow == nullptr) return;
  int64_t rowCount = 0;
  while (firstRow[rowCount].attributeId != 0) ++rowCount;

  *table = new VKBinaryDict(rowCount, kTableGrowStep);
  for (const VKAttributeTypeRow *row = firstRow; row->attributeId != 0; ++row) {
    auto *item = new VKAttributeListItem(row->attributeId, row->valueType, row->flag);
    (*table)->setObjectForKey(item, row->attributeId, kVKValueTypeObject, 0);
    item->release();
  }
}

namespace {

// One process-wide table made from its rows; never released: the tables
// live as long as the process. Made once per process, and a PDF conversion
// makes only the text table, so its items are made one by one as any
// table's are (a single block for them would save some 400 allocations
// once, and could not be given back were the table released).
VKBinaryDict *tableOf(const VKAttributeTypeRow *rows) {
  VKBinaryDict *table = nullptr;
  VKBuildAttributeTypeTable(&table, rows);
  return table;
}

}  // namespace

void VKInitAttributeTypeTables() {
  VKTextAttributeTypes();
  VKGraphicAttributeTypes();
  VKCellAttributeTypes();
}

// Each table is made on its first use (a function-local static is made once,
// whichever thread comes first); a document's constructor asks for all three
// through VKInitAttributeTypeTables, so none is made in the middle of a read.
const VKBinaryDict *VKTextAttributeTypes() {
  static VKBinaryDict *const table = tableOf(kVKTextAttributeTypeRows);
  return table;
}

const VKBinaryDict *VKGraphicAttributeTypes() {
  static VKBinaryDict *const table = tableOf(kVKGraphicAttributeTypeRows);
  return table;
}

const VKBinaryDict *VKCellAttributeTypes() {
  static VKBinaryDict *const table = tableOf(kVKCellAttributeTypeRows);
  return table;
}
