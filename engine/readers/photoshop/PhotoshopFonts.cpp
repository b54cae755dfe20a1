/*
 * Passes a type layer's font entry to the document's font registration through a temporary record,
 * then copies the resulting family back.
 */
#include "engine/readers/photoshop/PhotoshopFonts.h"

#include "engine/fonts_colours/usage/VKTextRunFonts.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/photoshop/PhotoshopRecords.h"

void PhotoshopRegisterTextRunFont(VKDocumentDataRec *document, PhotoshopFontEntry *entry,
                                  double pointSize) {
  if (document == nullptr || entry == nullptr) return;
  VKTextRunFontRec font;
  VKUniStrCopy(&font.postScriptName, &entry->postScriptName);
  font.fontType = entry->fontType;
  VKRegisterTextRunFont(document, &font, pointSize);
  // Without a family ID the entry keeps its earlier names.
  if (font.familyID == 0) return;
  entry->familyID = font.familyID;
  entry->familyName = font.familyName != nullptr ? font.familyName->cString() : "";
  entry->styleName = font.styleName != nullptr ? font.styleName->cString() : "";
}
