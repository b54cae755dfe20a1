/*
 * Builds the default import options and creates the folders they refer to. The option words come
 * from one table, copied in two runs around the glyph cache folder reference. The shared record is
 * filled once, on first request, and building it also records the support folder's path in a
 * second global.
 */
#include "engine/pdf/content/colour/VKPDFImportSettings.h"

#include <cstddef>
#include <cstring>
#include <mutex>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/pdf/content/glyphs/VKEditedGlyphSets.h"

namespace {

constexpr int32_t kSettingsOptionCount = 58;
constexpr int32_t kOptionsBeforeFolder = 29;

// Defaults of options 1 to 58, in record order.
constexpr int32_t kDefaults[kSettingsOptionCount] = {
    1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0,    0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 9,
    0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1200, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};

VKFileRef gSupportFolder = {};
VKPDFImportSettings gDefaults = {};
std::once_flag gDefaultsBuilt;

// The option words lie in two runs of 29, before and after the folder
// reference; copies the defaults of one run into the record.
void setRun(VKPDFImportSettings *settings, size_t offset, int32_t firstOption) {
  // The offset is in bytes but firstOption is an index into kDefaults. The copy runs across many
  // fields, so these must stay adjacent 32-bit words; the assertions below check where the runs
  // lie.
  memcpy(reinterpret_cast<char *>(settings) + offset, kDefaults + firstOption,
         kOptionsBeforeFolder * sizeof(int32_t));
}

}  // namespace

static_assert(offsetof(VKPDFImportSettings, glyphCacheFolder) ==
                  offsetof(VKPDFImportSettings, flags) + kOptionsBeforeFolder * sizeof(int32_t),
              "29 option words come before the glyph cache folder");
// From option 30 to option 58 is 29 words, or 116 bytes.
static_assert(offsetof(VKPDFImportSettings, options50To58) + 9 * sizeof(int32_t) -
                      offsetof(VKPDFImportSettings, options30To36) ==
                  (kSettingsOptionCount - kOptionsBeforeFolder) * sizeof(int32_t),
              "29 option words follow the glyph cache folder");

void VKPDFGlyphCacheFolderName(char *buffer) { strcpy(buffer, kVKPDFGlyphCacheFolderName); }

// Both paths are cleared first, so they are empty, not stale, when there is no support folder.
void VKPDFMakeGlyphCacheFolder(VKFileRef *folder) {
  if (folder != nullptr) VKFileRefClear(folder);
  VKFileRefClear(&gSupportFolder);
  VKFilePath *support = VKApplicationSupportFolder();
  if (support == nullptr) return;
  support->createDirectory();
  support->getUniPath(&gSupportFolder.path);
  char folderName[16];
  VKPDFGlyphCacheFolderName(folderName);
  VKFilePath *glyphCache = support->pathByAppendingComponent(folderName, true);
  if (glyphCache != nullptr) {
    glyphCache->createDirectory();
    if (folder != nullptr) glyphCache->getUniPath(&folder->path);
    glyphCache->release();
  }
  support->release();
}

void VKPDFBuildImportDefaults(VKPDFImportSettings *settings) {
  memset(settings, 0, sizeof(*settings));
  // Four bytes, so the terminating NUL is copied too.
  memcpy(settings->version, "1.1", 4);
  setRun(settings, offsetof(VKPDFImportSettings, flags), 0);
  VKPDFMakeGlyphCacheFolder(&settings->glyphCacheFolder);
  setRun(settings, offsetof(VKPDFImportSettings, options30To36), kOptionsBeforeFolder);
}

const VKPDFImportSettings &VKPDFImportDefaults() {
  std::call_once(gDefaultsBuilt, [] { VKPDFBuildImportDefaults(&gDefaults); });
  return gDefaults;
}

const VKFileRef &VKPDFSupportFolder() {
  // Called for its side effect: the first build fills gSupportFolder, which is empty until then.
  VKPDFImportDefaults();
  return gSupportFolder;
}
