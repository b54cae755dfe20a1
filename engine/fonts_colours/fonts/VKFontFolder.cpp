#include "engine/fonts_colours/fonts/VKFontFolder.h"

#include "engine/foundation/VKArray.h"
#include "engine/foundation/VKString.h"

VKFontFolder::~VKFontFolder() {
  if (sharesLists == 0) {
    VKReleaseAndNull(&path);
    VKReleaseAndNull(&files);
  }
}
