// The document facade: construction, the wrapper caches and element access.

#include "bridge/facade/DSDocumentObject.h"

#include "bridge/facade/DSDocumentRecords.h"
#include "bridge/facade/DSElementFactories.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "bridge/facade/DSPageObject.h"
#include "bridge/facade/DSPrintInfoObject.h"
#include "bridge/facade/DSSpreadObject.h"
#include "bridge/facade/DSStyleObjects.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/text/VKStory.h"

// Turns an element kind and a storage index into one cached wrapper. element() tests the record
// and the count, looks in the kind's cache and only then builds: pages all together in makePages,
// fonts by the family walk in makeFont, the other kinds singly in makeWrapper followed by store.
// The typed accessors, the whole arrays and the look-up by id go through element(), so they share
// its bounds and caches. The record is reached through vkDocumentDataRecPtr, which gives null once
// the shared liveness flag drops; the counts worked out here then answer a fixed 0 or 1.
VKRef<DSDocumentObject> DSDocumentObject::create(vkReader::VKDocument *document) {
  return VKRef<DSDocumentObject>::adopt(new DSDocumentObject(document));
}

// The liveness handle is taken here, while the document is still there to be asked. A null
// document leaves the handle empty, which vkDocumentPtr answers in the same way as released data.
DSDocumentObject::DSDocumentObject(vkReader::VKDocument *document)
    : DSObject(0),
      vkDocument_(document),
      liveness_(document != nullptr ? document->dataLiveness() : nullptr),
      link_(std::make_shared<DSDocumentLink>()) {
  setType(DSObjectTypeDocument);
  link_->document = this;
  // The first seven caches are sized by their counts, which fills the font
  // and colour counts at once.
  const DSElementKind sized[] = {DSElementKind::imageBox, DSElementKind::font, DSElementKind::color,
                                 DSElementKind::spread,   DSElementKind::page, DSElementKind::story,
                                 DSElementKind::textBox};
  // Runs in the constructor body because three of the counts come from the images, fonts and
  // colours parts, which are built by then. reserve changes only the capacity: the caches stay
  // empty, so cached() still misses and the wrappers are made on request.
  for (DSElementKind kind : sized) {
    const int32_t count = elementCount(kind);
    if (count > 0) cache(kind).reserve(static_cast<size_t>(count));
  }
}

// The body runs before the members are destroyed, so a wrapper that goes with the caches, or
// outlives them, already finds a null document behind the link and not a facade in the middle of
// its destruction.
DSDocumentObject::~DSDocumentObject() { link_->document = nullptr; }

// The flag is read through the shared handle and not through the document, which may itself be
// gone by now. An empty handle has to be ruled out before it is loaded.
vkReader::VKDocument *DSDocumentObject::vkDocumentPtr() const {
  if (vkDocument_ == nullptr || !liveness_ || !liveness_->load()) return nullptr;
  return vkDocument_;
}

VKDocumentDataRec *DSDocumentObject::vkDocumentDataRecPtr() const {
  vkReader::VKDocument *document = vkDocumentPtr();
  return document != nullptr ? document->dataRec : nullptr;
}

// element() takes this as its upper bound, so a kind's count must cover the same dictionary or
// walk that its wrappers are built from; change both together.
int32_t DSDocumentObject::elementCount(DSElementKind kind) {
  switch (kind) {
    case DSElementKind::spread:
      return spreadCount();
    case DSElementKind::page:
      return pageCount();
    case DSElementKind::imageBox:
      return images_.imageBoxCount();
    case DSElementKind::font:
      return fonts_.fontCount();
    case DSElementKind::color:
      return colors_.colorCount();
    case DSElementKind::story:
      return storyCount();
    case DSElementKind::textBox:
      return textBoxCount();
    case DSElementKind::paraStyle:
      return paraStyleCount();
    case DSElementKind::charStyle:
      return charStyleCount();
    case DSElementKind::line:
      return lineCount();
  }
  return 0;
}

// Null means either an index past the filled part or an empty slot left by store; element() builds
// the wrapper in both cases.
DSObject *DSDocumentObject::cached(DSElementKind kind, int32_t index) {
  std::vector<VKRef<DSObject>> &wrappers = cache(kind);
  return index >= 0 && static_cast<size_t>(index) < wrappers.size()
             ? wrappers[static_cast<size_t>(index)].get()
             : nullptr;
}

