#include "engine/fonts_colours/fonts/VKFontLocations.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontInfo.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "platform/text/InstalledFonts.h"

namespace {

// The locations of the process-wide table, in table order.
constexpr uint32_t kTableLocations[] = {
    kVKFontLocationCloud,      kVKFontLocationUser,
    kVKFontLocationComputer,   kVKFontLocationNetwork,
    kVKFontLocationSystem,     kVKFontLocationSupplemental,
    kVKFontLocationInDesign,   kVKFontLocationInDesignRequired,
    kVKFontLocationAdobeFonts, kVKFontLocationVault,
};
constexpr int kTableSize = sizeof kTableLocations / sizeof kTableLocations[0];

struct LocationTable {
  VKString *paths[kTableSize] = {};
  VKArray *files[kTableSize] = {};
};

// Made on first need and never freed: every document borrows from it.
LocationTable &table() {
  static LocationTable *locations = new LocationTable();
  return *locations;
}

int tableIndex(uint32_t location) {
  for (int index = 0; index < kTableSize; ++index) {
    if (kTableLocations[index] == location) return index;
  }
  return -1;
}

// Sets a location's folder when it is still unknown, with an empty file
// list when asked.
void setLocation(uint32_t location, const std::optional<std::string> &folder, bool withList) {
  int index = tableIndex(location);
  if (table().paths[index] != nullptr || !folder) return;
  table().paths[index] = new VKString(folder->c_str());
  if (withList) table().files[index] = new VKArray();
}

// Scans a location's folder once per process into its new list.
int scanLocationOnce(VKDocumentDataRec *rec, uint32_t location, int depth, int scanKind) {
  int index = tableIndex(location);
  if (table().paths[index] == nullptr || table().files[index] != nullptr) return 0;
  table().files[index] = new VKArray();
  return VKScanFontsFolder(rec, &table().files[index], depth, table().paths[index]->cString(),
                           scanKind);
}

// The folder holding the item (the path without its last component). The
// thread's last few answers are kept: resolving a font family asks about
// each font file and the document's own path several times over.
std::string folderOf(const char *path) {
  struct Answer {
    std::string path;
    std::string folder;
  };
  thread_local std::array<Answer, 4> answers;
  thread_local size_t nextAnswer = 0;
  for (const Answer &answer : answers) {
    if (!answer.path.empty() && answer.path == path) return answer.folder;
  }
  VKRef<VKFilePath> item = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  VKRef<VKFilePath> folder = VKRef<VKFilePath>::adopt(item->parentPath(true));
  const char *text = folder ? folder->UTF8String() : nullptr;
  Answer &kept = answers[nextAnswer];
  nextAnswer = (nextAnswer + 1) % answers.size();
  kept.path = path;
  kept.folder = text != nullptr ? text : std::string();
  return kept.folder;
}

// True when the folder is the document's folder or lies anywhere below it,
// comparing whole path components with ASCII case ignored. A plain prefix
// test would also take a sibling folder whose name merely begins with the
// document folder's name ("Report" and "Reports"), whose fonts do not travel
// with the document.
bool isInDocumentFolder(VKDocumentDataRec *rec, const std::string &folder) {
  if (rec->sourcePath == nullptr || rec->sourcePath->UTF8String() == nullptr) return false;
  std::string documentFolder = folderOf(rec->sourcePath->UTF8String());
  if (documentFolder.empty()) return false;
  if (!VKHasPrefix(folder.c_str(), documentFolder.c_str(), true)) return false;
  return folder.size() == documentFolder.size() || documentFolder.back() == '/' ||
         folder[documentFolder.size()] == '/';
}

bool locationPathEquals(uint32_t location, const std::string &folder) {
  const VKString *path = table().paths[tableIndex(location)];
  return path != nullptr && path->isEqualToCString(folder.c_str());
}

// The folder a packaged document keeps its fonts in.
constexpr const char *kDocumentFontsFolderName = "Document fonts";

// What the thread's outermost VKFontFileLookScope keeps.
struct FontFileLooks {
  std::unordered_map<std::string, ardix::platform::ItemLook> looks;
  std::unordered_map<std::string, VKFontFileBytes> reads;
};
// Null outside a scope.
thread_local FontFileLooks *fontFileLooks = nullptr;

}  // namespace

