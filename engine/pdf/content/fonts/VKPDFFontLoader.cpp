#include "engine/pdf/content/fonts/VKPDFFontLoader.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDictionary.h"
#include "engine/pdf/content/fonts/VKPDFFontEncoding.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFSystemFonts.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

namespace {

constexpr double kThousandths = 1000.0;

void copyResourceEntry(VKPDFFont *font, const char *resourceName, const VKPDFObjectRef *ref) {
  VKPDFSetFontText(font->resourceName, kVKPDFFontTextSize,
                   resourceName != nullptr ? resourceName : "");
  font->objectRef = *ref;
  font->objectRef.stream = nullptr;
}

bool sameBytes(const VKData *a, const VKData *b) {
  return a->length() == b->length() &&
         (a->length() == 0 || std::memcmp(a->bytes(), b->bytes(), a->length()) == 0);
}

// Whether another cached font of another font object was given the same
// installed face (font id and name) with an embedded program other than
// this font's. Outside the Illustrator font mode, where fonts are matched
// to the document's families by their names.
bool sharesFaceWithOtherProgram(VKPDFContext *context, const VKPDFFont *font) {
  if (font->programData == nullptr || font->fontID == 0 ||
      (context->contextFlags & kVKPDFContextNativeReader) != 0)
    return false;
  // Until the font cache holds font records its entries carry no fonts.
  if (VKPDFFontRecordKind()->recordSize != static_cast<int64_t>(sizeof(VKPDFFont))) return false;
  const int64_t count = VKPDFCachedResourceCount(context, kVKPDFResourceFont);
  for (int64_t index = 0; index < count; ++index) {
    const auto *other =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (other == nullptr || other == font || other->fontID != font->fontID ||
        other->programData == nullptr || other->objectRef.number == font->objectRef.number ||
        !VKUniStr64Equal(other->baseFont, font->baseFont))
      continue;
    if (!sameBytes(other->programData, font->programData)) return true;
  }
  return false;
}

}  // namespace

void VKPDFReadFontRecord(VKPDFContext *context, VKPDFFont *font) {
  VKPDFObjectRef reading = font->objectRef;
  VKPDFReadFontDictionary(context, &reading, font);
  VKPDFMarkDescriptorItalic(font);
  VKPDFClassifyCIDCollection(context, font);
  VKPDFClassifySymbolFont(context, font);
  VKPDFMapCodeTableToUnicode(context, font);
}

void VKPDFFinishFontRecord(VKPDFContext *context, VKPDFFont *font) {
  if (font->fontID == 0) VKPDFResolveFontID(context, font);
  if (font->spaceCode != 0 && font->spaceWidth == 0) {
    font->spaceWidth =
        VKPDFGlyphWidth(context, font, static_cast<uint16_t>(font->spaceCode)) / kThousandths;
  }
}

void VKPDFLoadFontRecord(VKPDFContext *context, const char *resourceName, const VKPDFObjectRef *ref,
                         VKPDFFont *font) {
  VKPDFFontInit(font);
  copyResourceEntry(font, resourceName, ref);
  VKPDFReadFontRecord(context, font);
  copyResourceEntry(font, resourceName, ref);
  VKPDFFinishFontRecord(context, font);
}

void VKPDFResolveFontID(VKPDFContext *context, VKPDFFont *font) {
  if (font->fontID != 0) return;
  if (VKPDFResolveSystemFont(context, font, 0) == 1) {
    if (!sharesFaceWithOtherProgram(context, font)) return;
    // The page views draw each font's text with the program bound to its
    // font id and style: a second program of one installed face (two
    // subsets of it, each with glyphs of its own) gets a document font
    // entry of its own, so that its text is not drawn by the first
    // subset's program, whose glyphs it lacks.
    font->fontID = 0;
  }
  VKPDFAddDocumentFont(context, font);
}
