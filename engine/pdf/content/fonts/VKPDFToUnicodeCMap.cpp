/*
 * Turns a font's ToUnicode stream into two lists on the font, one of single codes and one of code
 * ranges, and answers which entry holds a code. VKPDFReadToUnicodeCMap reads the stream
 * dictionary, opens the stream and runs parseProgram, whose section readers append to the lists.
 * Repeated mappings to the space are then replaced, and a constant shift between letter codes and
 * their characters is marked. VKPDFIndexToUnicode is to be called after the lists are filled;
 * VKPDFFindToUnicodeEntry uses that index while its counts match the lists and otherwise scans
 * them.
 */
#include "engine/pdf/content/fonts/VKPDFToUnicodeCMap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <queue>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontEncoding.h"
#include "engine/pdf/content/fonts/VKPDFFontStreamDictionary.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

namespace {

constexpr int64_t kListGrowStep = 64;
// Room made for a section whose count is missing or implausible.
constexpr int32_t kMaximumSectionCapacity = 10000;
// Wider codespace codes are ignored rather than cut down to this number.
constexpr int32_t kMaximumCodespaceDigits = 12;
constexpr uint16_t kReplacementCharacter = 0xFFFD;
constexpr uint16_t kByteOrderMark = 0xFEFF;
constexpr uint16_t kZeroWidthSpace = 0x200B;
constexpr uint16_t kSpace = 0x20;
constexpr uint16_t kFullStop = 0x2E;

// Lives for one parseProgram call and carries counts between sections: a map may hold several
// bfchar and bfrange sections, and the space totals run over all of them.
struct ParseState {
  int32_t sectionCount = 0;  // the number before a "begin..." keyword
  int32_t charSpaces = 0;    // bfchar mappings sent to the space
  int32_t rangeSpaces = 0;   // bfrange mappings sent to the space
  bool ignoreSystemInfo = false;
};

// The second unit must be zero too, so a value such as a space followed by a letter is not taken
// for a space.
bool isSpaceValue(const VKPDFUnicodeValue &value) {
  return value.units[0] == kSpace && value.units[1] == 0;
}

bool isAsciiLetter(uint16_t unit) {
  return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

// ASCII letters and the codes 192 to 254, the only codes that take part in the case-shift test.
bool isLetterCode(int32_t code) {
  return (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || (code >= 192 && code <= 254);
}

// The destination string operand after its "<" token, as at most the units
// a value holds.
VKPDFUnicodeValue readDestination(VKPDFContext *context) {
  // The value starts as zeros, so units the string does not fill read as the end of the text.
  VKPDFReadStringOperand(context);
  VKPDFUnicodeValue value = {};
  VKPDFTokenToCodes(context, value.units, kVKPDFUnicodeValueUnits);
  return value;
}

// A source code after its "<" token: its bytes and packed value; false for a
// code of more than two bytes, which no 16-bit code can hold.
bool readSource(VKPDFContext *context, int32_t *length, uint16_t *code, uint8_t *firstByte) {
  VKPDFScanHexString(context);
  const VKUniStr1024 &token = context->token;
  *length = static_cast<int32_t>(token.count);
  *firstByte = token.count > 0 ? static_cast<uint8_t>(token.units[0]) : 0;
  // The length and first byte are set even here, but the code is left alone; callers start it at 0
  // and must not use it after false.
  if (token.count > 2) return false;
  // The first byte is the high one: <0141> becomes 0x0141, which is 321. An empty string gives
  // code 0 and length 0.
  uint32_t packed = 0;
  for (uint32_t index = 0; index < token.count; ++index)
    packed = (packed << 8) + (token.units[index] & 0xFF);
  *code = static_cast<uint16_t>(packed);
  return true;
}

// Width in bytes to record for the font's codes. Once the font is known to use one byte, a
// two-byte code with a zero high byte counts as one: with codeBytes 1, <0041> gives 1 but <0141>
// gives 2. While codeBytes is still 0 the written length is taken as it is.
int32_t candidateWidth(const VKPDFFont *font, int32_t length, uint8_t firstByte) {
  if (font->codeBytes != 0 && font->codeBytes != length && length == 2 && firstByte == 0) return 1;
  return length;
}

// The count comes from the file, so it is held between 1 and the maximum before room is made. It
// sets only the starting capacity; the list still grows as entries are appended.
VKData *makeList(int64_t elementSize, int32_t count) {
  const int32_t capacity = std::clamp(count, 1, kMaximumSectionCapacity);
  return new VKData(elementSize, 0, capacity, kListGrowStep, true);
}

// Normalises a bfchar value in place before it is stored. A value that starts with an ASCII letter
// or a character from 256 up keeps all its units, so a ligature mapped to "fi" stays whole, while
// "1/2" is cut to "1".
void tidyCharValue(VKPDFUnicodeValue *value) {
  uint16_t *units = value->units;
  // This comes before the test below: the zero-width space is above 255, so the units after it are
  // kept.
  if (units[0] == kByteOrderMark) units[0] = kZeroWidthSpace;
  if (units[0] >= 256 || isAsciiLetter(units[0])) return;
  // An ellipsis written as three full stops keeps them; other values of a
  // control or Latin-1 character keep that character alone.
  const bool ellipsis = units[0] == kFullStop && units[1] == kFullStop && units[2] == kFullStop;
  std::fill(units + (ellipsis ? 3 : 1), units + kVKPDFUnicodeValueUnits, uint16_t{0});
}

// Keeps the widest code seen, in hex digits: <0000> counts as 4, a code of two bytes. Both ends of
// a range are measured alike, and the values themselves are not stored.
void readCodespaceRanges(VKPDFContext *context, VKPDFFont *font) {
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "endcodespacerange")) return;
    if (!VKPDFTokenIs(context, "<")) continue;
    // Line breaks and blanks inside the hex string are no digits: a code
    // written across lines keeps its width.
    int32_t digits = 0;
    while (!VKPDFInputExhausted(context) && VKPDFPeekChar(context) != '>') {
      const uint8_t byte = VKPDFNextChar(context);
      if (byte > ' ') ++digits;
    }
    // Takes the closing ">" so that the next token starts after the string.
    if (!VKPDFInputExhausted(context)) VKPDFNextChar(context);
    if (digits > font->codespaceDigits && digits <= kMaximumCodespaceDigits)
      font->codespaceDigits = digits;
  }
}