VKFontFileLookScope::VKFontFileLookScope() : outermost_(fontFileLooks == nullptr) {
  if (outermost_) fontFileLooks = new FontFileLooks();
}

VKFontFileLookScope::~VKFontFileLookScope() {
  if (!outermost_) return;
  delete fontFileLooks;
  fontFileLooks = nullptr;
}

bool VKInFontFileLookScope() { return fontFileLooks != nullptr; }

ardix::platform::ItemLook VKLookAtFontFile(const char *path) {
  if (path == nullptr || path[0] == '\0') return {};
  if (fontFileLooks == nullptr) return ardix::platform::LookAtItem(path);
  auto [entry, added] = fontFileLooks->looks.try_emplace(path);
  if (added) entry->second = ardix::platform::LookAtItem(path);
  return entry->second;
}

VKFontFileBytes VKReadFontFileBytes(const char *path, VKFontFileBytes (*read)(const char *path)) {
  if (path == nullptr || path[0] == '\0') return {};
  if (fontFileLooks == nullptr) return read(path);
  auto found = fontFileLooks->reads.find(path);
  if (found != fontFileLooks->reads.end()) return found->second;
  // Read before the entry is made: the reader may look at other files.
  VKFontFileBytes bytes = read(path);
  return fontFileLooks->reads.emplace(path, std::move(bytes)).first->second;
}

std::recursive_mutex &VKFontLocationsLock() {
  static std::recursive_mutex *lock = new std::recursive_mutex();
  return *lock;
}

const VKString *VKFontLocationPath(uint32_t location) {
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  int index = tableIndex(location);
  return index < 0 ? nullptr : table().paths[index];
}

VKArray **VKFontLocationFilesVariable(uint32_t location) {
  int index = tableIndex(location);
  return index < 0 ? nullptr : &table().files[index];
}

void VKInitFontLocations(VKDocumentDataRec *) {
  // Only the user, computer and system folders have a counterpart here: the
  // font services' configured folders. The network and supplemental
  // folders, the cloud-font cache, the application folders and the vault
  // stay absent. The configuration is asked once per process, before the
  // lock is taken: loading it (the font services' first question) is slow,
  // and documents other threads are already reading need the lock
  // meanwhile. A folder it does not name stays absent.
  static const ardix::platform::FontFolderPaths folders = ardix::platform::ConfiguredFontFolders();
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  static bool foldersSet = false;
  if (foldersSet) return;
  foldersSet = true;
  setLocation(kVKFontLocationUser, folders.user, true);
  setLocation(kVKFontLocationComputer, folders.local, true);
  setLocation(kVKFontLocationSystem, folders.system, true);
}

int VKScanApplicationFontFolders(VKDocumentDataRec *rec) {
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  VKInitFontLocations(rec);
  int found = 0;
  if (VKIsInDesignDocumentType(rec->documentType)) {
    found |= scanLocationOnce(rec, kVKFontLocationInDesign, 1, kVKScanKindInDesignFonts);
    found |=
        scanLocationOnce(rec, kVKFontLocationInDesignRequired, 1, kVKScanKindInDesignRequiredFonts);
  }
  if (VKIsAdobeDocumentType(rec->documentType)) {
    found |= scanLocationOnce(rec, kVKFontLocationAdobeFonts, 1, kVKScanKindAdobeFonts);
  }
  found |= scanLocationOnce(rec, kVKFontLocationCloud, 1, kVKScanKindCloudFonts);
  return found;
}

int VKScanFontVault(VKDocumentDataRec *rec) {
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  VKInitFontLocations(rec);
  return scanLocationOnce(rec, kVKFontLocationVault, -1, kVKScanKindVault);
}

