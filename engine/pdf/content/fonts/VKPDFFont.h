#pragma once

// One PDF font as the content reader knows it: read once per font object from
// its dictionary, its descendant CID font, its descriptor, its embedded
// program, its encoding and its ToUnicode map, and kept in the context's font
// cache. The record is plain data: copies (the interpreter's current font)
// share the lists that hang on it, which belong to the cached record and are
// released with VKPDFFontRelease.

#include <cstdint>

#include "engine/fonts_colours/programs/VKFontProgramTables.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

class VKData;
class VKPDFResources;
namespace ardix::platform {
class Font;
}
struct VKPDFContext;
struct VKPDFStream;

// Bytes of the record's short UTF-8 texts (65 bytes and a terminating 0).
constexpr int32_t kVKPDFFontTextSize = 66;
// Characters kept of a glyph name in the code table and of a single /CharSet name.
constexpr int32_t kVKPDFGlyphNameMaxLength = 31;
// Entries of /Widths kept.
constexpr int32_t kVKPDFWidthCount = 256;

// programFlags bits.
constexpr uint16_t kVKPDFProgramDataPresent = 1u << 0;
constexpr uint16_t kVKPDFProgramHandled = 1u << 1;
constexpr uint16_t kVKPDFProgramCmapRead = 1u << 4;
constexpr uint16_t kVKPDFProgramPostNamesRead = 1u << 5;
constexpr uint16_t kVKPDFProgramSfntRead = 1u << 6;
constexpr uint16_t kVKPDFProgramCFFRead = 1u << 7;
constexpr uint16_t kVKPDFProgramOwnEncoding = 1u << 8;
constexpr uint16_t kVKPDFProgramWidths = 1u << 9;
constexpr uint16_t kVKPDFProgramFirstChar = 1u << 10;
constexpr uint16_t kVKPDFProgramLastChar = 1u << 11;

// descriptorBits.
constexpr uint8_t kVKPDFDescriptorItalicLowBit = 1u << 0;
constexpr uint8_t kVKPDFDescriptorCIDData = 1u << 1;
constexpr uint8_t kVKPDFDescriptorBullet = 1u << 2;
constexpr uint8_t kVKPDFDescriptorYen = 1u << 3;

// encodingBits.
constexpr uint8_t kVKPDFEncodingDifferences = 1u << 0;
constexpr uint8_t kVKPDFEncodingOwnCodes = 1u << 1;
constexpr uint8_t kVKPDFEncodingIdentity = 1u << 2;
constexpr uint8_t kVKPDFEncodingCollection = 1u << 3;
constexpr uint8_t kVKPDFEncodingVertical = 1u << 4;

// stateFlags.
constexpr uint16_t kVKPDFFontHasToUnicode = 1u << 0;
constexpr uint16_t kVKPDFFontSpacesUnusable = 1u << 1;
constexpr uint16_t kVKPDFFontVerticalWriting = 1u << 2;
constexpr uint16_t kVKPDFFontCaseShiftUp = 1u << 3;
constexpr uint16_t kVKPDFFontCaseShiftDown = 1u << 4;

// classBits.
constexpr uint64_t kVKPDFClassProgramOS2 = 1ull << 5;
constexpr uint64_t kVKPDFClassMissingReported = 1ull << 6;
constexpr uint64_t kVKPDFClassCJK = 1ull << 7;
constexpr uint64_t kVKPDFClassJapanese = 1ull << 9;
constexpr uint64_t kVKPDFClassKorean = 1ull << 10;
constexpr uint64_t kVKPDFClassChinese = 1ull << 21;
constexpr uint64_t kVKPDFClassSimplifiedChinese = 1ull << 22;
constexpr uint64_t kVKPDFClassTraditionalChinese = 1ull << 23;
constexpr uint64_t kVKPDFClassJapaneseSecond = 1ull << 27;
constexpr uint64_t kVKPDFClassZapfDingbats = 1ull << 29;
constexpr uint64_t kVKPDFClassZapfDingbatsITC = 1ull << 30;
constexpr uint64_t kVKPDFClassSymbol = 1ull << 31;
constexpr uint64_t kVKPDFClassWingdings = 1ull << 32;
constexpr uint64_t kVKPDFClassWingdings2 = 1ull << 33;
constexpr uint64_t kVKPDFClassWingdings3 = 1ull << 34;
constexpr uint64_t kVKPDFClassWebdings = 1ull << 35;
constexpr uint64_t kVKPDFClassSymbolic = 1ull << 36;

