#include "engine/model/classes/VKFontFamily.h"

void VKFontFamilyAddFont(VKFontFamily *family, VKFontStyle *font) {
  if (family == nullptr || font == nullptr) return;
  VKFontFamilyRec &familyRecord = family->record;
  VKFontStyleRec &fontRecord = font->record;
  if (!familyRecord.fonts) familyRecord.fonts = VKRef<VKArray>::adopt(new VKArray());
  familyRecord.fonts->addObject(font);

  if (familyRecord.fontType == kVKFontTypeUnknown) familyRecord.fontType = fontRecord.FontType;
  if (familyRecord.writingScript == 0) familyRecord.writingScript = fontRecord.WritingScript;

  // An empty TypekitID names no font of the service: such a font and its
  // family keep their origin, so that font resolution still looks for it on
  // the system.
  if (fontRecord.TypekitID && fontRecord.TypekitID->length() > 0) {
    fontRecord.fontSource = kVKFontSourceTypekit;
    fontRecord.fontInformation.fontSource = kVKFontSourceTypekit;
    familyRecord.flags |= kVKFontFamilyHasTypekitFont;
    familyRecord.fontSource = kVKFontSourceTypekit;
    familyRecord.fontInformation.fontSource = kVKFontSourceTypekit;
  }
}
