/*
 * Dissolves a detected table instead of converting it: the table is looked up through the page
 * rules by the object's index and handed to VKPDFUndoTable. An object without one is marked empty
 * and gives 0.
 */
#include "engine/pdf/reconstruct/stand_ins/VKPDFPageConversionStandIn.h"

#include <memory>

#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/tables/VKPDFTable.h"
#include "engine/pdf/reconstruct/tables/VKPDFTableDetection.h"

namespace vkReader {

int32_t VKPDFDocument::convertTableObject(VKPDFPageObject *object) {
  VKPDFPageRules *rules = VKPDFRulesOf(contextPointer_);
  const int64_t index = rules != nullptr ? rules->indexOf(object) : kVKPDFNoObject;
  VKPDFRuleGeometry *rule = rules != nullptr ? rules->at(index) : nullptr;
  if (rule == nullptr || !rule->table) {
    if (object != nullptr) object->kind = kVKPDFObjectEmpty;
    return 0;
  }
  // Ownership moves here, so the table is freed on return.
  std::unique_ptr<VKPDFTable> table = std::move(rule->table);
  rule->table.reset();
  return VKPDFUndoTable(contextPointer_, index, table.get());
}

}  // namespace vkReader
