/*
 * Reads a font's /Encoding value and /CIDSystemInfo from the token stream into the font record,
 * then derives the character collection, class bits, code length and Unicode values from what was
 * stored. The readers consume tokens and fill encodingName, ordering, registry and the code table.
 * The classifiers work on the record alone, so they are useful only after those fields are filled.
 * Classifying a symbol font clears the collection, which lasts only if it happens after the
 * collection has been set. Mapping the code table needs the /Differences names and the class bits
 * in place.
 */
#include "engine/pdf/content/fonts/VKPDFFontEncoding.h"

#include <cstring>
#include <string_view>

#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDictionary.h"
#include "engine/pdf/content/text/VKPDFGlyphNames.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Pairs the name of an encoding, without its slash, with the kind stored in the font.
struct EncodingName {
  const char *name;
  int32_t kind;
};

constexpr EncodingName kEncodingNames[] = {
    {"StandardEncoding", kVKPDFEncodingStandard},   {"MacRomanEncoding", kVKPDFEncodingMacRoman},
    {"WinAnsiEncoding", kVKPDFEncodingWinAnsi},     {"PDFDocEncoding", kVKPDFEncodingPDFDoc},
    {"MacExpertEncoding", kVKPDFEncodingMacExpert}, {"FDocEncoding", kVKPDFEncodingFDoc},
    {"Identity-H", kVKPDFEncodingIdentityH},        {"Identity-V", kVKPDFEncodingIdentityV},
};

// The names in these lists are compared whole, so the short entries H and V match only CMaps
// called exactly that. A hit decides the collection, the language bits and two-byte codes.
constexpr const char *kJapaneseCMaps[] = {
    "EUCJP-H",
    "EUCJP-V",
    "RKSJ-H",
    "RKSJ-V",
    "EUC-H",
    "EUC-V",
    "H",
    "V",
    "78-H",
    "78-V",
    "78-RKSJ-H",
    "78-RKSJ-V",
    "78-EUC-H",
    "78-EUC-V",
    "78ms-RKSJ-H",
    "78ms-RKSJ-V",
    "83pv-RKSJ-H",
    "83pv-RKSJ-V",
    "90ms-RKSJ-H",
    "90ms-RKSJ-V",
    "90msp-RKSJ-H",
    "90msp-RKSJ-V",
    "90pv-RKSJ-H",
    "90pv-RKSJ-V",
    "Add-H",
    "Add-V",
    "Add-RKSJ-H",
    "Add-RKSJ-V",
    "Ext-H",
    "Ext-V",
    "Ext-RKSJ-H",
    "Ext-RKSJ-V",
    "NWP-H",
    "NWP-V",
    "Hojo-H",
    "Hojo-V",
    "Hojo-EUC-H",
    "Hojo-EUC-V",
    "UniHojo-UTF8-H",
    "UniHojo-UTF8-V",
    "UniHojo-UTF16-H",
    "UniHojo-UTF16-V",
    "UniHojo-UTF32-H",
    "UniHojo-UTF32-V",
    "UniHojo-UCS2-H",
    "UniHojo-UCS2-V",
    "UniJIS-UTF8-H",
    "UniJIS-UTF8-V",
    "UniJIS-UCS2-H",
    "UniJIS-UCS2-V",
    "UniJIS-UCS2-HW-H",
    "UniJIS-UCS2-HW-V",
    "UniJIS-UTF16-H",
    "UniJIS-UTF16-V",
    "UniJIS-UTF32-H",
    "UniJIS-UTF32-V",
    "UniJIS2004-UTF8-H",
    "UniJIS2004-UTF8-V",
    "UniJIS2004-UTF16-H",
    "UniJIS2004-UTF16-V",
    "UniJIS2004-UTF32-H",
    "UniJIS2004-UTF32-V",
    "UniJISX0213-UTF32-H",
    "UniJISX0213-UTF32-V",
    "UniJISX02132004-UTF32-H",
    "UniJISX02132004-UTF32-V",
    "KuTen-H",
    "KuTen-V",
    "2022JP-H",
    "2022JP-V",
    "Adobe-Japan1-6-H",
    "Adobe-Japan1-6-V",
    "Adobe-Japan2-0-H",
    "Adobe-Japan2-0-V",
    "Hiragana-H",
    "Hiragana-V",
    "Katakana-H",
    "Katakana-V",
    "Hankaku-H",
    "Hankaku-V",
    "Roman-H",
    "Roman-V",
    "Unicode-H",
    "Unicode-V",
    "WP-Symbol-H",
    "WP-Symbol-V",
};