// Reads pairs of source code and destination up to "endbfchar" and appends one entry for each
// usable pair. Duplicates are kept here; the look-up settles them in favour of the earliest entry.
void readCharMappings(VKPDFContext *context, VKPDFFont *font, ParseState *state) {
  // A later section finds the list already made and appends to it, so this section's count matters
  // only for the first.
  if (font->toUnicodeChars == nullptr)
    font->toUnicodeChars = makeList(sizeof(VKPDFToUnicodeChar), state->sectionCount);
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "endbfchar")) return;
    if (!VKPDFTokenIs(context, "<")) continue;
    int32_t length = 0;
    uint16_t code = 0;
    uint8_t firstByte = 0;
    const bool usable = readSource(context, &length, &code, &firstByte);
    VKPDFNextToken(context);
    if (!VKPDFTokenIs(context, "<")) continue;
    VKPDFUnicodeValue value = readDestination(context);
    // The destination is read before an unusable code is dropped; otherwise its string would be
    // taken for the source code of the next pair.
    if (!usable) continue;
    int32_t candidate = candidateWidth(font, length, firstByte);
    // A two-byte code that maps only to U+FFFD does not widen a font known to use one-byte codes.
    if (font->codeBytes != 0 && font->codeBytes != candidate && candidate == 2 &&
        value.units[0] == kReplacementCharacter) {
      candidate = 1;
    }
    font->codeBytes = candidate;
    // Tidying goes before the space test: a value of a space followed by other units is cut to the
    // space alone and so counts as one.
    tidyCharValue(&value);
    auto *entry = static_cast<VKPDFToUnicodeChar *>(font->toUnicodeChars->appendElements(1, true));
    if (entry == nullptr) return;
    entry->code = code;
    entry->unicode = value;
    if (isSpaceValue(value)) {
      // With several codes for the space the last one read stays here, and the counter lets
      // parseProgram notice the repetition.
      font->spaceCode = code;
      ++state->charSpaces;
    }
  }
}

