/*
 * Frees and fills the owned strings of a font's name table; the first non-empty text given for a
 * slot stays until release.
 */
#include "engine/fonts_colours/fonts/VKFontNames.h"

#include "engine/foundation/strings/VKString.h"

void VKReleaseFontNames(VKFontNames *names) {
  if (names == nullptr) return;
  for (VKString *&name : names->names) VKReleaseAndNull(&name);
}

void VKFontNamesFillSlot(VKFontNames *names, VKFontNameSlot slot, const char *text) {
  if (names->names[slot] != nullptr || text == nullptr || text[0] == '\0') return;
  names->names[slot] = new VKString(text);
}
