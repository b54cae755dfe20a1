/*
 * Carries a chosen font path through to the document's records and the relink list.
 * VKRelinkFontFile splits the requested name off the path, VKRelinkFontFileFaces finds or
 * registers the file and picks a face, and VKFindStyleByPostScriptName looks up the document font
 * for that face. The VKFontRelink filled there passes back up, gets its exists value and goes to
 * VKRecordFontRelink, which updates the target's file information and appends the entry. The font
 * locations' lock is taken only in the face step, not for the recording.
 */
#include "engine/fonts_colours/fonts/VKFontRelink.h"

#include <cstring>
#include <mutex>
#include <string>

#include "engine/fonts_colours/fonts/VKFontFileInfo.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKFontResolution.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "platform/text/InstalledFonts.h"

namespace {

constexpr const char *kPostScriptNameFragment = "#postscript-name=";
// The longest path and requested name taken.
constexpr size_t kMaximumTextLength = 1024;

VKFontFileInfo *targetFileInfo(const VKFontRelink *relink) {
  return relink->style != nullptr ? &relink->style->record.fontInformation
                                  : &relink->family->record.fontInformation;
}

}  // namespace

int VKFindStyleByPostScriptName(VKDocumentDataRec *rec, VKFontFile *file,
                                const char *postScriptName, VKFontRelink *relink) {
  *relink = VKFontRelink{};
  if (rec->fontFamilies == nullptr || file == nullptr || file->path == nullptr) return 0;
  for (int64_t index = 0; index < rec->fontFamilies->count(); ++index) {
    auto *family = static_cast<VKFontFamily *>(rec->fontFamilies->objectAtIndex(index));
    if (family == nullptr) continue;
    VKFontFamilyRec &record = family->record;
    if (!record.fonts) {
      // A family without fonts has no PostScript name to compare, so it matches only when it is
      // already tied to this file. URLs are compared by pointer, and the null check keeps an
      // untied family from matching a file without a URL.
      if (VKFontFileInfoURL(record.fontInformation) == file->url && file->url != nullptr) {
        *relink = VKFontRelink{0, 0, file, family, nullptr};
        return 1;
      }
      continue;
    }
    for (int64_t styleIndex = 0; styleIndex < record.fonts->count(); ++styleIndex) {
      auto *style = static_cast<VKFontStyle *>(record.fonts->objectAtIndex(styleIndex));
      const VKString *name = style != nullptr ? style->record.PostScriptName.get() : nullptr;
      if (name != nullptr && name->length() > 0 && postScriptName != nullptr &&
          name->isEqualToCString(postScriptName)) {
        *relink = VKFontRelink{0, 0, file, family, style};
        return 1;
      }
    }
  }
  return 0;
}

int VKRelinkFontFileFaces(VKDocumentDataRec *rec, VKFilePath *url, const char *path,
                          const char *postScriptName, VKFontRelink *relink) {
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  VKArray *files = VKFontFolderFilesForURL(rec, url);
  if (files == nullptr) return 0;
  VKFontFile *file = VKFontFileInListByPath(files, path);
  if (file == nullptr) {
    // The register call takes over a reference, so the URL is retained first; otherwise the call
    // and the caller's VKRef would both release the same one.
    file = VKRegisterFontFile(rec, static_cast<VKFilePath *>(url->retain()), &files);
  }
  if (file == nullptr || file->descriptors.empty() || file->faceCount() == 0 ||
      file->embeddedFontID != 0) {
    return 0;
  }
  for (int64_t index = 0; index < file->faceCount(); ++index) {
    VKFontFace *face = file->faceAt(index);
    const VKString *faceName = face->names.names[kVKFontNamePostScript];
    if (faceName == nullptr) continue;
    // A single-face file is taken whatever name was asked for. A collection needs a matching name,
    // so with an empty one no face is chosen and the result is 0.
    bool chosen = file->faceCount() == 1 ||
                  (postScriptName[0] != '\0' && faceName->isEqualToCString(postScriptName));
    if (!chosen) continue;
    if (VKFindStyleByPostScriptName(rec, file, faceName->cString(), relink) == 0) return 0;
    VKFontFileInfo *info = targetFileInfo(relink);
    // A target that already has a URL keeps its information, yet 1 is returned so that the caller
    // still records it.
    if (VKFontFileInfoURL(*info) != nullptr) return 1;
    VKFontInfoFromFace(file, face, info);
    if (relink->style != nullptr) {
      VKFontStyleFromFace(rec, file, face, relink->family, relink->style);
    } else {
      relink->family->record.fontType = info->fontType;
      relink->family->record.fontSource = info->fontSource;
    }
    return 1;
  }
  return 0;
}