// Reads triples of first code, last code and destination up to "endbfrange". The destination is
// either one string, the text of the first code, or an array in brackets with one string for each
// code in turn.
void readRangeMappings(VKPDFContext *context, VKPDFFont *font, ParseState *state) {
  if (font->toUnicodeRanges == nullptr) {
    font->toUnicodeRanges = makeList(sizeof(VKPDFToUnicodeRange), state->sectionCount);
  }
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "endbfrange")) return;
    if (!VKPDFTokenIs(context, "<")) continue;
    int32_t length = 0;
    uint16_t first = 0;
    uint8_t firstByte = 0;
    bool usable = readSource(context, &length, &first, &firstByte);
    if (usable) font->codeBytes = candidateWidth(font, length, firstByte);
    VKPDFNextToken(context);
    if (!VKPDFTokenIs(context, "<")) continue;
    int32_t lastLength = 0;
    uint16_t last = 0;
    uint8_t lastFirstByte = 0;
    // readSource stands on the left of the && so that the last code is consumed even when the
    // first was unusable; swapped, the tokens would fall out of step.
    usable = readSource(context, &lastLength, &last, &lastFirstByte) && usable;

    // Stays null for an unusable range, whose destination is still read but stored nowhere. The
    // pointer holds until the end of this turn because nothing else is appended to the range list
    // meanwhile.
    VKPDFToUnicodeRange *entry = nullptr;
    if (usable) {
      entry = static_cast<VKPDFToUnicodeRange *>(font->toUnicodeRanges->appendElements(1, true));
      if (entry == nullptr) return;
      entry->first = first;
      entry->last = last;
    }
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      // The range entry holds this list from here on; no list is made for an unusable range, so
      // none is left without a holder.
      VKData *values = usable ? makeList(sizeof(VKPDFUnicodeValue), state->sectionCount) : nullptr;
      if (entry != nullptr) {
        entry->arrayFlag = 1;
        entry->values = values;
      }
      int32_t index = 0;
      while (VKPDFAtEnd(context) == 0) {
        VKPDFNextToken(context);
        if (VKPDFTokenIs(context, "]")) break;
        if (!VKPDFTokenIs(context, "<")) continue;
        const VKPDFUnicodeValue value = readDestination(context);
        // Elements of an unusable range are still consumed up to the closing bracket.
        if (values == nullptr) continue;
        auto *slot = static_cast<VKPDFUnicodeValue *>(values->appendElements(1, true));
        if (slot == nullptr) break;
        *slot = value;
        if (isSpaceValue(value)) {
          // The element's place gives its code: in a range from 0x20, a space at index 3 belongs
          // to 0x23.
          font->spaceCode = first + index;
          ++state->rangeSpaces;
        }
        ++index;
      }
    } else if (VKPDFTokenIs(context, "<")) {
      const VKPDFUnicodeValue value = readDestination(context);
      if (entry == nullptr) continue;
      entry->unicode = value;
      // Only the first code has this value, so a range counts as one space however many codes it
      // spans.
      if (isSpaceValue(value)) {
        font->spaceCode = first;
        ++state->rangeSpaces;
      }
    }
  }
}

