/*
 * Fills a VKPDFFont from its font dictionary and answers glyph widths from the result. The walk
 * passes each key to readFontKey, which treats /Subtype and arrays itself, looks other keys up in
 * a handler table and skips what the table does not know. Descendant fonts go through the same
 * walk into the same record, so a composite font and its CID font end up merged. Handlers must
 * consume exactly their key's value, because the walk continues at the token that follows.
 * VKPDFGlyphWidth later chooses between the simple and the CID widths by which fields were filled.
 */
#include "engine/pdf/content/fonts/VKPDFFontDictionary.h"

#include <cmath>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDescriptor.h"
#include "engine/pdf/content/fonts/VKPDFFontEncoding.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFToUnicodeCMap.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr int64_t kWidthRangeCapacity = 256;
constexpr int64_t kCharProcCapacity = 16;
constexpr int64_t kListGrowStep = 64;
// Glyph space units per text space unit in the usual Type 3 /FontMatrix.
constexpr double kThousandths = 1000.0;

// Gives 0 for an infinite or not-a-number value, so that one broken number cannot spread through
// later width sums.
double tokenReal(const VKPDFContext *context) {
  const double value = VKUniStrToDouble(&context->token);
  return std::isfinite(value) ? value : 0;
}

int32_t tokenInteger(const VKPDFContext *context) {
  // Preset, so that the result is defined even if the conversion stores nothing.
  int32_t value = 0;
  VKUniStrToInt(&context->token, &value);
  return value;
}

// Reads the value's first token, following a reference to it; read is called
// with the lexer on that token.
template <typename Read>
void readValueAt(VKPDFContext *context, Read &&read) {
  // A number as first token is taken for the start of a reference, as in "12 0 R". This helper
  // therefore suits only values whose direct form does not begin with a number, such as the arrays
  // of /Widths and /W.
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context)) {
    read(context);
    return;
  }
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
    VKPDFNextToken(visiting);
    read(visiting);
  });
}

// Stores widths by their position in the array, not by character code. /FirstChar may come later
// in the dictionary, so the offset is applied when a width is looked up.
void readWidths(VKPDFContext *context, VKPDFFont *font) {
  font->programFlags |= kVKPDFProgramWidths;
  font->encodingBits |= kVKPDFEncodingOwnCodes;
  readValueAt(context, [font](VKPDFContext *reading) {
    if (!VKPDFTokenIs(reading, "[")) return;
    int32_t index = 0;
    while (VKPDFAtEnd(reading) == 0) {
      VKPDFNextToken(reading);
      if (VKPDFTokenIs(reading, "]")) break;
      if (VKPDFTokenIsEmpty(reading)) continue;
      // Entries past the 256th are still read up to the closing bracket, but not stored.
      if (index < kVKPDFWidthCount) font->widths[index] = tokenReal(reading);
      ++index;
    }
  });
}

// Creates the list with the first entry, so a /W without usable entries leaves widthRanges null.
// VKPDFGlyphWidth relies on that to tell simple fonts from CID fonts.
bool appendWidthRange(VKPDFFont *font, int32_t first, int32_t last, double width) {
  if (font->widthRanges == nullptr) {
    font->widthRanges =
        new VKData(sizeof(VKPDFWidthRange), 0, kWidthRangeCapacity, kListGrowStep, true);
  }
  auto *range = static_cast<VKPDFWidthRange *>(font->widthRanges->appendElements(1, true));
  // False means that the list could not grow; the callers then stop reading widths and keep the
  // ranges gathered so far.
  if (range == nullptr) return false;
  range->first = first;
  range->last = last;
  range->width = width;
  return true;
}

// With the "[" of a width list read: one range per width from code on.
bool readWidthList(VKPDFContext *context, VKPDFFont *font, int32_t code) {
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return true;
    // A stray token is passed over without using up a code, so the widths after it stay in step.
    if (!VKPDFTokenIsNumber(context)) continue;
    if (!appendWidthRange(font, code, code, tokenReal(context))) return false;
    // The code stops at the largest value instead of overflowing, which would be undefined
    // behaviour for a signed integer.
    if (code < INT32_MAX) ++code;
  }
  return true;
}

