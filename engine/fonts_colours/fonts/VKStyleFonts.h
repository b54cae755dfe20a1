#pragma once

// The font steps of post-processing that need the font services.

class VKBinaryDict;
struct VKDocumentDataRec;

// Resolves the document's font families, then gives the font attributes of
// the text defaults and of the paragraph styles their families' font types.
void VKResolveStyleFonts(VKDocumentDataRec *rec);
// Stores the font type of the family each font attribute names in the
// attribute's font-type slot and in that of FontStyle.
void VKResolveFontAttributes(VKDocumentDataRec *rec, VKBinaryDict *attributes);