// Character collections.
enum VKPDFCharacterCollection : int32_t {
  kVKPDFCollectionNone = 0,
  kVKPDFCollectionJapan1 = 1,
  kVKPDFCollectionKorea1 = 2,
  kVKPDFCollectionGB1 = 3,
  kVKPDFCollectionCNS1 = 4
};

// Encoding kinds.
enum VKPDFEncodingKind : int32_t {
  kVKPDFEncodingStandard = 1,
  kVKPDFEncodingMacRoman = 2,
  kVKPDFEncodingWinAnsi = 3,
  kVKPDFEncodingPDFDoc = 4,
  kVKPDFEncodingMacExpert = 5,
  kVKPDFEncodingFDoc = 6,
  kVKPDFEncodingIdentityH = 7,
  kVKPDFEncodingIdentityV = 8,
  kVKPDFEncodingOther = 9
};

// The most UTF-16 units a Unicode value holds. Mappings such as a whole
// right-to-left word on its first glyph run past a handful of units; longer
// ones are cut.
constexpr int32_t kVKPDFUnicodeValueUnits = 16;

// A Unicode value: up to kVKPDFUnicodeValueUnits UTF-16 units, the units
// after the value 0.
struct VKPDFUnicodeValue {
  uint16_t units[kVKPDFUnicodeValueUnits];
};

// One entry of the single-byte code table.
struct VKPDFCodeEntry {
  char glyphName[kVKPDFFontTextSize];  // from /Differences, at most 31 characters
  VKPDFUnicodeValue unicode;
};

// Element records of the font's lists.
struct VKPDFWidthRange {
  int32_t first;
  int32_t last;
  double width;  // font units
};

struct VKPDFVerticalMetric {
  int32_t first;
  int32_t last;
  int32_t w1y;
  int32_t v1x;
  int32_t v1y;
};

struct VKPDFCharProc {
  char glyphName[kVKPDFFontTextSize];
  VKPDFObjectRef ref;
};

// One bfchar mapping.
struct VKPDFToUnicodeChar {
  uint16_t code;
  VKPDFUnicodeValue unicode;
};

// One bfrange mapping: a start value, or (array flag 1) a list of
// VKPDFUnicodeValue, one per code from the first on, owned by the font.
struct VKPDFToUnicodeRange {
  int32_t first;
  int32_t last;
  int32_t arrayFlag;
  VKPDFUnicodeValue unicode;
  VKData *values;
};

struct VKPDFBuiltInEncodingIndex;
struct VKPDFProgramGlyphCache;
struct VKPDFToUnicodeIndex;

struct VKPDFFont {
  // Identity.
  char resourceName[kVKPDFFontTextSize];
  VKPDFObjectRef objectRef;
  VKPDFResources *resources;  // owned: a Type 3 font's /Resources
  uint32_t fontID;

  // Names.
  VKUniStr64 rawBaseFont;
  VKUniStr64 postScriptName;
  VKUniStr64 derivedFamily;
  VKUniStr64 derivedStyle;
  VKUniStr64 baseFontCopy;
  VKUniStr64 fullName;
  VKUniStr64 family;
  VKUniStr64 baseFont;
  VKUniStr64 style;

  // Values for the text side (text-space units).
  int32_t spaceCode;
  double spaceWidth;
  double ascent;
  double descent;
  double capHeight;
  double xHeight;
  double bbox[4];
  uint32_t flagsCopy;
  int32_t characterCollection;
  uint64_t classBits;

