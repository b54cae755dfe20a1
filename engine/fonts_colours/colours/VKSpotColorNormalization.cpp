/*
 * Rewrites a spot swatch record to agree with the library colour its name stands for. The name is
 * looked up in a local copy and, failing that, a second name is built from the stored library code
 * and key and looked up in turn. The record is changed in one step after a lookup has succeeded,
 * so the early returns need no undoing.
 */
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/fonts_colours/colours/VKSpotColorLibraries.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/classes/VKColorData.h"

namespace {

// The largest 16-bit library value, which maps to the top of each component's range.
constexpr double kValueScale = 65535.0;

// Replaces the string when the text is not empty and differs from it.
void replaceWithText(VKRef<VKString> *string, const char *text) {
  // An empty text means the library has nothing to put here, so the old string stays; this is how
  // "pantone 185 c" keeps its case.
  if (text[0] == 0) return;
  // An equal string keeps its object, so pointers to it stay valid.
  if (*string && (*string)->isEqualToCString(text)) return;
  *string = VKRef<VKString>::adopt(new VKString(text));
}

void applyMatch(VKColorDataRec *record, const VKSpotColorMatch &match) {
  replaceWithText(&record->Name, match.canonicalName);
  replaceWithText(&record->spotColorKey, match.colorKey);
  const uint16_t *values = match.values;
  if (match.spaceTag == VKFourCharCode("LABC")) {
    record->Space = kVKColorSpaceLab;
    record->colorValueCount = 3;
    // L runs from 0 to 100, a and b from -128 to 128: 60000 / 65535 * 256 - 128 is about 106.4.
    record->ColorValue[0] = values[0] / kValueScale * 100.0;
    record->ColorValue[1] = values[1] / kValueScale * 256.0 - 128.0;
    record->ColorValue[2] = values[2] / kValueScale * 256.0 - 128.0;
  } else if (match.spaceTag == VKFourCharCode("RGBC")) {
    record->Space = kVKColorSpaceRGB;
    record->colorValueCount = 3;
    for (int index = 0; index < 3; ++index)
      record->ColorValue[index] = values[index] / kValueScale * 255.0;
  } else {
    // Any other space tag is taken as four ink percentages: 655 becomes about 1.
    record->Space = kVKColorSpaceCMYK;
    record->colorValueCount = 4;
    for (int index = 0; index < 4; ++index)
      record->ColorValue[index] = values[index] / kValueScale * 100.0;
  }
  // Set before the test below, which is given the record and not the id.
  record->SwatchCreatorID = match.creatorID;
  if (VKIsBuiltInSwatchID(record)) {
    record->flags |= kVKColorRecordBuiltInLibrary;
  } else {
    record->flags &= ~kVKColorRecordBuiltInLibrary;
  }
}

}  // namespace

int32_t VKNormalizeSpotColorName(VKColorDataRec *record) {
  if (record == nullptr || !record->Name || record->Name->length() == 0) return 0;
  const char *text = record->Name->cString();
  if (text[0] == '*') ++text;

  char name[kVKCStringBufferSize];
  VKStrCopyMax(name, text);
  VKSpotColorMatch match{};
  // A stored kind of 0 means no restriction.
  const int32_t filter = record->spotLibraryKind == 0 ? kVKSpotLibraryAny : record->spotLibraryKind;
  if (VKSpotColorLibraryName(name, 1, &match, filter) == 0) {
    // Retry with the full name rebuilt from the stored library code and key.
    if (record->spotLibraryCode == 0 || !record->spotColorKey ||
        record->spotColorKey->length() == 0) {
      return 0;
    }
    if (!VKSpotColorNameFromLibraryKey(static_cast<uint32_t>(record->spotLibraryCode),
                                       record->spotColorKey->cString(), name)) {
      return 0;
    }
    // The retry searches with no filter, even when the record names a library kind.
    if (VKSpotColorLibraryName(name, 1, &match, kVKSpotLibraryAny) == 0) return 0;
  }
  applyMatch(record, match);
  return 1;
}
