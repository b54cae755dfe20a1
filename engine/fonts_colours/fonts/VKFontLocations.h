#pragma once

// The font locations the engine knows, the process-wide table of their
// folders and file lists, the per-document font search list and the
// classification of a font file's path.
//
// The table is made once per process on first need and shared by every
// document; all access goes through a process-wide lock, so documents may be
// read on several threads at once.

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "platform/FileSystem.h"

class VKArray;
class VKFilePath;
class VKString;
struct VKDocumentDataRec;

// Fills the folder paths of the table from the font services' configured
// folders, once per process.
void VKInitFontLocations(VKDocumentDataRec *rec);
// Looks for the fonts that travel with the document; 1 when document fonts
// were found now or by an earlier call, else 0.
int VKScanDocumentFontFolder(VKDocumentDataRec *rec);
// Scans the font vault once per process; 1 when it registered a font.
int VKScanFontVault(VKDocumentDataRec *rec);
// Scans the application font folders the document type uses, each once per
// process; 1 when a scan registered a font.
int VKScanApplicationFontFolders(VKDocumentDataRec *rec);
// Builds the document's font search list (fontLocations) once.
void VKBuildFontSearchList(VKDocumentDataRec *rec);

// While one is alive on a thread, each font file path that thread looks at
// through VKLookAtFontFile is looked at once: resolving a family asks of the
// same file whether it exists, and its size, from several places. The file
// system is taken as it was at the first look for the scope's length. A
// scope inside another shares the outer one's looks.
class VKFontFileLookScope {
 public:
  VKFontFileLookScope();
  ~VKFontFileLookScope();
  VKFontFileLookScope(const VKFontFileLookScope &) = delete;
  VKFontFileLookScope &operator=(const VKFontFileLookScope &) = delete;

 private:
  bool outermost_;
};
// Whether a VKFontFileLookScope is alive on the thread.
bool VKInFontFileLookScope();
// Whether the font file exists and its size, symbolic links followed; asked
// of the file system once per path inside a VKFontFileLookScope.
ardix::platform::ItemLook VKLookAtFontFile(const char *path);

// What a font file's inspection reads of it: its sizes and the bytes of the
// parts it looks at.
struct VKFontFileBytes {
  uint64_t size = 0;          // the item itself, a symbolic link not followed
  uint64_t sizeWithFork = 0;  // with its resource fork
  VKRef<VKData> bytes;        // null when the file could not be read
};
// What read gives for the font file's path: inside a VKFontFileLookScope
// asked once per path for the scope's length, so that the file can be read
// before a lock is taken and inspected under it; outside one asked now.
VKFontFileBytes VKReadFontFileBytes(const char *path, VKFontFileBytes (*read)(const char *path));

// The VKFontLocation of a font file's UTF-8 path: 0, 1, 4, 1024, 256, 512 or
// kVKFontLocationOther.
uint32_t VKFontLocationOfPath(VKDocumentDataRec *rec, const char *path);
// The files of the search-list entry for the folder; null when none fits.
VKArray *VKFontFolderFilesForPath(VKDocumentDataRec *rec, const char *folderPath);
// The files of the search-list entry for the file's folder; null without a
// search list or URL.
VKArray *VKFontFolderFilesForURL(VKDocumentDataRec *rec, const VKFilePath *url);

// The table's folder path of a location flag, null when the location is
// absent; the table keeps the string for the life of the process.
const VKString *VKFontLocationPath(uint32_t location);
// The variable holding the table's file list of a location flag; null for a
// flag the table does not hold. Use it only while holding the lock.
VKArray **VKFontLocationFilesVariable(uint32_t location);
// The lock that guards the table and its file lists.
std::recursive_mutex &VKFontLocationsLock();
