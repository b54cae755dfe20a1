/*
 * Reads from a font program the tables that lead from codes to glyphs or characters.
 * VKReadCFFProgram tells the format by the first four bytes, records the kind and hands sfnt
 * containers to VKReadSfntProgram, PostScript text to VKReadType1Encoding and the rest to the bare
 * CFF reader. That reader walks the INDEX structures in file order, then follows the Top DICT's
 * offsets to the encoding and charset. VKType1EncodingUnicode later searches the entries the Type
 * 1 reader collected. Both readers here set the examined flag, so a later call returns at once.
 */
#include "engine/fonts_colours/programs/VKCFFProgram.h"

#include <cstring>
#include <string_view>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/glyphs/VKPDFGlyphNameIndex.h"
#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/fonts_colours/programs/VKProgramBytes.h"
#include "engine/fonts_colours/programs/VKSfntProgram.h"
#include "engine/fonts_colours/programs/VKStandardMacGlyphNames.h"
#include "engine/foundation/containers/VKData.h"

namespace {

constexpr int64_t kListGrowStep = 64;
constexpr int64_t kType1EncodingGrowStep = 256;
// Encoding blocks read at most; a CFF encoding has one and its supplements.
constexpr int32_t kMaximumEncodingBlocks = 256;
constexpr int32_t kCharsetOperator = 15;
constexpr int32_t kEncodingOperator = 16;
constexpr int32_t kCharStringsOperator = 17;
constexpr int32_t kGlobalSubrsMarkOperator = 19;
// A two-byte operator, 12 then n, becomes 128 + n, so it is not taken for the one-byte operator n:
// 12 15 gives 143, not charset.
constexpr int32_t kEscapedOperatorBase = 128;

// What the Top DICT gives.
struct TopDict {
  // Zero in charset and encoding is the CFF default for an absent operator: the ISOAdobe charset
  // and the Standard Encoding. Larger values are offsets, apart from the few predefined numbers.
  int64_t charset = 0;
  int64_t encoding = 0;
  bool globalSubrsMark = false;
  int64_t glyphs = 0;  // CharStrings count minus one
  bool charStringsSeen = false;
};

bool stopRequested(const VKFontProgram *program) {
  return program->shouldStop != nullptr && program->shouldStop(program->stopData);
}

// Reads an INDEX at *position; calls element(offset, length) for each element
// and moves *position past it. False when an offset lies outside the program.
template <typename Element>
bool readIndex(VKProgramBytes *reader, int64_t *position, Element &&element) {
  const int64_t count = reader->uint16(*position);
  if (reader->failed) return false;
  if (count == 0) {
    *position += 2;
    return true;
  }
  const int32_t offsetSize = reader->byte(*position + 2);
  if (offsetSize < 1 || offsetSize > 4) return false;
  const int64_t offsets = *position + 3;
  // INDEX offsets count from the byte before the data. With the INDEX at 4, two elements and
  // one-byte offsets, the three offsets lie at 7 to 9, dataStart is 9 and offset 1 means byte 10.
  const int64_t dataStart = offsets + (count + 1) * offsetSize - 1;
  int64_t previous = reader->number(offsets, offsetSize);
  if (reader->failed || previous > reader->length) return false;
  for (int64_t index = 1; index <= count; ++index) {
    const int64_t next = reader->number(offsets + index * offsetSize, offsetSize);
    // Descending offsets would give a negative length; equal ones are an empty element and pass.
    if (reader->failed || next > reader->length || next < previous) return false;
    if (!reader->holds(dataStart + previous, next - previous)) return false;
    element(dataStart + previous, next - previous);
    previous = next;
  }
  *position = dataStart + previous;
  return true;
}

// Keeps only the last operand, which is enough because the operators taken here use one number;
// other operators are passed over. When the INDEX holds several Top DICTs they share one dict, so
// later values replace earlier ones.
void parseDict(VKProgramBytes *reader, int64_t offset, int64_t length, TopDict *dict) {
  int64_t operand = 0;
  int64_t position = offset;
  const int64_t end = offset + length;
  while (position < end) {
    const int32_t first = reader->byte(position);
    if (first >= 32 && first <= 246) {
      operand = first - 139;
      position += 1;
    } else if (first >= 247 && first <= 250) {
      // The two-byte form goes on where one byte stops at 107: 247 0 is 108, 250 255 is 1131.
      operand = (first - 247) * 256 + reader->byte(position + 1) + 108;
      position += 2;
    } else if (first >= 251 && first <= 254) {
      operand = -(first - 251) * 256 - reader->byte(position + 1) - 108;
      position += 2;
    } else if (first == 28) {
      operand = reader->uint16(position + 1);
      position += 3;
    } else if (first == 29) {
      operand = static_cast<int32_t>(reader->uint32(position + 1));
      position += 5;
    } else if (first == 30) {
      // A real number: its nibbles run up to one of value 15.
      position += 1;
      while (position < end) {
        const int32_t nibbles = reader->byte(position++);
        if ((nibbles & 0x0F) == 0x0F || (nibbles >> 4) == 0x0F) break;
      }
      operand = 0;
    } else {
      int32_t op = first;
      position += 1;
      if (first == 12) op = kEscapedOperatorBase + reader->byte(position++);
      if (op == kCharsetOperator) {
        dict->charset = operand;
      } else if (op == kEncodingOperator) {
        dict->encoding = operand;
      } else if (op == kGlobalSubrsMarkOperator) {
        dict->globalSubrsMark = true;
      } else if (op == kCharStringsOperator && operand > 1 && operand < reader->length) {
        dict->charStringsSeen = true;
        // The CharStrings INDEX starts with its count. One is taken off for glyph 0, .notdef,
        // which encodings and charsets leave out: a count of 229 gives 228.
        dict->glyphs = reader->uint16(operand) - 1;
        if (dict->glyphs < 0) dict->glyphs = 0;
      }
    }
    if (reader->failed) return;
  }
}

// Reads blocks until their entries account for all glyphs, the program ends or the block limit is
// met. The limit matters because a block without entries uses up no glyphs: a run of zero bytes
// would otherwise add a block for every two bytes.
void readEncoding(VKProgramBytes *reader, VKFontProgramTables *tables, int64_t offset,
                  int64_t glyphs) {
  int64_t position = offset;
  int32_t blocks = 0;
  while (glyphs > 0 && position < reader->length && blocks < kMaximumEncodingBlocks) {
    if (tables->cffEncodings == nullptr) {
      tables->cffEncodings = new VKData(sizeof(VKCFFEncodingBlock), 0, 1, kListGrowStep, true);
    }
    auto *block = static_cast<VKCFFEncodingBlock *>(tables->cffEncodings->appendElements(1, true));
    if (block == nullptr) return;
    ++blocks;
    tables->cffEncodingCount = blocks;
    block->format = reader->byte(position);
    block->entryCount = reader->byte(position + 1);
    position += 2;
    block->entries = new VKData(sizeof(VKCFFRange), 0, block->entryCount + 1, kListGrowStep, true);
    const int32_t format = block->format & 0x0F;
    for (int32_t entry = 0; entry < block->entryCount && !reader->failed; ++entry) {
      auto *range = static_cast<VKCFFRange *>(block->entries->appendElements(1, true));
      if (range == nullptr) return;
      // numberLeft is how many codes follow first: 65 with 25 left covers 65 ... 90 and uses up 26
      // glyphs.
      if (format == 1) {
        range->first = reader->byte(position);
        range->numberLeft = reader->byte(position + 1);
        position += 2;
        glyphs -= range->numberLeft + 1;
      } else if (format == 2) {
        range->first = reader->byte(position);
        range->numberLeft = reader->uint16(position + 1);
        position += 3;
        glyphs -= range->numberLeft + 1;
      } else {
        range->first = reader->byte(position);
        position += 1;
        glyphs -= 1;
      }
    }
    if (reader->failed) return;
  }
}

// Records the charset as ranges in glyph order, starting at glyph 1; format 0 gives a range of one
// for each glyph. An unknown format is stored without ranges, and a list cut off by the program's
// end keeps the ranges read so far.
void readCharset(VKProgramBytes *reader, VKFontProgramTables *tables, int64_t offset,
                 int64_t glyphs) {
  if (offset >= reader->length) return;
  tables->charsetFormat = reader->byte(offset);
  int64_t position = offset + 1;
  auto append = [tables](uint16_t first, uint16_t numberLeft) {
    if (tables->charsetRanges == nullptr) {
      tables->charsetRanges = new VKData(sizeof(VKCFFRange), 0, 16, kListGrowStep, true);
    }
    auto *range = static_cast<VKCFFRange *>(tables->charsetRanges->appendElements(1, true));
    if (range == nullptr) return false;
    *range = {first, numberLeft};
    ++tables->charsetRangeCount;
    return true;
  };
  if (tables->charsetFormat == 0) {
    for (int64_t glyph = 0; glyph < glyphs && reader->holds(position, 2); ++glyph, position += 2) {
      if (!append(reader->uint16(position), 0)) return;
    }
    return;
  }
  if (tables->charsetFormat != 1 && tables->charsetFormat != 2) return;
  const int64_t rangeSize = tables->charsetFormat == 1 ? 3 : 4;
  while (glyphs > 0 && reader->holds(position, rangeSize)) {
    const uint16_t first = reader->uint16(position);
    const uint16_t numberLeft =
        tables->charsetFormat == 1 ? reader->byte(position + 2) : reader->uint16(position + 2);
    if (!append(first, numberLeft)) return;
    glyphs -= numberLeft + 1;
    position += rangeSize;
  }
}

// The flags are set before anything is read, so a program that fails or is stopped halfway is not
// tried again. The order is fixed: each INDEX is found only by reading the one before it, and the
// encoding and charset need the Top DICT's offsets and glyph count.
void readBareCFF(VKFontProgram *program) {
  *program->flags |= kVKProgramExamined | kVKProgramCFFRead;
  VKFontProgramTables *tables = program->tables;
  VKProgramBytes reader{program->bytes, program->length};
  if (stopRequested(program)) return;
  const int32_t major = reader.byte(0);
  const int32_t minor = reader.byte(1);
  const int32_t headerSize = reader.byte(2);
  if (reader.failed || (major != 1 && minor != 0)) return;
  int64_t position = headerSize < 4 ? 4 : headerSize;
  if (stopRequested(program) || !readIndex(&reader, &position, [](int64_t, int64_t) {})) return;
  TopDict dict;
  if (stopRequested(program) || !readIndex(&reader, &position, [&](int64_t offset, int64_t length) {
        parseDict(&reader, offset, length, &dict);
      })) {
    return;
  }
  tables->cffGlyphCount = static_cast<int32_t>(dict.glyphs);
  if (stopRequested(program) || !readIndex(&reader, &position, [](int64_t, int64_t) {})) return;
  if (stopRequested(program)) return;
  // The elements are not used, but a failure here returns before the encoding and charset are
  // read.
  if (dict.globalSubrsMark && !readIndex(&reader, &position, [](int64_t, int64_t) {})) return;
  if (stopRequested(program)) return;
  // 0, the Standard Encoding, sets no flag; 1 is the Expert Encoding; anything larger is an
  // offset.
  if (dict.encoding == 1) {
    tables->cffFlags |= kVKCFFEncodingExpert;
  } else if (dict.encoding > 1) {
    readEncoding(&reader, tables, dict.encoding, dict.glyphs);
  }
  if (stopRequested(program)) return;
  // 0, 1 and 2 are the predefined ISOAdobe, Expert and ExpertSubset charsets, kept as a number in
  // the flags instead of ranges.
  if (dict.charset >= 0 && dict.charset <= 2) {
    tables->cffFlags |= static_cast<uint32_t>(dict.charset) << kVKCFFCharsetShift;
  } else {
    readCharset(&reader, tables, dict.charset, dict.glyphs);
  }
}

bool startsAt(const uint8_t *bytes, int64_t length, int64_t position, std::string_view word) {
  return position >= 0 && position <= length &&
         static_cast<int64_t>(word.size()) <= length - position &&
         std::memcmp(bytes + position, word.data(), word.size()) == 0;
}

// Whether a PostScript token word starts at position: a delimiter or white
// space before and after it, so that "end" does not match inside /endash.
bool tokenAt(const uint8_t *bytes, int64_t length, int64_t position, std::string_view word) {
  const auto delimiter = [](uint8_t byte) {
    return byte <= ' ' || byte == '/' || byte == '[' || byte == ']' || byte == '{' || byte == '}' ||
           byte == '(' || byte == ')' || byte == '<' || byte == '>';
  };
  if (!startsAt(bytes, length, position, word)) return false;
  if (position > 0 && !delimiter(bytes[position - 1])) return false;
  const int64_t after = position + static_cast<int64_t>(word.size());
  return after >= length || delimiter(bytes[after]);
}

// A glyph name's character: the symbol glyph-name table of TeX and symbol
// fonts first, then the caller's mapping (the PDF glyph-name rules with the
// font's family and symbol kind). A caller without a mapping gets the
// standard Macintosh glyph names.
uint16_t glyphNameUnicode(const VKFontProgram *program, const char *name) {
  if (const VKPDFGlyphNameRow *row = VKPDFFindTeXGlyphRow(name)) return row->units[0];
  if (program->glyphNameToUnicode != nullptr)
    return program->glyphNameToUnicode(name, program->glyphNameData);
  for (const VKStandardMacGlyph &glyph : kVKStandardMacGlyphs) {
    // Names with a leading dot, such as .notdef, stand for no character and give 0.
    if (std::strcmp(glyph.name, name) == 0 && glyph.name[0] != '.') return glyph.unicode;
  }
  return 0;
}

}  // namespace

