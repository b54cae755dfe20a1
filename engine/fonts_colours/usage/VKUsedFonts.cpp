#include "engine/fonts_colours/usage/VKUsedFonts.h"

#include <cstring>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"

namespace {

// Widens a range by one size: the smallest when 0 or larger, the largest
// when smaller.
void widen(double *smallest, double *largest, double size) {
  if (*smallest == 0 || *smallest > size) *smallest = size;
  if (*largest < size) *largest = size;
}

// True when name ends in a blank followed by "MT" or "LT"; its length
// without those three characters is then given.
bool hasVendorSuffix(const VKString *name, int64_t *shortLength) {
  const int64_t length = name->length();
  if (length < 3) return false;
  const char *text = name->cString();
  const char first = text[length - 2];
  if (text[length - 3] != ' ' || (first != 'M' && first != 'L') || text[length - 1] != 'T') {
    return false;
  }
  *shortLength = length - 3;
  return true;
}

bool styleNameIs(const VKFontStyle *style, const char *text, int64_t length) {
  const VKString *name = style->record.FontStyleName.get();
  return name != nullptr && name->length() == length &&
         std::memcmp(name->cString(), text, length) == 0;
}

// The first font of the family named styleName, else, for a name with a
// vendor suffix, the first named without it.
VKFontStyle *findFamilyStyle(const VKFontFamily *family, const VKString *styleName) {
  const VKArray *fonts = family->record.fonts.get();
  int64_t shortLength = 0;
  const bool hasSuffix = hasVendorSuffix(styleName, &shortLength);
  for (int64_t index = 0; index < fonts->count(); ++index) {
    auto *style = static_cast<VKFontStyle *>(fonts->objectAtIndex(index));
    if (style == nullptr) continue;
    if (styleNameIs(style, styleName->cString(), styleName->length())) return style;
  }
  if (!hasSuffix) return nullptr;
  for (int64_t index = 0; index < fonts->count(); ++index) {
    auto *style = static_cast<VKFontStyle *>(fonts->objectAtIndex(index));
    if (style != nullptr && styleNameIs(style, styleName->cString(), shortLength)) return style;
  }
  return nullptr;
}

VKFontStyle *findUsedStyle(const VKUsedFonts *used, const VKString *styleName) {
  if (!used->styles) return nullptr;
  for (int64_t index = 0; index < used->styles->count(); ++index) {
    auto *style = static_cast<VKFontStyle *>(used->styles->objectAtIndex(index));
    if (style != nullptr && style->record.FontStyleName &&
        style->record.FontStyleName->isEqualToString(styleName)) {
      return style;
    }
  }
  return nullptr;
}

VKUsedFonts *usedFontsOf(VKDocumentDataRec *document, VKFontFamily *family, int32_t familyId) {
  auto *used = static_cast<VKUsedFonts *>(document->usedFonts->objectForKey(familyId));
  if (used != nullptr) return used;
  auto made = VKRef<VKUsedFonts>::adopt(new VKUsedFonts());
  made->family = family;
  document->usedFonts->setObjectForKey(made.get(), familyId, 0, 0);
  return made.get();
}

// Widens the record's range by size and sets the family's bound to the
// record's new bound wherever the record's changes.
void widenRecordAndFamily(VKUsedFonts *used, VKFontUsage *familyUsage, double size) {
  if (used->smallestSize == 0 || used->smallestSize > size) {
    used->smallestSize = size;
    familyUsage->smallestSize = size;
  }
  if (used->largestSize == 0 || used->largestSize < size) {
    used->largestSize = size;
    familyUsage->largestSize = size;
  }
}

}  // namespace

void VKAddUsedFont(VKDocumentDataRec *document, VKPageItem *, int32_t familyId,
                   const VKString *styleName, double pointSize) {
  if (document == nullptr || document->fontFamilies == nullptr || familyId <= 0) return;
  auto *family = static_cast<VKFontFamily *>(document->fontFamilies->objectForKey(familyId));
  if (family == nullptr) return;
  VKFontUsage &familyUsage = family->record.usage;
  widen(&familyUsage.smallestSize, &familyUsage.largestSize, pointSize);

  if (document->usedFonts == nullptr) document->usedFonts = new VKBinaryDict();
  auto *existing = static_cast<VKUsedFonts *>(document->usedFonts->objectForKey(familyId));
  if (existing != nullptr && styleName != nullptr) {
    if (VKFontStyle *style = findUsedStyle(existing, styleName)) {
      if (pointSize <= 0) return;
      VKFontUsage &styleUsage = style->record.usage;
      widen(&styleUsage.smallestSize, &styleUsage.largestSize, pointSize);
      widen(&existing->smallestSize, &existing->largestSize, pointSize);
      return;
    }
  }

  if (!VKHasText(family->record.Name) && !VKHasText(family->record.strings[0])) return;

  const VKArray *fonts = family->record.fonts.get();
  if (fonts != nullptr && fonts->count() > 0 && styleName != nullptr) {
    VKFontStyle *style = findFamilyStyle(family, styleName);
    if (style == nullptr) return;
    style->record.usage.flags |= kVKFontUsed;
    VKUsedFonts *used = usedFontsOf(document, family, familyId);
    if (!used->styles) used->styles = VKRef<VKArray>::adopt(new VKArray());
    // A font matched through the shortened name is not found again by the
    // full name; it is still listed once: the document's counts of used and
    // missing fonts count the entries of this list, and a font appended at
    // every such use would be counted once per text run that names it.
    if (used->styles->indexOfObject(style) < 0) used->styles->addObject(style);
    if (pointSize <= 0) return;
    VKFontUsage &styleUsage = style->record.usage;
    widen(&styleUsage.smallestSize, &styleUsage.largestSize, pointSize);
    widenRecordAndFamily(used, &familyUsage, pointSize);
    return;
  }

  familyUsage.flags |= kVKFontUsed;
  VKUsedFonts *used = usedFontsOf(document, family, familyId);
  if (pointSize > 0) widenRecordAndFamily(used, &familyUsage, pointSize);
}

bool VKFontUseAgainChangesFamily(const VKFontFamily *family, double pointSize) {
  const VKFontUsage &usage = family->record.usage;
  double smallest = usage.smallestSize;
  double largest = usage.largestSize;
  widen(&smallest, &largest, pointSize);
  // Compared bit for bit, so that a bound that is no number, which == never
  // finds equal to itself, is seen unchanged.
  return std::memcmp(&smallest, &usage.smallestSize, sizeof smallest) != 0 ||
         std::memcmp(&largest, &usage.largestSize, sizeof largest) != 0;
}
