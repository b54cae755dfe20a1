/*
 * Turns the anchored-group markers of a story's display text into attachment characters that carry
 * a size and a draw callback. The pass over the story's marker entries finds the anchor box of an
 * entry, gathers its items and pairs them with the markers in order; the step per item measures
 * it, sees to its box view, swaps the character and lists the item in the text frame. Drawing
 * comes later, through the callback, and works from the box view kept in the item's draw cache.
 * The done flag of an entry is what keeps a repeated pass from handling it again.
 */
#include "views/display/DVInlineAttachments.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/text/VKAnchoredItems.h"
#include "engine/model/text/VKStory.h"
#include "platform/canvas/Canvas.h"
#include "platform/dispatch/MainQueue.h"
#include "views/DVPageViews.h"
#include "views/DVTextView.h"
#include "views/VKItemDrawing.h"
#include "views/VKViewBuilder.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/VKDisplayText.h"

using ardix::platform::AttributedString;
using ardix::platform::Canvas;
using ardix::platform::CanvasRect;
using ardix::platform::TextAttachment;

namespace {

// The margin a box view keeps around its item.
constexpr double kBoxMargin = 5;
// At this nesting the views are no longer built; the attachment is still made and keeps its room
// in the line.
constexpr int kMaxAnchorDepth = 16;

// Replaces NaN and infinity, which would otherwise spread from a record into sizes and canvas
// offsets.
double finiteOr(double value, double fallback = 0) {
  return std::isfinite(value) ? value : fallback;
}

// The item an attachment stands for: a group's first child.
VKPageItem *shownItem(VKPageItem *item) {
  // Unwraps one level only: a group inside a group is returned as it is. An empty group gives
  // null, and the caller then makes no attachment.
  if (item == nullptr || item->record.itemKind != kVKPageItemGroup) return item;
  const VKArray *members = item->record.groupMembers.get();
  return members != nullptr && members->count() > 0
             ? dynamic_cast<VKPageItem *>(members->objectAtIndex(0))
             : nullptr;
}

// Draws the item's box view, and its text, with the item's origin at the
// attachment's origin.
void drawAttachment(VKPageItem *item, VKPageItem *textFrame, Canvas &canvas,
                    const CanvasRect &rect) {
  // An item without a box view, or whose view has no document, draws nothing, though its room in
  // the line stays.
  auto *box = dynamic_cast<DVBoxView *>(item->drawCache().boxView.get());
  if (box == nullptr || box->mVKDocumentPtr == nullptr) return;
  // The item's view follows its place in the text frame that draws it (a
  // later frame of a threaded story shows the attachment, not the frame
  // the story's text was built for); clicks find it there (document-view
  // coordinates).
  const DVTextView *view = DVTextView::drawingView();
  // With no text view drawing, as when the callback is called directly on a canvas, the frame the
  // attachment was made for stands in.
  item->drawCache().anchorParent =
      view != nullptr && view->mPageItem != nullptr ? view->mPageItem : textFrame;
  // These stay in the coordinates of the text, while boxRect is converted through the view;
  // without a view boxRect keeps its former value.
  item->drawCache().anchorOffsets[0] = finiteOr(rect.x);
  item->drawCache().anchorOffsets[1] = finiteOr(rect.y);
  if (view != nullptr) {
    const VKPoint origin = view->convertPointToView({finiteOr(rect.x), finiteOr(rect.y)}, nullptr);
    item->drawCache().boxRect = {origin.x, origin.y, finiteOr(rect.width), finiteOr(rect.height)};
  }
  canvas.saveState();
  // The clip is set before the translation because rect is in untranslated coordinates. An empty
  // rect is not used, as it would hide the whole item.
  if (rect.width > 0 && rect.height > 0) canvas.clipToRect(rect);
  // The box view starts one margin outside its item, so it is moved back by that much: for rect.x
  // 30 the view starts at 25 and the item itself at 30.
  canvas.translate(finiteOr(rect.x) - kBoxMargin, finiteOr(rect.y) - kBoxMargin);
  box->displayRect(canvas, box->bounds());
  canvas.restoreState();
}

}  // namespace