// With the "[" of /W read: its entries.
void readCIDWidthEntries(VKPDFContext *context, VKPDFFont *font) {
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    // Stopping at "endobj" keeps an array without its closing bracket from running on into the
    // next object.
    if (VKPDFTokenIs(context, "]") || VKPDFTokenIs(context, "endobj")) return;
    if (!VKPDFTokenIsNumber(context)) continue;
    const int32_t code = tokenInteger(context);
    VKPDFNextToken(context);
    // Two direct forms are told apart here. "10 [500 600]" gives code 10 the width 500 and code 11
    // the width 600, while "20 30 700" gives the codes 20 to 30 the width 700.
    if (VKPDFTokenIs(context, "[")) {
      if (!readWidthList(context, font, code)) return;
      continue;
    }
    if (!VKPDFTokenIsNumber(context)) return;
    // Copied because the next token overwrites it, and its meaning is still open: it is either the
    // last code of a range or the object number of a reference.
    const VKUniStr1024 second = context->token;
    VKPDFNextToken(context);
    if (!VKPDFTokenIsNumber(context)) return;
    VKPDFSkipWhiteSpace(context, 1);
    // Peeking decides without consuming anything. In "5 12 0 R" the 12 is an object number and the
    // 0 a generation; in "5 12 600 20" the codes 5 to 12 get the width 600, and 20 begins the next
    // entry.
    if (VKPDFPeekChar(context) == 'R') {
      // c n g R: the width list of code c given by reference. Reading goes on
      // with the next entry afterwards: producers that keep each list in an
      // object of its own write several such entries, and ending at the first
      // would give every later code the default width.
      VKPDFObjectRef ref;
      ref.number = 0;
      VKUniStrToInt(&second, &ref.number);
      ref.generation = tokenInteger(context);
      ref.rFlag = 1;
      VKPDFNextToken(context);
      // Starts as true so that a reference that leads to no array merely adds nothing. Only a list
      // that cannot grow ends the reading.
      bool appended = true;
      VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
        VKPDFNextToken(visiting);
        if (VKPDFTokenIs(visiting, "[")) appended = readWidthList(visiting, font, code);
      });
      if (!appended) return;
      continue;
    }
    // A range whose last code lies below its first is stored as it stands; it matches no code in
    // the lookup.
    int32_t last = 0;
    VKUniStrToInt(&second, &last);
    if (!appendWidthRange(font, code, last, tokenReal(context))) return;
  }
}

void readCIDWidths(VKPDFContext *context, VKPDFFont *font) {
  readValueAt(context, [font](VKPDFContext *reading) {
    if (VKPDFTokenIs(reading, "[")) readCIDWidthEntries(reading, font);
  });
}

// The three values are expected in file order, which is also the field order of the record: w1y,
// v1x, v1y.
bool appendVerticalMetric(VKPDFFont *font, int32_t first, int32_t last, const int32_t values[3]) {
  if (font->verticalMetrics == nullptr) {
    font->verticalMetrics =
        new VKData(sizeof(VKPDFVerticalMetric), 0, kWidthRangeCapacity, kListGrowStep, true);
  }
  auto *metric = static_cast<VKPDFVerticalMetric *>(font->verticalMetrics->appendElements(1, true));
  if (metric == nullptr) return false;
  *metric = {first, last, values[0], values[1], values[2]};
  return true;
}

void readVerticalMetrics(VKPDFContext *context, VKPDFFont *font) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return;
    if (!VKPDFTokenIsNumber(context)) continue;
    int32_t code = tokenInteger(context);
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      int32_t values[3] = {};
      int32_t filled = 0;
      while (VKPDFAtEnd(context) == 0) {
        VKPDFNextToken(context);
        if (VKPDFTokenIs(context, "]")) break;
        if (!VKPDFTokenIsNumber(context)) continue;
        // Numbers are gathered in threes, each full group serving one code: "10 [-1000 500 880
        // -900 450 880]" gives the first three to code 10 and the rest to code 11. An incomplete
        // group before the closing bracket is dropped.
        values[filled++] = tokenInteger(context);
        if (filled < 3) continue;
        filled = 0;
        if (!appendVerticalMetric(font, code, code, values)) return;
        if (code < INT32_MAX) ++code;
      }
      continue;
    }
    const int32_t last = tokenInteger(context);
    // The three reads depend on their order. A braced initialiser list is evaluated from left to
    // right, which the arguments of a function call would not guarantee.
    int32_t values[3] = {VKPDFReadInteger(context), VKPDFReadInteger(context),
                         VKPDFReadInteger(context)};
    if (!appendVerticalMetric(font, code, last, values)) return;
  }
}

