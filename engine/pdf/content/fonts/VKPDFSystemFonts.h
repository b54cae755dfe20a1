#pragma once

// PDF fonts as document font families: a PDF font is matched to the
// installed font of its name and recorded in the document's font families
// with its styles.
//
// Families and styles of a standard PDF font carry the standard-font mark
// (flag bit 10) but no standard-font object: the widths of the standard
// fonts are looked up by name where a font is loaded
// (VKPDFStandardFontWidths), which is the one use such an object would
// have. The PDF font's program kind is kept on the family, where the IDML
// writer reads it for every font of the family; styles keep none.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"
#include "platform/text/FontDescriptor.h"

struct VKPDFContext;
struct VKPDFFont;

// The names of an installed font, each cut to 63 characters.
struct VKSystemFontNames {
  VKUniStr64 familyName;
  VKUniStr64 fontName;              // PostScript name
  VKUniStr64 memberPostScriptName;  // of the family member being walked
  VKUniStr64 memberStyleName;
  VKUniStr64 displayName;
};

// 1 when the font now has a document font family (fontID set), 0 when no
// installed font has its PostScript name. addAllStyles: 0 from the font
// loader, 1 from the default-font choice (every member of the installed
// family becomes a style). This is the installed-font resolution of the font
// loader (VKPDFResolveInstalledFont).
int32_t VKPDFResolveSystemFont(VKPDFContext *context, VKPDFFont *font, int32_t addAllStyles);
// Finds or makes the document font family and styles for an installed font;
// 1 (0 only without a document).
int32_t VKPDFRegisterFontFamily(VKPDFContext *context, VKPDFFont *font,
                                const ardix::platform::FontDescriptor &installed,
                                VKSystemFontNames *names, int32_t addAllStyles);
// Fills the names from an installed font (member style name empty); the
// installed font is the platform's descriptor of it (fontconfig's), so the
// function is named after the font rather than after AppKit's NSFont
// (VKPDFFontNamesFromNSFont).
void VKPDFFontNamesFromFont(const ardix::platform::FontDescriptor &installed,
                            VKSystemFontNames *names);
// Names a font without a name after its kind and a running number per kind
// ("TrueType_1").
void VKPDFNameUnnamedFont(VKPDFContext *context, VKPDFFont *font);
