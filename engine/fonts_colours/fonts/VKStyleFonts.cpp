/*
 * Copies the font type of each referenced font family into the attributes that name it.
 * VKResolveStyleFonts resolves the document's fonts first, then passes the text defaults and each
 * paragraph style to VKResolveFontAttributes. Flags on the document and on each style limit this
 * to one pass, so the families must be ready before it.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include "engine/fonts_colours/fonts/VKFontResolution.h"
#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

// AppliedFont, RubyFont, KentenFont, BulletsFont and two further font
// attributes; each names a font family by id.
constexpr int32_t kFontAttributeIDs[] = {6955, 16947, 16970, 107539, 107541, 83265};
constexpr int32_t kFontStyleID = 6914;
// Style flag: the style's font attributes carry their font types.
constexpr uint32_t kStyleFontsResolved = 1u << 1;

}  // namespace

void VKResolveFontAttributes(VKDocumentDataRec *rec, VKBinaryDict *attributes) {
  if (rec == nullptr || attributes == nullptr || rec->fontFamilies == nullptr) return;
  for (int32_t attributeID : kFontAttributeIDs) {
    double familyID = 0;
    VKAttributeValue *value = VKGetAttribute(attributes, attributeID, &familyID);
    if (value == nullptr) continue;
    // The attribute's number is the family's key; an id without a family leaves the attribute
    // unchanged.
    const auto *family = dynamic_cast<const VKFontFamily *>(
        rec->fontFamilies->objectForKey(static_cast<int32_t>(familyID)));
    if (family == nullptr) continue;
    const auto fontType = static_cast<int16_t>(family->record.fontType);
    value->fontType = fontType;
    double unused = 0;
    // Each attribute with a known family overwrites this slot, so the last one in
    // kFontAttributeIDs order wins: if 6955 and 83265 both resolve, FontStyle keeps the type from
    // 83265.
    if (VKAttributeValue *style = VKGetAttribute(attributes, kFontStyleID, &unused))
      style->fontType = fontType;
  }
}

void VKResolveStyleFonts(VKDocumentDataRec *rec) {
  if (rec == nullptr) return;
  // Resolving the document's font families (VKResolveDocumentFontFamilies)
  // is VKResolveDocumentFonts.
  VKResolveDocumentFonts(rec);
  if (!(rec->documentFlags & kVKDocumentFlagDefaultTextFontsResolved)) {
    rec->documentFlags |= kVKDocumentFlagDefaultTextFontsResolved;
    VKResolveFontAttributes(rec, rec->textDefaults);
  }
  const auto *group = dynamic_cast<const VKStylesGroup *>(rec->paragraphStyleGroup);
  const VKBinaryDict *styles = group != nullptr ? group->record.styles.get() : nullptr;
  for (int64_t index = 0; styles != nullptr && index < styles->count(); ++index) {
    // Entries that are not a VKStyle give null here and are skipped.
    auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
    if (style == nullptr || (style->record.usageFlags & kStyleFontsResolved)) continue;
    style->record.usageFlags |= kStyleFontsResolved;
    VKResolveFontAttributes(rec, style->record.attributes.get());
  }
}
