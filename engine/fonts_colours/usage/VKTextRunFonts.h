#pragma once

// The document font families of text that names its fonts by PostScript
// name only (Photoshop type layers): each name finds or makes its family and
// style, from the installed font when there is one, else from the words of
// the name, and its use is recorded in the used-font collection.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKDocumentDataRec;
class VKString;

// One font of a text run. The reader fills the PostScript name and font
// type; registration fills the rest. The two names point into the family and
// style records of the document (not retained); styleName stays null when no
// style of the family carries the PostScript name.
struct VKTextRunFontRec {
  int32_t familyID = 0;
  const VKString *familyName = nullptr;
  const VKString *styleName = nullptr;
  VKUniStr1024 postScriptName{};
  int32_t fontType = 0;
};

// Finds or makes the family and style of the font's PostScript name in the
// document's font families, records one use at the point size and fills the
// record. An empty name and "AdobeInvisFont" (the font of invisible text)
// change nothing.
void VKRegisterTextRunFont(VKDocumentDataRec *document, VKTextRunFontRec *font, double pointSize);
