/*
 * Finds the Self id of the page at a one-based number by walking the page lists of the document's
 * spreads in stored order, and gives 0 when there is nothing to walk or the lists end first.
 */
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

int32_t IDMLSpreadWriter::pageIDForNumber(int32_t number) {
  const VKBinaryDict *spreads = documentData ? documentData->spreads : nullptr;
  if (spreads == nullptr) return 0;
  // Every position of the page lists counts, an empty one too; an empty
  // position at the number gives the next page found.
  int32_t count = 0;
  for (int64_t spreadIndex = 0; spreadIndex < spreads->count(); ++spreadIndex) {
    const VKSpread *spread = static_cast<const VKSpread *>(spreads->objectAtIndex(spreadIndex));
    const VKSpreadLayer *pageLayer = spread ? spread->record.pageLayer.get() : nullptr;
    const VKArray *pages = pageLayer ? pageLayer->record.items.get() : nullptr;
    if (pages == nullptr) continue;
    for (int64_t position = 0; position < pages->count(); ++position) {
      // The count stops at number, so with number 3 the first two positions are passed over and
      // the third is tried. A number of 0 or less takes the first page found.
      if (count < number) ++count;
      if (count < number) continue;
      if (const VKPageItem *page =
              static_cast<const VKPageItem *>(pages->objectAtIndex(position))) {
        return page->record.Self;
      }
    }
  }
  return 0;
}
