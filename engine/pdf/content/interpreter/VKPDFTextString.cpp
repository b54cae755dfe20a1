// String operands of the text operators and the showing of strings: each
// character code becomes one record of the current object's character list.

#include <algorithm>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kTab = 9;
constexpr int64_t kCharacterListGrowth = 64;
// The room a character list starts with: a TJ array shows a few characters
// at a time, and a list made to fit its first string was moved again for
// most of the strings after it.
constexpr int64_t kCharacterListStart = 16;
constexpr double kThousandths = 1000.0;

void removeFirstUnit(VKUniStr1024 *text) {
  if (text->count == 0) return;
  VKUniStrSetChars(text, text->units + 1, text->count - 1);
}

// The lead bytes of two-byte codes in the predefined CMaps that mix one-
// and two-byte codes; the other bytes are codes of their own.
struct MixedWidthCMap {
  const char *nameFragment;
  uint16_t firstLead;
  uint16_t lastLead;
  uint16_t secondFirstLead;
  uint16_t secondLastLead;
};
constexpr MixedWidthCMap kMixedWidthCMaps[] = {
    {"RKSJ", 0x81, 0x9F, 0xE0, 0xFC}, {"EUC", 0x8E, 0x8E, 0xA1, 0xFE}, {"GBK", 0x81, 0xFE, 0, 0},
    {"GBpc", 0x81, 0xFE, 0, 0},       {"UHC", 0x81, 0xFE, 0, 0},       {"KSCpc", 0x81, 0xFE, 0, 0},
    {"B5", 0x81, 0xFE, 0, 0},         {"ETen", 0x81, 0xFE, 0, 0},      {"HK", 0x81, 0xFE, 0, 0},
};

const MixedWidthCMap *mixedWidthCMap(const VKPDFFont *font) {
  if (strncmp(font->encodingName, "Uni", 3) == 0) return nullptr;
  // The identity CMaps, which most two-byte fonts use, hold none of the
  // names: answered before the search, which runs for every string shown.
  if (strcmp(font->encodingName, "Identity-H") == 0 ||
      strcmp(font->encodingName, "Identity-V") == 0)
    return nullptr;
  for (const MixedWidthCMap &cmap : kMixedWidthCMaps) {
    if (strstr(font->encodingName, cmap.nameFragment) != nullptr) return &cmap;
  }
  return nullptr;
}

bool isLeadByte(const MixedWidthCMap &cmap, uint16_t byte) {
  return (byte >= cmap.firstLead && byte <= cmap.lastLead) ||
         (cmap.secondFirstLead != 0 && byte >= cmap.secondFirstLead && byte <= cmap.secondLastLead);
}

// Joins each lead byte with the byte after it; other bytes stay one code.
void combineMixedWidthCodes(const MixedWidthCMap &cmap, VKUniStr1024 *text) {
  uint32_t written = 0;
  for (uint32_t index = 0; index < text->count; ++index) {
    const uint16_t byte = text->units[index];
    if (isLeadByte(cmap, byte) && index + 1 < text->count) {
      text->units[written++] = static_cast<char16_t>(byte * 256 + text->units[++index]);
    } else {
      text->units[written++] = static_cast<char16_t>(byte);
    }
  }
  text->count = written;
  text->units[written] = 0;
}

void setLanguage(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  // The tags' used units only: a whole record is 2 KB, copied for every
  // string shown.
  if (page->reading->languageTag.count > 0) {
    VKUniStrCopy(&object.languageTag, &page->reading->languageTag);
    object.languageNumber = page->reading->languageNumber;
  } else {
    VKUniStrCopy(&object.languageTag, &context->content->interpreter.defaultLanguageTag);
    object.languageNumber = context->content->interpreter.defaultLanguageNumber;
  }
}

}  // namespace

void VKPDFReadStringToken(VKPDFContext *context, VKPDFPage *page) {
  // The bytes as they stand: they are character codes, not text.
  if (VKPDFTokenIs(context, "(")) {
    VKPDFReadLiteralString(context);
  } else {
    VKPDFReadHexString(context);
  }
  const VKPDFFont *font = page->reading->graphicsState.text.currentFont;
  if (font == nullptr) return;
  const MixedWidthCMap *mixed = font->codeBytes == 2 ? mixedWidthCMap(font) : nullptr;
  if (mixed != nullptr) {
    combineMixedWidthCodes(*mixed, &context->token);
  } else {
    VKPDFFontCombineTwoByteCodes(font->codeBytes, &context->token);
  }
}

int32_t VKPDFShowTextString(VKPDFContext *context, VKPDFPage *page, const VKUniStr1024 *text,
                            double adjustment) {
  VKUniStr1024 &actualText = page->reading->actualText;
  if (actualText.count > 0 && actualText.units[0] == kBackspace) return 0;
  VKPDFTextState &state = page->reading->graphicsState.text;
  if (text->count == 0) {
    const double move = adjustment / -kThousandths * state.fontSize;
    state.pendingDisplacement.x += move;
    state.textPoint.x += move;
    return 0;
  }
  setLanguage(context, page);
  VKPDFCurrentObject &object = page->reading->currentObject;
  if (object.characters == nullptr) {
    // Records are zero-filled as they are appended; the spare capacity is
    // never read.
    object.characters = new VKData(sizeof(VKPDFCharacterRecord), 0,
                                   std::max(static_cast<int64_t>(text->count), kCharacterListStart),
                                   kCharacterListGrowth, false);
  }
  const auto language = static_cast<uint16_t>((static_cast<uint32_t>(object.languageNumber) & 0xFF)
                                              << kVKPDFLanguageShift);
  // A text object of many strings grows its list by half at a time: steps of
  // a few dozen records moved a long list again for every few strings. When
  // that room cannot be had the append below still grows by its step.
  object.characters->reserveToAppend(static_cast<int64_t>(text->count));
  // The string's records at once; one by one only where that fails.
  auto *block =
      static_cast<VKPDFCharacterRecord *>(object.characters->appendElements(text->count, true));
  VKPDFCharacterRecord *last = nullptr;
  for (uint32_t index = 0; index < text->count; ++index) {
    auto *record =
        block != nullptr
            ? block + index
            : static_cast<VKPDFCharacterRecord *>(object.characters->appendElements(1, true));
    if (record == nullptr) break;
    const uint16_t code = text->units[index];
    record->code = code;
    if (actualText.count > 0) {
      const char16_t first = actualText.units[0];
      if (first != kTab || code == 32 || code == 3) {
        record->actualTextCharacter = first;
        VKPDFNoteLetterCase(context, page, code);
      }
      removeFirstUnit(&actualText);
    }
    record->language = language;
    last = record;
  }
  if (last != nullptr) last->adjustment = adjustment;
  return 0;
}

void VKPDFFontCombineTwoByteCodes(int32_t codeWidth, VKUniStr1024 *text) {
  if (codeWidth < 2 || text->count == 1 || (text->count % 2) != 0) return;
  const uint32_t count = text->count / 2;
  for (uint32_t index = 0; index < count; ++index) {
    text->units[index] =
        static_cast<char16_t>(text->units[2 * index] * 256 + text->units[2 * index + 1]);
  }
  text->count = count;
  text->units[count] = 0;
}
