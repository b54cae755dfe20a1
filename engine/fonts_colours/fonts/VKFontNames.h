#pragma once

// The ten names of a font, each an owned string or null when unknown.

class VKString;

enum VKFontNameSlot : int {
  kVKFontNamePostScript = 0,
  kVKFontNameFamily = 1,
  kVKFontNameFull = 2,
  kVKFontNameDisplay = 3,
  kVKFontNameStyle = 4,
  kVKFontNameVersion = 5,
  kVKFontNameUnique = 6,
  kVKFontNameManufacturer = 7,
  kVKFontNameCopyright = 8,
  kVKFontNameTrademark = 9,
  kVKFontNameCount = 10,
};

struct VKFontNames {
  VKString *names[kVKFontNameCount] = {};
};

// Releases the ten names and leaves them null.
void VKReleaseFontNames(VKFontNames *names);

// Stores a copy of the UTF-8 text in the slot when the slot is still null
// and the text is not empty.
void VKFontNamesFillSlot(VKFontNames *names, VKFontNameSlot slot, const char *text);
