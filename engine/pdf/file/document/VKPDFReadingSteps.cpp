#include "engine/pdf/file/document/VKPDFReadingSteps.h"

#include "engine/pdf/content/colour/VKPDFImportSettings.h"
#include "engine/pdf/file/document/VKPDFCatalog.h"
#include "engine/pdf/file/document/VKPDFContext.h"

// The document information, the reconstruction and the finishing steps are
// not read yet: their steps only drop the references they would have read.

void VKPDFReadDocumentStructure(VKPDFContext *context) {
  VKPDFReadCatalogAndPageTree(context);
  VKReleaseAndNull(&context->infoRefs);
  VKReleaseAndNull(&context->catalogRefs);
}

void VKPDFApplyImportDefaults(VKPDFContext *context) { context->importSettings = VKPDFImportDefaults(); }

void VKPDFSetUpDefaultFont(VKPDFContext *) {}

void VKPDFFinishDocument(VKPDFContext *) {}