// Puts U+FFFD in place of each value that is a lone space, in the single codes, the ranges and the
// arrays of ranges, and flags the font. Entries stay where they are and keep their codes, so list
// counts and entry numbers do not change.
void makeSpacesUnusable(VKPDFFont *font) {
  font->stateFlags |= kVKPDFFontSpacesUnusable;
  const VKPDFUnicodeValue replacement = {{kReplacementCharacter, 0, 0, 0}};
  if (font->toUnicodeChars != nullptr) {
    auto *chars = reinterpret_cast<VKPDFToUnicodeChar *>(font->toUnicodeChars->bytes());
    for (int64_t index = 0; index < font->toUnicodeChars->count(); ++index) {
      if (isSpaceValue(chars[index].unicode)) chars[index].unicode = replacement;
    }
  }
  if (font->toUnicodeRanges == nullptr) return;
  auto *ranges = reinterpret_cast<VKPDFToUnicodeRange *>(font->toUnicodeRanges->bytes());
  for (int64_t index = 0; index < font->toUnicodeRanges->count(); ++index) {
    VKPDFToUnicodeRange &range = ranges[index];
    if (range.arrayFlag == 0) {
      if (isSpaceValue(range.unicode)) range.unicode = replacement;
      continue;
    }
    if (range.values == nullptr) continue;
    auto *values = reinterpret_cast<VKPDFUnicodeValue *>(range.values->bytes());
    for (int64_t element = 0; element < range.values->count(); ++element) {
      if (isSpaceValue(values[element])) values[element] = replacement;
    }
  }
}

// Runs the CMap program token by token and acts only on the keywords it knows. Text that opens
// with neither of the two accepted tokens is left unread, and the font keeps what the stream
// dictionary gave it.
void parseProgram(VKPDFContext *context, VKPDFFont *font) {
  ParseState state;
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "%!PS-Adobe-3.0")) {
    state.ignoreSystemInfo = true;
    VKPDFSkipComment(context);
  } else if (!VKPDFTokenIs(context, "/CIDInit")) {
    return;
  }
  int32_t depth = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, "begin")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "end")) {
      // The usual program opens two dictionaries: the first "end" takes the depth from 2 to 1 and
      // reading goes on, the second takes it to 0 and stops.
      if (--depth < 1) break;
    } else if (VKPDFTokenIs(context, "CIDSystemInfo") || VKPDFTokenIs(context, "/CIDSystemInfo")) {
      // When ignored, the key alone is passed over, and the registry, ordering and supplement
      // inside it are picked up by the branches below as they come.
      if (!state.ignoreSystemInfo) VKPDFReadCIDSystemInfo(context, font);
    } else if (VKPDFTokenIs(context, "/CMapName")) {
      VKPDFNextToken(context);
      VKPDFTokenNameText(context, font->cmapName, kVKPDFFontTextSize);
    } else if (VKPDFTokenIs(context, "/CMapType")) {
      font->cmapType = VKPDFReadInteger(context);
    } else if (VKPDFTokenIs(context, "/CMapVersion")) {
      font->cmapVersion = VKPDFReadInteger(context);
    } else if (VKPDFTokenIs(context, "/Registry") || VKPDFTokenIs(context, "/Ordering")) {
      // The field is chosen before the string is read, since reading replaces the token that the
      // choice depends on.
      char *field = VKPDFTokenIs(context, "/Registry") ? font->registry : font->ordering;
      VKPDFReadTextString(context, 0, 0);
      VKPDFTokenNameText(context, field, kVKPDFFontTextSize);
    } else if (VKPDFTokenIs(context, "/Supplement")) {
      font->supplement = VKPDFReadInteger(context);
    } else if (VKPDFTokenIsNumber(context)) {
      // A number may be the count of a section, so it is kept and the next token is looked at. In
      // "12 dict begin" the 12 is stored, "dict" is dropped and "begin" still reaches the depth
      // count.
      VKUniStrToInt(&context->token, &state.sectionCount);
      VKPDFNextToken(context);
      if (VKPDFTokenIs(context, "begincodespacerange")) {
        readCodespaceRanges(context, font);
      } else if (VKPDFTokenIs(context, "beginbfchar")) {
        readCharMappings(context, font, &state);
      } else if (VKPDFTokenIs(context, "beginbfrange")) {
        readRangeMappings(context, font, &state);
      }
    }
  }
  // The two totals are tested apart: one space among the single codes and one among the ranges is
  // accepted, two in either list are not. Maps from the producer named here keep their spaces.
  if ((state.charSpaces > 1 || state.rangeSpaces > 1) &&
      context->producerCode != kVKPDFProducerFigma) {
    makeSpacesUnusable(font);
  }
  VKPDFDetectCaseShift(context, font);
}

