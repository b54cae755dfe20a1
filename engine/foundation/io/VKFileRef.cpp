/*
 * Checks, deletes and empties file references, taking null for any of them; deletion tests for
 * existence first, so a missing item counts as success and no path object is built for it.
 */
#include "engine/foundation/io/VKFileRef.h"

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKPathNames.h"

bool VKFileRefExists(const VKFileRef *reference) {
  return reference != nullptr && VKUniStrFileExists(&reference->path);
}

bool VKFileRefDelete(const VKFileRef *reference) {
  if (!VKFileRefExists(reference)) return true;
  VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath(&reference->path, false, false));
  return path->removeFile();
}

void VKFileRefClear(VKFileRef *reference) {
  if (reference == nullptr) return;
  reference->word = 0;
  VKUniStrClear(&reference->path);
}
