#include "engine/pdf/content/objects/VKPDFImageExtraction.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/VKCString.h"
#include "engine/foundation/VKMultilingualStrings.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// Appends text while the buffer keeps its terminator.
void appendText(char *buffer, const char *text) {
  size_t length = strnlen(buffer, kVKPDFImageFileNameBytes);
  size_t room = static_cast<size_t>(kVKPDFImageFileNameBytes) - 1 - length;
  size_t count = strnlen(text, room);
  memcpy(buffer + length, text, count);
  buffer[length + count] = 0;
}

// A number in decimal, with a "0" before a single digit.
void appendTwoDigitNumber(char *buffer, int32_t number) {
  char digits[16];
  snprintf(digits, sizeof digits, "%02d", number);
  appendText(buffer, digits);
}

}  // namespace

void VKPDFMakeImageFileName(VKPDFContext *context, char *buffer, const char *extension,
                            bool jbig2, bool ocr) {
  char word[kVKCStringBufferSize];
  if (jbig2) {
    snprintf(word, sizeof word, "JBIG");
  } else {
    VKLocalizedCString(&kVKLocalizedImage, word);
  }
  buffer[0] = 0;
  if (ocr) appendText(buffer, "_OCR");
  appendText(buffer, word);
  if (context->imageNameCounter < INT32_MAX) ++context->imageNameCounter;
  appendTwoDigitNumber(buffer, context->imageNameCounter);
  appendText(buffer, "-p");
  appendTwoDigitNumber(buffer, context->currentPageNumber);
  if (extension != nullptr) appendText(buffer, extension);
}

int32_t VKPDFExtractImage(VKPDFContext *, VKPDFPageObject *) { return 0; }

int32_t VKPDFConvertImageToTIFF(VKPDFContext *, VKPDFPageObject *) { return 0; }

int32_t VKPDFMakeImagePlaceholder(VKPDFContext *, VKPDFPageObject *) { return 1; }