// Offsets other than 32 and -32 set no mark, and marks already set are not cleared.
void setCaseMarks(VKPDFFont *font, int32_t offset) {
  if (offset == 32) font->stateFlags |= kVKPDFFontCaseShiftUp;
  if (offset == -32) font->stateFlags |= kVKPDFFontCaseShiftDown;
}

}  // namespace

// Reads the dictionary of the stream first, then its program; values in the program, such as the
// map's name, replace those from the dictionary. The lists are only appended to, and the index is
// not made here.
void VKPDFReadToUnicodeCMap(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *font = static_cast<VKPDFFont *>(data);
  if (!VKPDFPushReference(context, ref)) {
    // The reference is popped after a failed push as well, so both ways out of the function end
    // with the same call.
    VKPDFPopReference(context, ref);
    return;
  }
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  int64_t length = 0;
  const bool atData =
      VKPDFWalkToStreamData(context, ref, &stream, &length, [font](VKPDFContext *reading) {
        if (VKPDFTokenIs(reading, "/Type") || VKPDFTokenIs(reading, "/Subtype")) {
          // Read only to get past the value; the type has no effect on the font.
          VKPDFReadValueToken(reading);
        } else if (VKPDFTokenIs(reading, "/WMode")) {
          // The lowest bit alone decides, so 1 and 3 both mean vertical writing.
          if ((VKPDFReadInteger(reading) & 1) != 0) font->stateFlags |= kVKPDFFontVerticalWriting;
        } else if (VKPDFTokenIs(reading, "/UseCMap")) {
          VKPDFReadTextString(reading, 0, 0);
          VKPDFTokenNameText(reading, font->useCMapName, kVKPDFFontTextSize);
        } else if (VKPDFTokenIs(reading, "/CMapName")) {
          VKPDFNextToken(reading);
          VKPDFTokenNameText(reading, font->cmapName, kVKPDFFontTextSize);
        } else if (VKPDFTokenIs(reading, "/CIDSystemInfo") ||
                   VKPDFTokenIs(reading, "CIDSystemInfo")) {
          VKPDFReadCIDSystemInfo(reading, font);
        } else {
          // Tells the walker that the key was not handled here; the branches above have consumed
          // their values and return true.
          return false;
        }
        return true;
      });
  if (atData && length >= 0) {
    if (ref != nullptr) {
      // The stream carries the number and generation of its object for decryption; without a
      // reference it keeps its initial values.
      stream.decryptionNumber = ref->number;
      stream.decryptionGeneration = ref->generation;
    }
    // An error met while opening or parsing the map is undone afterwards: the context goes on with
    // the code it had, and the font with the mappings read so far.
    const int32_t savedError = context->errorCode;
    if (VKPDFOpenStream(context, &stream, length, VKPDFTell(context), 1) == 0) {
      parseProgram(context, font);
      VKPDFCloseStream(context, &stream);
    }
    context->errorCode = savedError;
  }
  VKPDFPopReference(context, ref);
}

