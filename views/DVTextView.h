#pragma once

// The view of one column of a text frame's text, inside the frame's box
// view, and the view of the text an item carries along its path. A click on
// it never starts a text selection: it selects the frame, through the box
// view. The views are never editable.

#include <cstdint>

#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "platform/text/TextAttributes.h"
#include "platform/text/TextRange.h"
#include "views/DVView.h"

class DVTextContainer;
class DVLayoutManager;
struct VKTextLinkRec;

class DVTextView : public DVView {
 public:
  explicit DVTextView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeText; }
  bool acceptsFirstMouse(const DVEvent *event) const override;
  void mouseDown(const DVEvent &event) override;

  // Stores the document and item and resets the rest of the set-up.
  void setTextView(vkReader::VKDocument *document, VKPageItem *pageItem);
  // selectable = editable or selectable; editable as given (the display
  // text passes false); quotes follow the document's typographer's quotes.
  void setTextViewSettings(bool editable, bool selectable);
  // The column's text, with its column rule first; nothing for path text,
  // hidden, rotated or sheared frames (the box view draws those).
  void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty) override;
  // The rule right of this column when the frame has column rules and this
  // is not its last column.
  void drawColumnRule(ardix::platform::Canvas &canvas);
  // Rewrites the frame's page-number and section markers for the page.
  void setPageNum(int32_t pageNumber);
  // The text view whose glyphs this thread draws now (inline attachments
  // place themselves through it); null outside a draw.
  static DVTextView *drawingView();

  DVTextContainer *textContainer() const { return mTextContainer; }
  void setTextContainer(DVTextContainer *container) { mTextContainer = container; }
  // The box view's layout manager; null when the view is not in a box view
  // with one.
  DVLayoutManager *layoutManager() const;

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  VKPageItem *mPageItem = nullptr;
  void *mDVTextChange = nullptr;
  ardix::platform::TextRange mSelectedRange;
  double curPointSize = 12.0;
  bool mIsTextOnPath = false;
  VKTextLinkRec *mStoryRecPtr = nullptr;

  // The settings of the view.
  bool mEditable = false;
  bool mSelectable = true;
  bool mAllowsUndo = false;
  bool mDrawsBackground = true;
  bool mRichText = true;
  bool mImportsGraphics = false;
  bool mAllowsImageEditing = false;
  bool mDisplaysLinkToolTips = false;
  bool mAutomaticQuoteSubstitution = false;
  // The attributes text typed at an empty place gets.
  ardix::platform::TextAttributes mTypingAttributes;

 protected:
  ~DVTextView() override;

 private:
  DVTextContainer *mTextContainer = nullptr;  // owned by the layout manager
};

// The frame's column rectangles, text views and containers; also the size
// of a frame before its rotation.
namespace dv_text {
// The unrotated width and height of a frame whose axis-aligned box is width
// by height under the rotation and shear (degrees).
void UnrotatedSize(double width, double height, double rotation, double shear, double *outWidth,
                   double *outHeight);
// The rotation and shear angles (degrees) of the item's matrix; 0 when below
// a millionth of a degree.
void ItemAngles(const VKPageItem *item, double *rotation, double *shear);
// Whether the item's text is drawn through its matrix rather than by upright
// column views: the matrix turns, shears or mirrors it (a mirror across the
// x axis has no angle of its own).
bool DrawnThroughMatrix(const VKPageItem *item);
}  // namespace dv_text
