#include "engine/model/VKAttributeTypeTables.h"

#include <mutex>

#include "engine/model/VKAttributeListItem.h"

namespace {

constexpr int64_t kTableGrowStep = 64;

// Never released: the tables live as long as the process.
VKBinaryDict *textAttributeTypes = nullptr;
VKBinaryDict *graphicAttributeTypes = nullptr;
VKBinaryDict *cellAttributeTypes = nullptr;

std::once_flag tablesBuilt;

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
  std::call_once(tablesBuilt, [] {
    VKBuildAttributeTypeTable(&textAttributeTypes, kVKTextAttributeTypeRows);
    VKBuildAttributeTypeTable(&graphicAttributeTypes, kVKGraphicAttributeTypeRows);
    VKBuildAttributeTypeTable(&cellAttributeTypes, kVKCellAttributeTypeRows);
  });
}

const VKBinaryDict *VKTextAttributeTypes() {
  VKInitAttributeTypeTables();
  return textAttributeTypes;
}

const VKBinaryDict *VKGraphicAttributeTypes() {
  VKInitAttributeTypeTables();
  return graphicAttributeTypes;
}

const VKBinaryDict *VKCellAttributeTypes() {
  VKInitAttributeTypeTables();
  return cellAttributeTypes;
}
