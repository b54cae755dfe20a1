/*
 * Turns a read document's stories into JSON and lists its frames' display texts, by walking the
 * spreads down to nested items. DSBuildDocumentDisplayText runs first inside DSInspectRuns,
 * because the story loop then looks up what it built. visitItems sets the page order and hands an
 * item to visitItem, which descends into groups and children; DSFrameDisplayTexts and the story
 * loop both pass their work in as a callback. Missing documents, records or lists give empty
 * results instead of errors.
 */
#pragma once

// What `dsinspect --runs` prints: the display text of every story of a read
// document with its attribute runs, as JSON; and the frames' display texts
// in page order, for comparisons with other extractions.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "platform/text/AttributedString.h"
#include "platform/text/AttributedTextWriters.h"
#include "platform/text/Font.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/VKDisplayColors.h"
#include "views/display/VKDisplayText.h"

namespace dsinspect_runs {

// Bytes from 0x20 up, UTF-8 sequences included, pass through unchanged. The loop variable has to
// be unsigned: where plain char is signed, a byte such as 0xC3 would be negative, pass the c <
// 0x20 test and be escaped as a control character.
inline std::string json(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else
      out += static_cast<char>(c);
  }
  return out + "\"";
}

// JSON has no NaN or infinity, so both become null. Other values keep six significant digits:
// 12.3456789 prints as 12.3457.
inline std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Visits an item before its descendants, group members ahead of child items. An element that isn't
// a page item arrives here as null from the cast and is dropped by the first check.
template <typename Visit>
void visitItem(VKPageItem *item, int depth, const Visit &visit) {
  // The top item has depth 0, so 65 levels are visited at most. The limit also ends the recursion
  // if items contain one another in a circle.
  if (item == nullptr || depth > 64) return;
  visit(item);
  for (const VKArray *children : {item->record.groupMembers.get(), item->record.childItems.get()})
    for (int64_t index = 0; children != nullptr && index < children->count(); ++index)
      visitItem(dynamic_cast<VKPageItem *>(children->objectAtIndex(index)), depth + 1, visit);
}

// Every item on a page of the spreads, in page order: spreads, pages,
// layers, items (groups with their members).
template <typename Visit>
void visitItems(VKBinaryDict *spreads, const Visit &visit) {
  // A null dictionary is allowed and visits nothing, so callers can pass a document's spread lists
  // unchecked.
  for (int64_t s = 0; spreads != nullptr && s < spreads->count(); ++s) {
    auto *spread = dynamic_cast<VKSpread *>(spreads->objectAtIndex(s));
    if (spread == nullptr || !spread->record.pageLayer || !spread->record.itemLayers) continue;
    // The spread's pages are themselves the items of its page layer, while the page items sit in
    // the separate itemLayers.
    const VKArray *pages = spread->record.pageLayer->record.items.get();
    for (int64_t p = 0; pages != nullptr && p < pages->count(); ++p) {
      // The layers are scanned again for each page, which groups the output by page first and by
      // layer second. With two pages and two layers the order is page 1 layer 1, page 1 layer 2,
      // page 2 layer 1, page 2 layer 2.
      for (int64_t l = 0; l < spread->record.itemLayers->count(); ++l) {
        auto *layer = dynamic_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(l));
        const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
        for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
          auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(i));
          // The page is matched by pointer, not by number, so an item whose page isn't in this
          // spread's list is left out. Only the top item is tested; its members and children
          // follow it whatever page they name.
          if (item != nullptr && item->record.page == pages->objectAtIndex(p))
            visitItem(item, 0, visit);
        }
      }
    }
  }
}

}  // namespace dsinspect_runs

// Builds the display text of the master spreads and the spreads.
inline void DSBuildDocumentDisplayText(vkReader::VKDocument *document) {
  if (document == nullptr || document->dataRec == nullptr) return;
  VKBuildStoriesDisplayText(document, document->dataRec->masterSpreads);
  VKBuildStoriesDisplayText(document, document->dataRec->spreads);
}

// The frames' display texts (each frame's share) in page order: spreads,
// pages, layers, items.
inline std::vector<std::shared_ptr<ardix::platform::AttributedString>> DSFrameDisplayTexts(
    vkReader::VKDocument *document) {
  std::vector<std::shared_ptr<ardix::platform::AttributedString>> texts;
  if (document == nullptr || document->dataRec == nullptr || document->dataRec->spreads == nullptr)
    return texts;
  // Two slots can lead to the same text object, which is listed once, at its first place in page
  // order. Comparing raw addresses works because texts keeps a shared pointer to each object
  // entered here, so no address can be freed and reused during the walk.
  std::unordered_set<const void *> seen;
  dsinspect_runs::visitItems(document->dataRec->spreads, [&](VKPageItem *item) {
    const VKPageItemRec &record = item->record;
    // An item can carry text in two slots, and the first comes before the second in the result.
    // The cast gives both entries of the braced list one pointer type, which the loop needs to
    // deduce its element type.
    for (const VKTextLinkRec *slot :
         {&record.storyLink.read(),
          static_cast<const VKTextLinkRec *>(&record.secondTextLink.read())}) {
      auto text = VKSlotDisplayText(slot);
      if (text && seen.insert(text.get()).second) texts.push_back(text);
    }
  });
  return texts;
}

