#pragma once

// Running the embedded-program readers on a PDF font's program bytes.

struct VKPDFContext;
struct VKPDFFont;

// Loads the program bytes and reads an sfnt or Type 1 program (kinds 0, 1, 9
// and 24).
void VKPDFParseFontProgram(VKPDFContext *context, VKPDFFont *font);
// Loads the program bytes and reads a CFF program, or hands an sfnt or
// PostScript program to its reader.
void VKPDFParseCFFFontProgram(VKPDFContext *context, VKPDFFont *font);
