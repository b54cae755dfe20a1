/*
 * Fills the caller's buffer with the localized word first and then appends the formatted numbers
 * to it.
 */
#include "engine/model/VKImageName.h"

#include <cstdio>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocumentData.h"

void VKMakeImageName(VKDocumentDataRec *rec, char *buffer, int32_t pageNumber) {
  if (buffer == nullptr) return;
  VKLocalizedCString(&kVKLocalizedImage, buffer);
  if (rec == nullptr) return;
  // At INT32_MAX the counter stays put, since one more step would be signed overflow; later names
  // repeat that number.
  if (rec->imageNameCounter < INT32_MAX) ++rec->imageNameCounter;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%02d", rec->imageNameCounter);
  VKStrCat(buffer, digits);
  if (pageNumber > 0) {
    std::snprintf(digits, sizeof digits, "-p%02d", pageNumber);
    VKStrCat(buffer, digits);
  }
}
