/*
 * Sets up, names and converts the colour records of the PDF reader. Names go through a long string
 * record both when they are set and when they are compared with a text. The two conversions
 * overwrite one set of components from the other, so the source set has to be filled before the
 * call.
 */
#include "engine/pdf/content/colour/VKPDFColorEntry.h"

#include <cmath>
#include <cstring>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"

void VKPDFColorEntryReset(VKPDFColorEntry *entry, int32_t model) {
  uint16_t rgb[3];
  uint16_t cmyk[4];
  double lab[3];
  // The components are set aside because the whole record is cleared next.
  memcpy(rgb, entry->rgb, sizeof rgb);
  memcpy(cmyk, entry->cmyk, sizeof cmyk);
  memcpy(lab, entry->lab, sizeof lab);
  memset(entry, 0, sizeof *entry);
  memcpy(entry->rgb, rgb, sizeof rgb);
  memcpy(entry->cmyk, cmyk, sizeof cmyk);
  memcpy(entry->lab, lab, sizeof lab);
  // After the clearing, 0 would mean the first list element and the Paper swatch.
  entry->listIndex = -1;
  entry->swatchId = kVKPDFSwatchNone;
  entry->model = model;
  entry->tint = 1.0;
}

// Fields not set here, such as lab and libraryCode, keep what they held.
void VKPDFColorEntryInitBlack(VKPDFContext *, VKPDFColorEntry *entry) {
  VKUniStr1024 name;
  VKLocalizedUniStr(&kVKLocalizedBlack, &name);
  VKUniStr64Copy(&entry->name, &name);
  entry->listIndex = -1;
  entry->swatchId = kVKPDFSwatchBlack;
  entry->model = kVKPDFModelCMYK;
  memset(entry->libraryKey, 0, sizeof entry->libraryKey);
  entry->flags &= kVKPDFColorFromICC;
  memset(entry->rgb, 0, sizeof entry->rgb);
  // Black ink alone: full ink in all four would be listed as Registration.
  entry->cmyk[0] = entry->cmyk[1] = entry->cmyk[2] = 0;
  entry->cmyk[3] = 65535;
  entry->tint = 1.0;
}

void VKPDFColorEntryNameUTF8(const VKPDFColorEntry *entry, char *buffer) {
  VKUniStrToUTF8Chars(entry->name.units, entry->name.count, buffer);
}

void VKPDFColorEntrySetName(VKPDFColorEntry *entry, const char *text) {
  VKUniStr1024 record;
  VKUTF8ToUniStr(text, &record);
  VKUniStr64Copy(&entry->name, &record);
}

bool VKPDFColorEntryNameIs(const VKPDFColorEntry *entry, const char *text) {
  VKUniStr1024 record;
  VKUTF8ToUniStr(text, &record);
  // The counts are compared first, so the memory compare stays within both names.
  return entry->name.count == record.count &&
         memcmp(entry->name.units, record.units, record.count * sizeof(char16_t)) == 0;
}

void VKPDFColorEntryRGBFromCMYK(VKPDFColorEntry *entry) {
  VKCMYK16ToRGB16(entry->cmyk, entry->rgb);
}

void VKPDFColorEntryCMYKFromRGB(VKPDFColorEntry *entry) {
  VKRGB16ToCMYK16(entry->rgb, entry->cmyk);
}

uint16_t VKPDFUnitTo16(double value) {
  // The negated test also catches NaN, for which every comparison is false. Without the two limits
  // the cast could get a value outside 16 bits. 0.5 gives 32767, cut from 32767.5.
  if (!(value > 0)) return 0;
  if (value >= 1) return 65535;
  return static_cast<uint16_t>(value * 65535);
}