  // Kinds and program state.
  int32_t fontKind;
  int32_t dictKind;
  int32_t programKind;
  uint16_t programFlags;

  // Descriptor.
  int32_t fontWeight;
  uint8_t descriptorBits;
  char language[67];
  double missingWidth;
  double avgWidth;
  double descriptorAscent;
  double descriptorDescent;
  double descriptorCapHeight;
  double descriptorXHeight;
  double leading;
  uint32_t fontFlags;
  double italicAngle;  // degrees, negative leaning right
  double fontBBox[4];
  uint8_t panose[12];

  // Embedded program.
  uint32_t programLength;
  int64_t programOffset;
  VKPDFStream *programStream;  // owned
  VKData *programData;         // owned: the program bytes
  uint32_t programSize;
  int32_t activationTried;
  // The embedded program activated as a platform font, which measures its
  // glyphs (owned; VKPDFActivateEmbeddedFont).
  ardix::platform::Font *cgFont;
  // What cgFont answered for glyph names and glyph advances, kept because
  // asking it again costs a scan of its name table or a glyph load (owned;
  // released with cgFont).
  VKPDFProgramGlyphCache *programGlyphs;
  VKData *charSetData;  // owned
  char singleGlyphName[kVKPDFGlyphNameMaxLength + 1];
  // What the program readers took from the program (owned lists).
  VKFontProgramTables programTables;
  // The built-in encoding's entries by code, so that a lookup need not scan
  // them (owned; VKPDFIndexBuiltInEncoding); null until the program is read.
  VKPDFBuiltInEncodingIndex *builtInEncodingIndex;

  // Encoding.
  char encodingName[kVKPDFFontTextSize];
  VKPDFCodeEntry codeTable[256];
  int32_t encodingKind;
  uint8_t encodingBits;
  int32_t firstChar;
  int32_t lastChar;
  double widths[kVKPDFWidthCount];
  // The horizontal scale of a Type 3 font's /FontMatrix (1/1000 for the usual
  // glyph space); 0 when none was read.
  double fontMatrixScale;

  // CID font and ToUnicode.
  int32_t codespaceDigits;
  VKData *toUnicodeChars;   // owned: VKPDFToUnicodeChar
  VKData *toUnicodeRanges;  // owned: VKPDFToUnicodeRange
  // The entries of both lists ordered by code, so that a lookup need not
  // scan them (owned; VKPDFIndexToUnicode); null until the map is read.
  VKPDFToUnicodeIndex *toUnicodeIndex;
  char registry[kVKPDFFontTextSize];
  char ordering[kVKPDFFontTextSize];
  char cidToGidName[kVKPDFFontTextSize];
  char cmapName[kVKPDFFontTextSize];
  char useCMapName[kVKPDFFontTextSize];
  int32_t supplement;
  int32_t cmapType;
  int32_t cmapVersion;
  double defaultWidth;
  VKData *widthRanges;  // owned: VKPDFWidthRange
  int32_t defaultVertical[2];
  VKData *verticalMetrics;  // owned: VKPDFVerticalMetric
  VKData *cidToGidMap;      // owned
  int32_t codeBytes;
  uint16_t stateFlags;
  VKData *charProcs;  // owned: VKPDFCharProc
  VKData *glyphData;  // owned
};

// Zeroes the record and sets the three kinds to "Unknown".
void VKPDFFontInit(VKPDFFont *font);
// Releases the lists and buffers the record owns and leaves it initialised.
void VKPDFFontRelease(VKPDFFont *font);

// The font kind of the current token by its /Subtype name (slash included);
// 27 for any other name.
int32_t VKPDFFontKindFromName(VKPDFContext *context);

// Copies text into a fixed text field, cut to fit (at most size - 1 bytes).
void VKPDFSetFontText(char *field, int32_t size, const char *text);
// The UTF-8 form of the current token without a leading "/".
void VKPDFTokenNameText(VKPDFContext *context, char *field, int32_t size);
// The UTF-8 text of a name field.
void VKPDFFontNameUTF8(const VKUniStr64 *name, char *destination, int32_t size);
