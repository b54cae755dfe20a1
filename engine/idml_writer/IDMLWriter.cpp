#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"

#include "engine/export/VKImageFileSession.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/zip/VKZipArchive.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"

IDMLWriter::IDMLWriter(vkReader::VKDocument *document, int32_t targetVersion,
                       VKAppPreferences *preferences)
    : IDMLPartWriter(sharedContext) {
  sharedContext.document = document;
  sharedContext.documentData = document ? document->dataRec : nullptr;
  sharedContext.writer = this;
  transparencyWriter = std::make_unique<IDMLTransparencyWriter>(sharedContext);
  sharedContext.transparency = transparencyWriter.get();
  navigationWriter = std::make_unique<IDMLNavigationWriter>(sharedContext);
  sharedContext.navigation = navigationWriter.get();
  designmapWriter = std::make_unique<IDMLDesignmapWriter>(sharedContext);
  sharedContext.designmap = designmapWriter.get();
  graphicWriter = std::make_unique<IDMLGraphicWriter>(sharedContext);
  sharedContext.graphics = graphicWriter.get();
  spreadWriter = std::make_unique<IDMLSpreadWriter>(sharedContext);
  sharedContext.spreads = spreadWriter.get();
  storyWriter = std::make_unique<IDMLStoryWriter>(sharedContext);
  sharedContext.stories = storyWriter.get();
  styleWriter = std::make_unique<IDMLStyleWriter>(sharedContext);
  sharedContext.styles = styleWriter.get();
  valueWriter = std::make_unique<IDMLValueWriter>(sharedContext);
  sharedContext.values = valueWriter.get();
  swatchWriter = std::make_unique<IDMLSwatchWriter>(sharedContext);
  sharedContext.swatches = swatchWriter.get();
  preferenceWriter = std::make_unique<IDMLPreferenceWriter>(sharedContext);
  sharedContext.preferences = preferenceWriter.get();
  fontWriter = std::make_unique<IDMLFontWriter>(sharedContext);
  sharedContext.fonts = fontWriter.get();
  if (preferences) {
    context.appPreferences = VKRef<VKAppPreferences>::retain(preferences);
  } else {
    context.appPreferences = VKRef<VKAppPreferences>::adopt(
        VKAppPreferences::create(VKPreferencesDomain().c_str(), kVKLibraryName));
  }
  if (targetVersion == 0) {
    sharedContext.targetVersion = kIDMLVersionDefault;
  } else if (targetVersion < kIDMLVersionLowest) {
    sharedContext.targetVersion = kIDMLVersionLowest;
  } else {
    sharedContext.targetVersion = targetVersion;
  }
}

IDMLWriter::~IDMLWriter() { dropHeldParts(); }

void IDMLWriter::addDocumentError(int32_t type, int32_t level, int32_t errorID) {
  VKAddDocumentError(document, type, level, errorID, nullptr);
}