// A wrapper asked for past the filled part grows the cache with empty slots.
DSObject *DSDocumentObject::store(DSElementKind kind, int32_t index, VKRef<DSObject> wrapper) {
  std::vector<VKRef<DSObject>> &wrappers = cache(kind);
  // Storing index 1 into an empty cache resizes it to 2 and leaves slot 0 empty until it is asked
  // for. Growing may move the references but not the wrappers they point to, so plain pointers
  // already handed out stay good.
  if (static_cast<size_t>(index) >= wrappers.size())
    wrappers.resize(static_cast<size_t>(index) + 1);
  // element() comes here only after cached() gave null for this index, so the assignment does not
  // drop a wrapper that a caller may hold.
  wrappers[static_cast<size_t>(index)] = std::move(wrapper);
  return wrappers[static_cast<size_t>(index)].get();
}

// Checks that the record has a fitting entry at the index before making a wrapper. An empty result
// is not stored by element(), so the next request for that index tries again.
VKRef<DSObject> DSDocumentObject::makeWrapper(DSElementKind kind, int32_t index) {
  VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return {};
  switch (kind) {
    case DSElementKind::spread: {
      auto *spread = record->spreads
                         ? dynamic_cast<VKSpread *>(record->spreads->objectAtIndex(index))
                         : nullptr;
      if (spread == nullptr) return {};
      VKRef<DSSpreadObject> wrapper =
          DSSpreadObject::create(static_cast<uint32_t>(spread->record.Self), this, spread);
      return VKRef<DSObject>::retain(wrapper.get());
    }
    case DSElementKind::imageBox:
      // A picture box takes its id from the dictionary key, not from the item's Self as text boxes
      // and lines do. Only the presence of the entry is tested here, not its class.
      if (record->pictureBoxes == nullptr || record->pictureBoxes->entryAtIndex(index) == nullptr)
        return {};
      return DSMakeImageBoxObject(static_cast<uint32_t>(record->pictureBoxes->keyAtIndex(index)),
                                  this);
    case DSElementKind::color: {
      auto *swatch = record->swatches
                         ? dynamic_cast<VKColorData *>(record->swatches->objectAtIndex(index))
                         : nullptr;
      if (swatch == nullptr) return {};
      return DSMakeColorObject(static_cast<uint32_t>(swatch->record.colorID), this);
    }
    case DSElementKind::story: {
      auto *story = record->stories ? dynamic_cast<VKStory *>(record->stories->objectAtIndex(index))
                                    : nullptr;
      if (story == nullptr) return {};
      return DSMakeStoryObject(static_cast<uint32_t>(story->record.Self), this);
    }
    // Text boxes and lines are both page items kept in separate dictionaries, so one look-up
    // serves both and the kind picks the dictionary and the factory.
    case DSElementKind::textBox:
    case DSElementKind::line: {
      VKBinaryDict *items = kind == DSElementKind::line ? record->lines : record->textBoxes;
      auto *item = items ? dynamic_cast<VKPageItem *>(items->objectAtIndex(index)) : nullptr;
      if (item == nullptr) return {};
      const auto id = static_cast<uint32_t>(item->record.Self);
      return kind == DSElementKind::line ? DSMakeLineObject(id, this)
                                         : DSMakeTextBoxObject(id, this);
    }
    case DSElementKind::paraStyle:
    case DSElementKind::charStyle: {
      const bool paragraph = kind == DSElementKind::paraStyle;
      VKBinaryDict *styles =
          DSStylesOf(paragraph ? record->paragraphStyleGroup : record->characterStyleGroup);
      if (styles == nullptr || styles->entryAtIndex(index) == nullptr) return {};
      const auto *style = dynamic_cast<const VKStyle *>(styles->objectAtIndex(index));
      // An entry whose object is not a style still gets a wrapper, under its dictionary key, so
      // the index stays answerable.
      const auto id =
          static_cast<uint32_t>(style != nullptr ? style->record.Self : styles->keyAtIndex(index));
      if (paragraph) return VKRef<DSObject>::retain(DSParaStyleObject::create(id, this).get());
      return VKRef<DSObject>::retain(DSCharStyleObject::create(id, this).get());
    }
    // element() sends these two kinds to makePages and makeFont before it gets here; they are
    // named so that the switch covers the whole enum.
    case DSElementKind::page:
    case DSElementKind::font:
      break;
  }
  return {};
}

DSObject *DSDocumentObject::element(DSElementKind kind, int32_t index) {
  if (vkDocumentDataRecPtr() == nullptr) return nullptr;
  // Relies on the record test above: without a record pageCount and spreadCount answer 1, and
  // index 0 would pass this range check.
  if (index < 0 || index >= elementCount(kind)) return nullptr;
  if (DSObject *wrapper = cached(kind, index)) return wrapper;
  if (kind == DSElementKind::page) return makePages(index);
  if (kind == DSElementKind::font) return makeFont(index);
  VKRef<DSObject> wrapper = makeWrapper(kind, index);
  if (!wrapper) return nullptr;
  return store(kind, index, std::move(wrapper));
}

