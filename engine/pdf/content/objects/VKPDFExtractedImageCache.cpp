/*
 * Keeps a list of image files already written for a document, held in the content state as one
 * growable array of plain entries. Recording creates the array on first use and adds an entry
 * unless one matches; lookup scans in order and returns the first match whose file is still on
 * disk. Both use the same match rule, object number plus both resolutions. Deletion at the end
 * removes the temporary files and frees each entry's path before the array itself. The context's
 * content must exist before any lookup or record.
 */
#include "engine/pdf/content/objects/VKPDFExtractedImageCache.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

constexpr int64_t kCacheExtraCapacity = 16;
constexpr int64_t kCacheGrowStep = 64;
// In pixels per inch, for each axis separately: an image recorded at 72 is found again at 72.8 but
// not at 73.5.
constexpr double kResolutionTolerance = 1.0;

// The pointer leads into the array's own storage, so each function fetches it anew and none uses
// it after appending.
VKPDFExtractedImage *cacheEntries(VKData *cache) {
  return reinterpret_cast<VKPDFExtractedImage *>(cache->bytes());
}

bool entryMatches(const VKPDFExtractedImage &entry, int32_t objectNumber, double xResolution,
                  double yResolution) {
  return entry.objectNumber == objectNumber &&
         VKDifferenceWithin(entry.xResolution, xResolution, kResolutionTolerance) &&
         VKDifferenceWithin(entry.yResolution, yResolution, kResolutionTolerance);
}

// The entry's file reference, made whole again.
void fileOf(const VKPDFExtractedImage &entry, VKFileRef *file) {
  file->word = entry.fileWord;
  const VKData *units = entry.filePath;
  // A missing path counts as length 0, which also keeps the copy below from touching a null
  // pointer.
  const int64_t count = units != nullptr ? units->count() : 0;
  if (count > 0)
    memcpy(file->path.units, units->bytes(), static_cast<size_t>(count) * sizeof(char16_t));
  file->path.count = static_cast<uint32_t>(count);
  // Units beyond this terminator keep whatever the caller's reference held.
  file->path.units[count] = 0;
}

bool fileExists(const VKPDFExtractedImage &entry) {
  VKFileRef file;
  fileOf(entry, &file);
  VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath(&file.path, false, false));
  return path->exists();
}

}  // namespace

int32_t VKPDFFindExtractedImage(VKPDFContext *context, int32_t objectNumber, VKFileRef *destination,
                                double xResolution, double yResolution) {
  const VKPDFImportSettings &settings = context->content->importSettings;
  // With embedded profiles and no reuse setting, each lookup misses, though images are still
  // recorded.
  if (settings.embeddedProfiles != 0 && settings.reuseExtractedImages == 0) return 0;
  VKData *cache = context->content->extractedImages;
  if (cache == nullptr) return 0;
  VKPDFExtractedImage *entries = cacheEntries(cache);
  for (int64_t index = 0; index < cache->count(); ++index) {
    const VKPDFExtractedImage &entry = entries[index];
    if (!entryMatches(entry, objectNumber, xResolution, yResolution)) continue;
    // A vanished file does not end the search; a later entry within tolerance may still have one.
    if (!fileExists(entry)) continue;
    // The destination is written only on success, so a miss leaves the caller's reference
    // untouched.
    fileOf(entry, destination);
    return 1;
  }
  return 0;
}

void VKPDFAddExtractedImage(VKPDFContext *context, int32_t objectNumber, const VKFileRef *file,
                            int32_t temporary, VKPageItem *item, double xResolution,
                            double yResolution) {
  VKData *cache = context->content->extractedImages;
  if (cache != nullptr) {
    VKPDFExtractedImage *entries = cacheEntries(cache);
    for (int64_t index = 0; index < cache->count(); ++index) {
      if (entryMatches(entries[index], objectNumber, xResolution, yResolution)) return;
    }
  } else {
    cache = new VKData(sizeof(VKPDFExtractedImage), 0, kCacheExtraCapacity, kCacheGrowStep, true);
    context->content->extractedImages = cache;
  }
  auto *entry = static_cast<VKPDFExtractedImage *>(cache->appendElements(1, true));
  // If the array could not grow, the image simply goes unrecorded and later lookups miss it.
  if (entry == nullptr) return;
  entry->objectNumber = objectNumber;
  entry->fileWord = file->word;
  const uint32_t units = std::min<uint32_t>(file->path.count, kVKUniStrMaxLength);
  // The entry owns this copy, sized to the path's actual length, so the caller's reference may go
  // away afterwards.
  entry->filePath = new VKData(sizeof(char16_t), units, 0, 1, false);
  if (units > 0) memcpy(entry->filePath->bytes(), file->path.units, units * sizeof(char16_t));
  entry->temporary = temporary;
  entry->item = item;
  entry->xResolution = xResolution;
  entry->yResolution = yResolution;
}

void VKPDFDeleteExtractedImageFiles(VKData **cache) {
  if (*cache != nullptr) {
    VKPDFExtractedImage *entries = cacheEntries(*cache);
    for (int64_t index = 0; index < (*cache)->count(); ++index) {
      VKPDFExtractedImage &entry = entries[index];
      if (entry.temporary != 0) {
        // Cleared before the removal, so the entry no longer asks for its file to be deleted.
        entry.temporary = 0;
        VKFileRef file;
        fileOf(entry, &file);
        VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath(&file.path, false, false));
        if (path->exists()) path->removeFile();
      }
      // Done for kept files too, since every entry owns its path. The item is borrowed and is not
      // released.
      VKReleaseAndNull(&entry.filePath);
    }
  }
  VKReleaseAndNull(cache);
}

int32_t VKPDFImageCacheHook() { return 0; }

int32_t VKPDFFindCachedImageFile(VKPDFContext *context, int32_t objectNumber,
                                 VKFileRef *destination, double xResolution, double yResolution) {
  // The answer is ignored; the lookup runs regardless.
  VKPDFImageCacheHook();
  return VKPDFFindExtractedImage(context, objectNumber, destination, xResolution, yResolution);
}

void VKPDFRememberExtractedImage(VKPDFContext *context, int32_t objectNumber, const VKFileRef *file,
                                 int32_t temporary, VKPageItem *item, double xResolution,
                                 double yResolution) {
  VKPDFAddExtractedImage(context, objectNumber, file, temporary, item, xResolution, yResolution);
}
