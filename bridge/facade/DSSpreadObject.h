#pragma once

// The facade of one spread: its title, size and the time of its last preview
// update, read from the spread record at each call. Made and kept by the
// document facade (spread:); the record stays the engine's.

#include <memory>

#include "bridge/facade/DSDocumentObject.h"

class VKSpread;

class DSSpreadObject : public DSObject {
 public:
  static VKRef<DSSpreadObject> create(uint32_t id, DSDocumentObject *document, VKSpread *spread);

  std::optional<std::string> title() const override;
  bool isUsed() const override { return true; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  // Right minus left and bottom minus top of the spread's bounds (its
  // pasteboard, else the union of its pages), -1 without a record.
  double width() const;
  double height() const;
  // When the spread's text was last drawn on screen (seconds since 1970):
  // 0 until then, -1 without a record.
  double previewLastUpdated() const;

  // The record while the document's data is alive; null otherwise.
  VKSpread *vkSpreadRec() const;
  void setVkSpreadRec(VKSpread *spread) { spread_ = spread; }

 protected:
  DSSpreadObject(uint32_t id, DSDocumentObject *document, VKSpread *spread);
  ~DSSpreadObject() override = default;

 private:
  std::shared_ptr<DSDocumentLink> link_;
  VKSpread *spread_ = nullptr;  // borrowed
};
