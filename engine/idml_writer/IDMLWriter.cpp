#include "engine/idml_writer/IDMLWriter.h"

#include "engine/foundation/VKAppPreferences.h"
#include "engine/foundation/VKFilePath.h"
#include "engine/foundation/VKOutputStream.h"
#include "engine/foundation/VKZipArchive.h"

namespace {

// The settings domain and library name of the engine settings.
constexpr const char *kPreferencesDomain = "PRODUCT_BUNDLE_IDENTIFIER";
constexpr const char *kPreferencesLibraryName = "DEZuvadudeDar";

}  // namespace

IDMLWriter::IDMLWriter(vkReader::VKDocument *document, VKDocumentDataRec *documentData,
                       int32_t targetVersion, VKAppPreferences *preferences)
    : document(document), documentData(documentData) {
  if (preferences) {
    appPreferences = VKRef<VKAppPreferences>::retain(preferences);
  } else {
    appPreferences = VKRef<VKAppPreferences>::adopt(
        VKAppPreferences::create(kPreferencesDomain, kPreferencesLibraryName));
  }
  if (targetVersion == 0) {
    this->targetVersion = kIDMLVersionDefault;
  } else if (targetVersion < kIDMLVersionLowest) {
    this->targetVersion = kIDMLVersionLowest;
  } else {
    this->targetVersion = targetVersion;
  }
}

IDMLWriter::~IDMLWriter() = default;