// Looks for one common difference between letter codes and their single-unit characters: codes 65
// and 66 mapped to 97 and 98 give 32. The single codes are asked first, and the ranges only when
// those settle on no shift.
void VKPDFDetectCaseShift(VKPDFContext *, VKPDFFont *font) {
  int32_t offset = 0;
  if (font->toUnicodeChars != nullptr) {
    const auto *chars = reinterpret_cast<const VKPDFToUnicodeChar *>(font->toUnicodeChars->bytes());
    for (int64_t index = 0; index < font->toUnicodeChars->count(); ++index) {
      const VKPDFToUnicodeChar &entry = chars[index];
      // Values of several units say nothing about case and are passed over, as are codes outside
      // the letters.
      if (entry.unicode.units[1] != 0 || !isLetterCode(entry.code)) continue;
      const int32_t difference = entry.unicode.units[0] - entry.code;
      if (offset == 0) {
        offset = difference;
      } else if (difference != 0 && difference != offset) {
        offset = 0;
        break;
      }
    }
  }
  setCaseMarks(font, offset);
  if (offset != 0 || font->toUnicodeRanges == nullptr) return;
  const auto *ranges =
      reinterpret_cast<const VKPDFToUnicodeRange *>(font->toUnicodeRanges->bytes());
  for (int64_t index = 0; index < font->toUnicodeRanges->count(); ++index) {
    const VKPDFToUnicodeRange &range = ranges[index];
    // A range is judged by its first code alone, with the first element standing for an array:
    // <41> to <5A> mapped to "a" gives 97 - 65 = 32.
    VKPDFUnicodeValue value = range.unicode;
    if (range.arrayFlag != 0) {
      if (range.values == nullptr || range.values->count() == 0) continue;
      value = *reinterpret_cast<const VKPDFUnicodeValue *>(range.values->bytes());
    }
    if (value.units[1] != 0 || !isLetterCode(range.first)) continue;
    const int32_t difference = value.units[0] - range.first;
    if (offset == 0) {
      offset = difference;
      continue;
    }
    // Once a shift is found, an unshifted plain range is let pass, but an unshifted array counts
    // as a contradiction.
    if (difference == offset || (range.arrayFlag == 0 && difference == 0)) continue;
    offset = 0;
    break;
  }
  setCaseMarks(font, offset);
}

// Both lists by code: the bfchar codes with their first entry, and the codes
// the bfrange entries cover cut into spans, each with the first entry that
// holds it. counts the lists had when it was made.
struct VKPDFToUnicodeIndex {
  struct Code {
    uint16_t code;
    int64_t entry;
  };
  struct Span {
    int32_t first;
    int32_t last;
    int64_t entry;
  };
  // The look-up compares both counts with the lists, so entries appended later make it scan
  // instead of missing them. Codes changed in place leave the counts equal, so such a change needs
  // a new index.
  int64_t charCount = 0;
  int64_t rangeCount = 0;
  std::vector<Code> chars;  // ascending codes, each once
  std::vector<Span> spans;  // ascending, apart
  // Both lists again as one slot a code from tableFirst on, where the codes
  // they hold lie close enough together: a glyph's look-up reads one slot
  // instead of searching both lists. A slot holds a bfchar entry as entry
  // + 1, a bfrange entry as -(entry + 1), and 0 for no entry. Empty when
  // the codes lie too far apart.
  int32_t tableFirst = 0;
  // With tableFirst 32, code 65 reads slot 33; a 5 there names bfchar entry 4, and a -5 names
  // bfrange entry 4.
  std::vector<int32_t> byCode;
};

