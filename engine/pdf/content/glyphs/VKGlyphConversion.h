#pragma once

// The glyph data of a PDF font: for codes that no table maps to characters,
// the glyphs of the embedded program and of the installed font of the same
// PostScript name are listed, drawn and compared, and the glyphs a user
// identified earlier are recognised again from the font's edited glyph set.
// One record per PDF font hangs on the font record (VKPDFFont::glyphData)
// and lives until the font record is released; everything in it belongs to
// that record, so readings on several threads share nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"

namespace ardix::platform {
class Font;
}
class VKData;
struct VKPDFContext;
struct VKPDFFont;
struct VKPDFUnicodeValue;

// The characters of one glyph: up to four UTF-16 units, unused ones 0; a
// first unit of 0 means no value.
struct VKGlyphChars {
  uint16_t units[4] = {0, 0, 0, 0};
  bool empty() const { return units[0] == 0; }
  bool operator==(const VKGlyphChars &other) const {
    return units[0] == other.units[0] && units[1] == other.units[1] && units[2] == other.units[2] &&
           units[3] == other.units[3];
  }
};

// Glyph rectangles are VKShortRect values in bitmap pixels, bottom and
// right exclusive.
inline bool operator==(const VKShortRect &a, const VKShortRect &b) {
  return VKShortRectEqual(&a, &b);
}

// The rectangle of a glyph without ink.
constexpr VKShortRect kVKNoInkRect = {INT16_MAX, INT16_MAX, -INT16_MAX, -INT16_MAX};
// 1 when the rectangle is the no-ink value or all zero.
int32_t VKIsEmptyInkRect(const VKShortRect &rect);

// VKGlyphInfo flag bits.
constexpr uint16_t kVKGlyphBlank = 0x0001;
constexpr uint16_t kVKGlyphUsed = 0x0002;
constexpr uint16_t kVKGlyphFromName = 0x0004;
constexpr uint16_t kVKGlyphNeedsChars = 0x0008;
constexpr uint16_t kVKGlyphLookedUp = 0x0010;
constexpr uint16_t kVKGlyphDecided = 0x0020;
constexpr uint16_t kVKGlyphBoundsDone = 0x0040;
constexpr uint16_t kVKGlyphShapeDone = 0x0080;
constexpr uint16_t kVKGlyphRunsDone = 0x0100;
constexpr uint16_t kVKGlyphFromEditedSet = 0x0400;
constexpr uint16_t kVKGlyphSuggested = 0x0800;
constexpr uint16_t kVKGlyphSuggestionNotEmpty = 0x1000;
constexpr uint16_t kVKGlyphExactMatch = 0x2000;

// Runs of one row of a glyph: all runs are counted, the first eight kept
// (first and last ink column, inclusive, relative to the left ink bound).
constexpr int32_t kVKStoredRuns = 8;
struct VKGlyphRunRow {
  int32_t runCount = 0;
  int16_t runs[kVKStoredRuns][2] = {};
};

// One glyph of a font's glyph list: the engine's glyph entry
// (VKGlyphConversionEntry).
struct VKGlyphInfo {
  int32_t glyphID = 0;
  int32_t code = 0;
  VKGlyphChars chars;
  VKGlyphChars suggestion;
  char name[64] = {};
  VKShortRect inkBounds;
  int32_t glyphIndex = 0;
  int32_t matchIndex = -1;
  uint16_t flags = 0;
  int32_t glyphSetID = 0;
  // Shape analysis.
  std::vector<VKGlyphRunRow> runTable;
  VKShortRect strokeBounds;
  VKShortRect runBounds;
  int32_t shapeClass = 0;
  // The glyph's cropped picture (ink bounds, row by row) from the matching
  // bitmap; shared with edited glyph-set entries made from it.
  std::shared_ptr<std::vector<uint8_t>> image;
  // Glyph editor.
  VKGlyphChars assignment;
  int32_t spaceFlag = 0;
  int32_t editorRow = -1;
};

// The font bit: glyph 0 is a .notdef or .null glyph.
constexpr uint32_t kVKGlyphFontNotdefFirst = 0x1;
// The font bit asking for slanted drawing (never set by the engine).
constexpr uint32_t kVKGlyphFontSlanted = 0x2;

// One glyph list with the font it comes from.
struct VKGlyphFont {
  const ardix::platform::Font *font = nullptr;  // embedded: borrowed; installed: owned below
  std::unique_ptr<ardix::platform::Font> ownedFont;
  int32_t glyphCount = 0;
  std::vector<VKGlyphInfo> glyphs;
  double unitsPerEm = 2048;
  double scale = 50.0 / 2048;
  // Font box in font units: top the lowest y, bottom the highest.
  double boxTop = 0, boxLeft = 0, boxBottom = 0, boxRight = 0;
  int32_t ascent = 0, descent = 0, leading = 0, capHeight = 0, xHeight = 0;
  double italicAngle = 0, stemWidth = 0;
  uint32_t flags = 0;
  // The first glyph a walk of the list starts at.
  int32_t firstGlyph() const { return (flags & kVKGlyphFontNotdefFirst) != 0 ? 1 : 0; }
};

// A grey bitmap of two cells: the embedded font draws into the left, the
// installed font into the right. 255 is white, 0 ink.
struct VKGlyphBitmap {
  double fontSize = 50.0;
  int32_t boundsTolerance = 4;
  bool ready = false;
  bool antialias = false;
  bool installedCharsGiven = false;  // matching bitmap: installed glyphs have characters
  int32_t halfWidth = 0;             // w, one cell
  int32_t cellHeight = 0;            // h
  int32_t baselineRow = 0;
  int32_t width = 0;  // 2w
  int32_t height = 0;
  int32_t bytesPerRow = 0;
  // The whole frame (three cells wide, as the glyph editor takes it), the
  // two cells and the pen positions of the two fonts (y upwards from the
  // bottom edge). Each bitmap keeps its own geometry.
  VKShortRect frame;
  VKShortRect embeddedCell;
  VKShortRect installedCell;
  double embeddedPenX = 0, embeddedPenY = 0;
  double installedPenX = 0, installedPenY = 0;
  // Pasting and filling write this value (255 while edited glyphs are
  // compared, 0 otherwise).
  uint8_t fillValue = 0;
  std::vector<uint8_t> pixels;
};