constexpr const char *kSimplifiedChineseCMaps[] = {
    "GB-H",          "GB-V",          "GBT-H",         "GBT-V",        "GBT-EUC-H",
    "GBT-EUC-V",     "GBTpc-EUC-H",   "GBTpc-EUC-V",   "GB-EUC-H",     "GB-EUC-V",
    "GBpc-EUC-H",    "GBpc-EUC-V",    "GBK-EUC-H",     "GBK-EUC-V",    "GBKp-EUC-H",
    "GBKp-EUC-V",    "GBK2K-H",       "GBK2K-V",       "UniGB-UTF8-H", "UniGB-UTF8-V",
    "UniGB-UCS2-H",  "UniGB-UCS2-V",  "UniGB-UC2-H",   "UniGB-UC2-V",  "UniGB-UTF16-H",
    "UniGB-UTF16-V", "UniGB-UTF32-H", "UniGB-UTF32-V",
};

constexpr const char *kTraditionalChineseCMaps[] = {
    "B5-H",          "B5-V",           "B5pc-H",         "B5pc-V",         "HKscs-B5-H",
    "HKscs-B5-V",    "HKdlb-B5-H",     "HKdlb-B5-V",     "HKgccs-B5-H",    "HKgccs-B5-V",
    "HKm314-B5-H",   "HKm314-B5-V",    "HKm471-B5-H",    "HKm471-B5-V",    "ETen-B5-H",
    "ETen-B5-V",     "ETenms-B5-H",    "ETenms-B5-V",    "ETHK-B5-H",      "ETHK-B5-V",
    "CNS-EUC-H",     "CNS-EUC-V",      "UniCNS-UCS2-H",  "UniCNS-UCS2-V",  "UniCNS-UTF8-H",
    "UniCNS-UTF8-V", "UniCNS-UTF16-H", "UniCNS-UTF16-V", "UniCNS-UTF32-H", "UniCNS-UTF32-V",
};

constexpr const char *kKoreanCMaps[] = {
    "KSC-H",         "KSC-V",         "KSC-EUC-H",     "KSC-EUC-V",      "KSCpc-EUC-H",
    "KSCpc-EUC-V",   "KSCms-UHC-H",   "KSCms-UHC-V",   "KSCms-UHC-HW-H", "KSCms-UHC-HW-V",
    "SCpc-EUC-H",    "UniKS-UTF8-H",  "UniKS-UTF8-V",  "UniKS-UCS2-H",   "UniKS-UCS2-V",
    "UniKS-UTF16-H", "UniKS-UTF16-V", "UniKS-UTF32-H", "UniKS-UTF32-V",  "KSC-Johab-H",
    "KSC-Johab-V",
};

// Mask of the /Flags bits (fixed pitch, symbolic, italic, all cap, small cap,
// force bold) that keep an identity-encoded font from the language inference.
constexpr uint32_t kNoLanguageInferenceFlags = 0x7004A;

// The array length is deduced from the argument, so a list can grow without a separate count to
// maintain.
template <size_t Count>
bool listed(const char *const (&names)[Count], const char *name) {
  for (const char *entry : names) {
    if (std::strcmp(entry, name) == 0) return true;
  }
  return false;
}

// The collection is replaced but the class bits are only added to. When a CMap name overrules an
// ordering, the bits set for the ordering remain.
void setCollection(VKPDFFont *font, int32_t collection, uint64_t bits) {
  font->characterCollection = collection;
  font->classBits |= bits;
  font->encodingBits |= kVKPDFEncodingCollection;
}

