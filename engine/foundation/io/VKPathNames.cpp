/*
 * Tests for files, takes the last component and removes extensions, for paths in C strings and
 * UTF-16 records. Path parsing is left to a temporary VKFilePath and the extension rule to
 * VKFileExtension; the results are written back into the caller's buffer.
 */
#include "engine/foundation/io/VKPathNames.h"

#include <cstring>

#include "engine/foundation/io/VKFileExtension.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"

bool VKUniStrFileExists(const VKUniStr1024 *path) {
  if (path == nullptr || path->count == 0) return false;
  VKRef<VKFilePath> file = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  return file->exists();
}

void VKUniStrFileName(VKUniStr1024 *path, bool removeExtension) {
  if (path == nullptr) return;
  VKRef<VKFilePath> file = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString(""));
  file->appendFileNameTo(name.get(), false);
  VKUniStrSetCString(path, name->cString());
  if (removeExtension) VKUniStrRemoveExtension(path);
}

void VKRemoveExtension(char *text) {
  if (text == nullptr) return;
  char extension[kVKCStringBufferSize];
  VKGetLowercaseExtension(text, extension);
  const size_t extensionLength = std::strlen(extension);
  // The extension's length counts its dot: "archive.tar.gz" has 14 characters, and ending it at 14
  // - 3 = 11 leaves "archive.tar".
  if (extensionLength > 0) text[std::strlen(text) - extensionLength] = 0;
}

void VKUniStrRemoveExtension(VKUniStr1024 *path) {
  if (path == nullptr) return;
  // The lookup below gets no count and needs a terminator; the limit keeps that write inside the
  // record.
  if (path->count > kVKUniStrMaxLength) path->count = kVKUniStrMaxLength;
  path->units[path->count] = 0;
  char extension[kVKCStringBufferSize];
  VKGetLowercaseExtensionUni(path->units, extension);
  const uint32_t extensionLength = static_cast<uint32_t>(std::strlen(extension));
  if (extensionLength == 0) return;
  path->count -= extensionLength;
  path->units[path->count] = 0;
}
