#include "engine/model/VKAttributeTypeTables.h"

#include <new>

#include "engine/model/VKAttributeListItem.h"

namespace {

constexpr int64_t kTableGrowStep = 64;

// One table made from its rows; never released: the tables live as long as
// the process. Its items are made in one block (one allocation instead of
// one an item, some 1,100 for the three tables), each keeping the
// reference it was made with besides the table's, so that no release ever
// deletes one; the block goes with the process, as the table does.
VKBinaryDict *tableOf(const VKAttributeTypeRow *rows) {
  int64_t rowCount = 0;
  while (rows[rowCount].attributeId != 0) ++rowCount;
  auto *table = new VKBinaryDict(rowCount, kTableGrowStep);
  void *block = ::operator new(sizeof(VKAttributeListItem) * static_cast<size_t>(rowCount));
  auto *items = static_cast<VKAttributeListItem *>(block);
  for (int64_t index = 0; index < rowCount; ++index) {
    const VKAttributeTypeRow &row = rows[index];
    auto *item = new (items + index) VKAttributeListItem(row.attributeId, row.valueType, row.flag);
    table->setObjectForKey(item, row.attributeId, kVKValueTypeObject, 0);
  }
  return table;
}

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
