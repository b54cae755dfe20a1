/*
 * Answers for one text frame by resolving, on demand, a chain from the document link to the page
 * item, the item's text slot and the story record. Text comes from the slot's display text or,
 * failing that, from the story's text cut to the frame's range. Plain text, counts and exports are
 * all taken from that one attributed text. The item, the story facade, the texts and the counts
 * are kept once found, so later calls for them return the kept value.
 */
#include "bridge/facade/DSTextBoxObject.h"

#include "bridge/facade/DSElementFactories.h"
#include "bridge/facade/DSLocalizedString.h"
#include "bridge/facade/DSPageObject.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKLookupByID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/text/VKStory.h"
#include "platform/text/TextServices.h"
#include "views/display/VKDisplayText.h"

using ardix::platform::AttributedString;

VKRef<DSObject> DSMakeTextBoxObject(uint32_t id, DSDocumentObject *document) {
  VKRef<DSTextBoxObject> box = DSTextBoxObject::create(id, document);
  return VKRef<DSObject>::retain(box.get());
}

VKRef<DSTextBoxObject> DSTextBoxObject::create(uint32_t itemId, DSDocumentObject *document) {
  return VKRef<DSTextBoxObject>::adopt(new DSTextBoxObject(itemId, document));
}

DSTextBoxObject::DSTextBoxObject(uint32_t itemId, DSDocumentObject *document) : DSObject(itemId) {
  setType(DSObjectTypeTextBox);
  if (document != nullptr) link_ = document->link();
}

std::optional<std::string> DSTextBoxObject::title() const {
  return DSLocalizedNumbered("Text Frame: %d", objectId());
}
std::optional<std::string> DSTextBoxObject::name() const {
  return DSLocalizedNumbered("textframe_%d", objectId());
}

// Only a successful lookup is kept; a miss is tried again at the next call. item_ is a plain
// pointer that keeps nothing alive, so the facade must not be asked after the item is gone.
VKPageItem *DSTextBoxObject::vkPageItem() {
  if (item_ != nullptr) return item_;
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *data = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  if (data == nullptr || data->textBoxes == nullptr) return nullptr;
  item_ =
      dynamic_cast<VKPageItem *>(VKLookupByID(data->textBoxes, static_cast<int32_t>(objectId())));
  return item_;
}

VKTextLinkRec *DSTextBoxObject::vkStoryRecPtr() {
  VKPageItem *item = vkPageItem();
  if (item == nullptr) return nullptr;
  return &VKShownTextLink(item->record);
}

// A slot may carry only the id of its story. The record is then looked up among the document's
// stories and returned without being written into the slot; otherwise the slot's own pointer is
// the answer, null included.
VKStoryRec *DSTextBoxObject::vkStoryInfoRecPtr() {
  VKTextLinkRec *slot = vkStoryRecPtr();
  if (slot == nullptr) return nullptr;
  if (slot->story == nullptr && slot->ParentStory != 0) {
    DSDocumentObject *document = documentObject();
    VKDocumentDataRec *data = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
    if (data != nullptr && data->stories != nullptr)
      if (auto *story = dynamic_cast<VKStory *>(data->stories->objectForKey(slot->ParentStory)))
        return &story->record;
  }
  return slot->story;
}

std::shared_ptr<AttributedString> DSTextBoxObject::slotText() {
  VKTextLinkRec *slot = vkStoryRecPtr();
  DSDocumentObject *document = documentObject();
  if (slot == nullptr || document == nullptr) return nullptr;
  if (auto text = VKSlotDisplayText(slot)) return text;
  // The display text is made by the page views; a facade asked before them
  // builds the frame's share itself.
  if (vkReader::VKDocument *engine = document->vkDocumentPtr())
    VKBuildItemDisplayText(engine, vkPageItem());
  // Read again, since the build leaves its result in the slot; still null when nothing could be
  // built.
  return VKSlotDisplayText(slot);
}

DSTextRange DSTextBoxObject::storyRange() {
  VKTextLinkRec *slot = vkStoryRecPtr();
  if (slot == nullptr) return {};
  // Asked before the range and the total are read, because it may first build the display text
  // they come from.
  std::shared_ptr<AttributedString> share = slotText();
  VKSlotRange range = VKSlotDisplayRange(slot);
  int64_t total = 0;
  if (auto whole = VKStoryDisplayText(vkStoryInfoRecPtr())) {
    total = static_cast<int64_t>(whole->length());
  } else if (share) {
    // A frame that took its story's whole text over.
    total = static_cast<int64_t>(share->length());
  } else if (DSStoryObject *owner = story()) {
    total = owner->length();
  }
  DSTextRange result{range.start, range.length};
  // With a total of 18, start 11 and length 40 become length 7, while start 30 and length 5 become
  // length 0; the location stays as it is. A total of 0, or the -1 a story answers without text,
  // empties the range.
  if (total <= 0) {
    result.length = 0;
  } else if (result.location + result.length > total) {
    result.length = std::max<int64_t>(total - result.location, 0);
  }
  return result;
}

