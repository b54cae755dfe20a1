#include "views/DVThreadFlow.h"

#include <memory>
#include <unordered_set>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttributes.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/VKDisplayText.h"

using ardix::platform::AttributedString;
using ardix::platform::ParagraphStyle;
using ardix::platform::TextRange;

namespace {

// A thread holds at most this many frames walked; a chain that loops or
// runs on past its entries stops there.
constexpr int kMostFramesWalked = 100000;

DVLayoutManager *layoutOf(VKPageItem *item) {
  if (item == nullptr) return nullptr;
  auto *box = dynamic_cast<DVBoxView *>(static_cast<VKObject *>(item->drawCache().boxView.get()));
  return box != nullptr ? dynamic_cast<DVLayoutManager *>(box->mDVLayoutMgr.get()) : nullptr;
}

// The first character the layout could not place in any of the frame's
// columns; the text's length when all of it fits.
size_t firstOverset(const DVLayoutManager &layout) {
  const size_t length = layout.textStorage().length();
  const size_t glyphs = layout.numberOfGlyphs();
  for (size_t index = 0; index < length; ++index) {
    const size_t glyph = layout.glyphIndexForCharacterAtIndex(index);
    if (glyph >= glyphs || layout.textContainerForGlyphAtIndex(glyph) == nullptr) return index;
  }
  return length;
}

// A frame given no text by its reader holds the one paragraph end its
// layout was made with (or nothing).
bool holdsNoText(const DVLayoutManager &layout) {
  const std::u16string &text = layout.textStorage().string();
  return text.empty() || (text.size() == 1 && text[0] == u'\r');
}

// Makes the slot's display text the text given, the range of its story's
// display text it covers: built again (its views made anew), the frame
// keeps what the thread gave it.
void keepShare(VKPageItem *item, const AttributedString &text, int32_t start) {
  VKTextLinkRec &slot = item->record.storyLink.get();
  auto *object = new DVDisplayTextObject();
  object->text = std::make_shared<AttributedString>(text);
  object->displayPositions = {start, static_cast<int32_t>(text.length())};
  slot.platformText.reset(object);
  item->record.itemFlags |= kDVItemShowsPartOfStory;
}

// Moves what the frame cannot show into the next frame, which takes it as
// its whole text. True when text moved.
bool flowInto(VKPageItem *fromItem, DVLayoutManager &from, VKPageItem *toItem,
              DVLayoutManager &to) {
  const size_t length = from.textStorage().length();
  const size_t cut = firstOverset(from);
  if (cut == 0 || cut >= length) return false;
  AttributedString rest = from.textStorage().attributedSubstring({cut, length - cut});
  // A paragraph that began in the frame before goes on without its first
  // line indent and its drop cap.
  const TextRange paragraph = from.textStorage().paragraphRange({cut, 0});
  if (paragraph.location < cut) {
    TextRange effective;
    rest.attribute(ardix::platform::NSParagraphStyleAttributeName, 0, &effective);
    if (auto style = ardix::platform::ParagraphStyleAttribute(rest.attributes(0))) {
      auto copy = std::make_shared<ParagraphStyle>(*style);
      copy->firstLineHeadIndent = copy->headIndent;
      rest.addAttribute(ardix::platform::NSParagraphStyleAttributeName,
                        std::shared_ptr<const ParagraphStyle>(copy), effective);
    }
    rest.removeAttribute(kDVDropCapChars, effective);
    rest.removeAttribute(kDVDropCapLinesKey, effective);
  }
  const int32_t start = VKSlotDisplayRange(&fromItem->record.storyLink.read()).start;
  to.textStorage().replaceCharacters({0, to.textStorage().length()}, rest);
  from.textStorage().deleteCharacters({cut, length - cut});
  keepShare(fromItem, from.textStorage(), start);
  keepShare(toItem, rest, start + static_cast<int32_t>(cut));
  return true;
}

void flowThread(VKStoryRec *story) {
  VKBinaryDict *chain = story->frameChain.get();
  if (chain == nullptr || chain->count() < 2) return;
  auto *entry = dynamic_cast<VKTextChain *>(chain->objectForKey(story->firstChainID));
  if (entry == nullptr) {
    // The entry that follows no other.
    for (int64_t index = 0; index < chain->count() && entry == nullptr; ++index) {
      auto *candidate = dynamic_cast<VKTextChain *>(chain->objectAtIndex(index));
      if (candidate != nullptr && candidate->record.PreviousTextFrame == 0) entry = candidate;
    }
  }
  std::unordered_set<const VKTextChain *> walked;
  for (int count = 0; entry != nullptr && count < kMostFramesWalked; ++count) {
    if (!walked.insert(entry).second) return;
    const int32_t nextID = entry->record.NextTextFrame;
    auto *next = nextID != 0 ? dynamic_cast<VKTextChain *>(chain->objectForKey(nextID)) : nullptr;
    if (next == nullptr) return;
    VKPageItem *item = entry->record.pageItem.get();
    DVLayoutManager *from = layoutOf(item);
    VKPageItem *nextItem = next->record.pageItem.get();
    DVLayoutManager *to = layoutOf(nextItem);
    // Laid out up to here; the rest waits for its spread.
    if (from == nullptr || to == nullptr) return;
    const bool ownShare =
        nextItem->record.storyLink.made() && nextItem->record.storyLink.read().textLength > 0;
    if (!ownShare && holdsNoText(*to)) {
      // Nothing more to move: the frames after stay as they are.
      if (!flowInto(item, *from, nextItem, *to)) return;
    }
    entry = next;
  }
}

// The threaded stories of the items and of the items they group.
void collectStories(const VKArray *items, int depth, std::unordered_set<VKStoryRec *> *stories) {
  constexpr int kMostDepth = 64;
  if (items == nullptr || depth > kMostDepth) return;
  for (int64_t i = 0; i < items->count(); ++i) {
    auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(i));
    if (item == nullptr) continue;
    if (item->record.storyLink.made()) {
      VKStoryRec *story = item->record.storyLink.read().story;
      if (story != nullptr && story->frameChain && story->frameChain->count() > 1)
        stories->insert(story);
    }
    collectStories(item->record.groupMembers.get(), depth + 1, stories);
    collectStories(item->record.childItems.get(), depth + 1, stories);
  }
}

}  // namespace

void DVFlowThreadedText(vkReader::VKDocument *, VKSpread *spread) {
  if (spread == nullptr) return;
  std::unordered_set<VKStoryRec *> stories;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
    auto *layer = dynamic_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
    if (layer != nullptr) collectStories(layer->record.items.get(), 0, &stories);
  }
  for (VKStoryRec *story : stories) flowThread(story);
}
