// String operands of the text operators and the showing of strings: each
// character code becomes one record of the current object's character list.

#include "engine/foundation/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/content/text/VKPDFLetterCaseStandIn.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPageLoop.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kTab = 9;
constexpr int64_t kCharacterListGrowth = 64;
constexpr double kThousandths = 1000.0;

void removeFirstUnit(VKUniStr1024 *text) {
  if (text->count == 0) return;
  VKUniStrSetChars(text, text->units + 1, text->count - 1);
}

void setLanguage(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = page->currentObject;
  if (page->languageTag.count > 0) {
    object.languageTag = page->languageTag;
    object.languageNumber = page->languageNumber;
  } else {
    object.languageTag = context->interpreter.defaultLanguageTag;
    object.languageNumber = context->interpreter.defaultLanguageNumber;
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
  const VKPDFFont *font = page->graphicsState.text.currentFont;
  if (font != nullptr) VKPDFFontCombineTwoByteCodes(font->codeBytes, &context->token);
}

int32_t VKPDFShowTextString(VKPDFContext *context, VKPDFPage *page, const VKUniStr1024 *text,
                            double adjustment) {
  VKUniStr1024 &actualText = page->actualText;
  if (actualText.count > 0 && actualText.units[0] == kBackspace) return 0;
  VKPDFTextState &state = page->graphicsState.text;
  if (text->count == 0) {
    const double move = adjustment / -kThousandths * state.fontSize;
    state.pendingDisplacement.x += move;
    state.textPoint.x += move;
    return 0;
  }
  setLanguage(context, page);
  VKPDFCurrentObject &object = page->currentObject;
  if (object.characters == nullptr) {
    object.characters = new VKData(sizeof(VKPDFCharacterRecord), 0,
                                   static_cast<int64_t>(text->count) + kCharacterListGrowth,
                                   kCharacterListGrowth, true);
  }
  const auto language =
      static_cast<uint16_t>((static_cast<uint32_t>(object.languageNumber) & 0xFF)
                            << kVKPDFLanguageShift);
  VKPDFCharacterRecord *last = nullptr;
  for (uint32_t index = 0; index < text->count; ++index) {
    auto *record = static_cast<VKPDFCharacterRecord *>(object.characters->appendElements(1, true));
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