// Tags are listed in both byte orders, so a program is recognised whichever way its first four
// bytes read: 0x00000100 is 0x00010000 reversed, "eurt" is "true". A bare CFF has no tag, so it
// falls to the default, which leaves the kind as the caller set it.
void VKReadCFFProgram(VKFontProgram *program) {
  if ((*program->flags & kVKProgramExamined) != 0 || program->bytes == nullptr ||
      program->length <= 0)
    return;
  VKProgramBytes reader{program->bytes, program->length};
  switch (reader.uint32(0)) {
    case 0x00010000:
    case 0x00000100:
    case VKFileTypeCode("true"):
    case VKFileTypeCode("eurt"):
    case VKFileTypeCode("ttcf"):
    case VKFileTypeCode("fctt"):
      *program->kind = kVKFontKindTrueType;
      VKReadSfntProgram(program);
      return;
    case VKFileTypeCode("typ1"):
    case VKFileTypeCode("1pyt"):
      *program->kind = kVKFontKindType1;
      VKReadSfntProgram(program);
      return;
    case VKFileTypeCode("LWFN"):
    case VKFileTypeCode("NFWL"):
      *program->kind = kVKFontKindLWFN;
      VKReadSfntProgram(program);
      return;
    case VKFileTypeCode("OTTO"):
      *program->kind = kVKFontKindOpenTypeCFF;
      VKReadSfntProgram(program);
      return;
    case VKFileTypeCode("%!PS"):
    case VKFileTypeCode("%!Fo"):
    case VKFileTypeCode("SP!%"):
    case VKFileTypeCode("oF!%"):
      *program->kind = kVKFontKindPS;
      VKReadType1Encoding(program);
      return;
    default:
      readBareCFF(program);
      return;
  }
}