namespace {

constexpr int32_t kLastCode = 0xFFFF;

const VKPDFToUnicodeChar *charEntries(const VKPDFFont *font) {
  return reinterpret_cast<const VKPDFToUnicodeChar *>(font->toUnicodeChars->bytes());
}

const VKPDFToUnicodeRange *rangeEntries(const VKPDFFont *font) {
  return reinterpret_cast<const VKPDFToUnicodeRange *>(font->toUnicodeRanges->bytes());
}

// A list that was never made counts as empty, which lets the callers skip a null test of their
// own.
int64_t countOf(const VKData *list) { return list != nullptr ? list->count() : 0; }

void indexChars(const VKPDFFont *font, VKPDFToUnicodeIndex *index) {
  const int64_t count = countOf(font->toUnicodeChars);
  index->chars.reserve(static_cast<size_t>(count));
  for (int64_t entry = 0; entry < count; ++entry)
    index->chars.push_back({charEntries(font)[entry].code, entry});
  // The earliest entry of a code comes first and stays.
  std::stable_sort(index->chars.begin(), index->chars.end(),
                   [](const auto &a, const auto &b) { return a.code < b.code; });
  index->chars.erase(std::unique(index->chars.begin(), index->chars.end(),
                                 [](const auto &a, const auto &b) { return a.code == b.code; }),
                     index->chars.end());
}

// Walks the codes from span start to span start, keeping the entries that
// hold the code in a queue by entry number: the least is the code's entry.
void indexRanges(const VKPDFFont *font, VKPDFToUnicodeIndex *index) {
  const int64_t count = countOf(font->toUnicodeRanges);
  const VKPDFToUnicodeRange *ranges = count > 0 ? rangeEntries(font) : nullptr;
  std::vector<int64_t> byFirst;
  std::vector<int32_t> starts;
  for (int64_t entry = 0; entry < count; ++entry) {
    const int32_t first = std::max(ranges[entry].first, 0);
    const int32_t last = std::min(ranges[entry].last, kLastCode);
    // A range that is reversed, or empty after the limits are applied, holds no code and gets no
    // span.
    if (first > last) continue;
    byFirst.push_back(entry);
    starts.push_back(first);
    // One past the end is where the winner may change; for 0xFFFF this is 0x10000, so the starts
    // need more than 16 bits.
    starts.push_back(last + 1);
  }
  const auto firstOf = [ranges](int64_t entry) { return std::max(ranges[entry].first, 0); };
  std::stable_sort(byFirst.begin(), byFirst.end(),
                   [&](int64_t a, int64_t b) { return firstOf(a) < firstOf(b); });
  std::sort(starts.begin(), starts.end());
  // Without equal starts no span can come out empty.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> holding;
  size_t next = 0;
  // The last start only closes the span before it, so the loop stops one short.
  for (size_t step = 0; step + 1 < starts.size(); ++step) {
    const int32_t first = starts[step];
    while (next < byFirst.size() && firstOf(byFirst[next]) <= first) holding.push(byFirst[next++]);
    // Ended entries are removed only when they reach the top; one lying deeper does no harm, since
    // only the top is read.
    while (!holding.empty() && std::min(ranges[holding.top()].last, kLastCode) < first)
      holding.pop();
    // No range holds these codes: a gap between spans.
    if (holding.empty()) continue;
    const int32_t last = starts[step + 1] - 1;
    const int64_t entry = holding.top();
    // A start of a later entry does not split the span of an earlier one that goes on through it.
    if (!index->spans.empty() && index->spans.back().entry == entry &&
        index->spans.back().last + 1 == first) {
      index->spans.back().last = last;
    } else {
      index->spans.push_back({first, last, entry});
    }
  }
}

// The most codes the slot table covers: 64 KB a font at most. Past the
// codes of one byte, a quarter of its slots at least must hold an entry, so
// that a font with a few codes far apart takes no large table.
constexpr int32_t kMostTableCodes = 1 << 14;
// Up to this width a table is made however few codes are mapped.
constexpr int32_t kOneByteCodes = 256;
// Beyond one byte, a width of 300 needs at least 75 mapped codes: with 70 the limit is 4 * 70 =
// 280 and no table is made.
constexpr int64_t kSlotsPerMappedCode = 4;

void tableCodes(VKPDFToUnicodeIndex *index) {
  if (index->chars.empty() && index->spans.empty()) return;
  // Entries are kept as 32-bit slots.
  if (index->charCount >= INT32_MAX || index->rangeCount >= INT32_MAX) return;
  // The limits start crossed over, so whichever list has codes replaces them.
  int32_t lowest = kLastCode;
  int32_t highest = 0;
  if (!index->chars.empty()) {
    lowest = index->chars.front().code;
    highest = index->chars.back().code;
  }
  if (!index->spans.empty()) {
    lowest = std::min(lowest, index->spans.front().first);
    highest = std::max(highest, index->spans.back().last);
  }
  const int32_t width = highest - lowest + 1;
  int64_t mapped = static_cast<int64_t>(index->chars.size());
  // A code found in both lists is counted twice, so the share of filled slots is an estimate from
  // above.
  for (const auto &span : index->spans) mapped += span.last - span.first + 1;
  if (width > kMostTableCodes || (width > kOneByteCodes && width > kSlotsPerMappedCode * mapped))
    return;
  index->tableFirst = lowest;
  index->byCode.assign(static_cast<size_t>(width), 0);
  // The ranges are entered first because the single codes written after them must overwrite their
  // slots.
  for (const auto &span : index->spans) {
    for (int32_t code = span.first; code <= span.last; ++code)
      index->byCode[static_cast<size_t>(code - lowest)] = -static_cast<int32_t>(span.entry + 1);
  }
  // A bfchar entry goes before any bfrange entry of its code.
  for (const auto &chr : index->chars)
    index->byCode[static_cast<size_t>(chr.code - lowest)] = static_cast<int32_t>(chr.entry + 1);
}

}  // namespace