// The collection a font's language bits imply, when no ordering names one.
void inferCollection(VKPDFFont *font) {
  const uint64_t bits = font->classBits;
  // The order of the tests settles fonts with bits for several languages: Japanese wins, then
  // simplified Chinese, traditional Chinese and Korean. Without such a bit the font is left
  // untouched.
  if ((bits & (kVKPDFClassJapanese | kVKPDFClassJapaneseSecond)) != 0) {
    setCollection(font, kVKPDFCollectionJapan1, kVKPDFClassCJK);
  } else if ((bits & kVKPDFClassSimplifiedChinese) != 0) {
    setCollection(font, kVKPDFCollectionGB1, kVKPDFClassCJK | kVKPDFClassChinese);
  } else if ((bits & kVKPDFClassTraditionalChinese) != 0) {
    setCollection(font, kVKPDFCollectionCNS1, kVKPDFClassCJK | kVKPDFClassChinese);
  } else if ((bits & kVKPDFClassKorean) != 0) {
    setCollection(font, kVKPDFCollectionKorea1, kVKPDFClassCJK);
  }
}

// A side effect on the whole context, not on the font: one particular registry or ordering text
// identifies the producer. A producer code that is already set is kept.
void noteProducer(VKPDFContext *context, const char *value) {
  if (context->producerCode == 0 && std::strcmp(value, "FigmaPDF") == 0) {
    context->producerCode = kVKPDFProducerFigma;
  }
}

// Expects the "[" to have been consumed. A number sets the current code, and each name goes to
// that code and moves it on by one: [32 /space 128 /Euro /bullet] fills 32, 128 and 129. Reading
// stops at "]" or at the end of the input.
void readDifferences(VKPDFContext *context, VKPDFFont *font) {
  int32_t code = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return;
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsNumber(context)) {
      VKUniStrToInt(&context->token, &code);
      continue;
    }
    // Keeps the write inside the 256 entries. With eight names from 250 on, the sixth fills 255
    // and the code becomes 256; the other two are then dropped. A later number can bring the code
    // back into range.
    if (code < 0 || code >= 256) continue;
    char name[kVKPDFGlyphNameMaxLength + 1];
    VKPDFTokenNameText(context, name, sizeof name);
    VKPDFSetFontText(font->codeTable[code].glyphName, kVKPDFFontTextSize, name);
    ++code;
  }
}

// Handles one key, which is the current token, and consumes its value, so that the next token is a
// key again. Returns false only at the stream keyword, where the dictionary of an embedded CMap is
// over and its data begins.
bool readEncodingKey(VKPDFContext *context, VKPDFFont *font) {
  if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "/Differences")) {
    font->encodingBits |= kVKPDFEncodingDifferences | kVKPDFEncodingOwnCodes;
    VKPDFNextToken(context);
    // A number where the array should start is the first part of a reference. The array is then
    // read at the referenced object, and its "[" has to be consumed there first, as for an inline
    // array.
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef ref;
      VKPDFReadObjectRef(context, &ref);
      VKPDFVisitReference(context, &ref, [font](VKPDFContext *visiting) {
        VKPDFNextToken(visiting);
        if (VKPDFTokenIs(visiting, "[")) readDifferences(visiting, font);
      });
    } else if (VKPDFTokenIs(context, "[")) {
      readDifferences(context, font);
    }
  } else if (VKPDFTokenIs(context, "/BaseEncoding")) {
    VKPDFNextToken(context);
    VKPDFTokenNameText(context, font->encodingName, kVKPDFFontTextSize);
    font->encodingKind = VKPDFEncodingKindFromName(font->encodingName);
  } else if (VKPDFTokenIs(context, "/CIDSystemInfo") || VKPDFTokenIs(context, "CIDSystemInfo")) {
    font->descriptorBits |= kVKPDFDescriptorCIDData;
    font->programFlags |= kVKPDFProgramDataPresent;
    VKPDFReadCIDSystemInfo(context, font);
  } else if (VKPDFTokenIs(context, "/CMapName")) {
    VKPDFNextToken(context);
    // The first CMap name found is kept, but the token is read in either case so that it is not
    // mistaken for a key.
    if (font->cmapName[0] == '\0') VKPDFTokenNameText(context, font->cmapName, kVKPDFFontTextSize);
  } else if (VKPDFTokenIs(context, "stream")) {
    return false;
  } else {
    // The whole value has to be passed over; otherwise names inside it would be handled as keys of
    // this dictionary.
    VKPDFSkipValue(context);
  }
  return true;
}

}  // namespace

// The comparison is exact and case-sensitive, and a name that is not in the table gives
// kVKPDFEncodingOther.
int32_t VKPDFEncodingKindFromName(const char *name) {
  for (const EncodingName &entry : kEncodingNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.kind;
  }
  return kVKPDFEncodingOther;
}