// {"stories": [{"id", "text", "runs": [{"start", "length", attributes...}]}]}
inline std::string DSInspectRuns(vkReader::VKDocument *document) {
  using namespace dsinspect_runs;
  namespace text = ardix::platform;
  // This has to come before the lookups below, which read the display texts. It accepts a null
  // document, and data then stays null and the story list empty.
  DSBuildDocumentDisplayText(document);
  VKDocumentDataRec *data = document != nullptr ? document->dataRec : nullptr;
  std::string stories;
  for (int64_t index = 0;
       data != nullptr && data->stories != nullptr && index < data->stories->count(); ++index) {
    auto *story = dynamic_cast<VKStory *>(data->stories->objectAtIndex(index));
    if (story == nullptr) continue;
    // A story's text, or, once a frame took it over, that frame's.
    std::shared_ptr<text::AttributedString> display = VKStoryDisplayText(&story->record);
    // Master spreads are searched before ordinary ones. The first frame slot that belongs to this
    // story and yields a text wins; the walk still runs to its end, but the !display test stops
    // further lookups.
    for (VKBinaryDict *spreads : {data->masterSpreads, data->spreads}) {
      visitItems(spreads, [&](VKPageItem *frame) {
        const VKPageItemRec &record = frame->record;
        for (const VKTextLinkRec *slot :
             {&record.storyLink.read(),
              static_cast<const VKTextLinkRec *>(&record.secondTextLink.read())})
          if (!display && slot->story == &story->record) display = VKSlotDisplayText(slot);
      });
    }
    std::string runs;
    // Without a display text the story is still listed, with "text" null and an empty "runs"
    // array.
    if (display) {
      display->enumerateRuns({0, display->length()}, [&](const text::TextAttributes &attributes,
                                                         text::TextRange range) {
        std::string run = "{\"start\": " + std::to_string(range.location) +
                          ", \"length\": " + std::to_string(range.length);
        if (auto font = text::FontAttribute(attributes)) {
          run += ", \"font\": " + json(font->postScriptName()) +
                 ", \"family\": " + json(font->familyName()) +
                 ", \"size\": " + number(font->pointSize());
        }
        // These attributes are printed under their own key strings, and one that is absent or has
        // no numeric value leaves no entry. A new numeric attribute needs only its key added to
        // this list.
        for (std::string_view key :
             {kDVFontID, kDVFontSize, kDVFillColorID, kDVStrokeColorID, kDVPositionMode,
              kDVCapsMode, kDVDropCapChars, kDVDropCapLinesKey, kDVColumnBreak,
              text::NSUnderlineStyleAttributeName, text::NSStrikethroughStyleAttributeName,
              text::NSBaselineOffsetAttributeName, text::NSKernAttributeName,
              text::NSStrokeWidthAttributeName})
          if (auto value = text::NumberAttribute(attributes, key))
            run += ", " + json(std::string(key)) + ": " + number(*value);
        auto style = attributes.find(kDVFontStyleKey);
        // The style is printed only when the stored value is a string; get_if returns null for
        // another type, where std::get would throw.
        if (style != attributes.end())
          if (const auto *name = std::get_if<std::string>(&style->second))
            run += ", \"DVFontStyle\": " + json(*name);
        if (auto color = text::ColorAttribute(attributes, text::NSForegroundColorAttributeName))
          run += ", \"color\": [" + number(color->red) + ", " + number(color->green) + ", " +
                 number(color->blue) + ", " + number(color->alpha) + "]";
        // The colour record is looked up in the display string at the run's first position, so
        // that position speaks for the whole run.
        if (auto record = VKDisplayColorRecordAt(*display, kDVFillColorData, range.location))
          run += ", \"fillCMYK\": [" + number(record->cyan) + ", " + number(record->magenta) +
                 ", " + number(record->yellow) + ", " + number(record->black) +
                 "], \"fillRecordID\": " + std::to_string(record->colorID);
        if (auto paragraph = text::ParagraphStyleAttribute(attributes)) {
          run += ", \"paragraph\": {\"alignment\": " +
                 std::to_string(static_cast<int>(paragraph->alignment)) +
                 ", \"firstLineHeadIndent\": " + number(paragraph->firstLineHeadIndent) +
                 ", \"headIndent\": " + number(paragraph->headIndent) + ", \"tabs\": [";
          for (size_t tab = 0; tab < paragraph->tabStops.size(); ++tab) {
            const auto &stop = paragraph->tabStops[tab];
            // A tab stop without a leader option still gets the "leader" key, with null as its
            // value.
            auto leader = stop.options.find(std::string(kDVLeaderStrID));
            run += std::string(tab == 0 ? "" : ", ") + "{\"location\": " + number(stop.location) +
                   ", \"leader\": " +
                   (leader != stop.options.end() ? number(leader->second) : "null") + "}";
          }
          run += "]}";
        }
        runs += (runs.empty() ? "" : ", ") + run + "}";
      });
    }
    // An empty display text prints as "", which keeps it apart from null, a story with no text at
    // all. The conversion to UTF-8 happens only here, so run starts and lengths refer to the
    // display string and not to bytes of the printed text.
    const std::string textValue = display ? json(text::UTF8FromUTF16(display->string())) : "null";
    stories += std::string(stories.empty() ? "" : ",\n  ") +
               "{\"id\": " + std::to_string(story->record.Self) + ", \"text\": " + textValue +
               ", \"runs\": [" + runs + "]}";
  }
  return "{\"stories\": [\n  " + stories + "\n]}";
}
