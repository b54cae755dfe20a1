#pragma once

// The languages of a document: the list entry (VKLanguage) and the language
// with its settings (VKLinguistic), both keyed by language number.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKLinguisticRec {
  int32_t number = 0;  // the model's language number
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  char16_t SingleQuotes[2] = {};
  char16_t DoubleQuotes[2] = {};
  VKRef<VKString> PrimaryLanguageName;
  VKRef<VKString> SublanguageName;
  int32_t Id = 0;
  VKRef<VKString> HyphenationVendor;
  int32_t hyphenationVendorCode = 0;
  VKRef<VKString> SpellingVendor;
  int32_t spellingVendorCode = 0;
  // The language's quote text as an InDesign document stores it beside the
  // four quote characters; IDML has no such text.
  VKRef<VKString> quoteText;
  VKRef<VKObject> readerObjects[3];
};

class VKLinguistic : public VKModelObject<VKLinguisticRec> {
 protected:
  ~VKLinguistic() override = default;
};

struct VKLanguageRec {
  int32_t number = 0;  // the model's language number
  VKRef<VKString> Name;
  int32_t values[2] = {};
};

class VKLanguage : public VKModelObject<VKLanguageRec> {
 protected:
  ~VKLanguage() override = default;
};
