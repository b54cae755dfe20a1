/*
 * Works out what an item or group takes from its own object style, its picture's object style and
 * the document: transparency, anchored setting, text wrap, contour and the style reference.
 * writeGroup and writePageItem find the style once with appliedObjectStyle and hand it to the
 * functions here. writeItemTransparency also keeps the bytes it wrote and repeats them for items
 * of equal values. It can reuse the dictionary hash that writePageItemAttributes left behind, so
 * the attributes have to be written first for that hash to be of use.
 */
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

// What page items and groups take from their object style.

namespace {

// Object style categories whose settings a style carries.
constexpr int kStyleHasTransparency = 2;
// Positions in a style's enableFlags. A style can hold a settings record whose flag is off, so the
// flag tells whether the style really sets it.
constexpr int kStyleHasAnchoredObjectSetting = 55;
constexpr int kStyleHasTextWrap = 56;
constexpr int kStyleHasContour = 57;

}  // namespace

const VKArray *IDMLSpreadWriter::spreadPages(const VKSpread *spread) {
  const VKSpreadLayer *pageLayer = spread ? spread->record.pageLayer.get() : nullptr;
  return pageLayer ? pageLayer->record.items.get() : nullptr;
}

VKStyle *IDMLSpreadWriter::appliedObjectStyle(const VKPageItemRec &item) {
  if (item.AppliedObjectStyle == 0) return nullptr;
  return static_cast<VKStyle *>(
      valueWriter.styleEntryForID(frameWriter.objectStyleDictionary(), item.AppliedObjectStyle));
}

// Writes the transparency settings or repeats kept bytes. Repeating leaves depth as it was while
// writing afresh may change it, so callers set depth before their next call.
int32_t IDMLSpreadWriter::writeItemTransparency(const VKPageItemRec &item, const VKStyle *style,
                                                bool anyStyle) {
  if (!itemAttributeBytesKept || !output.isOpen()) {
    return writeItemTransparencyAfresh(item, style, anyStyle);
  }
  // Items of equal attribute values and style write equal settings, unless
  // they hold opacity stops, which are named after the item.
  const VKBinaryDict *attributes = item.attributes.get();
  // For a frame this dictionary was hashed just before, while its attributes were written, so
  // comparing the pointer saves a second pass over the values. A group's attributes are written
  // without hashing, so its hash is made here.
  const uint64_t hash = attributes == hashedItemAttributes ? hashedItemAttributesHash
                                                           : VKAttributeValuesHash(attributes);
  // The depth is part of the key because the indents are inside the kept bytes, and anyStyle
  // because it changes which settings the item starts from.
  const ItemTransparencyKey key{attributes, hash, style, depth, anyStyle};
  auto [kept, added] = itemTransparencyBytes.try_emplace(key);
  if (!added) {
    if (!kept->second.named) {
      output.writeRecorded(kept->second.bytes);
      return 0;
    }
    // An entry marked as named serves as a mark alone: its bytes are not repeated, and each such
    // item is written under its own id.
    return writeItemTransparencyAfresh(item, style, anyStyle);
  }
  // The key holds a bare pointer to the dictionary and later lookups compare its values, so the
  // entry retains the dictionary to keep that pointer valid.
  kept->second.attributes = VKRef<VKObject>::retain(const_cast<VKBinaryDict *>(attributes));
  int32_t status = 0;
  {
    IDMLOutput::Recording recording(output, kept->second.bytes);
    status = writeItemTransparencyAfresh(item, style, anyStyle, &kept->second.named);
  }
  itemAttributeBytesSize += kept->second.bytes.size() + sizeof(KeptItemTransparency);
  return status;
}

int32_t IDMLSpreadWriter::writeItemTransparencyAfresh(const VKPageItemRec &item,
                                                      const VKStyle *style, bool anyStyle,
                                                      bool *named) {
  const bool styleSettings =
      style != nullptr && style->record.objectStyle.enableFlags.test(kStyleHasTransparency);
  // Frames start from any style's settings, groups only from a style that
  // sets them; both compare against the style's settings when it has them.
  VKTransparencySettings effective;
  // Take a style whose transparency flag is off, in a loaded document: a frame still starts from
  // that style's record, and a group starts from the document's default. In both cases the base
  // below is then the document's page item transparency.
  if (style != nullptr && (anyStyle || styleSettings)) {
    effective = style->record.objectStyle.transparency;
  } else if (documentData != nullptr) {
    effective = documentData->defaultTransparency;
  }
  VKReadTransparencyAttributes(item.attributes.get(), &effective, 0);
  if (named != nullptr) {
    *named = false;
    for (const VKTransparencyGroup &group : effective.groups) {
      if (group.gradientFeather.gradientStops) *named = true;
    }
  }
  const VKTransparencySettings *base = styleSettings  ? &style->record.objectStyle.transparency
                                       : documentData ? &documentData->pageItemTransparency
                                                      : nullptr;
  return transparencyWriter.writeTransparencySettings(&effective, base, item.Self);
}