void VKPDFIndexToUnicode(VKPDFFont *font) {
  if (font == nullptr) return;
  // The old index goes first: nothing leaks on a second call, and if no new one can be made,
  // look-ups scan the lists.
  VKPDFReleaseToUnicodeIndex(font);
  auto *index = new (std::nothrow) VKPDFToUnicodeIndex();
  if (index == nullptr) return;
  // The counts must be set before tableCodes, which tests them against the size of a slot.
  index->charCount = countOf(font->toUnicodeChars);
  index->rangeCount = countOf(font->toUnicodeRanges);
  indexChars(font, index);
  indexRanges(font, index);
  tableCodes(index);
  font->toUnicodeIndex = index;
}

void VKPDFReleaseToUnicodeIndex(VKPDFFont *font) {
  if (font == nullptr) return;
  delete font->toUnicodeIndex;
  // Without an index look-ups scan the lists, and a second release finds nothing to delete.
  font->toUnicodeIndex = nullptr;
}

// The table, the sorted lists and the plain scan give the same answer by the same rule: a single
// code goes before a range, and an earlier entry before a later one.
VKPDFToUnicodeEntry VKPDFFindToUnicodeEntry(const VKPDFFont *font, uint16_t code) {
  VKPDFToUnicodeEntry found;
  if (font == nullptr) return found;
  const VKPDFToUnicodeIndex *index = font->toUnicodeIndex;
  if (index != nullptr && index->charCount == countOf(font->toUnicodeChars) &&
      index->rangeCount == countOf(font->toUnicodeRanges)) {
    if (!index->byCode.empty()) {
      const int64_t at = static_cast<int64_t>(code) - index->tableFirst;
      // The table runs from the lowest to the highest mapped code, so a code outside it has no
      // entry and the lists need no search.
      if (at < 0 || at >= static_cast<int64_t>(index->byCode.size())) return found;
      const int32_t slot = index->byCode[static_cast<size_t>(at)];
      if (slot > 0) found.charIndex = slot - 1;
      if (slot < 0) found.rangeIndex = -static_cast<int64_t>(slot) - 1;
      return found;
    }
    const auto chr = std::lower_bound(index->chars.begin(), index->chars.end(), code,
                                      [](const auto &item, uint16_t c) { return item.code < c; });
    if (chr != index->chars.end() && chr->code == code) {
      found.charIndex = chr->entry;
      return found;
    }
    // Finds the first span that starts after the code. Spans do not overlap, so only the one
    // before it can hold the code, and its end is then tested.
    const auto span = std::upper_bound(index->spans.begin(), index->spans.end(), code,
                                       [](int32_t c, const auto &item) { return c < item.first; });
    if (span != index->spans.begin() && code <= std::prev(span)->last)
      found.rangeIndex = std::prev(span)->entry;
    return found;
  }
  // Reached without an index or with one whose counts no longer match; the first hit is returned.
  for (int64_t entry = 0; entry < countOf(font->toUnicodeChars); ++entry) {
    if (charEntries(font)[entry].code == code) {
      found.charIndex = entry;
      return found;
    }
  }
  for (int64_t entry = 0; entry < countOf(font->toUnicodeRanges); ++entry) {
    const VKPDFToUnicodeRange &range = rangeEntries(font)[entry];
    if (code >= range.first && code <= range.last) {
      found.rangeIndex = entry;
      return found;
    }
  }
  return found;
}
