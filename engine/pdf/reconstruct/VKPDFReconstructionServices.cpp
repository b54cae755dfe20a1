#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

// The list that holds the item: its group's members, or the items of its
// spread layer; null when it has no holder.
VKArray *holderList(const VKPageItem *item) {
  if (const VKPageItem *group = item->record.parentItem) {
    if (group->record.groupMembers && group->record.groupMembers->indexOfObject(item) >= 0) {
      return group->record.groupMembers.get();
    }
    return group->record.childItems.get();
  }
  if (const VKSpreadLayer *layer = item->record.parentList) return layer->record.items.get();
  return nullptr;
}

// The story the frame shows keeps the document but loses its frame.
void detachStory(VKDocumentDataRec *document, const VKPageItem *item) {
  if (item->record.itemKind != kVKPageItemTextFrame || document->stories == nullptr) return;
  // A story names its first frame only when it was made for the frame,
  // which links the frame to it; an unlinked frame spares a walk through
  // every story of the document.
  const VKTextLinkRec &link = item->record.storyLink.read();
  if (link.story == nullptr && link.ParentStory == 0) return;
  for (int64_t index = 0; index < document->stories->count(); ++index) {
    auto *story = dynamic_cast<VKStory *>(document->stories->objectAtIndex(index));
    if (story == nullptr || story->record.firstFrame != item) continue;
    story->record.Self = 0;
    story->record.firstChainID = 0;
    story->record.firstFrame = nullptr;
    return;
  }
}

// The page objects of the current page point at the items made from them.
void forgetPageItem(VKPDFContext *context, const VKPageItem *item) {
  if (context->reconstruction->currentTextFrame == item)
    context->reconstruction->currentTextFrame = nullptr;
  VKPDFPage *page = context->currentPage;
  if (page == nullptr) return;
  VKPDFPageObject *objects = VKPDFPageObjects(page->objects);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  for (int64_t index = 0; index < count; ++index) {
    if (objects[index].modelObject == item) objects[index].modelObject = nullptr;
  }
}

}  // namespace

int32_t VKPDFHasPageItem(VKPDFContext *, VKPageItem *item) { return item != nullptr ? 1 : 0; }

int32_t VKPDFIsTextFrame(const void *, const VKPageItem *item) {
  return item != nullptr && item->record.itemKind == kVKPageItemTextFrame ? 1 : 0;
}

void VKPDFSetCurrentTextFrame(VKPDFContext *context, VKPageItem *item) {
  if (context != nullptr) context->reconstruction->currentTextFrame = item;
}

VKDocLayer *VKPDFCurrentLayer(VKPDFContext *context) {
  const VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr || document->layers == nullptr) return nullptr;
  const int32_t layerId = context->reconstruction->currentLayerId != 0
                              ? context->reconstruction->currentLayerId
                              : document->ActiveLayer;
  return dynamic_cast<VKDocLayer *>(document->layers->objectForKey(layerId));
}

int32_t VKPDFDiscardPageItem(VKPDFContext *context, VKPageItem *item) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr || item == nullptr) return 0;
  // The holder's reference is the one released; without a holder, the
  // maker's. An item its holder does not list is left whole, story link
  // included, since it is not released. A loose item answers 1 like a
  // detached one: it leaves the model all the same, and the callers that
  // give up what they built around an item on 1 (drop shadows, line
  // decorations) must do so for it too.
  if (VKArray *holder = holderList(item)) {
    const int64_t position = holder->indexOfObject(item);
    if (position < 0 || !holder->detachObjectAtIndex(position)) return 0;
  }
  detachStory(document, item);
  forgetPageItem(context, item);
  item->release();
  return 1;
}

int32_t VKPDFDocumentHook() { return 0; }

void VKPDFSetNumberAttribute(VKBinaryDict *attributes, int32_t id, int32_t type, double value) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = type;
  if (type == kVKAttributeTypeDouble) {
    attribute->attributeValue.value.real = value;
  } else {
    attribute->attributeValue.value.int32 = static_cast<int32_t>(value);
  }
  attributes->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  attribute->release();
}

double VKPDFPageLeftEdge(const VKPDFContext *context, const VKPageItemRec &item) {
  if (item.page != nullptr) return item.page->record.setup.read().pageTransform.tx;
  if (context == nullptr || (context->reconstruction->facingFlags & kVKPDFFacingPages) != 0)
    return 0;
  return -(context->pageWidth / 2);
}
