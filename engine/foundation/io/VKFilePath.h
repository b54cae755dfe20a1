#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKUniStr.h"

class VKInputStream;
class VKOutputStream;
class VKString;

// Names a file or folder for the engine and answers the file manager's
// questions about it. The path is kept as UTF-8 text; a path made from text
// that is not valid UTF-8 (or from UTF-16 text with an unpaired surrogate)
// holds no path at all, and every query on it fails.
class VKFilePath : public VKObject {
 public:
  // The last argument of each constructor is a second flag that nothing
  // reads; it is accepted and not kept.
  // A leading "file:" (exactly these bytes or units) is dropped from the
  // UTF-8 and the UTF-16 forms; the platform-string form is kept as it is.
  VKFilePath(const std::string &path, bool isFolder, bool secondFlag);
  VKFilePath(const char *path, bool isFolder, bool secondFlag);
  VKFilePath(const VKUniStr1024 *path, bool isFolder, bool secondFlag);

  // New streams owned by the caller; null when the file does not open.
  VKInputStream *openInputStream();
  VKOutputStream *openOutputStream();

  // Path storage.
  void setPathString(const std::string &path);
  void setPathUTF8(const char *path);
  void setPathChars(const char16_t *units, int64_t count);
  void releaseStrings();

  // New paths owned by the caller. The component follows a "/" unless the
  // path ends with one or the component begins with one; null when the
  // component is not valid text.
  VKFilePath *pathByAppendingComponent(const char *component, bool isFolder) const;
  VKFilePath *pathByAppendingUniComponent(const char16_t *units, int64_t count,
                                          bool isFolder) const;
  // The path without its last component ("/a/b/" gives "/a", "/a" gives "/",
  // "a" gives the empty path).
  VKFilePath *parentPath(bool isFolder) const;

  // The UTF-8 path, valid while this object lives and keeps its path; null
  // when it holds none.
  const char *UTF8String() const;
  bool exists() const;
  bool isDirectory() const;
  bool isFolder() const { return isFolder_; }
  // Compares the last component's extension (without the dot; a leading dot
  // of the name starts none) with extension, ignoring ASCII case.
  bool hasExtension(const char *extension) const;
  // Size in bytes; with the resource fork, the size of the item at the path
  // + "/rsrc" is added when it can be read. 0 when the item cannot be read.
  uint64_t fileSize(bool withResourceFork) const;
  // File times (100-ns ticks since 1601); 0 when the date is not known.
  uint64_t creationFileTime() const;
  uint64_t modificationFileTime() const;
  // The file number of the folder holding the path; 2 when it cannot be read.
  int32_t parentFolderFileNumber() const;
  // Copies at most maximum UTF-16 units of the path, without a terminator;
  // gives the count copied.
  int64_t getCharacters(char16_t *buffer, int64_t maximum) const;
  // The first 1024 units of the path, terminated.
  void getUniPath(VKUniStr1024 *record) const;
  // Appends the last component of the path to text; with removeExtension the
  // extension (a "." within the last 9 bytes of the text) is then cut off.
  void appendFileNameTo(VKString *text, bool removeExtension) const;

  // Creates the folder with its parents. -1 without a path or when the
  // folder is locked; the error number when creation fails; else 0.
  int createDirectory() const;
  // Removes the item (a folder with its contents). True when nothing is at
  // the path afterwards. A locked item is left in place and answers false:
  // the lock is the user's own (the file system's immutable flag, which only
  // an administrator can clear here), so the engine never takes it off to
  // remove what the user locked.
  bool removeFile() const;

 protected:
  ~VKFilePath() override;

 private:
  std::optional<std::string> path_;
  bool isFolder_ = false;
};

// Copies the string's text (at most 1024 bytes) into destination (1025
// bytes) without a leading "file:" (ASCII case ignored). Null gives "".
void VKCopyPathWithoutFileScheme(const VKString *path, char *destination);

// Special folders, as new folder paths owned by the caller: 0 the user's
// documents, 1 "/tmp", 2 and 3 the user's library (application data); null
// for any other kind or when the user has no home folder.
VKFilePath *VKSpecialFolderPath(int kind);
