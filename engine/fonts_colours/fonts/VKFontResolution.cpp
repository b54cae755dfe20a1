#include "engine/fonts_colours/fonts/VKFontResolution.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontFileInfo.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKFontStyleInspection.h"
#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "platform/text/InstalledFonts.h"

using ardix::platform::FontDescriptor;

namespace {

// Location flags that make a font available whatever its state.
constexpr int32_t kAlwaysAvailableLocations = 0x701;
// stateBits bit the document model sets for an available font.
constexpr uint32_t kStateAvailable = 0x4;

bool isEmpty(const VKRef<VKString> &text) { return !text || text->length() == 0; }

bool sameText(const VKString *a, const VKString *b) {
  return a != nullptr && b != nullptr && a->isEqualToString(b);
}

VKRef<VKString> copyOf(const VKString *text) { return VKRef<VKString>::adopt(new VKString(text)); }

VKRef<VKString> textOf(const std::string &text) {
  return VKRef<VKString>::adopt(new VKString(text.c_str()));
}

bool isInstalled(const VKString *postScriptName) {
  return postScriptName != nullptr &&
         ardix::platform::InstalledFontWithPostScriptName(postScriptName->cString()).has_value();
}

VKFontFamily *familyAt(VKDocumentDataRec *rec, int64_t index) {
  return static_cast<VKFontFamily *>(rec->fontFamilies->objectAtIndex(index));
}

VKFontStyle *styleAt(VKFontFamilyRec &family, int64_t index) {
  return static_cast<VKFontStyle *>(family.fonts->objectAtIndex(index));
}

int64_t styleCount(VKFontFamilyRec &family) { return family.fonts ? family.fonts->count() : 0; }

// Whether the file may serve this document as far as its record tells:
// application folders serve only the document types that use them, and
// embedded programs never.
bool fileMayServeDocument(VKDocumentDataRec *rec, const VKFontFile *file) {
  if (file->descriptors.empty() || file->faceCount() == 0) return false;
  uint32_t location = file->locationFlags;
  if (!VKIsInDesignDocumentType(rec->documentType) &&
      (location & (kVKFontLocationInDesign | kVKFontLocationInDesignRequired)) != 0) {
    return false;
  }
  if (!VKIsAdobeDocumentType(rec->documentType) &&
      (location & (kVKFontLocationCloud | kVKFontLocationAdobeFonts)) != 0) {
    return false;
  }
  return file->embeddedFontID == 0 && file->path != nullptr;
}

bool fontFileExists(const char *path) {
  VKRef<VKFilePath> item = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  return VKLookAtFontFile(item->UTF8String()).exists;
}

// Whether the file serves this document: it may, and it is still there.
bool fileServesDocument(VKDocumentDataRec *rec, const VKFontFile *file) {
  return fileMayServeDocument(rec, file) && fontFileExists(file->path->cString());
}

// Whether a face of the file belongs to the family by its family name: only
// such a file can match the family.
bool fileHasFamily(const VKFontFile *file, const VKFontFamily *family) {
  for (int64_t index = 0; index < file->faceCount(); ++index) {
    const VKFontFace *face = file->faceAt(index);
    if (face->descriptor == nullptr) continue;
    const VKString *faceFamily = face->names.names[kVKFontNameFamily];
    if (family->record.Name->isEqualToCString(faceFamily != nullptr ? faceFamily->cString() : ""))
      return true;
  }
  return false;
}

// Whether a face of the file that belongs to the family has the PostScript
// name of one of its fonts: matching the file ties that font to it.
bool fileHasStyleOf(const VKFontFile *file, VKFontFamily *family) {
  VKFontFamilyRec &familyRecord = family->record;
  for (int64_t index = 0; index < file->faceCount(); ++index) {
    const VKFontFace *face = file->faceAt(index);
    if (face->descriptor == nullptr) continue;
    const VKString *faceFamily = face->names.names[kVKFontNameFamily];
    if (!familyRecord.Name->isEqualToCString(faceFamily != nullptr ? faceFamily->cString() : ""))
      continue;
    const VKString *facePostScriptName = face->names.names[kVKFontNamePostScript];
    for (int64_t styleIndex = 0; styleIndex < styleCount(familyRecord); ++styleIndex) {
      const VKFontStyle *style = styleAt(familyRecord, styleIndex);
      if (!isEmpty(style->record.PostScriptName) &&
          sameText(style->record.PostScriptName.get(), facePostScriptName)) {
        return true;
      }
    }
  }
  return false;
}

// Calls visit with each part of the family that matching it to the search
// list's files reads and ties, by identity: its name, fonts and file bytes,
// the file tied to it, and per font the font, its PostScript name and the
// file tied to it. Each of them changes only by being replaced.
template <typename Visit>
void visitMatchedParts(const VKFontFamily *family, Visit visit) {
  const VKFontFamilyRec &record = family->record;
  visit(record.Name.get());
  visit(record.fonts.get());
  visit(record.buffer.get());
  visit(record.fontInformation.systemName.get());
  for (int64_t index = 0; record.fonts && index < record.fonts->count(); ++index) {
    const auto *style = static_cast<const VKFontStyle *>(record.fonts->objectAtIndex(index));
    visit(style);
    if (style == nullptr) continue;
    visit(style->record.PostScriptName.get());
    visit(style->record.fontInformation.systemName.get());
  }
}

bool isMatchedState(const std::vector<VKRef<VKObject>> &kept, const VKFontFamily *family) {
  size_t index = 0;
  bool same = true;
  visitMatchedParts(family, [&](const VKObject *part) {
    same = same && index < kept.size() && kept[index].get() == part;
    ++index;
  });
  return same && index == kept.size();
}

// Whether matching the family again leaves it as it is. Matching ties each
// font to the last face of the files that has its family and PostScript
// name, and matching the same files to the family as it stood after the
// last match ties each to what it is tied to already. So the family is
// matched again when it changed since (a font added, one tied elsewhere, a
// new name), when an entry is new to it, or when a file added to an entry
// since could serve it: the whole match then runs again, so that the last
// matching face still wins. With keepNewFiles, the files added since that
// cannot serve the family count as matched.
bool familyMatchIsCurrent(VKDocumentDataRec *rec, const VKFontFamily *family, bool keepNewFiles) {
  bool stateCompared = false;
  for (int64_t folderIndex = 0; folderIndex < rec->fontLocations->count(); ++folderIndex) {
    auto *folder = static_cast<VKFontFolder *>(rec->fontLocations->objectAtIndex(folderIndex));
    // An empty entry gives the match nothing; one that has had files since
    // has no record of the family and is matched.
    if (folder == nullptr || folder->files == nullptr || folder->files->count() == 0) continue;
    auto found = folder->matches.find(family);
    if (found == folder->matches.end()) return false;
    // Every entry keeps the state of the same match: one comparison does.
    if (!stateCompared && !isMatchedState(found->second.state, family)) return false;
    stateCompared = true;
    const int64_t fileCount = folder->files->count();
    for (int64_t fileIndex = found->second.fileCount; fileIndex < fileCount; ++fileIndex) {
      auto *file = static_cast<VKFontFile *>(folder->files->objectAtIndex(fileIndex));
      if (file != nullptr && fileHasFamily(file, family) && fileMayServeDocument(rec, file))
        return false;
    }
    if (keepNewFiles) found->second.fileCount = fileCount;
  }
  return true;
}

// Records that the family, as it stands now, was matched to every file of
// the search list's entries that have any.
void keepMatchedFamily(VKDocumentDataRec *rec, VKFontFamily *family) {
  for (int64_t folderIndex = 0; folderIndex < rec->fontLocations->count(); ++folderIndex) {
    auto *folder = static_cast<VKFontFolder *>(rec->fontLocations->objectAtIndex(folderIndex));
    if (folder == nullptr || folder->files == nullptr || folder->files->count() == 0) continue;
    VKFontFolderMatch &match = folder->matches[family];
    if (!match.family) match.family = VKRef<VKObject>::retain(family);
    match.fileCount = folder->files->count();
    if (isMatchedState(match.state, family)) continue;
    match.state.clear();
    visitMatchedParts(family, [&match](const VKObject *part) {
      match.state.push_back(VKRef<VKObject>::retain(const_cast<VKObject *>(part)));
    });
  }
}

// Whether an entry of the search list has files: without any, matching
// has nothing to do. Asked under the lock.
bool searchListHasFiles(VKDocumentDataRec *rec) {
  for (int64_t folderIndex = 0; folderIndex < rec->fontLocations->count(); ++folderIndex) {
    auto *folder = static_cast<VKFontFolder *>(rec->fontLocations->objectAtIndex(folderIndex));
    if (folder != nullptr && folder->files != nullptr && folder->files->count() > 0) return true;
  }
  return false;
}

// The file-system work of matching the families to the search list's files,
// done before the matching takes the lock: the files a family could match
// are looked at, and the first one that ties a font of a family whose file
// bytes are not read yet is read, so that the matching finds both in the
// thread's look scope. Only paths leave the lock; the matching itself decides
// again under it.
void lookAtMatchedFilesAhead(VKDocumentDataRec *rec) {
  struct Candidate {
    int64_t familyIndex;
    std::string path;
    bool tiesFont;  // ties a font of a family without file bytes
  };
  std::vector<Candidate> candidates;
  {
    std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
    if (!searchListHasFiles(rec)) return;
    for (int64_t familyIndex = 0; familyIndex < rec->fontFamilies->count(); ++familyIndex) {
      VKFontFamily *family = familyAt(rec, familyIndex);
      if (family == nullptr || isEmpty(family->record.Name) ||
          familyMatchIsCurrent(rec, family, false)) {
        continue;
      }
      const bool wantsBytes = family->record.fonts && !family->record.buffer;
      for (int64_t folderIndex = 0; folderIndex < rec->fontLocations->count(); ++folderIndex) {
        auto *folder = static_cast<VKFontFolder *>(rec->fontLocations->objectAtIndex(folderIndex));
        if (folder == nullptr || folder->files == nullptr) continue;
        for (int64_t fileIndex = 0; fileIndex < folder->files->count(); ++fileIndex) {
          auto *file = static_cast<VKFontFile *>(folder->files->objectAtIndex(fileIndex));
          if (file == nullptr || !fileHasFamily(file, family) || !fileMayServeDocument(rec, file))
            continue;
          candidates.push_back(Candidate{familyIndex, file->path->cString(),
                                         wantsBytes && fileHasStyleOf(file, family)});
        }
      }
    }
  }
  int64_t readFamily = -1;
  for (const Candidate &candidate : candidates) {
    if (!fontFileExists(candidate.path.c_str()) || !candidate.tiesFont) continue;
    if (candidate.familyIndex == readFamily) continue;
    readFamily = candidate.familyIndex;
    VKReadFontFileAhead(candidate.path.c_str());
  }
}

void matchFileToFamily(VKDocumentDataRec *rec, VKFontFile *file, VKFontFamily *family) {
  VKFontFamilyRec &familyRecord = family->record;
  for (int64_t index = 0; index < file->faceCount(); ++index) {
    VKFontFace *face = file->faceAt(index);
    if (face->descriptor == nullptr) continue;
    const VKString *faceFamily = face->names.names[kVKFontNameFamily];
    const char *faceFamilyText = faceFamily != nullptr ? faceFamily->cString() : "";
    if (!familyRecord.Name->isEqualToCString(faceFamilyText)) continue;
    if (!familyRecord.fonts) {
      VKFontInfoFromFace(file, face, &familyRecord.fontInformation);
      familyRecord.fontType = familyRecord.fontInformation.fontType;
      familyRecord.fontSource = familyRecord.fontInformation.fontSource;
      continue;
    }
    const VKString *facePostScriptName = face->names.names[kVKFontNamePostScript];
    for (int64_t styleIndex = 0; styleIndex < styleCount(familyRecord); ++styleIndex) {
      VKFontStyle *style = styleAt(familyRecord, styleIndex);
      if (isEmpty(style->record.PostScriptName) ||
          !sameText(style->record.PostScriptName.get(), facePostScriptName)) {
        continue;
      }
      VKFontInfoFromFace(file, face, &style->record.fontInformation);
      VKFontStyleFromFace(rec, file, face, family, style);
      if (!isInstalled(style->record.PostScriptName.get())) {
        style->record.fontInformation.flags |= kVKFontStateNotActive;
      }
      break;
    }
  }
}

// Ties the style to the face: its file information, names and facts. This is
// done also when the face already has its font: the file lists are shared by
// every document of the process, so a face an earlier document made its font
// for would otherwise leave this document's style without its file.
void tieStyleToFace(VKDocumentDataRec *rec, VKFontFile *file, VKFontFace *face,
                    VKFontFamily *family, VKFontStyle *style) {
  VKFontFaceReadNames(file, face);
  VKFontInfoFromFace(file, face, &style->record.fontInformation);
  VKFontStyleFromFace(rec, file, face, family, style);
}

VKFontStyle *styleWithPostScriptName(VKFontFamilyRec &family, const std::string &name) {
  for (int64_t index = 0; index < styleCount(family); ++index) {
    VKFontStyle *style = styleAt(family, index);
    if (style->record.PostScriptName &&
        style->record.PostScriptName->isEqualToCString(name.c_str())) {
      return style;
    }
  }
  return nullptr;
}

// Adds an installed member of the family as a new, resolved font.
VKFontStyle *addMemberStyle(VKFontFamilyRec &family, const FontDescriptor &member,
                            const FontDescriptor &memberFont) {
  auto *style = new VKFontStyle();
  VKFontStyleRec &record = style->record;
  record.flags |= kVKFontFlagResolved;
  record.FontFamily = textOf(memberFont.familyName);
  record.Name = textOf(memberFont.postScriptName);
  record.PostScriptName = textOf(member.postScriptName);
  record.FontStyleName = textOf(member.styleName);
  record.FullName = textOf(memberFont.postScriptName);
  record.FullNameNative = textOf(memberFont.postScriptName);
  record.FontStyleNameNative = textOf(member.styleName);
  family.fonts->addObject(style);
  style->release();
  return style;
}

std::string pathOf(const VKFontStyle *style) {
  const VKFontFileInfo &info = style->record.fontInformation;
  return VKFontFileInfoHasPath(info) ? std::string(info.systemName->cString()) : std::string();
}

void resolveFamilyWithStyles(VKDocumentDataRec *rec, VKFontFamily *family) {
  VKFontFamilyRec &familyRecord = family->record;
  std::optional<FontDescriptor> firstFont;
  int64_t originalCount = styleCount(familyRecord);
  for (int64_t index = 0; index < originalCount; ++index) {
    VKFontStyle *style = styleAt(familyRecord, index);
    if ((style->record.flags & kVKFontFlagResolved) != 0 || isEmpty(style->record.PostScriptName)) {
      continue;
    }
    std::optional<FontDescriptor> platformFont =
        ardix::platform::InstalledFontWithPostScriptName(style->record.PostScriptName->cString());
    if (!platformFont) continue;
    if (VKFontFileForSystemFont(rec, family, style, *platformFont) == nullptr) continue;
    style->record.flags |= kVKFontFlagResolved;
    if (!firstFont) firstFont = platformFont;
  }
  if (!firstFont) return;

  std::string hint;
  for (const FontDescriptor &member :
       ardix::platform::InstalledFontFamilyMembers(firstFont->familyName)) {
    std::optional<FontDescriptor> memberFont =
        ardix::platform::InstalledFontWithPostScriptName(member.postScriptName);
    if (!memberFont) continue;
    VKFontStyle *style = styleWithPostScriptName(familyRecord, memberFont->postScriptName);
    if (style != nullptr) {
      std::string path = pathOf(style);
      if (hint.empty() && !path.empty()) hint = path;
      if (!path.empty()) continue;
      VKFontFileForSystemFont(rec, family, style, *memberFont);
      style->record.flags |= kVKFontFlagResolved;
      continue;
    }
    style = addMemberStyle(familyRecord, member, *memberFont);
    VKFontFileForSystemFont(rec, family, style, *memberFont);
    if (hint.empty()) hint = pathOf(style);
  }
  if (hint.empty()) return;

  // Fonts the platform does not list may still be faces of the file that
  // holds a resolved font of the family (a collection). The file lists and
  // their faces are shared: looked through and tied under the lock.
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  VKRef<VKFilePath> hintPath = VKRef<VKFilePath>::adopt(new VKFilePath(hint, false, false));
  VKRef<VKFilePath> folder = VKRef<VKFilePath>::adopt(hintPath->parentPath(true));
  VKArray *files = folder ? VKFontFolderFilesForPath(rec, folder->UTF8String()) : nullptr;
  VKFontFile *file = VKFontFileInListByPath(files, hint.c_str());
  // An installed font outside every listed folder was registered into the
  // vault list, which no folder of the search list names; its collection is
  // looked up there.
  if (file == nullptr)
    file = VKFontFileInListByPath(*VKFontLocationFilesVariable(kVKFontLocationVault), hint.c_str());
  if (file == nullptr) return;
  for (int64_t index = 0; index < styleCount(familyRecord); ++index) {
    VKFontStyle *style = styleAt(familyRecord, index);
    if (!pathOf(style).empty() || (style->record.flags & kVKFontFlagResolved) != 0 ||
        isEmpty(style->record.PostScriptName)) {
      continue;
    }
    VKFontFace *face = VKFontFaceByPostScriptName(file, style->record.PostScriptName.get());
    if (face == nullptr) continue;
    style->record.flags |= kVKFontFlagResolved;
    tieStyleToFace(rec, file, face, family, style);
    if (!isInstalled(style->record.PostScriptName.get())) {
      style->record.fontInformation.flags |= kVKFontStateNotActive;
    }
  }
}

bool isAvailable(int32_t locationFlags, uint32_t flags, const VKFontFileInfo &info) {
  if ((locationFlags & kAlwaysAvailableLocations) != 0) return true;
  if ((flags & (kVKFontFlagAvailableA | kVKFontFlagAvailableB)) != 0 &&
      (flags & kVKFontFlagNotAvailable) == 0) {
    return true;
  }
  return (info.flags & kStateAvailable) != 0;
}

}  // namespace

