#include "engine/pdf/file/document/VKPDFReadingSteps.h"

#include "engine/pdf/file/document/VKPDFContext.h"

// The page content, the document-level dictionaries and the reconstruction
// are not read yet: a document opens with its cross-reference data and reads
// as empty. Each step only drops the references it would have read.

void VKPDFReadDocumentStructure(VKPDFContext *context) {
  VKReleaseAndNull(&context->infoRefs);
  VKReleaseAndNull(&context->catalogRefs);
}

void VKPDFApplyImportDefaults(VKPDFContext *) {}

void VKPDFSetUpDefaultFont(VKPDFContext *) {}

int32_t VKPDFReadDocumentPages(VKPDFContext *) { return 0; }

void VKPDFFinishDocument(VKPDFContext *) {}
