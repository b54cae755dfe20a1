/*
 * Manages the life of a font record and the text conversions around its names. Initialising clears
 * the record to an empty state, and releasing lets go of what it holds and then initialises it
 * again, ready for reuse. The name helpers turn UTF-16 tokens and stored names into UTF-8 in
 * fixed-size fields, sharing one routine that cuts long text at a character boundary.
 */
#include "engine/pdf/content/fonts/VKPDFFont.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/fonts/VKPDFBuiltInEncodingIndex.h"
#include "engine/pdf/content/fonts/VKPDFToUnicodeCMap.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "engine/pdf/content/objects/VKPDFResourceRecord.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

// The font cache keeps font records as resource records: the record starts
// with the resource-record header's fields.
static_assert(offsetof(VKPDFFont, resourceName) == offsetof(VKPDFResourceRecordHeader, name));
static_assert(sizeof(VKPDFFont::resourceName) == sizeof(VKPDFResourceRecordHeader::name));
static_assert(offsetof(VKPDFFont, objectRef) == offsetof(VKPDFResourceRecordHeader, objectRef));
static_assert(offsetof(VKPDFFont, resources) == offsetof(VKPDFResourceRecordHeader, resources));

namespace {

struct SubtypeName {
  const char *name;
  int32_t kind;
};

// The names keep their leading slash because they are compared with the token as a whole, slash
// included.
constexpr SubtypeName kSubtypeNames[] = {
    {"/Type1", kVKFontKindType1},
    {"/TrueType", kVKFontKindTrueType},
    {"/OpenType", kVKFontKindOpenType},
    {"/Type0", kVKFontKindType0},
    {"/Type1C", kVKFontKindType1C},
    {"/Type2", kVKFontKindType2},
    {"/Type3", kVKFontKindType3},
    {"/CIDFontType0", kVKFontKindCIDType0},
    {"/CIDFontType0C", kVKFontKindCIDType0C},
    {"/CIDFontType2", kVKFontKindCIDType02},
    {"/MMType1", kVKFontKindMM},
};

}  // namespace

// Overwrites pointers without releasing them, so a record in use must go through VKPDFFontRelease
// instead. The kinds are set after the clear, which would otherwise wipe them.
void VKPDFFontInit(VKPDFFont *font) {
  std::memset(static_cast<void *>(font), 0, sizeof *font);
  font->fontKind = kVKFontKindUnknown;
  font->dictKind = kVKFontKindUnknown;
  font->programKind = kVKFontKindUnknown;
}

void VKPDFFontRelease(VKPDFFont *font) {
  if (font->toUnicodeRanges != nullptr) {
    // Each range holds a values object of its own, which has to be released while the list's bytes
    // can still be reached.
    auto *ranges = reinterpret_cast<VKPDFToUnicodeRange *>(font->toUnicodeRanges->bytes());
    for (int64_t index = 0; index < font->toUnicodeRanges->count(); ++index) {
      VKReleaseAndNull(&ranges[index].values);
    }
  }
  VKReleaseAndNull(&font->resources);
  VKPDFFontReleasePlatformFont(font);
  VKReleaseAndNull(&font->programData);
  VKReleaseAndNull(&font->charSetData);
  VKReleaseAndNull(&font->toUnicodeChars);
  VKReleaseAndNull(&font->toUnicodeRanges);
  VKPDFReleaseToUnicodeIndex(font);
  VKReleaseAndNull(&font->widthRanges);
  VKReleaseAndNull(&font->verticalMetrics);
  VKReleaseAndNull(&font->cidToGidMap);
  VKReleaseAndNull(&font->charProcs);
  VKFreeGlyphConversion(&font->glyphData);
  VKFontProgramTablesRelease(&font->programTables);
  // The index still holds the address of the list from the program tables, but deleting it does
  // not read through that pointer.
  VKPDFReleaseBuiltInEncodingIndex(font);
  delete font->programStream;
  // Leaves the pointers null, so releasing the same record again finds nothing to free.
  VKPDFFontInit(font);
}

int32_t VKPDFFontKindFromName(VKPDFContext *context) {
  for (const SubtypeName &entry : kSubtypeNames) {
    if (VKPDFTokenIs(context, entry.name)) return entry.kind;
  }
  return kVKFontKindUnknown;
}

// The size counts the terminator, so at most size - 1 bytes of text are kept. A size of zero or
// less writes nothing at all, not even a terminator.
void VKPDFSetFontText(char *field, int32_t size, const char *text) {
  if (size <= 0) return;
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  // Never cut inside a UTF-8 sequence.
  while (length > 0 && length < std::strlen(text) &&
         (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) {
    // With size 5 and the bytes a, b, c, C3, A9, the length is first cut to 4. Byte 4 is the
    // continuation A9, so it drops to 3, where C3 starts a character, and "abc" is stored.
    --length;
  }
  std::memcpy(field, text, length);
  field[length] = '\0';
}

void VKPDFTokenNameText(VKPDFContext *context, char *field, int32_t size) {
  const VKUniStr1024 &token = context->token;
  // An empty token gives a skip of 0, which keeps the unsigned count below from wrapping.
  const uint32_t skip = token.count > 0 && token.units[0] == u'/' ? 1 : 0;
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8Chars(token.units + skip, token.count - skip, text);
  VKPDFSetFontText(field, size, text);
}

void VKPDFFontNameUTF8(const VKUniStr64 *name, char *destination, int32_t size) {
  if (size <= 0) return;
  // Names are ASCII nearly always, and text decoding asks for them per
  // character: an ASCII name is copied unit by unit, cut at the field's size.
  // A count past the record's room (a damaged record) reads no further.
  const uint32_t count = std::min<uint32_t>(name->count, std::size(name->units));
  int32_t length = 0;
  bool ascii = true;
  // The scan goes on after the field is full, so a non-ASCII unit beyond the cut still sends the
  // name to the converter.
  for (uint32_t index = 0; index < count && name->units[index] != 0; ++index) {
    const char16_t unit = name->units[index];
    if (unit >= 0x80) {
      ascii = false;
      break;
    }
    // One byte stays free for the terminator: with size 4, "Arial" is stored as "Ari".
    if (length < size - 1) destination[length++] = static_cast<char>(unit);
  }
  if (ascii) {
    destination[length] = '\0';
    return;
  }
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8Chars(name->units, count, text);
  // Writes from the start of the field again, replacing any ASCII units copied before the loop
  // broke off.
  VKPDFSetFontText(destination, size, text);
}