// Finds the family that covers a flattened index by adding up slots. With families of 1 and 3
// slots, index 2 is past the first (2 < 1 fails, base becomes 1) and inside the second (2 < 4), so
// it is style 2 - 1 = 1 of that family.
DSObject *DSDocumentObject::makeFont(int32_t index) {
  VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || record->fontFamilies == nullptr) return nullptr;
  int32_t base = 0;
  for (int64_t position = 0; position < record->fontFamilies->count(); ++position) {
    const auto *family =
        dynamic_cast<const VKFontFamily *>(record->fontFamilies->objectAtIndex(position));
    // A family that does not count must not move base either, or the fonts after it would shift
    // against the font count.
    if (family == nullptr || !DSFontFamilyCounts(record, family)) continue;
    const int32_t slots = DSFontFamilySlots(family);
    if (index < base + slots) {
      return store(
          DSElementKind::font, index,
          DSMakeFontObject(static_cast<uint32_t>(family->record.Self), index - base, this));
    }
    base += slots;
  }
  return nullptr;
}

// Builds the whole page cache at once, with each page's image tallies.
DSPageObject *DSDocumentObject::makePages(int32_t index) {
  VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return nullptr;
  const int32_t count = pageCount();
  // The count is a plain field of the record; a negative value is clamped to 0 because the cast to
  // size_t would make it enormous.
  std::vector<int32_t> images(static_cast<size_t>(std::max(count, 0)));
  std::vector<int32_t> missing(images.size());
  // Each picture box counts on the page its facade names.
  const int32_t boxes = images_.imageBoxCount();
  // Asking for the boxes through imageBox makes and caches their wrappers, so the first page
  // request also fills the picture-box cache.
  for (int32_t box = 0; box < boxes; ++box) {
    const auto *wrapper = dynamic_cast<const DSImageBoxObject *>(imageBox(box));
    if (wrapper == nullptr) continue;
    const int32_t number = wrapper->pageNumber();
    // Page numbers start at 1 and the tallies at 0, so a box on page 3 counts in slot 2. A box
    // that names no page within the count is left out of the tallies.
    if (number < 1 || number > count) continue;
    ++images[static_cast<size_t>(number - 1)];
    if (wrapper->isMissing()) ++missing[static_cast<size_t>(number - 1)];
  }

  // The pages are gathered aside and moved into the cache at the end, so the cache is not half
  // filled while the loop asks the facade for spreads.
  std::vector<VKRef<DSObject>> pages;
  pages.reserve(images.size());
  for (int64_t position = 0; record->spreads != nullptr && position < record->spreads->count();
       ++position) {
    auto *spread = dynamic_cast<VKSpread *>(record->spreads->objectAtIndex(position));
    const VKArray *list = spread != nullptr && spread->record.pageLayer
                              ? spread->record.pageLayer->record.items.get()
                              : nullptr;
    // A spread of another class, without a page layer or without items adds no pages, and the
    // pages of the next spread follow on directly.
    if (list == nullptr) continue;
    // Taken from the spread cache, so the pages of one spread share the wrapper that spread()
    // hands out.
    DSSpreadObject *spreadObject = this->spread(static_cast<int32_t>(position));
    for (int64_t item = 0; item < list->count(); ++item) {
      auto *page = dynamic_cast<VKPageItem *>(list->objectAtIndex(item));
      if (page == nullptr) continue;
      VKRef<DSPageObject> wrapper = DSPageObject::create(page, this, spreadObject);
      const int32_t number = wrapper->pageNumber();
      // The tallies are matched by the number the page reports, not by its place in this walk. A
      // page numbered outside 1 to count keeps the image counts it was created with.
      if (number >= 1 && number <= count) {
        wrapper->setImageCount(images[static_cast<size_t>(number - 1)]);
        wrapper->setMissingImageCount(missing[static_cast<size_t>(number - 1)]);
      }
      pages.push_back(VKRef<DSObject>::retain(wrapper.get()));
    }
  }
  cache(DSElementKind::page) = std::move(pages);
  return static_cast<DSPageObject *>(cached(DSElementKind::page, index));
}

// Asks for each index in turn so that missing wrappers are made, then returns the cache itself and
// not a copy.
const std::vector<VKRef<DSObject>> &DSDocumentObject::elements(DSElementKind kind) {
  const int32_t count = elementCount(kind);
  for (int32_t index = 0; index < count; ++index) element(kind, index);
  return cache(kind);
}