// An item without a setting of its own writes nothing, even if its style has one; the style's
// setting is handed over beside the item's and is null when its flag is off.
int32_t IDMLSpreadWriter::writeItemAnchoredSetting(const VKPageItemRec &item,
                                                   const VKStyle *style) {
  const VKAnchoredObjectSetting *setting = item.rare.read().anchoredObjectSetting.get();
  if (setting == nullptr) return 0;
  const VKAnchoredObjectSetting *styleSetting = nullptr;
  if (style != nullptr &&
      style->record.objectStyle.enableFlags.test(kStyleHasAnchoredObjectSetting)) {
    styleSetting = static_cast<const VKAnchoredObjectSetting *>(
        style->record.objectStyle.anchoredObjectSetting.get());
  }
  return frameWriter.writeAnchoredObjectSetting(&setting->record,
                                                styleSetting ? &styleSetting->record : nullptr);
}

const VKStyle *IDMLSpreadWriter::pictureObjectStyle(const VKPageItemRec &item) {
  const VKPicBox *picture = item.graphicContent.get();
  if (picture == nullptr || picture->record.AppliedObjectStyle == 0) return nullptr;
  return static_cast<const VKStyle *>(valueWriter.styleEntryForID(
      frameWriter.objectStyleDictionary(), picture->record.AppliedObjectStyle));
}

bool IDMLSpreadWriter::isNoObjectStyle(const VKStyle *style) {
  const auto *group =
      documentData ? static_cast<const VKStylesGroup *>(documentData->objectStyleGroup) : nullptr;
  // An id of 0 in the group means that no such style is known, so nothing matches it; a null
  // style, or no document, gives false too.
  return style != nullptr && group != nullptr && group->record.noStyleID != 0 &&
         style->record.Self == group->record.noStyleID;
}

// The picture's object style comes first; the item's own object style
// speaks only when the picture has none (or the style without settings).
const VKTextWrapRec *IDMLSpreadWriter::inheritedTextWrap(const VKPageItemRec &item,
                                                         const VKStyle *style) {
  // A value of 0 counts as unset. The function does not return null: with nothing to inherit, the
  // item's own unset wrap is returned.
  if (item.textWrap.read().value != 0) return &item.textWrap.read();
  auto wrapOf = [](const VKStyle *from) -> const VKTextWrapRec * {
    if (from == nullptr || !from->record.objectStyle.enableFlags.test(kStyleHasTextWrap) ||
        from->record.objectStyle.textWrap.value == 0)
      return nullptr;
    return &from->record.objectStyle.textWrap;
  };
  const VKStyle *pictureStyle = pictureObjectStyle(item);
  if (pictureStyle != nullptr && !isNoObjectStyle(pictureStyle)) {
    if (const VKTextWrapRec *wrap = wrapOf(pictureStyle)) return wrap;
  } else if (style != nullptr && !isNoObjectStyle(style)) {
    if (const VKTextWrapRec *wrap = wrapOf(style)) return wrap;
  }
  return &item.textWrap.read();
}

// The first of the picture's and the item's object styles that is not the
// style without settings gives its contour, or the document's default
// contour when it sets none.
const VKContourRec *IDMLSpreadWriter::inheritedContour(const VKPageItemRec &item,
                                                       const VKStyle *style) {
  if (item.contour.read().value != 0) return &item.contour.read();
  const VKStyle *pictureStyle = pictureObjectStyle(item);
  const VKStyle *from = nullptr;
  if (pictureStyle != nullptr && !isNoObjectStyle(pictureStyle)) {
    from = pictureStyle;
  } else if (style != nullptr && !isNoObjectStyle(style)) {
    from = style;
  }
  if (from == nullptr) return &item.contour.read();
  if (from->record.objectStyle.enableFlags.test(kStyleHasContour) &&
      from->record.objectStyle.contour.value != 0) {
    return &from->record.objectStyle.contour;
  }
  // Unlike the wrap, the contour falls back to the document here, but only once a style was found;
  // an item without one got its own record back above.
  return documentData != nullptr ? &documentData->contourOption : &item.contour.read();
}

std::string IDMLSpreadWriter::appliedObjectStyleReference(const VKPageItemRec &item) {
  const VKBinaryDict *styles = frameWriter.objectStyleDictionary();
  if (item.AppliedObjectStyle == 0 || styles == nullptr) return "ObjectStyle/$ID/[None]";
  const std::string name =
      valueWriter.styleReferenceName(styles, item.AppliedObjectStyle, kVKEscapeSet17);
  // An id the group lacks names no style: "ObjectStyle/" alone would be a
  // reference that resolves to nothing in Styles.xml, so such an item takes
  // the no-style as an item without a style does.
  return name.empty() ? "ObjectStyle/$ID/[None]" : "ObjectStyle/" + name;
}

// Reads the property codes as packed 32-bit integers and joins them with spaces: 8 bytes holding 5
// and 12 give "5 12". Bytes left over after the last whole integer are ignored, and missing data
// gives an empty string.
std::string IDMLSpreadWriter::overriddenPropsText(const VKPageItemRec &item) {
  std::string codes;
  const VKData *props = item.rare.read().OverriddenPageItemProps.get();
  const int64_t count = props ? props->length() / static_cast<int64_t>(sizeof(int32_t)) : 0;
  for (int64_t index = 0; index < count; ++index) {
    if (index > 0) codes += ' ';
    codes += std::to_string(reinterpret_cast<const int32_t *>(props->bytes())[index]);
  }
  return codes;
}
