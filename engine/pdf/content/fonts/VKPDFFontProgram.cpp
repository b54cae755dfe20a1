#include "engine/pdf/content/fonts/VKPDFFontProgram.h"

#include "engine/fonts_colours/programs/VKCFFProgram.h"
#include "engine/fonts_colours/programs/VKSfntProgram.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDescriptor.h"
#include "engine/pdf/content/text/VKPDFGlyphNames.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

struct GlyphNameLookup {
  VKPDFContext *context;
  VKPDFFont *font;
};

bool readingStopped(void *data) { return static_cast<VKPDFContext *>(data)->cancelFlag != 0; }

uint16_t glyphNameToUnicode(const char *name, void *data) {
  auto *lookup = static_cast<GlyphNameLookup *>(data);
  char family[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&lookup->font->family, family, sizeof family);
  const int32_t dingbatKind = static_cast<int32_t>((lookup->font->classBits >> 29) & 3);
  VKPDFUnicodeValue value = {};
  if (!VKPDFGlyphNameToUnicode(family, 1, dingbatKind, name, &value)) return 0;
  return value.units[0];
}

// Runs read on the font's program when its bytes can be loaded.
template <typename Read>
void runReader(VKPDFContext *context, VKPDFFont *font, Read &&read) {
  if (VKPDFLoadFontProgramData(context, font) == 0) return;
  GlyphNameLookup lookup{context, font};
  VKFontProgram program = {};
  program.bytes = font->programData->bytes();
  program.length = font->programData->length();
  program.kind = &font->programKind;
  program.flags = &font->programFlags;
  program.tables = &font->programTables;
  program.shouldStop = readingStopped;
  program.stopData = context;
  program.glyphNameToUnicode = glyphNameToUnicode;
  program.glyphNameData = &lookup;
  read(&program);
  if (font->programTables.os2TypoMetrics != 0) font->classBits |= kVKPDFClassProgramOS2;
}

}  // namespace

void VKPDFParseFontProgram(VKPDFContext *context, VKPDFFont *font) {
  runReader(context, font, VKReadSfntProgram);
}

void VKPDFParseCFFFontProgram(VKPDFContext *context, VKPDFFont *font) {
  runReader(context, font, VKReadCFFProgram);
}