// One entry of an edited glyph set (56 bytes in a file).
struct VKEditedGlyph {
  int32_t id = 0;
  int32_t code = 0;
  VKGlyphChars chars;
  VKGlyphChars suggestion;
  VKShortRect bounds;
  int32_t spaceFlag = 0;
  int32_t imageLength = 0;
  std::shared_ptr<std::vector<uint8_t>> image;
  int32_t owned = 0;  // 1 when read from a file
};

// The edited glyph set of a font.
struct VKEditedGlyphSet {
  VKUniStr64 fontName = {};
  int32_t entryCount = 0;  // as stored in the file
  bool hasList = false;
  std::vector<VKEditedGlyph> entries;
};

// The glyph editor's request for one font.
struct VKGlyphEditorRequest {
  int32_t mode = 0;  // 1: only used glyphs; 0: all
  int32_t listedCount = 0;
  int32_t reserved[3] = {-1, 0, 0};  // a non-zero last value makes saving rewrite the file
  uint16_t replacementChar = 0;
  uint16_t replacementGlyph = 0;
};

// The record bit: some glyph has a non-empty suggestion.
constexpr uint32_t kVKRecordHasSuggestion = 0x1;

// The embedded glyphs by name and by code (the first glyph of each), made
// on first use: a code is looked up for every character read. The maps
// belong to one glyph list and are made again for another.
struct VKGlyphLookupIndex {
  const VKGlyphInfo *glyphs = nullptr;
  size_t count = 0;
  bool codesValid = false;
  std::unordered_map<std::string_view, int32_t> byName;
  std::unordered_map<int32_t, int32_t> byCode;
  // Counts the times the maps were made; answers of an earlier making are
  // stale.
  uint64_t generation = 0;
  // The glyph found for each single-byte code, and the encoding's name for
  // the code it was found with: codes are looked up for every character.
  struct CodeAnswer {
    uint64_t generation = 0;  // 0: none
    int32_t glyph = -1;
    char name[66] = {};
  };
  std::vector<CodeAnswer> byCodeAnswer;
};

// One PDF font's glyph data.
struct VKGlyphConversionRec {
  VKPDFFont *font = nullptr;
  VKUniStr64 fontName = {};
  VKUniStr64 familyName = {};
  VKUniStr64 styleName = {};
  int32_t fontKind = 0;
  VKGlyphChars suggestion;
  uint32_t flags = 0;
  VKGlyphFont embedded;
  VKGlyphLookupIndex embeddedIndex;
  VKGlyphFont installed;
  bool installedTried = false;
  // Per installed glyph id, the lowest UTF-16 value mapped to it.
  std::vector<uint16_t> installedCharacters;
  VKGlyphBitmap matching;
  VKGlyphBitmap editor;
  VKGlyphEditorRequest request;
  VKEditedGlyphSet glyphSet;
  // Counts for measurements: embedded glyphs compared with the installed
  // glyphs, and pixel comparisons made.
  int64_t glyphsCompared = 0;
  int64_t comparisons = 0;
  // Letters named by an exact match so far, per block of 256 characters
  // (Latin counting as one): a picture that stands for letters of several
  // scripts (an Arabic alef, an l and a Cyrillic palochka) takes the script
  // the font has shown most of.
  std::array<int32_t, 256> lettersMatched = {};
};

// The record of a font, null when it has none.
VKGlyphConversionRec *VKGlyphConversionOf(const VKPDFFont *font);

// 1 when value receives characters for the code from the font's glyph
// data; 0 when the glyph stays unknown.
int32_t VKPDFFontGlyphInfo(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
                           VKPDFUnicodeValue *value);
// Creates or refreshes the font's record: 1 when its edited glyph set has
// entries (or a new record read its set), 0 otherwise or without a record.
int32_t VKPrepareGlyphConversion(VKPDFContext *context, VKPDFFont *font);
// The lookup of a code in a prepared record.
int32_t VKLookupGlyphChars(VKPDFContext *context, VKData **holder, int32_t code,
                           VKGlyphChars *chars);
// Fills one glyph list from its font: 1, or 0 when no list was made.
int32_t VKLoadGlyphList(VKGlyphConversionRec *record, VKGlyphFont *glyphFont);
int32_t VKLoadEmbeddedGlyphs(VKGlyphConversionRec *record);
// The codes of a bare CFF program's glyphs from its encoding or charset.
void VKAssignCFFCodes(VKGlyphConversionRec *record);
// Opens the installed font of exactly the record's font name and lists its
// glyphs: 1 when the list exists.
int32_t VKLoadInstalledFont(VKGlyphConversionRec *record);
// The number of "gid12", "cid0123" or "s7"; 0 for other names.
int32_t VKGlyphNumberFromName(const char *name);
// Marks the glyph of a code that the font's tables map as used (for the
// glyph editor's list of the document's glyphs), for a font without a
// ToUnicode map.
void VKNoteGlyphUsed(VKPDFContext *context, const VKPDFFont *font, uint16_t code);
// Releases the record in the holder and empties the holder.
void VKFreeGlyphConversion(VKData **holder);

// The font name of the record as UTF-8.
std::string VKGlyphRecordFontName(const VKGlyphConversionRec *record);
