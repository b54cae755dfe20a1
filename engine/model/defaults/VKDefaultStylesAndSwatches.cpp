/*
 * Fills a document record in dependency order: object IDs, languages, swatches, stock colours and
 * transparency, then the two attribute dictionaries, and last the five style groups.
 */
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"

#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKDocumentLanguages.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/defaults/VKStandardSwatches.h"
#include "engine/model/swatches/VKStockColor.h"

void VKCreateDefaultStylesAndSwatches(VKDocumentDataRec *rec, int32_t skipNativeSources) {
  if (rec == nullptr || (rec->documentFlags & kVKDocumentFlagDefaultStylesAndSwatchesMade) != 0)
    return;
  // Set before the source test, so a skipped native document counts as done and a later call with
  // 0 adds nothing.
  rec->documentFlags |= kVKDocumentFlagDefaultStylesAndSwatchesMade;
  if (VKSkipsNativeSource(rec, skipNativeSources)) return;

  VKAssignBuiltInObjectIDs(rec);
  VKInitDocumentLanguages(rec, 0);
  VKCreateStandardSwatches(rec);
  VKBuildStockColors(rec);
  VKCopyDefaultTransparencySettings(rec);
  if (rec->textDefaults == nullptr) rec->textDefaults = VKCreateDefaultTextAttributes(rec);
  if (rec->graphicDefaults == nullptr) rec->graphicDefaults = VKCreateDefaultGraphicAttributes(rec);
  // With the fixed 1, a native document that got here because the caller passed 0 receives no
  // style groups from these calls.
  VKCreateDefaultCharacterStyles(rec, 1);
  VKCreateDefaultParagraphStyles(rec, 1, 1);
  VKCreateDefaultTableStyles(rec, 1);
  VKCreateDefaultCellStyles(rec, 1);
  VKCreateDefaultObjectStyles(rec, 1);
}
