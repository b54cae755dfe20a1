/*
 * Releases a folder entry's path and file list, unless they are borrowed.
 */
#include "engine/fonts_colours/fonts/VKFontFolder.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"

VKFontFolder::~VKFontFolder() {
  if (sharesLists == 0) {
    VKReleaseAndNull(&path);
    VKReleaseAndNull(&files);
  }
}
