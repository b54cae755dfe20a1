#include "engine/pdf/content/fonts/VKPDFFontLoader.h"

#include <cstring>

#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDictionary.h"
#include "engine/pdf/content/fonts/VKPDFFontEncoding.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFSystemFonts.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

namespace {

constexpr double kThousandths = 1000.0;

void copyResourceEntry(VKPDFFont *font, const char *resourceName, const VKPDFObjectRef *ref) {
  VKPDFSetFontText(font->resourceName, kVKPDFFontTextSize,
                   resourceName != nullptr ? resourceName : "");
  font->objectRef = *ref;
  font->objectRef.stream = nullptr;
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
  if (VKPDFResolveSystemFont(context, font, 0) == 1) return;
  VKPDFAddDocumentFont(context, font);
}