VKCGRect DVScaleImageSizeToWidth(double width, double height, double fitWidth) {
  width = finiteOr(width);
  height = finiteOr(height);
  // For 300 x 150 and a fit width of 200 the scale is 0.9 * 200 / 300 = 0.6, giving 180 x 90. A
  // width equal to the fit width is kept.
  const double scale = fitWidth < width && width > 0 ? 0.9 * fitWidth / width : 1;
  return {0, 0, width * scale, height * scale};
}

DVAttachmentExtent DVAttachmentSize(const VKPageItem *item, const VKPageItem *textFrame) {
  if (item == nullptr) return {};
  const VKPageItemRec &record = item->record;
  VKRect bounds = record.visibleBounds;
  if (VKRectIsEmpty(&bounds)) bounds = record.geometricBounds;
  const VKPageItem *parent = record.parentItem;
  // Only the stroke weight and the wrap are taken from such a parent; the bounds remain the item's
  // own. Without a text frame any parent counts as foreign.
  const bool foreignParent =
      parent != nullptr && (textFrame == nullptr || parent != textFrame->record.parentItem);
  const VKPageItemRec &source = foreignParent ? parent->record : record;
  // The weight grows both sides of each axis: 100 x 50 with a weight of 2 becomes 104 x 54.
  const double weight = std::max(0.0, finiteOr(source.StrokeWeight));
  bounds.top -= weight;
  bounds.left -= weight;
  bounds.bottom += weight;
  bounds.right += weight;
  const VKTextWrapRec &wrap = source.textWrap.read();
  if (wrap.TextWrapMode != 0) {
    bounds.top -= finiteOr(wrap.TextWrapOffset.top);
    bounds.left -= finiteOr(wrap.TextWrapOffset.left);
    bounds.bottom += finiteOr(wrap.TextWrapOffset.bottom);
    bounds.right += finiteOr(wrap.TextWrapOffset.right);
  }
  // Negative wrap offsets can shrink the bounds past nothing, so each side stops at 0.
  return {std::max(0.0, finiteOr(bounds.right - bounds.left)),
          std::max(0.0, finiteOr(bounds.bottom - bounds.top))};
}

int32_t DVInsertItemAttachment(vkReader::VKDocument *document, VKPageItem *textFrame,
                               VKStoryRec *story, AttributedString &text, VKPageItem *item,
                               int32_t displayPosition) {
  if (document == nullptr || textFrame == nullptr || item == nullptr) return 0;
  if (displayPosition < 0 || static_cast<size_t>(displayPosition) >= text.length()) return 0;
  // Set on the group itself, not on the child shown, and before that child is looked up; an empty
  // group thus gets the flag although no attachment follows.
  item->record.itemFlags |= kVKPageItemAnchored;
  const DVAttachmentExtent size = DVAttachmentSize(item, textFrame);
  VKPageItem *shown = shownItem(item);
  if (shown == nullptr) return 0;

  // An item without a view yet stands on the text frame's page.
  if (!shown->drawCache().boxView) {
    // Only unset fields are filled, so an item that already has a place keeps it.
    if (shown->record.parentSpread == nullptr)
      shown->record.parentSpread = textFrame->record.parentSpread;
    if (shown->record.page == nullptr) shown->record.page = textFrame->record.page;
    if (shown->record.pageNumber == 0) shown->record.pageNumber = textFrame->record.pageNumber;
  }
  // A text frame anchored in the story it shows would build itself
  // forever; anchoring nests only so deep.
  static thread_local int depth = 0;
  // Either text link counts. Such a frame still gets its box view, but its display text is not
  // built from here.
  const bool showsStory = shown->record.storyLink.read().story == story ||
                          shown->record.secondTextLink.read().story == story;
  if (depth < kMaxAnchorDepth) {
    ++depth;
    // Makes a view and display text, which the window draws on the main thread.
    ardix::platform::MainQueue::runSync([&] {
      // An item that already has its view is left alone, so building the story's text again does
      // not build the item again.
      if (!shown->drawCache().boxView) {
        VKPrepareItemDrawing(document, shown);
        VKMakeBoxView(document, shown);
        if (shown->record.itemKind == kVKPageItemTextFrame && !showsStory)
          VKBuildItemDisplayText(document, shown);
      }
    });
    --depth;
  }

  auto attachment = std::make_shared<TextAttachment>();
  attachment->width = size.width;
  attachment->height = size.height;
  // The callback holds plain pointers: the item and the text frame must live as long as the text
  // can be drawn.
  attachment->draw = [shown, textFrame](Canvas &canvas, const CanvasRect &rect) {
    drawAttachment(shown, textFrame, canvas, rect);
  };
  // The text frame answers clicks on the items anchored in it.
  VKRef<VKArray> &anchored = textFrame->record.anchoredItems;
  if (!anchored) anchored = VKRef<VKArray>::adopt(new VKArray());
  bool listed = false;
  // Text built again for the same frame comes through here again, so the item is looked for first
  // and listed once.
  for (int64_t index = 0; index < anchored->count() && !listed; ++index)
    listed = anchored->objectAtIndex(index) == shown;
  if (!listed && shown != textFrame) anchored->addObject(shown);

  const auto at = static_cast<size_t>(displayPosition);
  // Takes over the attributes of the marker, so the attachment character keeps the formatting of
  // its run. They must be read before the marker is replaced.
  AttributedString replacement(std::u16string(1, ardix::platform::kAttachmentCharacter),
                               text.attributes(at));
  replacement.addAttribute(ardix::platform::NSAttachmentAttributeName,
                           std::shared_ptr<const TextAttachment>(attachment), {0, 1});
  text.replaceCharacters({at, 1}, replacement);
  // One character for one: later positions keep their places.
  DVShiftStoryPositions(document, story, displayPosition,
                        static_cast<int32_t>(replacement.length()) - 1);
  return 1;
}

