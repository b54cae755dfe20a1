/*
 * Builds an in-memory document by filling a reader's data record directly. The constructor lays
 * down what the other calls rely on: a layer, a spread with a page layer and an item layer, page 1
 * and a black swatch. After that a test adds what it needs; families, style groups and stories get
 * their containers at the first such call. Returned pointers are borrowed from the record's
 * containers or from the model's own array, so the model must outlive their use. The two free
 * functions fill attribute dictionaries, such as those of styles, items and runs.
 */
#pragma once

// A small document model built in code for the usage scan tests: one layer,
// one spread with pages, swatches, font families, styles and stories.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"

class VKUsageTestReader : public vkReader::VKDocument {
 public:
  explicit VKUsageTestReader(uint32_t type) : VKDocument(nullptr, nullptr, type) {}
};

// Stores a number under id, which serves both as the dictionary key and as the attribute's own id.
// With isDouble false the fraction is cut toward zero (12.9 is stored as 12), and number must fit
// in 32 bits, since the cast is undefined outside that range.
inline void VKUsageTestSetNumber(VKBinaryDict *dictionary, int32_t id, double number,
                                 bool isDouble) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  if (isDouble) {
    attribute->attributeValue.type = kVKAttributeTypeDouble;
    attribute->attributeValue.value.real = number;
  } else {
    attribute->attributeValue.type = kVKAttributeTypeInt32;
    attribute->attributeValue.value.int32 = static_cast<int32_t>(number);
  }
  dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  // Gives up the creation reference, leaving the attribute to the dictionary.
  attribute->release();
}

inline void VKUsageTestSetString(VKBinaryDict *dictionary, int32_t id, const char *text) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  // The type tag has to match the value member filled: a string goes into object, numbers into
  // real or int32.
  attribute->attributeValue.type = kVKAttributeTypeString;
  attribute->attributeValue.value.object = new VKString(text);
  dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  attribute->release();
}

// Owns the reader and builds into its record.
class VKUsageTestModel {
 public:
  // Shared by the layer, the spread's item layer and each item from makeItem, so that all three
  // refer to the same visible, printable layer.
  static constexpr int32_t kLayerID = 50;
  static constexpr int32_t kBlackID = 11;
  // Only named in the record as noneSwatchID; unlike Black, it gets no swatch from the
  // constructor.
  static constexpr int32_t kNoneID = 14;

  explicit VKUsageTestModel(uint32_t type = kVKDocumentTypePDF)
      : reader_(new VKUsageTestReader(type)) {
    // Comes first, because everything below, addPage and addSwatch included, writes through rec.
    rec = reader_->dataRec;
    rec->noneSwatchID = kNoneID;
    rec->blackSwatchID = kBlackID;
    rec->layers = new VKBinaryDict();
    auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
    layer->record.Self = kLayerID;
    layer->record.flags = kVKDocLayerVisible | kVKDocLayerPrintable;
    rec->layers->setObjectForKey(layer.get(), kLayerID, 0, 0);
    rec->spreads = new VKBinaryDict();
    spread = new VKSpread();
    spread->record.Self = 100;
    spread->record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    spread->record.pageLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
    spread->record.itemLayers = VKRef<VKArray>::adopt(new VKArray());
    auto itemLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    itemLayer->record.layerID = kLayerID;
    itemLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
    // Shortcut to the array inside the item layer, so placeItem need not walk the spread. It stays
    // valid as long as the spread keeps this layer.
    items = itemLayer->record.items.get();
    spread->record.itemLayers->addObject(itemLayer.get());
    rec->spreads->setObjectForKey(spread, 100, 0, 0);
    // From here the spread belongs to the spreads dictionary and the member is a borrowed pointer.
    spread->release();
    // Needs rec, spread and the page layer's item array in place. Page 1 is the page that makeItem
    // assigns to its items.
    addPage(1);
    rec->swatches = new VKBinaryDict();
    addSwatch(kBlackID, "Black");
  }
  ~VKUsageTestModel() { reader_->release(); }
  // A copy would release the same reader a second time.
  VKUsageTestModel(const VKUsageTestModel &) = delete;
  VKUsageTestModel &operator=(const VKUsageTestModel &) = delete;

  vkReader::VKDocument *document() { return reader_; }

  // Pages are page items too, but they go into the page layer's array, apart from the items of
  // placeItem. The number is stored as given, without a check for duplicates.
  void addPage(int32_t pageNumber) {
    auto page = VKRef<VKPageItem>::adopt(new VKPageItem(rec));
    page->record.pageNumber = pageNumber;
    spread->record.pageLayer->record.items->addObject(page.get());
  }