void VKFontInfoFromFace(VKFontFile *file, VKFontFace *face, VKFontFileInfo *target) {
  VKFontFaceReadNames(file, face);
  target->platformObjects[0] = file->url;
  target->platformObjects[1] = const_cast<FontDescriptor *>(face->descriptor);
  target->platformObjects[2] = face->font;
  if (file->path != nullptr && !sameText(target->systemName.get(), file->path)) {
    target->systemName = copyOf(file->path);
  }
  target->flags |= kVKFontStateFileFound;
  if (file->isCollection()) {
    target->flags |= kVKFontStateCollection;
  } else {
    target->flags &= ~static_cast<uint32_t>(kVKFontStateCollection);
  }
  target->value = file->fileSize;
  target->fontType = file->kind;
  target->fontSource = static_cast<int32_t>(file->locationFlags);
  for (int slot = 0; slot < kVKFontNameCount; ++slot) {
    const VKString *name = face->names.names[slot];
    if (name == nullptr || slot == kVKFontNameUnique) continue;
    bool replaceWhenDifferent = slot <= kVKFontNameStyle;
    if (replaceWhenDifferent && sameText(target->names[slot].get(), name)) continue;
    target->names[slot] = copyOf(name);
  }
}

void VKFontStyleFromFace(VKDocumentDataRec *rec, VKFontFile *file, VKFontFace *face,
                         VKFontFamily *family, VKFontStyle *style) {
  VKFontStyleRec &record = style->record;
  VKFontFamilyRec &familyRecord = family->record;
  record.FontType = file->kind;
  record.fontSource = record.fontInformation.fontSource;

  const VKString *faceFamily = face->names.names[kVKFontNameFamily];
  if (faceFamily != nullptr) {
    if (isEmpty(familyRecord.Name) || !sameText(familyRecord.Name.get(), faceFamily)) {
      familyRecord.Name = copyOf(faceFamily);
      familyRecord.strings[0] = copyOf(faceFamily);
    }
    if (isEmpty(record.FontFamily) || !sameText(record.FontFamily.get(), faceFamily)) {
      record.FontFamily = copyOf(faceFamily);
    }
  }
  const VKString *fullName = face->names.names[kVKFontNameFull];
  if (fullName != nullptr && !sameText(record.Name.get(), fullName)) record.Name = copyOf(fullName);
  const VKString *styleName = face->names.names[kVKFontNameStyle];
  if (styleName != nullptr && !sameText(record.FontStyleName.get(), styleName)) {
    record.FontStyleName = copyOf(styleName);
    record.FontStyleNameNative = copyOf(styleName);
  }

  VKFontStyleReadFontFile(rec, family, style);
  if (VKFontFileInfoHasPath(record.fontInformation)) {
    record.fontInformation.fontSource = static_cast<int32_t>(
        VKFontLocationOfPath(rec, record.fontInformation.systemName->cString()));
  }
  record.fontSource = record.fontInformation.fontSource;

  int32_t &styleClass = VKFontStyleClassOf(record);
  styleClass = VKFontStyleClassFromFontName(
      record.PostScriptName ? record.PostScriptName->cString() : nullptr, kVKStyleClassRegular);
  if (face->descriptor != nullptr) {
    if (face->descriptor->bold && face->descriptor->italic) {
      styleClass = kVKStyleClassBoldItalic;
    } else if (face->descriptor->bold) {
      styleClass = kVKStyleClassBold;
    } else if (face->descriptor->italic) {
      styleClass = kVKStyleClassItalic;
    }
  }
  if (familyRecord.fontType == kVKFontKindUnknown) familyRecord.fontType = record.FontType;
}