DSStoryObject *DSTextBoxObject::story() {
  if (story_) return story_.get();
  VKStoryRec *story = vkStoryInfoRecPtr();
  DSDocumentObject *document = documentObject();
  if (story == nullptr || document == nullptr) return nullptr;
  // Going through the document gives the facade that other callers get for the same id. story_
  // then holds a reference to it, while a miss is tried again.
  auto *facade = dynamic_cast<DSStoryObject *>(
      document->elementWithID(DSElementKind::story, static_cast<uint32_t>(story->Self)));
  if (facade != nullptr) story_ = VKRef<DSStoryObject>::retain(facade);
  return story_.get();
}

std::shared_ptr<const AttributedString> DSTextBoxObject::attributedText() {
  if (attributedText_) return attributedText_;
  if (std::shared_ptr<AttributedString> share = slotText()) {
    attributedText_ = share;
    return attributedText_;
  }
  // No display text: the story's text at the frame's range.
  DSStoryObject *owner = story();
  auto whole = owner != nullptr ? owner->attributedText() : nullptr;
  if (!whole) return nullptr;
  const DSTextRange range = storyRange();
  // The start is held at 0 or more because the cast to an unsigned size would turn a negative one
  // into a huge position.
  attributedText_ = std::make_shared<AttributedString>(
      whole->attributedSubstring({static_cast<size_t>(std::max<int64_t>(range.location, 0)),
                                  static_cast<size_t>(range.length)}));
  return attributedText_;
}

std::optional<std::string> DSTextBoxObject::text() {
  if (text_) return text_;
  auto attributed = attributedText();
  // Without attributed text this keeps an empty string, so the answer is never nullopt, though the
  // return type allows it.
  text_ = attributed ? attributed->utf8String() : std::string();
  return text_;
}

int32_t DSTextBoxObject::length() {
  // -1 marks a count not yet made; 0 is a real count and is kept.
  if (length_ >= 0) return length_;
  auto attributed = attributedText();
  length_ = attributed ? static_cast<int32_t>(attributed->length()) : 0;
  return length_;
}

int32_t DSTextBoxObject::wordCount() {
  if (wordCount_ >= 0) return wordCount_;
  auto attributed = attributedText();
  wordCount_ = attributed && attributed->length() > 0
                   ? ardix::platform::CountWords(attributed->string())
                   : 0;
  return wordCount_;
}

// Through the box facades' frame rule: a frame of a master spread is
// answered where master-page drawing placed it on a document page, as the
// picture boxes are, since its own rectangle lies on the master spread the
// document views do not show; any other frame answers its box rectangle.
VKCGRect DSTextBoxObject::frame() const {
  DSDocumentObject *document = documentObject();
  // The lookup stores item_ on first use and so is not const; the cast lets this const override
  // call it.
  auto *self = const_cast<DSTextBoxObject *>(this);
  return DSObject::frameFor(self->vkPageItem(),
                            document != nullptr ? document->vkDocumentDataRecPtr() : nullptr);
}

DSObject *DSTextBoxObject::page() {
  VKPageItem *item = vkPageItem();
  DSDocumentObject *document = documentObject();
  if (item == nullptr || document == nullptr) return nullptr;
  // Page numbers count from 1 and page() from 0: number 3 asks for index 2, and number 0 gives
  // index 0 instead of -1.
  return document->page(std::max(item->record.pageNumber - 1, 0));
}

int32_t DSTextBoxObject::boxTagId() { return -1; }

const VKStrokeState *DSTextBoxObject::vkGraphicsStrokeRecPtr() {
  VKPageItem *item = vkPageItem();
  return item != nullptr ? &item->appearance().stroke : nullptr;
}

int32_t DSTextBoxObject::frameType() {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  // Only the lowest flag bit counts: flags of 5 give 1, flags of 6 give 0.
  return stroke != nullptr ? static_cast<int32_t>(stroke->flags & 1) : 0;
}

double DSTextBoxObject::frameWeight() {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  // The negated comparison also catches a NaN weight, which gives 0 as zero and negative weights
  // do.
  if (stroke == nullptr || !(stroke->weight > 0)) return 0;
  return stroke->weight;
}

DSTextBoxObject *DSTextBoxObject::neighbour(int32_t id) {
  DSDocumentObject *document = documentObject();
  // An id of 0 in the link means no frame on that side.
  if (document == nullptr || id == 0) return nullptr;
  return dynamic_cast<DSTextBoxObject *>(
      document->elementWithID(DSElementKind::textBox, static_cast<uint32_t>(id)));
}

DSTextBoxObject *DSTextBoxObject::previousInStory() {
  VKTextLinkRec *slot = vkStoryRecPtr();
  return slot != nullptr ? neighbour(slot->PreviousTextFrame) : nullptr;
}

DSTextBoxObject *DSTextBoxObject::nextInStory() {
  VKTextLinkRec *slot = vkStoryRecPtr();
  return slot != nullptr ? neighbour(slot->NextTextFrame) : nullptr;
}

std::optional<std::string> DSTextBoxObject::rtfData() {
  // The temporary shared pointer lives to the end of the statement, so the bare pointer stays
  // valid for the whole call.
  return DSTextExport::rtfData(attributedText().get());
}
bool DSTextBoxObject::copyToClipboard() {
  return DSTextExport::copyToClipboard(attributedText().get());
}
bool DSTextBoxObject::saveToURL(const std::string &url, ConversionType type) {
  return DSTextExport::save(url, type, text(), attributedText().get());
}
