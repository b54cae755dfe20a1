/*
 * Sets up an IDML export by building the part writers and linking them. The parts share one
 * context, which holds the document, the preferences and the target version, and each is given
 * references to the parts it calls on. The constructor fills in the document first, then makes the
 * parts in order of dependency, and settles preferences and version last.
 */
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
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
  // Set before any part exists, so part constructors can already reach the document through the
  // context. Both fields are null when no document is given.
  sharedContext.document = document;
  sharedContext.documentData = document ? document->dataRec : nullptr;
  // Each part is made after the parts it writes through.
  fontWriter = std::make_unique<IDMLFontWriter>(sharedContext);
  swatchWriter = std::make_unique<IDMLSwatchWriter>(sharedContext);
  // The dereferences need the font and swatch writers to exist already; moving this line above
  // theirs would bind references to null pointers. The same holds for each part below, so a new
  // dependency may force a new place in the sequence.
  valueWriter = std::make_unique<IDMLValueWriter>(sharedContext, *fontWriter, *swatchWriter);
  transparencyWriter = std::make_unique<IDMLTransparencyWriter>(sharedContext, *swatchWriter);
  frameWriter =
      std::make_unique<IDMLFrameSettingWriter>(sharedContext, *swatchWriter, *valueWriter);
  navigationWriter = std::make_unique<IDMLNavigationWriter>(sharedContext, *frameWriter);
  // Receives this writer while it is still being constructed: the style, preference, spread, story
  // and designmap writers are null at this point, so the graphic writer's constructor must not
  // reach for them through it.
  graphicWriter = std::make_unique<IDMLGraphicWriter>(sharedContext, *swatchWriter, *valueWriter,
                                                      *transparencyWriter, *frameWriter, *this);
  styleWriter = std::make_unique<IDMLStyleWriter>(sharedContext, *swatchWriter, *valueWriter,
                                                  *transparencyWriter, *frameWriter);
  preferenceWriter = std::make_unique<IDMLPreferenceWriter>(
      sharedContext, *fontWriter, *swatchWriter, *valueWriter, *transparencyWriter, *frameWriter,
      *styleWriter);
  spreadWriter = std::make_unique<IDMLSpreadWriter>(
      sharedContext, *this, *swatchWriter, *valueWriter, *transparencyWriter, *frameWriter,
      *navigationWriter, *graphicWriter, *styleWriter, *preferenceWriter);
  storyWriter = std::make_unique<IDMLStoryWriter>(sharedContext, *this, *valueWriter, *frameWriter,
                                                  *navigationWriter, *styleWriter, *spreadWriter);
  designmapWriter = std::make_unique<IDMLDesignmapWriter>(
      sharedContext, *this, *fontWriter, *swatchWriter, *valueWriter, *frameWriter,
      *navigationWriter, *preferenceWriter, *spreadWriter, *storyWriter);
  // Preferences and target version are settled only after the parts are made, so a part must read
  // them from the context when it writes, not in its constructor.
  if (preferences) {
    // Adds a reference of its own, leaving the caller's untouched; the branch below instead takes
    // over the reference that create returns.
    context.appPreferences = VKRef<VKAppPreferences>::retain(preferences);
  } else {
    context.appPreferences = VKRef<VKAppPreferences>::adopt(
        VKAppPreferences::create(VKPreferencesDomain().c_str(), kVKLibraryName));
  }
  // Zero asks for the default. Any other value below the lowest version, negative ones included,
  // is raised to the lowest, and higher values pass unchanged with no upper limit.
  if (targetVersion == 0) {
    sharedContext.targetVersion = kIDMLVersionDefault;
  } else if (targetVersion < kIDMLVersionLowest) {
    sharedContext.targetVersion = kIDMLVersionLowest;
  } else {
    sharedContext.targetVersion = targetVersion;
  }
}

// Held parts are dropped in the body, while the part writers and the other members still exist;
// members are destroyed only after it ends.
IDMLWriter::~IDMLWriter() { dropHeldParts(); }

void IDMLWriter::addDocumentError(int32_t type, int32_t level, int32_t errorID) {
  VKAddDocumentError(document, type, level, errorID, nullptr);
}
