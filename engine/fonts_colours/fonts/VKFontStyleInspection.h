#pragma once

// Inspecting a document font's file: reads the file's bytes once per family
// and records the format, names, optional tables, embedding licence and
// font-service identifier of a font of the family.

struct VKDocumentDataRec;
class VKFontFamily;
class VKFontStyle;

// Reads the style's file into the family (when the family holds no file
// bytes yet and the file exists) and inspects those bytes for the style; 1
// when the family holds file bytes afterwards, else 0 (also without a style).
int VKFontStyleReadFontFile(VKDocumentDataRec *rec, VKFontFamily *family, VKFontStyle *style);

// Inside a VKFontFileLookScope, reads what VKFontStyleReadFontFile would
// read of the font file at the UTF-8 path, so that the inspection, made
// under the font locations' lock, finds it read; does nothing outside one.
void VKReadFontFileAhead(const char *systemName);