// Collects the "dup code /name put" entries after the first /Encoding, in file order. The flags
// are set even when no /Encoding is found; type1Encoding may then be null although the encoding
// counts as read.
void VKReadType1Encoding(VKFontProgram *program) {
  if ((*program->flags & kVKProgramExamined) != 0 || program->bytes == nullptr ||
      program->length <= 0)
    return;
  *program->flags |= kVKProgramExamined | kVKProgramType1EncodingRead;
  const uint8_t *bytes = program->bytes;
  const int64_t length = program->length;
  int64_t position = 0;
  while (position < length && !startsAt(bytes, length, position, "/Encoding")) ++position;
  if (position >= length) return;
  // Steps over /Encoding and the word after it: the 256 of "256 array", or StandardEncoding, where
  // the "def" that follows ends the loop at once and adds no entries.
  position += 9;
  while (position < length && bytes[position] <= ' ') ++position;
  while (position < length && bytes[position] > ' ') ++position;
  ++position;

  VKFontProgramTables *tables = program->tables;
  if (tables->type1Encoding == nullptr) {
    tables->type1Encoding =
        new VKData(sizeof(VKType1EncodingEntry), 0, 0, kType1EncodingGrowStep, true);
  }
  for (; position < length; ++position) {
    // The array ends with "readonly def", "def" or the dictionary's "end".
    if (tokenAt(bytes, length, position, "end") || tokenAt(bytes, length, position, "def")) return;
    if (!tokenAt(bytes, length, position, "dup")) continue;
    position += 3;
    while (position < length && bytes[position] <= ' ') ++position;
    auto *entry =
        static_cast<VKType1EncodingEntry *>(tables->type1Encoding->appendElements(1, true));
    if (entry == nullptr) return;
    int32_t code = 0;
    while (position < length && bytes[position] > ' ') {
      // Once code reaches 65536 further digits are ignored, so it stays at 655359 or below and
      // cannot overflow.
      if (bytes[position] >= '0' && bytes[position] <= '9' && code < 65536)
        code = code * 10 + (bytes[position] - '0');
      ++position;
    }
    entry->code = static_cast<uint16_t>(code);
    while (position < length && bytes[position] <= ' ') ++position;
    if (position < length && bytes[position] == '/') ++position;
    int32_t nameLength = 0;
    while (position < length && bytes[position] > ' ') {
      // A longer name is cut to leave room for its zero, but the scan still runs to its end.
      if (nameLength < kVKProgramGlyphNameSize - 1)
        entry->glyphName[nameLength++] = static_cast<char>(bytes[position]);
      ++position;
    }
    entry->glyphName[nameLength] = '\0';
    entry->unicode = glyphNameUnicode(program, entry->glyphName);
    if (position >= length) return;
  }
}

// Searches in file order, so of entries with equal codes the first wins, even when its character
// is 0.
int32_t VKType1EncodingUnicode(const VKFontProgramTables *tables, uint16_t flags, uint16_t code) {
  if ((flags & kVKProgramType1EncodingRead) == 0 || tables->type1Encoding == nullptr) return 0;
  const auto *entries =
      reinterpret_cast<const VKType1EncodingEntry *>(tables->type1Encoding->bytes());
  for (int64_t index = 0; index < tables->type1Encoding->count(); ++index) {
    if (entries[index].code == code) return entries[index].unicode;
  }
  // A space without an entry still maps to itself, but only when there is a table; without one the
  // first line has already returned 0.
  return code == 32 ? 32 : 0;
}