// The value may be an inline dictionary, a reference to one, or a plain name. The dictionary forms
// store their /BaseEncoding in encodingName, the same field the plain name goes to, so the last
// line can derive the kind for all three.
void VKPDFReadEncodingValue(VKPDFContext *context, VKPDFFont *font) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "<<")) {
    VKPDFReadEncodingDictionary(context, nullptr, font);
  } else if (VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(context, VKPDFReadEncodingDictionary, font, 0);
  } else {
    VKPDFTokenNameText(context, font->encodingName, kVKPDFFontTextSize);
  }
  font->encodingKind = VKPDFEncodingKindFromName(font->encodingName);
}

// Has the callback form that VKPDFForEachReference takes, with the font as data. A null ref stands
// for an inline dictionary whose "<<" is the current token.
void VKPDFReadEncodingDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *font = static_cast<VKPDFFont *>(data);
  VKPDFWalkDictionary(context, ref,
                      [font](VKPDFContext *reading) { return readEncodingKey(reading, font); });
}

// The field must have room for kVKPDFFontTextSize characters.
void VKPDFReadRegistryText(VKPDFContext *context, char *field) {
  VKPDFReadTextString(context, 0, 0);
  VKPDFTokenNameText(context, field, kVKPDFFontTextSize);
  noteProducer(context, field);
}

void VKPDFReadCIDSystemInfo(VKPDFContext *context, VKPDFFont *font) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFSkipWhiteSpace(context, 1);
    const int32_t next = VKPDFPeekChar(context);
    // A second number after the first marks a reference such as 12 0 R; a number standing alone is
    // ignored. Peeking leaves the digit in the input.
    if (next >= '0' && next <= '9')
      VKPDFForEachReference(context, VKPDFReadFontDictionary, font, 0);
    return;
  }
  if (!VKPDFTokenIs(context, "<<")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, ">>")) return;
    if (VKPDFTokenIs(context, "/Registry")) {
      VKPDFReadRegistryText(context, font->registry);
    } else if (VKPDFTokenIs(context, "/Ordering")) {
      VKPDFReadRegistryText(context, font->ordering);
    } else if (VKPDFTokenIs(context, "/Supplement")) {
      font->supplement = VKPDFReadInteger(context);
    }
  }
}

// Draws on two sources in turn: the ordering, or the language bits if there is none, and then the
// CMap name. A name found in one of the lists overrules the collection from the first step.
void VKPDFClassifyCIDCollection(VKPDFContext *, VKPDFFont *font) {
  // These views point into the font's own text fields, so the fields must not change while they
  // are in use.
  const std::string_view ordering(font->ordering);
  const std::string_view encoding(font->encodingName);
  const bool identity = ordering == "Identity" || ordering == "UCS" ||
                        std::string_view(font->cidToGidName) == "Identity" ||
                        encoding == "Identity-H" || encoding == "Identity-V";
  if (identity) font->encodingBits |= kVKPDFEncodingIdentity;

  if (!ordering.empty()) {
    // An ordering outside these names, such as Identity, sets no collection here and does not fall
    // back on the language bits at this point.
    if (ordering == "Japan1") {
      setCollection(font, kVKPDFCollectionJapan1, kVKPDFClassCJK | kVKPDFClassJapanese);
    } else if (ordering == "Korea1") {
      setCollection(font, kVKPDFCollectionKorea1, kVKPDFClassCJK | kVKPDFClassKorean);
    } else if (ordering == "GB1") {
      setCollection(font, kVKPDFCollectionGB1,
                    kVKPDFClassCJK | kVKPDFClassChinese | kVKPDFClassSimplifiedChinese);
    } else if (ordering == "CNS1" || ordering == "CNS2") {
      setCollection(font, kVKPDFCollectionCNS1,
                    kVKPDFClassCJK | kVKPDFClassChinese | kVKPDFClassTraditionalChinese);
    }
    // Fills in two bytes only where no length is known yet, unlike the assignments further down,
    // which replace it.
    if (font->characterCollection != kVKPDFCollectionNone && font->codeBytes == 0)
      font->codeBytes = 2;
  } else {
    inferCollection(font);
  }

  // These encodings are no CMaps, so the name says nothing about a collection, the writing
  // direction or the code length.
  if (encoding.empty() || encoding == "StandardEncoding" || encoding == "MacRomanEncoding" ||
      encoding == "PDFDocEncoding" || encoding == "MacExpertEncoding" ||
      encoding == "WinAnsiEncoding") {
    return;
  }
  // The length test must come first: for a name of one character, size() - 2 would wrap around and
  // substr would throw.
  if (encoding.size() >= 2 && encoding.substr(encoding.size() - 2) == "-V") {
    font->encodingBits |= kVKPDFEncodingVertical;
  }
  if (encoding == "Identity-H" || encoding == "Identity-V") {
    font->codeBytes = 2;
    // Identity says nothing about the language, so a collection already found stands. The
    // inference below matters for an ordering such as Identity: a font with the Japanese bit and
    // Identity-H gets the Japan1 collection here, unless one of the masked flags is set.
    if (font->characterCollection != kVKPDFCollectionNone ||
        (font->fontFlags & kNoLanguageInferenceFlags) != 0) {
      return;
    }
    inferCollection(font);
    return;
  }
  const char *name = font->encodingName;
  if (listed(kJapaneseCMaps, name)) {
    setCollection(font, kVKPDFCollectionJapan1, kVKPDFClassCJK | kVKPDFClassJapanese);
  } else if (listed(kSimplifiedChineseCMaps, name)) {
    setCollection(font, kVKPDFCollectionGB1,
                  kVKPDFClassCJK | kVKPDFClassChinese | kVKPDFClassSimplifiedChinese);
  } else if (listed(kTraditionalChineseCMaps, name)) {
    setCollection(font, kVKPDFCollectionCNS1,
                  kVKPDFClassCJK | kVKPDFClassChinese | kVKPDFClassTraditionalChinese);
  } else if (listed(kKoreanCMaps, name)) {
    setCollection(font, kVKPDFCollectionKorea1, kVKPDFClassCJK | kVKPDFClassKorean);
  } else {
    return;
  }
  // Reached only when one of the four lists has matched; an unlisted CMap name leaves the code
  // length as it was.
  font->codeBytes = 2;
}

