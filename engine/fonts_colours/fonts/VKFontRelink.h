#pragma once

// Relinking document fonts to font files the user chose: the chosen file's
// face is tied to the document family or font with its PostScript name, and
// each change is recorded once in a relink list.

#include <cstdint>

class VKData;
class VKFilePath;
class VKFontFamily;
class VKFontFile;
class VKFontStyle;
struct VKDocumentDataRec;

// One relinked font; the relink list is a VKData of these records.
struct VKFontRelink {
  int32_t exists;    // 1 when a file exists at the chosen path
  int32_t disabled;  // 1 when no installed font has the font's PostScript name
  VKFontFile *file;
  VKFontFamily *family;
  VKFontStyle *style;  // null for a family without fonts
};

// The font update of a file (VKUpdateFontsFromFile).
// Links the file at the UTF-8 path (1024 bytes; a "#postscript-name="
// fragment naming one face of a collection is cut off) to the document font
// with its face's PostScript name; 1 when a document font was tied to it.
int VKRelinkFontFile(VKDocumentDataRec *rec, VKData *relinks, char *path);
// Ties the file's chosen face to its document font; 1 when one was found.
int VKRelinkFontFileFaces(VKDocumentDataRec *rec, VKFilePath *url, const char *path,
                          const char *postScriptName, VKFontRelink *relink);
// The document font with the PostScript name, or the family without fonts
// tied to the file; 1 when found.
int VKFindStyleByPostScriptName(VKDocumentDataRec *rec, VKFontFile *file,
                                const char *postScriptName, VKFontRelink *relink);
// Records the relink once and sets the target's file state.
void VKRecordFontRelink(VKDocumentDataRec *rec, VKData *relinks, const VKFontRelink *relink);
