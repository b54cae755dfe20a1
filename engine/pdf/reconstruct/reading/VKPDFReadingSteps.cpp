#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"

#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFImportSettings.h"
#include "engine/pdf/content/objects/VKPDFCatalog.h"
#include "engine/pdf/content/objects/VKPDFDocumentDictionaries.h"
#include "engine/pdf/content/objects/VKPDFLayers.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFInfo.h"
#include "engine/pdf/file/document/VKPDFMetadata.h"
#include "engine/pdf/reconstruct/annotations/VKPDFNavigation.h"

namespace {

// Reads the object the first reference of the list names, when there is
// one, and releases the list.
void readFirst(VKPDFContext *context, VKData **list,
               void (*read)(VKPDFContext *context, VKPDFObjectRef *ref)) {
  if (*list != nullptr && (*list)->count() > 0) {
    VKPDFObjectRef ref = *reinterpret_cast<VKPDFObjectRef *>((*list)->bytes());
    ref.stream = nullptr;
    if (ref.number > 0) read(context, &ref);
  }
  VKReleaseAndNull(list);
}

}  // namespace

// Reads the document-level objects: the information dictionary, the catalog
// and page tree, output intents, viewer preferences, mark information and
// metadata, each from the first reference its list holds.
void VKPDFReadDocumentStructure(VKPDFContext *context) {
  readFirst(context, &context->infoRefs, VKPDFReadInfo);
  VKPDFReadCatalogAndPageTree(context);
  VKReleaseAndNull(&context->catalogRefs);
  readFirst(context, &context->outputIntentRefs, VKPDFReadOutputIntents);
  readFirst(context, &context->viewerPreferencesRefs, VKPDFReadViewerPreferences);
  readFirst(context, &context->markInfoRefs, VKPDFReadMarkInfo);
  readFirst(context, &context->metadataRefs, VKPDFReadMetadata);
}

void VKPDFApplyImportDefaults(VKPDFContext *context) {
  context->content->importSettings = VKPDFImportDefaults();
}

void VKPDFFinishDocument(VKPDFContext *context) {
  // Now that every page exists: sections, bookmarks and the pages of links.
  VKPDFMakeSections(context);
  VKPDFMakeBookmarks(context);
  VKPDFResolveLinkPages(context);
  VKPDFOrderLayers(context);
}