void VKRecordFontRelink(VKDocumentDataRec *, VKData *relinks, const VKFontRelink *relink) {
  if (relinks == nullptr || relink->family == nullptr) return;
  auto *entries = reinterpret_cast<const VKFontRelink *>(relinks->bytes());
  // Only the three pointers identify an entry. A repeat returns before the target is touched, and
  // the first entry keeps its exists and disabled values.
  for (int64_t index = 0; index < relinks->count(); ++index) {
    if (entries[index].file == relink->file && entries[index].family == relink->family &&
        entries[index].style == relink->style) {
      return;
    }
  }
  VKFontRelink record = *relink;
  // The caller's disabled value is ignored and worked out here; a family entry or a missing file
  // keeps 0.
  record.disabled = 0;
  if (record.exists && record.style != nullptr && record.style->record.PostScriptName &&
      record.style->record.PostScriptName->length() > 0 &&
      !ardix::platform::InstalledFontWithPostScriptName(
          record.style->record.PostScriptName->cString())) {
    record.disabled = 1;
  }
  VKFontFileInfo *info = targetFileInfo(&record);
  if (!record.exists) {
    info->systemName = VKRef<VKString>();
  } else if (!VKFontFileInfoHasPath(*info) && record.file != nullptr &&
             record.file->path != nullptr) {
    info->systemName = VKRef<VKString>::adopt(new VKString(record.file->path));
  }
  uint32_t state =
      (record.exists ? kVKFontStateFileFound : 0) | (record.disabled ? kVKFontStateNotActive : 0);
  // Both bits are cleared before the new ones are set, so an earlier result cannot linger: a
  // missing file ends with neither bit.
  info->flags =
      (info->flags & ~static_cast<uint32_t>(kVKFontStateFileFound | kVKFontStateNotActive)) | state;
  auto *slot = static_cast<VKFontRelink *>(relinks->appendElements(1, false));
  if (slot != nullptr) *slot = record;
}

int VKRelinkFontFile(VKDocumentDataRec *rec, VKData *relinks, char *path) {
  if (rec->fontFamilies == nullptr || relinks == nullptr || path == nullptr || path[0] == '\0') {
    return 0;
  }
  std::string postScriptName;
  size_t length = strnlen(path, kMaximumTextLength);
  size_t fragmentLength = std::strlen(kPostScriptNameFragment);
  // The caller's buffer is cut at the first fragment, in any letter case. For
  // "/a/b.ttc#postscript-name=X" the match is at position 8, the name starts at 8 + 17 = 25, and
  // the path left is "/a/b.ttc".
  for (size_t position = 0; position < length; ++position) {
    if (!VKHasPrefix(path + position, kPostScriptNameFragment, true)) continue;
    const char *name = path + position + fragmentLength;
    postScriptName.assign(name, strnlen(name, kMaximumTextLength));
    path[position] = '\0';
    break;
  }
  VKRef<VKFilePath> url = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  if (url->UTF8String() == nullptr) return 0;
  VKFontRelink relink{};
  int linked = VKRelinkFontFileFaces(rec, url.get(), path, postScriptName.c_str(), &relink);
  if (linked == 1) {
    // The lookup leaves exists at 0, so it must be set before recording, where 0 drops the
    // target's path.
    relink.exists = url->exists() ? 1 : 0;
    VKRecordFontRelink(rec, relinks, &relink);
  }
  return linked;
}