int VKScanDocumentFontFolder(VKDocumentDataRec *rec) {
  if ((rec->documentFlags & kVKDocumentFlagDocumentFontsScanned) != 0) return 1;
  rec->documentFlags |= kVKDocumentFlagDocumentFontsScanned;
  if (rec->documentType == kVKDocumentTypePDF) return 0;
  VKInitFontLocations(rec);
  if (rec->sourcePath == nullptr) return 0;
  VKRef<VKFilePath> folder = VKRef<VKFilePath>::adopt(rec->sourcePath->parentPath(true));
  if (!folder || folder->UTF8String() == nullptr) return 0;

  // "Document fonts", then the word for fonts in each of the nine languages
  // (a word that two languages share is tried once).
  std::vector<std::string> tried;
  for (int column = -1; column < kVKLanguageColumnCount; ++column) {
    char name[kVKCStringBufferSize];
    if (column < 0) {
      VKStrCopyMax(name, kDocumentFontsFolderName);
    } else {
      VKMultilingualEntryCString(&kVKLocalizedFonts, column, name);
    }
    if (std::find(tried.begin(), tried.end(), name) != tried.end()) continue;
    tried.emplace_back(name);
    VKRef<VKFilePath> candidate =
        VKRef<VKFilePath>::adopt(folder->pathByAppendingComponent(name, true));
    if (!candidate || candidate->UTF8String() == nullptr) continue;
    if (VKScanFontsFolder(rec, &rec->documentFontFiles, 32767, candidate->UTF8String(),
                          kVKScanKindDocumentFonts) == 1) {
      return 1;
    }
  }
  return VKScanFontsFolder(rec, &rec->documentFontFiles, 32767, folder->UTF8String(),
                           kVKScanKindDocumentFonts);
}

void VKBuildFontSearchList(VKDocumentDataRec *rec) {
  if (rec->fontLocations != nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  rec->fontLocations = new VKArray();
  auto addFolder = [rec](uint32_t location, VKString *path, VKArray *files) {
    if (files == nullptr) return;
    auto *folder = new VKFontFolder();
    folder->sharesLists = 1;
    folder->locationFlags = location;
    folder->path = path;
    folder->files = files;
    rec->fontLocations->addObject(folder);
    folder->release();
  };
  addFolder(kVKFontLocationDocument, nullptr, rec->documentFontFiles);
  for (int index = 0; index < kTableSize; ++index) {
    uint32_t location = kTableLocations[index];
    bool inDesignOnly =
        location == kVKFontLocationInDesign || location == kVKFontLocationInDesignRequired;
    if (inDesignOnly && !VKIsInDesignDocumentType(rec->documentType)) continue;
    if (location == kVKFontLocationAdobeFonts && !VKIsAdobeDocumentType(rec->documentType))
      continue;
    addFolder(location, table().paths[index], table().files[index]);
  }
}

uint32_t VKFontLocationOfPath(VKDocumentDataRec *rec, const char *path) {
  if (path == nullptr || path[0] == '\0') return 0;
  std::string folder = folderOf(path);
  if (isInDocumentFolder(rec, folder)) return kVKFontLocationDocument;
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  if (VKIsAdobeDocumentType(rec->documentType)) {
    if (locationPathEquals(kVKFontLocationCloud, folder)) return kVKFontLocationCloud;
    if (locationPathEquals(kVKFontLocationAdobeFonts, folder)) return kVKFontLocationAdobeFonts;
    if (locationPathEquals(kVKFontLocationInDesign, folder)) return kVKFontLocationInDesign;
  }
  if (VKIsInDesignDocumentType(rec->documentType) &&
      locationPathEquals(kVKFontLocationInDesignRequired, folder)) {
    return kVKFontLocationInDesignRequired;
  }
  VKRef<VKFilePath> item = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  return VKLookAtFontFile(item->UTF8String()).exists ? static_cast<uint32_t>(kVKFontLocationOther)
                                                     : 0;
}

VKArray *VKFontFolderFilesForPath(VKDocumentDataRec *rec, const char *folderPath) {
  if (rec->fontLocations == nullptr || folderPath == nullptr) return nullptr;
  const VKString *vaultPath = VKFontLocationPath(kVKFontLocationVault);
  for (int64_t index = 0; index < rec->fontLocations->count(); ++index) {
    auto *folder = static_cast<VKFontFolder *>(rec->fontLocations->objectAtIndex(index));
    if (folder == nullptr || folder->path == nullptr) continue;
    if (folder->path->isEqualToCString(folderPath)) return folder->files;
    if (vaultPath != nullptr && VKHasPrefix(folder->path->cString(), vaultPath->cString(), true) &&
        VKHasPrefix(folderPath, vaultPath->cString(), true)) {
      return folder->files;
    }
  }
  return nullptr;
}

VKArray *VKFontFolderFilesForURL(VKDocumentDataRec *rec, const VKFilePath *url) {
  if (rec->fontLocations == nullptr || url == nullptr || url->UTF8String() == nullptr) {
    return nullptr;
  }
  return VKFontFolderFilesForPath(rec, folderOf(url->UTF8String()).c_str());
}
