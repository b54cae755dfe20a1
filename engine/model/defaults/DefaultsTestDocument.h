#pragma once

// A document data record for the tests of the new-document defaults, with
// the language type set for the test's scope.

#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocumentData.h"

class DefaultsTestDocument {
 public:
  explicit DefaultsTestDocument(int32_t languageType = kVKLanguageEnglish)
      : savedLanguageType_(VKLanguageType()) {
    VKSetLanguageType(languageType);
  }
  DefaultsTestDocument(const DefaultsTestDocument &) = delete;
  DefaultsTestDocument &operator=(const DefaultsTestDocument &) = delete;
  ~DefaultsTestDocument() {
    VKReleaseDocumentDataObjects(rec);
    data_->release();
    VKSetLanguageType(savedLanguageType_);
  }

 private:
  VKDocumentData *data_ = new VKDocumentData();

 public:
  VKDocumentDataRec *const rec = data_->record();

 private:
  int32_t savedLanguageType_;
};
