/*
 * Stores the document's language tag in the reading context and carries it over to the model's
 * data record. The tag is kept as text first; then, if the document has a record, it is resolved
 * through a region code to a language number. Arabic and Hebrew also set a script flag and apply
 * the right-to-left defaults.
 */
#include "engine/pdf/file/document/VKPDFDocumentLanguage.h"

#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/defaults/VKLocaleRegion.h"
#include "engine/model/defaults/VKRightToLeftDefaults.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// Script bits of the document flag word.
constexpr uint32_t kArabicDocument = 1u << 20;
constexpr uint32_t kHebrewDocument = 1u << 23;

}  // namespace

void VKPDFSetDocumentLanguage(VKPDFContext *context, const VKUniStr1024 *tag) {
  // The record holds a short language tag; a longer value is cut.
  VKUniStr32Copy(&context->languageText, tag);
  // Without a record only the text is kept, and languageNumber is left as it was.
  if (context->owner == nullptr || context->owner->dataRec == nullptr) return;
  VKPDFAwaitModel(context);
  VKDocumentDataRec *record = context->owner->dataRec;
  char text[4 * 1024 + 1];
  // The lookup uses the full tag, not the copy cut for the context.
  VKCStringFromUniStr(text, tag);
  context->languageNumber = VKLanguageForRegionCode(VKRegionCodeForLocaleTag(record, text));
  record->languageNumber = context->languageNumber;
  if (context->languageNumber == kVKLanguageNumberArabic) {
    record->documentFlags |= kArabicDocument;
    VKApplyRightToLeftDefaults(record);
  } else if (context->languageNumber == kVKLanguageNumberHebrew) {
    record->documentFlags |= kHebrewDocument;
    VKApplyRightToLeftDefaults(record);
  }
}
