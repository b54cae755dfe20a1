#pragma once

// Ties a document's font families and fonts to actual fonts: faces of the
// font files in the document's search list, or fonts installed on the
// machine. What it records (file information, kind, location, state bits,
// added fonts) is what the font list, the IDML writer and the page views use.

#include "platform/text/FontDescriptor.h"

class VKArray;
class VKFilePath;
class VKFontFamily;
class VKFontFile;
class VKFontStyle;
class VKString;
struct VKDocumentDataRec;
struct VKFontFace;

// Resolves every family of the document that is not to be left alone.
void VKResolveDocumentFonts(VKDocumentDataRec *rec);
// The first pass: families and fonts matched by name to the faces of the
// search list's files; the last matching face wins. A family matched by an
// earlier call is matched again only when that could change it: a font
// added or tied elsewhere since, or a file added that could serve it.
void VKMatchFamiliesToFolderFonts(VKDocumentDataRec *rec);

// The font file of an installed font, registered into the vault list when it
// lies outside every listed folder; ties the style to the file's face with
// its PostScript name. Null when the font has no file or the file is gone.
VKFontFile *VKFontFileForSystemFont(VKDocumentDataRec *rec, VKFontFamily *family,
                                    VKFontStyle *style,
                                    const ardix::platform::FontDescriptor &platformFont);
// The listed file at the URL's path, looked for in its folder's list.
VKFontFile *VKFontFileForURL(VKDocumentDataRec *rec, const VKFilePath *url);
// As VKFontFileForURL, else the file registered into the vault list (the URL
// is copied, not taken).
VKFontFile *VKFontFileForURLOrVault(VKDocumentDataRec *rec, const VKFilePath *url);
VKFontFile *VKFontFileInListByPath(const VKArray *list, const char *path);
VKFontFace *VKFontFaceByPostScriptName(const VKFontFile *file, const VKString *name);

// Copies the face's names, kind and the file's facts into the font and its
// family, inspects the file and sets the style class.
void VKFontStyleFromFace(VKDocumentDataRec *rec, VKFontFile *file, VKFontFace *face,
                         VKFontFamily *family, VKFontStyle *style);

bool VKFontFamilyIsAvailable(const VKFontFamily *family);
bool VKFontStyleIsAvailable(const VKFontStyle *style);
