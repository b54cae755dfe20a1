#pragma once

// The fonts of type layers as document font families.

struct VKDocumentDataRec;
struct PhotoshopFontEntry;

// Adds a font by its PostScript name (VKAddFontByPostScriptName): registers
// the font set entry's PostScript name with the document's font
// families and records its use at the run's point size; the entry receives
// the family id, family name and style name (empty when the family has no
// style of that name). An empty name and "AdobeInvisFont" leave the entry as
// it is.
void PhotoshopRegisterTextRunFont(VKDocumentDataRec *document, PhotoshopFontEntry *entry,
                                  double pointSize);
