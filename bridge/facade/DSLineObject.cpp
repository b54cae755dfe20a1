/*
 * Answers for one line by finding its page item in the document's line dictionary under the
 * facade's own id. Title, weight and colours go through vkGraphicsStrokeRecPtr, which points into
 * the item vkPageItem finds, while the frame asks vkPageItem directly. Without a document, data
 * record or item the weight is 0, the colours are null and the frame is the zero rectangle.
 */
#include "bridge/facade/DSLineObject.h"

#include <cstdio>

#include "bridge/facade/DSColorObject.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"

VKRef<DSLineObject> DSLineObject::create(uint32_t id, DSDocumentObject *document) {
  return VKRef<DSLineObject>::adopt(new DSLineObject(id, document));
}

DSLineObject::DSLineObject(uint32_t id, DSDocumentObject *document) : DSObject(id) {
  setType(DSObjectTypeLine);
  if (document != nullptr) link_ = document->link();
}

// A missing item counts as line type 0, so a title is still made: id 7 then gives "Line - ID:7".
std::optional<std::string> DSLineObject::title() const {
  return DSLocalizedNumbered(lineType() != 0 ? "Frame - ID:%d" : "Line - ID:%d", objectId());
}

VKPageItem *DSLineObject::vkPageItem() const {
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  // The record is tested before the kept item is used, because the item is borrowed and must not
  // be handed out once the document's data is gone. Only a successful lookup is kept; a failed one
  // is tried again at the next call.
  if (record == nullptr) return nullptr;
  if (pageItem_ == nullptr && record->lines != nullptr) {
    pageItem_ =
        dynamic_cast<VKPageItem *>(record->lines->objectForKey(static_cast<int32_t>(objectId())));
  }
  return pageItem_;
}

const VKStrokeState *DSLineObject::vkGraphicsStrokeRecPtr() const {
  VKPageItem *item = vkPageItem();
  return item != nullptr ? &item->appearance().stroke : nullptr;
}

int32_t DSLineObject::lineType() const {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  return stroke != nullptr && (stroke->flags & kVKStrokeClosedKind) != 0 ? 1 : 0;
}

double DSLineObject::strokeWeight() const {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  return stroke != nullptr && stroke->weight > 0 ? stroke->weight : 0;
}

DSColorObject *DSLineObject::colorWithEngineColor(const VKObject *color) const {
  const auto *engineColor = dynamic_cast<const VKColor *>(color);
  DSDocumentObject *document = documentObject();
  if (engineColor == nullptr || document == nullptr) return nullptr;
  // The engine colour serves only for its colorID, under which the document looks up the colour
  // facade.
  return dynamic_cast<DSColorObject *>(document->elementWithID(
      DSElementKind::color, static_cast<uint32_t>(engineColor->colorData.colorID)));
}

DSColorObject *DSLineObject::strokeColor() const {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  return stroke != nullptr ? colorWithEngineColor(stroke->color) : nullptr;
}

DSColorObject *DSLineObject::gapColor() const {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  return stroke != nullptr ? colorWithEngineColor(stroke->gapColor) : nullptr;
}

VKCGRect DSLineObject::frame() const {
  const VKPageItem *item = vkPageItem();
  return item != nullptr ? item->drawCache().boxRect : VKCGRect{};
}