void readDefaultVertical(VKPDFContext *context, VKPDFFont *font) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  font->defaultVertical[0] = VKPDFReadInteger(context);
  font->defaultVertical[1] = VKPDFReadInteger(context);
  // Takes the closing bracket, which the walk would otherwise meet where it expects a key.
  VKPDFNextToken(context);
}

void readToUnicode(VKPDFContext *context, VKPDFFont *font) {
  font->stateFlags |= kVKPDFFontHasToUnicode;
  VKPDFForEachReference(context, VKPDFReadToUnicodeCMap, font, 1);
  // The flag must not outlive a map that gave no mappings, so it is withdrawn when neither list
  // exists.
  if (font->toUnicodeChars == nullptr && font->toUnicodeRanges == nullptr) {
    font->stateFlags &= static_cast<uint16_t>(~kVKPDFFontHasToUnicode);
    return;
  }
  // The index is built from both lists, so it has to come after all the references have been read.
  VKPDFIndexToUnicode(font);
}

void readCIDToGIDMap(VKPDFContext *context, VKPDFFont *font) {
  VKPDFNextToken(context);
  // A number starts a reference to a map stream; any other token is taken as the name of a
  // predefined map, such as Identity, and stored without its slash.
  if (VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(context, VKPDFReadCIDToGIDMap, font, 0);
  } else {
    VKPDFTokenNameText(context, font->cidToGidName, kVKPDFFontTextSize);
  }
}

void readFontMatrix(VKPDFContext *context, VKPDFFont *font) {
  VKMatrix matrix;
  // Preset to 0, the value that stands for no matrix, so a matrix that cannot be read leaves the
  // widths unscaled.
  matrix.a = 0;
  VKPDFReadMatrix(context, &matrix);
  font->fontMatrixScale = std::isfinite(matrix.a) ? matrix.a : 0;
}

// Handlers of the font dictionary's keys, the key the current token.
void readTypeKey(VKPDFContext *context, VKPDFFont *) { VKPDFReadValueToken(context); }

void readResources(VKPDFContext *context, VKPDFFont *font) {
  VKPDFReadPageObjectDictionary(context, &font->resources);
}

void readName(VKPDFContext *context, VKPDFFont *font) {
  VKPDFNextToken(context);
  // The first name wins, so a /Name in a descendant font does not replace the one already stored.
  // The token has been consumed either way.
  if (font->resourceName[0] == '\0')
    VKPDFTokenNameText(context, font->resourceName, kVKPDFFontTextSize);
}

void readDescriptor(VKPDFContext *context, VKPDFFont *font) {
  VKPDFForEachReference(context, VKPDFReadFontDescriptor, font, 1);
}

// Recurses into the walk with the same record: the descendant's widths, descriptor and CID data
// land beside the parent's own values.
void readDescendants(VKPDFContext *context, VKPDFFont *font) {
  VKPDFForEachReference(context, VKPDFReadFontDictionary, font, 1);
}

void readFirstChar(VKPDFContext *context, VKPDFFont *font) {
  // Both bounds have to be marked as read before VKPDFGlyphWidth uses the /Widths array, since 0
  // is also a valid first code.
  font->firstChar = VKPDFReadInteger(context);
  font->programFlags |= kVKPDFProgramFirstChar;
  font->encodingBits |= kVKPDFEncodingOwnCodes;
}

void readLastChar(VKPDFContext *context, VKPDFFont *font) {
  font->lastChar = VKPDFReadInteger(context);
  font->programFlags |= kVKPDFProgramLastChar;
  font->encodingBits |= kVKPDFEncodingOwnCodes;
}

void readDefaultWidth(VKPDFContext *context, VKPDFFont *font) {
  font->defaultWidth = VKPDFReadReal(context);
}
void readRegistry(VKPDFContext *context, VKPDFFont *font) {
  VKPDFReadRegistryText(context, font->registry);
}
void readOrdering(VKPDFContext *context, VKPDFFont *font) {
  VKPDFReadRegistryText(context, font->ordering);
}
void readSupplement(VKPDFContext *context, VKPDFFont *font) {
  font->supplement = VKPDFReadInteger(context);
}