VKFontFile *VKFontFileInListByPath(const VKArray *list, const char *path) {
  if (list == nullptr || path == nullptr) return nullptr;
  for (int64_t index = 0; index < list->count(); ++index) {
    auto *file = static_cast<VKFontFile *>(list->objectAtIndex(index));
    if (file != nullptr && file->path != nullptr && file->path->isEqualToCString(path)) return file;
  }
  return nullptr;
}

VKFontFace *VKFontFaceByPostScriptName(const VKFontFile *file, const VKString *name) {
  if (file == nullptr || name == nullptr) return nullptr;
  for (int64_t index = 0; index < file->faceCount(); ++index) {
    VKFontFace *face = file->faceAt(index);
    if (sameText(face->names.names[kVKFontNamePostScript], name)) return face;
  }
  return nullptr;
}

VKFontFile *VKFontFileForURL(VKDocumentDataRec *rec, const VKFilePath *url) {
  if (rec->fontLocations == nullptr || url == nullptr) return nullptr;
  return VKFontFileInListByPath(VKFontFolderFilesForURL(rec, url), url->UTF8String());
}

VKFontFile *VKFontFileForURLOrVault(VKDocumentDataRec *rec, const VKFilePath *url) {
  if (VKFontFile *file = VKFontFileForURL(rec, url)) return file;
  if (url == nullptr || url->UTF8String() == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  VKArray **vault = VKFontLocationFilesVariable(kVKFontLocationVault);
  // A file registered by an earlier resolution is reused, so the process-wide
  // list holds each file once.
  if (VKFontFile *file = VKFontFileInListByPath(*vault, url->UTF8String())) return file;
  return VKRegisterFontFile(rec, new VKFilePath(url->UTF8String(), false, false), vault);
}

VKFontFile *VKFontFileForSystemFont(VKDocumentDataRec *rec, VKFontFamily *family,
                                    VKFontStyle *style, const FontDescriptor &platformFont) {
  if (platformFont.path.empty()) return nullptr;
  VKRef<VKFilePath> url = VKRef<VKFilePath>::adopt(new VKFilePath(platformFont.path, false, false));
  if (!VKLookAtFontFile(url->UTF8String()).exists) return nullptr;
  // The family's first tied font reads the file's bytes: read before the
  // lock is taken.
  if (!family->record.buffer) VKReadFontFileAhead(url->UTF8String());
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  VKFontFile *file = VKFontFileForURLOrVault(rec, url.get());
  if (file == nullptr) return nullptr;
  VKFontFace *face = VKFontFaceByPostScriptName(file, style->record.PostScriptName.get());
  if (face != nullptr) tieStyleToFace(rec, file, face, family, style);
  return file;
}

void VKMatchFamiliesToFolderFonts(VKDocumentDataRec *rec) {
  if (rec->fontFamilies == nullptr || rec->fontLocations == nullptr) return;
  VKFontFileLookScope looks;
  lookAtMatchedFilesAhead(rec);
  // The faces of the shared file lists get their names and fonts here.
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  if (!searchListHasFiles(rec)) return;
  for (int64_t familyIndex = 0; familyIndex < rec->fontFamilies->count(); ++familyIndex) {
    VKFontFamily *family = familyAt(rec, familyIndex);
    if (family == nullptr || isEmpty(family->record.Name)) continue;
    // A family the files were matched to as it stands is left as it is:
    // a document resolves its fonts again after each font it reads.
    if (familyMatchIsCurrent(rec, family, true)) continue;
    for (int64_t folderIndex = 0; folderIndex < rec->fontLocations->count(); ++folderIndex) {
      auto *folder = static_cast<VKFontFolder *>(rec->fontLocations->objectAtIndex(folderIndex));
      if (folder == nullptr || folder->files == nullptr) continue;
      for (int64_t fileIndex = 0; fileIndex < folder->files->count(); ++fileIndex) {
        auto *file = static_cast<VKFontFile *>(folder->files->objectAtIndex(fileIndex));
        // The names first: whether the file serves the document asks the
        // file system, and the lists grow with every document read.
        if (file != nullptr && fileHasFamily(file, family) && fileServesDocument(rec, file))
          matchFileToFamily(rec, file, family);
      }
    }
    keepMatchedFamily(rec, family);
  }
}

void VKResolveDocumentFonts(VKDocumentDataRec *rec) {
  if (rec->fontFamilies == nullptr) return;
  // The document's own records are resolved without the font locations'
  // lock; each step that reads or changes the shared file lists and their
  // faces (matching, tying a font to a listed face, registering into the
  // vault list) takes it for that step, so that the installed-font lookups
  // and file reads of documents read on other threads do not wait on it.
  VKFontFileLookScope looks;
  VKMatchFamiliesToFolderFonts(rec);
  for (int64_t index = 0; index < rec->fontFamilies->count(); ++index) {
    VKFontFamily *family = familyAt(rec, index);
    if (family == nullptr || (family->record.flags & kVKFontFlagLeaveAlone) != 0) continue;
    if (family->record.fonts) {
      resolveFamilyWithStyles(rec, family);
      continue;
    }
    VKFontFileInfo &info = family->record.fontInformation;
    if (VKFontFileInfoHasPath(info)) {
      info.fontSource = static_cast<int32_t>(VKFontLocationOfPath(rec, info.systemName->cString()));
    }
    family->record.fontSource = info.fontSource;
  }
}

bool VKFontFamilyIsAvailable(const VKFontFamily *family) {
  if (family == nullptr) return true;
  return isAvailable(family->record.fontSource, family->record.flags,
                     family->record.fontInformation);
}

bool VKFontStyleIsAvailable(const VKFontStyle *style) {
  if (style == nullptr) return true;
  return isAvailable(style->record.fontSource, style->record.flags, style->record.fontInformation);
}
