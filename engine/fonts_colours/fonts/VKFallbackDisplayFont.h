#pragma once

// The font the page views draw with when a text's own font is not
// available: a font of the same style class, chosen by the document's
// script.

#include <memory>

#include "platform/text/Font.h"

struct VKDocumentDataRec;

// An installed font for the style class (0 regular, 1 bold, 2 italic, 3 bold
// italic; other values count as regular) at the point size. Tries, in turn,
// the page-layout fonts of the document's script, Times, Arial and
// Helvetica by PostScript name, then those families by traits, and at last
// the font services' default sans-serif face; null only when no font is
// installed at all.
std::unique_ptr<ardix::platform::Font> VKFallbackDisplayFont(VKDocumentDataRec *rec, int styleClass,
                                                             double pointSize);
