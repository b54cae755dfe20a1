#pragma once

// The glyph analysis pre-pass: before the page loop, every page is
// interpreted for its text only, every shown code is mapped to Unicode, and
// the codes without a usable character are handed to the font glyph service
// and, when some stay unresolved, to the glyph editor through the preview
// delegate. Also the lookups of a text object's cached font, the letter-case
// observation of characters with an /ActualText character, and two hooks of
// the document reading driver.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFPage;
struct VKPDFTextState;

// Marks of a character record (in the field that also holds its language).
constexpr uint16_t kVKPDFCharUnresolved = 0x8;
constexpr uint16_t kVKPDFCharSubstituted = 0x10;

// The name of the marker file in the application's support folder that
// makes every glyph of an embedded font without ToUnicode map unresolved.
constexpr const char *kVKPDFForceEditGlyphsMarker = "Ardix_FORCEEDITGLYPHS";

// The pre-pass: 0, -2 (cancelled, also when the user cancels the editor) or
// -3 (the file layer reported an error).
int32_t VKPDFAnalyseGlyphs(VKPDFContext *context);
// Sets the process-wide force flag from the marker file.
void VKPDFCheckForceEditGlyphsMarker(VKPDFContext *context);
// The process-wide force flag.
int32_t VKPDFForceEditGlyphs();
// The number of cached fonts that need the analysis (after loading the fonts
// and XObjects of every page in the range).
int32_t VKPDFCountFontsForGlyphAnalysis(VKPDFContext *context);
// The page loop of the pre-pass: 0, or -2 before any page when the reading
// options forbid reading pages.
int32_t VKPDFAnalyseGlyphPages(VKPDFContext *context);
// Interprets the current content stream for its text only.
void VKPDFScanContentForText(VKPDFContext *context, VKPDFPage *page, int32_t nested);
// Whether the operator takes part in the text-only interpretation.
bool VKPDFIsTextScanOperator(const char *name);
// Marks and resolves the characters of the page's text records.
void VKPDFAnalysePageGlyphs(VKPDFContext *context, VKPDFPage *page);
// Releases what interpreting left in the page record; its resources and
// content references stay for the page loop.
void VKPDFReleasePageAnalysis(VKPDFContext *context, VKPDFPage *page);
void VKPDFReleaseAllPageAnalysis(VKPDFContext *context);
// Hands the glyph sets to the glyph editor and waits for its answer: 0, or
// -2 when the user cancelled. Confirmed edits are not applied yet.
int32_t VKPDFShowGlyphEditor(VKPDFContext *context, int32_t mode);

// The cached font of the text state's font resource, null when absent.
VKPDFFont *VKPDFCachedFontOfTextObject(VKPDFContext *context, const VKPDFTextState *state);
// Stores the width (text space) as the space width of the text state's
// cached font (VKPDFSetFontSpaceWidth).
void VKPDFSetCachedFontSpaceWidth(VKPDFContext *context, const VKPDFTextState *state, double width);
// Records the letter case of the character the code maps to in the current
// font's case marks.
void VKPDFNoteLetterCase(VKPDFContext *context, VKPDFPage *page, uint16_t code);
// 0 neither, 1 upper case (b becomes the lower-case partner), 2 lower case
// (a becomes the upper-case partner).
int32_t VKUnicodeLetterCase(uint16_t *a, uint16_t *b);

// Makes the document's default font id exist.
void VKPDFPrepareDefaultFont(VKPDFContext *context);
// Called just before the page loop; nothing to do.
void VKPDFBeforePageLoop(VKPDFContext *context);