int32_t DVInsertAnchoredAttachments(vkReader::VKDocument *document, VKPageItem *textFrame,
                                    VKStoryRec *story, AttributedString &text) {
  if (document == nullptr || textFrame == nullptr || story == nullptr || !story->inlineBoxes)
    return 0;
  DVStoryMarkers *markers = DVMarkersOf(document, story, false);
  if (markers == nullptr) return 0;
  int32_t made = 0;
  for (DVSpecialCharacter &entry : markers->entries) {
    if (entry.kind != kDVSpecialAnchoredGroup || entry.done) continue;
    // An entry whose place or anchor box is not found is passed over before done is set, so a
    // later pass can still take it.
    const int32_t at = DVEntryIndexInText(entry, text.length());
    if (at < 0) continue;
    const VKAnchorBox *anchor = VKAnchorBoxAt(story, entry.position);
    if (anchor == nullptr) continue;
    // Set before the items are inserted: the entry counts as handled even when none of its markers
    // could be replaced.
    entry.done = 1;
    VKObject *anchored = anchor->record.item.get();
    // The anchor holds either one item or an array of them; array members that are not page items
    // take no marker.
    std::vector<VKPageItem *> items;
    if (const auto *list = dynamic_cast<const VKArray *>(anchored)) {
      for (int64_t index = 0; index < list->count(); ++index)
        if (auto *item = dynamic_cast<VKPageItem *>(list->objectAtIndex(index)))
          items.push_back(item);
    } else if (auto *item = dynamic_cast<VKPageItem *>(anchored)) {
      items.push_back(item);
    }
    // Each item has its own marker, one after the other.
    for (size_t index = 0; index < items.size(); ++index) {
      // A group of three at 1 takes the places 1, 2 and 3. Each replacement is one character for
      // one, so the later places stay right.
      const size_t place = static_cast<size_t>(at) + index;
      // Without this test a group with more items than markers would overwrite ordinary text.
      if (place >= text.length() || text.string()[place] != kDVAnchoredGroupMarker) continue;
      // Gathers a yes or no, not a count: three attachments still return 1.
      made |= DVInsertItemAttachment(document, textFrame, story, text, items[index],
                                     static_cast<int32_t>(place));
    }
  }
  return made;
}
