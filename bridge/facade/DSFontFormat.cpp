// The format of a font facade's font: type, encoding and the sizes used.

#include "bridge/facade/DSFontFormat.h"

#include "bridge/facade/DSFontObject.h"
#include "engine/model/classes/VKFontFamily.h"

namespace {

// The record slot of the engine encoding code.
constexpr int kEncodingSlot = 1;

}  // namespace

// The style's own type wins; the family's is used only when the style is missing or its type is
// unknown. A code outside 0 to 26 is then reported as unknown, so the kind tests below never see a
// stray value.
int32_t DSFontFormat::fontType() const {
  int32_t type = kVKFontTypeUnknown;
  const VKFontStyleRec *style = font_.vkFontStyleRecPtr();
  const VKFontFamilyRec *family = font_.vkFontFamilyRecPtr();
  if (style != nullptr && style->FontType != kVKFontTypeUnknown) {
    type = style->FontType;
  } else if (family != nullptr && family->fontType != kVKFontTypeUnknown) {
    type = family->fontType;
  }
  return type >= 0 && type <= 26 ? type : kVKFontTypeUnknown;
}

bool DSFontFormat::isTrueType() const {
  const int32_t type = fontType();
  return type == 1 || type == 10 || type == 19 || type == 21;
}

bool DSFontFormat::isOpenType() const {
  const int32_t type = fontType();
  return type == 6 || type == 7 || type == 8 || type == 9 || type == 20 || type == 22;
}

bool DSFontFormat::isType1() const {
  const int32_t type = fontType();
  return type == 0 || type == 11 || type == 12 || type == 13 || type == 15 || type == 16 ||
         type == 17;
}

// These codes overlap the other kinds: 19 is also TrueType and 20 also OpenType, so the tests are
// not exclusive.
bool DSFontFormat::isEmoji() const {
  const int32_t type = fontType();
  return type == 19 || type == 20;
}

// A style record settles the answer even if its value has no mapping; the family is read only
// without one. Engine codes 1 to 8 move up by one (1 gives 2, 8 gives 9), 9 wraps to 1, and the
// rest give 0.
int32_t DSFontFormat::fontEncoding() const {
  int32_t encoding = -1;
  if (const VKFontStyleRec *style = font_.vkFontStyleRecPtr()) {
    encoding = style->values[kEncodingSlot];
  } else if (const VKFontFamilyRec *family = font_.vkFontFamilyRecPtr()) {
    encoding = family->values[kEncodingSlot];
  }
  if (encoding >= 1 && encoding <= 8) return encoding + 1;
  return encoding == 9 ? 1 : 0;
}

double DSFontFormat::minPointSize() const {
  const VKFontUsage *usage = nullptr;
  if (const VKFontStyleRec *style = font_.vkFontStyleRecPtr()) {
    usage = &style->usage;
  } else if (const VKFontFamilyRec *family = font_.vkFontFamilyRecPtr()) {
    usage = &family->usage;
  }
  // Zero or less counts as no recorded size. A style without a size gives -1 and does not fall
  // back to the family's usage.
  return usage != nullptr && usage->smallestSize > 0 ? usage->smallestSize : -1;
}

// Picks its record as the smallest size does, so both limits come from the same usage.
double DSFontFormat::maxPointSize() const {
  const VKFontUsage *usage = nullptr;
  if (const VKFontStyleRec *style = font_.vkFontStyleRecPtr()) {
    usage = &style->usage;
  } else if (const VKFontFamilyRec *family = font_.vkFontFamilyRecPtr()) {
    usage = &family->usage;
  }
  return usage != nullptr && usage->largestSize > 0 ? usage->largestSize : -1;
}