  VKColorData *addSwatch(int32_t id, const char *name) {
    auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
    swatch->record.colorID = id;
    swatch->record.Name = VKRef<VKString>::adopt(new VKString(name));
    swatch->record.flags = kVKColorRecordVisible;
    rec->swatches->setObjectForKey(swatch.get(), id, 0, 0);
    return swatch.get();
  }

  // A page item on page 1 of the spread (not added to it), owned by the model.
  VKPageItem *makeItem(int32_t kind, int32_t id) {
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(rec));
    item->record.Self = id;
    item->record.itemKind = kind;
    item->record.pageNumber = 1;
    item->record.ItemLayer = kLayerID;
    item->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // Keeps the item alive once the local reference ends, since a test may never place it in the
    // spread.
    owned_->addObject(item.get());
    return item.get();
  }

  // Makes an item and also lists it in the spread's item layer, where a walk over the spread can
  // reach it. Items stand there in call order.
  VKPageItem *placeItem(int32_t kind, int32_t id) {
    VKPageItem *item = makeItem(kind, id);
    items->addObject(item);
    return item;
  }

  VKFontFamily *addFamily(int32_t id, const char *name,
                          std::initializer_list<const char *> styles) {
    // Made on demand, so a model without families can leave the pointer null, a case in which
    // VKAddUsedFont returns at once.
    if (rec->fontFamilies == nullptr) rec->fontFamilies = new VKBinaryDict();
    auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
    family->record.Self = id;
    family->record.Name = VKRef<VKString>::adopt(new VKString(name));
    for (const char *styleName : styles) {
      auto style = VKRef<VKFontStyle>::adopt(new VKFontStyle());
      style->record.FontStyleName = VKRef<VKString>::adopt(new VKString(styleName));
      VKFontFamilyAddFont(family.get(), style.get());
    }
    rec->fontFamilies->setObjectForKey(family.get(), id, 0, 0);
    return family.get();
  }

  // The family must have received at least one style: with an empty style list addFamily adds no
  // font, and record.fonts is dereferenced here without a check.
  VKFontStyle *styleOf(VKFontFamily *family, int64_t index) {
    return static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(index));
  }

  // A style in the character (kind 3) or paragraph (kind 1) style group.
  VKStyle *addStyle(int32_t groupKind, int32_t id, int32_t basedOn) {
    // Pointing at the slot lets one piece of code create and fill either group. Any kind other
    // than 1 selects the character group.
    VKObject **slot = groupKind == 1 ? &rec->paragraphStyleGroup : &rec->characterStyleGroup;
    if (*slot == nullptr) {
      auto *group = new VKStylesGroup();
      group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
      *slot = group;
    }
    auto style = VKRef<VKStyle>::adopt(new VKStyle());
    style->record.Self = id;
    // Holds the id of the parent style, not a pointer, so the parent can be added later.
    style->record.BasedOn = basedOn;
    style->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    static_cast<VKStylesGroup *>(*slot)->record.styles->setObjectForKey(style.get(), id, 0, 0);
    return style.get();
  }

  VKStory *addStory(int32_t id) {
    if (rec->stories == nullptr) rec->stories = new VKBinaryDict();
    auto story = VKRef<VKStory>::adopt(new VKStory());
    story->record.Self = id;
    // Both lists are created empty, because addRun appends to them without a null check.
    story->record.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
    story->record.characterRuns = VKRef<VKArray>::adopt(new VKArray());
    rec->stories->setObjectForKey(story.get(), id, 0, 0);
    return story.get();
  }

  // Appends a run (kind 1 paragraph, 3 character) and gives its attributes.
  VKBinaryDict *addRun(VKStory *story, int32_t kind, int32_t style, int32_t start, int32_t end) {
    auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
    run->record.appliedStyle = style;
    run->record.start = start;
    run->record.end = end;
    run->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // Any kind other than 1 lands in the character runs. Start and end are stored unchecked and
    // runs are not sorted, so callers add them in text order.
    VKArray *list =
        kind == 1 ? story->record.paragraphRuns.get() : story->record.characterRuns.get();
    list->addObject(run.get());
    return run->record.attributes.get();
  }

  VKDocumentDataRec *rec = nullptr;
  VKSpread *spread = nullptr;
  VKArray *items = nullptr;

 private:
  VKUsageTestReader *reader_;
  // Holds every item from makeItem, placed or not, until the model is destroyed.
  VKRef<VKArray> owned_ = VKRef<VKArray>::adopt(new VKArray());
};
