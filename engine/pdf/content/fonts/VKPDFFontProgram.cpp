/*
 * Reads a PDF font's embedded program and leaves the results in the font record. Both entry points
 * load the bytes and lend a reader pointers to the font's own kind, flags and tables, so what the
 * reader finds lands in the record without a copy step. The CFF path may then add an encoding list
 * built through the platform font. Indexing the built-in encoding runs last on both paths, after
 * the CFF step has had its chance to set that list.
 */
#include "engine/pdf/content/fonts/VKPDFFontProgram.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fonts_colours/programs/VKCFFProgram.h"
#include "engine/fonts_colours/programs/VKSfntProgram.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFBuiltInEncodingIndex.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDescriptor.h"
#include "engine/pdf/content/text/VKPDFGlyphNames.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "platform/text/Font.h"

namespace {

constexpr int64_t kBuiltInEncodingGrowStep = 64;

struct GlyphNameLookup {
  VKPDFContext *context;
  VKPDFFont *font;
};

bool readingStopped(void *data) { return static_cast<VKPDFContext *>(data)->cancelFlag != 0; }

// Answers 0 when the name has no character. A name that maps to several units gives its first one.
// The family name and bits 29 and 30 of classBits steer the lookup, which is why data carries the
// font.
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
  // Without bytes nothing is read, but the callers still go on to their later steps.
  if (VKPDFLoadFontProgramData(context, font) == 0) return;
  // Lives on the stack, so the reader may use glyphNameData only until read returns.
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

// A bare CFF program with a custom or the expert encoding: its codes name
// glyphs through its charset, which the font services read. The built-in
// encoding becomes the same list a Type 1 program's clear text gives: each
// code with its glyph's name and that name's character.
void readCFFBuiltInEncoding(VKPDFContext *context, VKPDFFont *font) {
  const VKFontProgramTables &tables = font->programTables;
  // Masking both flags and comparing with the CFF one alone leaves out a CFF program that came
  // inside an sfnt. A list that is already set is kept, not replaced.
  if ((font->programFlags & (kVKPDFProgramCFFRead | kVKPDFProgramSfntRead)) !=
          kVKPDFProgramCFFRead ||
      (tables.cffEncodingCount == 0 && (tables.cffFlags & kVKCFFEncodingExpert) == 0) ||
      tables.type1Encoding != nullptr || font->programData == nullptr) {
    return;
  }
  const uint8_t *bytes = font->programData->bytes();
  std::unique_ptr<ardix::platform::Font> program = ardix::platform::Font::FromData(
      std::vector<uint8_t>(bytes, bytes + font->programData->length()));
  if (!program) return;
  // Created after the last early return, so the list always reaches the font tables, which hold it
  // from then on.
  auto *entries = new VKData(sizeof(VKType1EncodingEntry), 0, 0, kBuiltInEncodingGrowStep, true);
  GlyphNameLookup lookup{context, font};
  for (uint32_t code = 0; code < 256; ++code) {
    const std::optional<uint32_t> glyph = program->glyphForCode(code);
    // Glyph 0 is .notdef. Codes without a named glyph get no entry, so the list can be shorter
    // than 256 and a position in it is not a code.
    if (!glyph || *glyph == 0) continue;
    const std::string name = program->glyphName(*glyph);
    if (name.empty() || name == ".notdef") continue;
    auto *entry = static_cast<VKType1EncodingEntry *>(entries->appendElements(1, true));
    // When the list cannot grow, the entries made so far are still used.
    if (entry == nullptr) break;
    entry->code = static_cast<uint16_t>(code);
    VKPDFSetFontText(entry->glyphName, kVKProgramGlyphNameSize, name.c_str());
    entry->unicode = glyphNameToUnicode(entry->glyphName, &lookup);
  }
  font->programTables.type1Encoding = entries;
  font->programFlags |= kVKPDFProgramOwnEncoding;
}

}  // namespace

void VKPDFParseFontProgram(VKPDFContext *context, VKPDFFont *font) {
  runReader(context, font, VKReadSfntProgram);
  VKPDFIndexBuiltInEncoding(font);
}

void VKPDFParseCFFFontProgram(VKPDFContext *context, VKPDFFont *font) {
  runReader(context, font, VKReadCFFProgram);
  // Must follow the reader, whose flags and tables decide whether a list is built.
  readCFFBuiltInEncoding(context, font);
  VKPDFIndexBuiltInEncoding(font);
}