// Builds the wrappers of the whole kind before it searches. Font wrappers carry their family's id,
// so for fonts this finds the first style of the family.
DSObject *DSDocumentObject::elementWithID(DSElementKind kind, uint32_t id) {
  for (const VKRef<DSObject> &wrapper : elements(kind)) {
    // A slot is empty where its element could not be wrapped, so the reference is tested before
    // use.
    if (wrapper && wrapper->getId() == id) return wrapper.get();
  }
  return nullptr;
}

// The static_cast holds because only makeWrapper's spread branch feeds this cache; the page and
// style accessors below depend on their own builders in the same way.
DSSpreadObject *DSDocumentObject::spread(int32_t index) {
  return static_cast<DSSpreadObject *>(element(DSElementKind::spread, index));
}
DSPageObject *DSDocumentObject::page(int32_t index) {
  return static_cast<DSPageObject *>(element(DSElementKind::page, index));
}
DSObject *DSDocumentObject::imageBox(int32_t index) {
  return element(DSElementKind::imageBox, index);
}
DSObject *DSDocumentObject::font(int32_t index) { return element(DSElementKind::font, index); }
DSObject *DSDocumentObject::color(int32_t index) { return element(DSElementKind::color, index); }
DSObject *DSDocumentObject::story(int32_t index) { return element(DSElementKind::story, index); }
DSObject *DSDocumentObject::textBox(int32_t index) {
  return element(DSElementKind::textBox, index);
}
DSParaStyleObject *DSDocumentObject::paraStyle(int32_t index) {
  return static_cast<DSParaStyleObject *>(element(DSElementKind::paraStyle, index));
}
DSCharStyleObject *DSDocumentObject::charStyle(int32_t index) {
  return static_cast<DSCharStyleObject *>(element(DSElementKind::charStyle, index));
}
DSObject *DSDocumentObject::line(int32_t index) { return element(DSElementKind::line, index); }

DSPrintInfoObject *DSDocumentObject::printInfo() {
  if (!printInfo_) printInfo_ = DSPrintInfoObject::create(this);
  return printInfo_.get();
}

DSPDFInfoObject *DSDocumentObject::pdfInfo() {
  // Where create gives no object the member stays empty, so each later call tries again.
  if (!pdfInfo_) pdfInfo_ = DSPDFInfoObject::create(this);
  return pdfInfo_.get();
}

int32_t DSDocumentObject::storyCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? DSCountOf(record->stories) : 0;
}

int32_t DSDocumentObject::textBoxCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? DSCountOf(record->textBoxes) : 0;
}

int32_t DSDocumentObject::lineCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? DSCountOf(record->lines) : 0;
}

int32_t DSDocumentObject::startPage() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  // Without a record the first page is 1, and that is kept, as the colour
  // counts keep their 0; released document data answers 1 whatever was kept.
  if (record == nullptr) {
    if (startingPageNum_ < 0) startingPageNum_ = 1;
    return 1;
  }
  // The -1 of a fresh facade fails this test; a kept value is at least 1, so the sections are read
  // once.
  if (startingPageNum_ >= 0) return startingPageNum_;
  const auto *section = record->sections != nullptr && record->sections->count() > 0
                            ? dynamic_cast<const VKSection *>(record->sections->objectAtIndex(0))
                            : nullptr;
  // Only the first section in storage order decides. A start of 5 gives 5, while 0, a negative
  // start or no section at all gives 1.
  const int32_t start = section != nullptr ? section->record.PageNumberStart : 0;
  startingPageNum_ = start > 0 ? start : 1;
  return startingPageNum_;
}

// Read from the record at each call and not counted over the spreads, so it follows whatever
// numbered the pages.
int32_t DSDocumentObject::pageCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->pageCount : 1;
}

int32_t DSDocumentObject::spreadCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->spreadCount : 1;
}

int32_t DSDocumentObject::artboardCount() { return pageCount(); }

int32_t DSDocumentObject::masterSpreadCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->masterSpreadCount : 1;
}

int32_t DSDocumentObject::interactiveElementCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  // With a dictionary its entries are counted and the stored number is ignored; without one the
  // stored number answers, a negative one as 0.
  if (record->interactiveElements == nullptr)
    return record->interactiveElementCount > 0 ? record->interactiveElementCount : 0;
  return DSCountOf(record->interactiveElements);
}

// Goes through DSStylesOf as makeWrapper does, so the count and the index speak of the same
// dictionary.
int32_t DSDocumentObject::paraStyleCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? DSCountOf(DSStylesOf(record->paragraphStyleGroup)) : 0;
}

int32_t DSDocumentObject::charStyleCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? DSCountOf(DSStylesOf(record->characterStyleGroup)) : 0;
}
