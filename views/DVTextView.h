#pragma once

// The view of one column of a text frame's text, inside the frame's box
// view. A click on it never starts a text selection: it selects the frame,
// through the box view.

#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "views/DVView.h"

class DVTextView : public DVView {
 public:
  explicit DVTextView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeText; }
  bool acceptsFirstMouse(const DVEvent *event) const override;
  void mouseDown(const DVEvent &event) override;

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  VKPageItem *mPageItem = nullptr;

 protected:
  ~DVTextView() override { mVKDocumentPtr = nullptr; }
};