// Compares beginnings, so SymbolMT and Wingdings-Regular are recognised too. Any other name leaves
// the font unchanged.
void VKPDFClassifySymbolFont(VKPDFContext *, VKPDFFont *font) {
  char name[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&font->baseFont, name, sizeof name);
  const std::string_view text(name);
  uint64_t bits = 0;
  if (text.starts_with("Symbol")) {
    bits = kVKPDFClassSymbol;
  } else if (text.starts_with("ZapfDingbats")) {
    bits = kVKPDFClassZapfDingbats;
  } else if (text.starts_with("Wingdings")) {
    bits = kVKPDFClassWingdings;
  } else if (text.starts_with("Webdings")) {
    bits = kVKPDFClassWebdings;
  } else {
    return;
  }
  font->classBits |= bits | kVKPDFClassSymbolic;
  // A symbol font has no character collection, so one assigned earlier is withdrawn together with
  // its marker bit. Language bits already in classBits stay.
  font->characterCollection = kVKPDFCollectionNone;
  font->encodingBits &= static_cast<uint8_t>(~kVKPDFEncodingCollection);
}

// Does nothing for a font without /Differences. Otherwise the glyph names in the table are looked
// up with the font's family as context.
void VKPDFMapCodeTableToUnicode(VKPDFContext *, VKPDFFont *font) {
  if ((font->encodingBits & kVKPDFEncodingDifferences) == 0) return;
  char family[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&font->family, family, sizeof family);
  const int32_t ownEncoding = (font->programFlags & kVKPDFProgramOwnEncoding) != 0 ? 1 : 0;
  // Takes bits 29 and 30 of the class bits as a number from 0 to 3.
  const int32_t dingbatKind = static_cast<int32_t>((font->classBits >> 29) & 3);
  for (VKPDFCodeEntry &entry : font->codeTable) {
    // Codes without a glyph name have nothing to look up.
    if (entry.glyphName[0] == '\0') continue;
    VKPDFUnicodeValue value = {};
    // The result goes through a fresh, zeroed value, so a name that cannot be resolved leaves the
    // Unicode value already in the entry as it was.
    if (VKPDFGlyphNameToUnicode(family, ownEncoding, dingbatKind, entry.glyphName, &value)) {
      entry.unicode = value;
    }
  }
}