void readLanguage(VKPDFContext *context, VKPDFFont *font) {
  VKPDFReadTextString(context, 0, 0);
  VKPDFTokenNameText(context, font->language, sizeof font->language);
}

void skipDictionary(VKPDFContext *context, VKPDFFont *) { VKPDFSkipDictionary(context, 1); }

void readCIDSet(VKPDFContext *context, VKPDFFont *font) {
  font->descriptorBits |= kVKPDFDescriptorCIDData;
  font->programFlags |= kVKPDFProgramDataPresent;
  VKPDFSkipObjectRefList(context);
}

void readCharProcsKey(VKPDFContext *context, VKPDFFont *font) {
  font->programFlags |= kVKPDFProgramDataPresent;
  VKPDFForEachReference(context, VKPDFReadCharProcs, font, 1);
}

void skipToken(VKPDFContext *context, VKPDFFont *) { VKPDFNextToken(context); }
void skipString(VKPDFContext *context, VKPDFFont *) { VKPDFSkipString(context); }
void skipBoolean(VKPDFContext *context, VKPDFFont *) { VKPDFReadBoolean(context); }

// Maps a key to the function that consumes its value. Handlers that merely skip are listed so that
// the value is passed over in the form it is expected to have. A key can come from the font or
// from a descendant, and both write to the same fields.
constexpr VKPDFKeyHandler<VKPDFFont> kKeyHandlers[] = {
    {"/Type", readTypeKey},
    {"/Resources", readResources},
    {"/Name", readName},
    {"/BaseFont", VKPDFReadBaseFontName},
    {"/FontDescriptor", readDescriptor},
    {"/DescendantFonts", readDescendants},
    {"/FirstChar", readFirstChar},
    {"/LastChar", readLastChar},
    {"/Widths", readWidths},
    {"/Encoding", VKPDFReadEncodingValue},
    {"/BaseEncoding", VKPDFReadEncodingValue},
    {"/FontBBox", VKPDFReadFontBBox},
    {"/ToUnicode", readToUnicode},
    {"/DW", readDefaultWidth},
    {"/W", readCIDWidths},
    {"/DW2", readDefaultVertical},
    {"/W2", readVerticalMetrics},
    {"/CIDSystemInfo", VKPDFReadCIDSystemInfo},
    {"CIDSystemInfo", VKPDFReadCIDSystemInfo},
    {"/Registry", readRegistry},
    {"/Ordering", readOrdering},
    {"/Supplement", readSupplement},
    {"/Style", VKPDFReadPanoseStyle},
    {"/Lang", readLanguage},
    {"/FD", skipDictionary},
    {"/CIDSet", readCIDSet},
    {"/CIDToGIDMap", readCIDToGIDMap},
    // Read (not skipped) so that a Type 3 font's widths can be scaled to
    // thousandths of text space.
    {"/FontMatrix", readFontMatrix},
    {"/CharProcs", readCharProcsKey},
    {"/Corel_CharSet", skipToken},
    {"/Corel_IsVertical", skipToken},
    {"/Bezier", skipToken},
    {"/FontInfo", skipDictionary},
    {"/FontIdentifier", skipDictionary},
    {"/ICUID", skipString},
    {"/IceniFont", skipBoolean},
};

// Handles one key of the font dictionary ref (any other key's value is
// passed over); false at an array of descendant fonts, which ends the walk.
bool readFontKey(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFFont *font) {
  if (VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
    // Just the font's own dictionary may set the kinds. If the font is object 7 and its descendant
    // object 9, the /Subtype of object 9 is read and dropped, and the font keeps the kind of
    // object 7.
    const bool ownDictionary = ref != nullptr && ref->number == font->objectRef.number;
    if (ownDictionary) {
      font->dictKind = VKPDFFontKindFromName(context);
      font->fontKind = font->dictKind;
    }
    return true;
  }
  // /DescendantFonts may refer to an object that is itself an array. The walk then meets a bracket
  // instead of a key, so the fonts in the array are read from here and the walk ends.
  if (VKPDFTokenIs(context, "[")) {
    VKPDFForEachReference(context, VKPDFReadFontDictionary, font, 0);
    return false;
  }
  if (!VKPDFReadTableKey(kKeyHandlers, context, font)) VKPDFSkipValue(context);
  return true;
}

}  // namespace

void VKPDFReadFontDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *font = static_cast<VKPDFFont *>(data);
  VKPDFWalkDictionary(context, ref,
                      [&](VKPDFContext *reading) { return readFontKey(reading, ref, font); });
  // A Type 3 font without a name keeps none here: the resource name is no
  // font's name, and the font is named after its kind when it is resolved.
  if (font->baseFont.count == 0 && font->resourceName[0] != '\0' &&
      font->fontKind != kVKFontKindType3) {
    // Falls back to the resource name only when the walk found no base font name. The derived
    // names depend on it, so they are worked out right after.
    VKPDFSetFontName(&font->baseFont, font->resourceName);
    VKPDFDeriveFontNames(context, font);
  }
}

void VKPDFReadCharProcs(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *font = static_cast<VKPDFFont *>(data);
  VKPDFWalkDictionary(context, ref, [font](VKPDFContext *reading) {
    // Anything that is not a name cannot be a glyph's key, so it is skipped and the walk goes on.
    if (reading->token.units[0] != u'/') {
      VKPDFSkipValue(reading);
      return true;
    }
    if (font->charProcs == nullptr) {
      font->charProcs =
          new VKData(sizeof(VKPDFCharProc), 0, kCharProcCapacity, kListGrowStep, true);
    }
    auto *procedure = static_cast<VKPDFCharProc *>(font->charProcs->appendElements(1, true));
    // Ends the walk when the list cannot grow; the procedures already stored remain.
    if (procedure == nullptr) return false;
    // The glyph name must be taken before the next token is read, because both use the context's
    // single token.
    VKPDFTokenNameText(reading, procedure->glyphName, kVKPDFFontTextSize);
    VKPDFNextToken(reading);
    VKPDFReadObjectRef(reading, &procedure->ref);
    return true;
  });
}

// Looks for a width in the order the font data suggests. Without CID widths it tries /Widths, then
// the standard glyph width, then the descriptor's missing width and average width. With them it
// searches the ranges and falls back to the default width. A null font gives 0.
double VKPDFGlyphWidth(VKPDFContext *context, const VKPDFFont *font, uint16_t code) {
  if (font == nullptr) return 0;
  if (font->widthRanges == nullptr && font->defaultWidth == 0) {
    double width = 0;
    const uint16_t bothBounds = kVKPDFProgramFirstChar | kVKPDFProgramLastChar;
    // With a first code of 32, code 65 gives index 33. The subtraction is done in 64 bits so that
    // extreme bounds from the file cannot overflow.
    const int64_t index = static_cast<int64_t>(code) - font->firstChar;
    if ((font->programFlags & bothBounds) == bothBounds && index >= 0 &&
        index <= static_cast<int64_t>(font->lastChar) - font->firstChar &&
        index < kVKPDFWidthCount) {
      width = font->widths[index];
    }
    if (width > 0) {
      // A Type 3 font's widths are in glyph space.
      if (font->dictKind == kVKFontKindType3 && font->fontMatrixScale != 0) {
        // Brings glyph-space widths to thousandths of text space. A matrix scale of 0.001 changes
        // nothing; with 0.01 a width of 50 becomes 500.
        width *= font->fontMatrixScale * kThousandths;
      }
      return width;
    }
    width = VKPDFStandardGlyphWidth(context, font, code);
    if (width != 0) return width;
    // Reached when neither the array nor the standard widths gave a value. The average width is
    // used only if the descriptor has no missing width.
    return font->missingWidth != 0 ? font->missingWidth : font->avgWidth;
  }
  if (font->widthRanges == nullptr) return font->defaultWidth;
  double width = font->defaultWidth;
  const auto *ranges = reinterpret_cast<const VKPDFWidthRange *>(font->widthRanges->bytes());
  for (int64_t index = 0; index < font->widthRanges->count(); ++index) {
    // The first matching range in file order wins, so where ranges overlap, the earlier entry
    // counts.
    if (ranges[index].first <= code && code <= ranges[index].last) {
      width = ranges[index].width;
      break;
    }
  }
  // A stored width of 0 or less is treated as no width and replaced by the default.
  return width <= 0 ? font->defaultWidth : width;
}
