#pragma once

// The facade of one line of a read document: a page item of the document's
// line dictionary. It answers a title, whether the stroke is a frame's,
// the stroke weight and colours and the item's frame in the document view,
// all read from the item's drawing state (zero before the item was drawn).

#include <optional>
#include <string>

#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSObject.h"

class DSColorObject;
class VKPageItem;
struct VKStrokeState;

class DSLineObject : public DSObject, public DSBoxObject {
 public:
  static VKRef<DSLineObject> create(uint32_t id, DSDocumentObject *document);

  // "Frame - ID:n" for a frame's stroke, "Line - ID:n" otherwise.
  std::optional<std::string> title() const override;
  bool isUsed() const override { return vkPageItem() != nullptr; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  VKPageItem *vkPageItem() const;
  const VKStrokeState *vkGraphicsStrokeRecPtr() const;
  // 1 for the stroke of a frame (every item kind but 0, 1 and 17), else 0.
  int32_t lineType() const;
  // 0 when not above 0.
  double strokeWeight() const;
  // The colour facades of the stroke and gap colours; null without one.
  DSColorObject *strokeColor() const;
  DSColorObject *gapColor() const;
  VKCGRect frame() const override;

 protected:
  DSLineObject(uint32_t id, DSDocumentObject *document);
  ~DSLineObject() override = default;

 private:
  DSColorObject *colorWithEngineColor(const VKObject *color) const;

  std::shared_ptr<DSDocumentLink> link_;
  mutable VKPageItem *pageItem_ = nullptr;  // borrowed
};
