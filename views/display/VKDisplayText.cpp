#include "views/display/VKDisplayText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/fonts_colours/glyphs/VKUnicodeFromGlyphName.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKCustomGlyph.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Font.h"
#include "platform/text/FontFallback.h"
#include "platform/text/TextAttributes.h"
#include "views/DVPageViews.h"
#include "views/DVTextView.h"
#include "views/DVThreadFlow.h"
#include "views/VKTextFrameColumns.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/DVDisplayCache.h"
#include "views/display/DVInlineAttachments.h"
#include "views/display/DVNestedStyles.h"
#include "views/display/DVNumbering.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/DVTextAttributes.h"
#include "views/display/DVTextTables.h"
#include "views/display/VKDisplayAttributes.h"
#include "views/display/VKDisplayFonts.h"
#include "views/display/VKSymbolFonts.h"

using ardix::platform::AttributedString;
using ardix::platform::ParagraphStyle;
using ardix::platform::TextRange;

namespace {

// The upper half of the stored single-byte characters.
char16_t upperHalf(char16_t unit) {
  static constexpr char16_t kLow[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x00FF};
  if (unit >= 0x80 && unit < 0xA0) return kLow[unit - 0x80];
  if (unit == 0xA0) return u' ';
  return unit;
}

bool isMarker(char16_t unit) {
  switch (unit) {
    case 3:
    case 4:
    case 5:
    case 7:
    case 61213:
    case 61220:
    case 61221:
      return true;
    default:
      return unit >= 61201 && unit <= 61207;
  }
}

const char16_t *storyUnits(const VKStoryRec *story, int32_t *count) {
  *count = 0;
  if (story == nullptr || !story->text || story->text->bytes() == nullptr) return nullptr;
  *count = static_cast<int32_t>(story->text->length() / 2);
  return reinterpret_cast<const char16_t *>(story->text->bytes());
}

VKStory *storyByID(vkReader::VKDocument *document, int32_t id) {
  if (document->dataRec == nullptr || document->dataRec->stories == nullptr) return nullptr;
  return dynamic_cast<VKStory *>(document->dataRec->stories->objectForKey(id));
}

int32_t chainCount(const VKStoryRec *story) {
  return story != nullptr && story->frameChain ? static_cast<int32_t>(story->frameChain->count())
                                               : 0;
}

void applyStoryBits(VKStoryRec *story, uint32_t paragraphFlags) {
  if (story == nullptr) return;
  if (paragraphFlags & kDVParagraphHasLeaderTab) story->storyFlags |= kDVStoryHasLeaderTab;
  if (paragraphFlags & kDVParagraphRuleAboveOn) story->storyFlags |= kDVStoryRuleAbove;
  if (paragraphFlags & kDVParagraphRuleBelowOn) story->storyFlags |= kDVStoryRuleBelow;
}

}  // namespace

void VKMeasureSpacesInTextFont(AttributedString &text) {
  using ardix::platform::Font;
  static const std::shared_ptr<const Font> generic = Font::FallbackFont(12);
  if (!generic) return;
  const std::u16string &units = text.string();
  std::shared_ptr<const Font> textSpace;
  std::vector<std::pair<TextRange, std::shared_ptr<const Font>>> changes;
  // Runs mostly follow one another in one font: its space font is looked
  // up once for them all.
  const Font *lastFont = nullptr;
  std::shared_ptr<const Font> lastSpaceFont;
  bool lastIsTextSpace = false;
  text.enumerateRuns(
      {0, text.length()}, [&](const ardix::platform::TextAttributes &attributes, TextRange run) {
        // The run's font, read without copying it.
        const auto found = attributes.find(ardix::platform::NSFontAttributeName);
        const auto *held = found != attributes.end()
                               ? std::get_if<std::shared_ptr<const Font>>(&found->second)
                               : nullptr;
        if (held == nullptr || !*held) return;
        const std::shared_ptr<const Font> &font = *held;
        if (font.get() != lastFont) {
          lastFont = font.get();
          lastSpaceFont = ardix::platform::FontForCharacter(font, ' ');
          lastIsTextSpace = lastSpaceFont && (lastSpaceFont == font ||
                                              lastSpaceFont->familyName() != generic->familyName());
        }
        if (lastIsTextSpace) {
          textSpace = lastSpaceFont;
          return;
        }
        if (!textSpace) return;
        for (size_t index = run.location; index < run.end(); ++index) {
          if (units[index] != u' ') continue;
          size_t end = index + 1;
          while (end < run.end() && units[end] == u' ') ++end;
          changes.emplace_back(TextRange{index, end - index}, textSpace);
          index = end;
        }
      });
  for (auto &[range, font] : changes)
    text.addAttribute(ardix::platform::NSFontAttributeName, std::move(font), range);
}

DVDisplayTextObject *VKStoryDisplayObject(const VKStoryRec *story) {
  return story != nullptr ? dynamic_cast<DVDisplayTextObject *>(story->textObject.get()) : nullptr;
}

std::shared_ptr<AttributedString> VKStoryDisplayText(const VKStoryRec *story) {
  DVDisplayTextObject *object = VKStoryDisplayObject(story);
  return object != nullptr ? object->text : nullptr;
}

std::shared_ptr<AttributedString> VKSlotDisplayText(const VKTextLinkRec *slot) {
  auto *object =
      slot != nullptr ? dynamic_cast<DVDisplayTextObject *>(slot->platformText.get()) : nullptr;
  return object != nullptr ? object->text : nullptr;
}

VKSlotRange VKSlotDisplayRange(const VKTextLinkRec *slot) {
  VKSlotRange range;
  if (slot == nullptr) return range;
  auto *object = dynamic_cast<DVDisplayTextObject *>(slot->platformText.get());
  if (object != nullptr && object->displayPositions.size() == 2) {
    range.start = object->displayPositions[0];
    range.length = object->displayPositions[1];
    range.part = chainCount(slot->story) > 1;
  } else {
    range.start = slot->textStart;
    range.length = slot->textLength;
  }
  return range;
}

namespace {

// The character shown for a custom glyph of the run: the character its
// glyph name stands for, else the character the run's font draws with that
// glyph, else the symbol-font mapping of the glyph number; a zero-width
// space when the run names no glyph or nothing is found. A glyph number
// outside the symbol fonts' codes is no character and is never shown as one.
char16_t customGlyphCharacter(vkReader::VKDocument *document, const VKBinaryDict *runAttributes) {
  constexpr char16_t kNothingShown = 0x200B;
  if (runAttributes == nullptr) return kNothingShown;
  VKAttributeValue *glyphValue = VKGetAttribute(runAttributes, kDVCustomGlyph, nullptr);
  double fontID = 0;
  VKAttributeValue *font = VKGetAttribute(runAttributes, kDVAppliedFont, &fontID);
  const auto *glyph = glyphValue != nullptr && glyphValue->type == kVKAttributeTypeObject
                          ? dynamic_cast<const VKCustomGlyph *>(glyphValue->value.object)
                          : nullptr;
  if (glyph == nullptr || !glyph->name || glyph->name->length() == 0 || font == nullptr)
    return kNothingShown;
  uint16_t values[4] = {};
  if (VKUnicodeFromGlyphName(glyph->name->cString(), values) != 0 && values[0] != 0)
    return values[0];
  if (glyph->glyph <= 0) return kNothingShown;
  const auto glyphID = static_cast<uint32_t>(glyph->glyph);
  auto display = VKDisplayFontForID(document, static_cast<int32_t>(fontID), "", 12);
  if (display) {
    const uint32_t character = VKCharacterForGlyph(*display, glyphID);
    if (character > 0 && character <= 0xFFFF) return static_cast<char16_t>(character);
  }
  if (glyphID < 33 || glyphID > 255) return kNothingShown;
  const uint32_t mapped =
      VKSymbolFontUnicode(display.get(), VKFontFamilyName(document, static_cast<int32_t>(fontID)),
                          static_cast<uint16_t>(glyphID), false);
  return mapped > 0 && mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : kNothingShown;
}

}  // namespace

namespace {

// Appends the display characters of the story units [start, end) (within
// the story's count units) to out, whose end is at display position
// displayStart + out.size().
void appendRunText(std::u16string &out, size_t displayStart, vkReader::VKDocument *document,
                   VKStoryRec *story, const char16_t *units, int32_t start, int32_t end,
                   const VKBinaryDict *runAttributes, int32_t runFlags) {
  for (int32_t position = start; position < end; ++position) {
    const char16_t unit = units[position];
    if (unit == 0 || unit == 61208) {
      out += u'\uFEFF';
    } else if (isMarker(unit)) {
      // A marker that writes nothing (an empty anchored group, an index
      // marker) still takes one display character.
      const size_t before = out.size();
      DVAppendStoryMarker(document, story, position, out, displayStart);
      if (out.size() == before) out += u'\uFEFF';
    } else if (unit == 8) {
      out += u'\t';
    } else if (unit == 11) {
      out += u'\x0c';
    } else if (unit == 12 || unit == 13) {
      out += u'\r';
    } else if (unit == kVKTextVariableMarker) {
      const size_t before = out.size();
      DVAppendPageNumberOrVariable(document, story, position, out, displayStart, runAttributes,
                                   runFlags);
      if (out.size() == before) out += u'\uFEFF';
    } else if (unit == 25) {
      const size_t before = out.size();
      DVAppendSectionMarker(document, story, position, out, displayStart);
      if (out.size() == before) out += u'\uFEFF';
    } else if (unit == 26 || unit == 0xFFFD) {
      out += customGlyphCharacter(document, runAttributes);
    } else if (unit == 10) {
      out += u'\u2028';
    } else if (unit == 0x2060) {
      out += u'\u200B';
    } else {
      out += upperHalf(unit);
    }
  }
}

}  // namespace

std::u16string VKRunText(vkReader::VKDocument *document, VKStoryRec *story, int32_t start,
                         int32_t end, size_t builtLength, const VKBinaryDict *runAttributes,
                         int32_t runFlags) {
  std::u16string out;
  int32_t count = 0;
  const char16_t *units = storyUnits(story, &count);
  if (units == nullptr || start >= end || start < 0) return out;
  appendRunText(out, builtLength, document, story, units, start, std::min(end, count),
                runAttributes, runFlags);
  return out;
}

namespace {

// Whether the display attributes a record gives a range follow from the
// text's dictionary at the range alone, the story flags they set included:
// not where capitals change the characters, a custom glyph keeps the
// range's characters, a paragraph break type flags the story by the
// range's first character, or a drop cap of several lines flags the
// document.
bool ResultFollowsRun(const DVTextAttributesRec &record) {
  const DVCharacterBlock &chars = record.character;
  const uint32_t flags = chars.flags;
  if (flags & 0x400000) return false;
  if ((flags & 0x4000000) && !chars.customGlyphName.empty()) return false;
  if ((flags & 0x8000000) && chars.paragraphBreakType != 0) return false;
  if ((flags & 0x1000000) && chars.dropCapLines > 1) return false;
  return true;
}

enum class RunKind { defaults, paragraph, character };

// What chooses a run's display attributes besides the text under it: the
// document defaults, or a paragraph or character run's style and model
// dictionary (the model hands out one dictionary for equal runs).
struct RunKey {
  RunKind kind;
  int32_t style;
  VKRef<VKBinaryDict> model;
};

// The display attributes the runs of a story (or of the stories of a
// spread) were given, by the text's dictionary they were given over and
// their run key. Runs of one kind over text of one dictionary come out
// alike: the first is worked out and each later one takes its dictionary
// (shared, not copied) and its story flags, instead of the same changes
// being made, compared and joined again. An entry holds the dictionaries
// and the model dictionary it is found by, so that no other one takes
// their addresses while it is kept.
class RunAttributesMemo : public VKObject {
 public:
  explicit RunAttributesMemo(vkReader::VKDocument *document) : document_(document) {}
  ~RunAttributesMemo() override = default;

  // The memo the spreads of the document share, held by its display cache
  // as long as the display attributes of its styles are: the runs of a
  // page's stories mostly repeat those of the pages before. Past a bound it
  // starts afresh, so that a long document of ever new runs keeps no more
  // than that many.
  static RunAttributesMemo &OfDocument(vkReader::VKDocument *document, DVDisplayCache &cache) {
    auto *memo = dynamic_cast<RunAttributesMemo *>(cache.runAttributes.get());
    if (memo == nullptr || memo->document_ != document) {
      memo = new RunAttributesMemo(document);
      cache.runAttributes = VKRef<VKObject>::adopt(memo);
    } else if (memo->entries_.size() >= kMaxEntries) {
      memo->entries_.clear();
    }
    return *memo;
  }

  // The memo of the spread being built for the document, else the given
  // one.
  static RunAttributesMemo &Active(vkReader::VKDocument *document, RunAttributesMemo &fallback) {
    RunAttributesMemo *active = ActiveSlot();
    return active != nullptr && active->document_ == document ? *active : fallback;
  }

  // Makes the memo the one stories of its document use until the scope
  // ends.
  class Scope {
   public:
    explicit Scope(RunAttributesMemo &memo) : previous_(ActiveSlot()) { ActiveSlot() = &memo; }
    ~Scope() { ActiveSlot() = previous_; }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

   private:
    RunAttributesMemo *previous_;
  };

  // Gives the range the attributes of an earlier run of the key over the
  // same dictionary, or else runs work (which applies them and answers
  // whether they follow from the key and the dictionary alone) and keeps
  // what it gave. Only a range within one run of the text is looked up or
  // kept: over several, the changes read from the first part reach them
  // all.
  // Gives held back, so that the runs of a story reach its text in one pass
  // over it rather than each cutting and joining the text's runs (a pass
  // over all of them) in turn. Held back, a give changes no character and
  // no dictionary outside its range, which neither the runs after it nor
  // their changes read; a range that meets one held back hands them over
  // first.
  class Deferred {
   public:
    explicit Deferred(AttributedString &text) : text_(text) {}
    ~Deferred() { flush(); }
    Deferred(const Deferred &) = delete;
    Deferred &operator=(const Deferred &) = delete;

    bool meets(TextRange range) const { return !gives_.empty() && range.location < end_; }
    void add(TextRange range, const AttributedString &after) {
      gives_.emplace_back(range, &after);
      end_ = range.end();
    }
    // The text with every give held back made.
    void flush() {
      if (gives_.empty()) return;
      const std::u16string_view units = text_.string();
      AttributedString result;
      size_t at = 0;
      for (const auto &[range, after] : gives_) {
        if (range.location > at)
          result.append(text_.attributedSubstring({at, range.location - at}));
        AttributedString piece = *after;
        piece.replaceCharacters({0, 1}, units.substr(range.location, range.length));
        result.append(piece);
        at = range.end();
      }
      if (at < text_.length()) result.append(text_.attributedSubstring({at, text_.length() - at}));
      text_ = std::move(result);
      gives_.clear();
    }

   private:
    AttributedString &text_;
    std::vector<std::pair<TextRange, const AttributedString *>> gives_;
    size_t end_ = 0;
  };

  template <typename Work>
  void apply(AttributedString &text, TextRange range, VKStoryRec *story, const RunKey &key,
             Work &&work, Deferred *deferred = nullptr) {
    if (deferred != nullptr && deferred->meets(range)) deferred->flush();
    TextRange run;
    const ardix::platform::TextAttributes &current = text.attributes(range.location, &run);
    const bool oneRun = run.length > 0 && run.end() >= range.end();
    const Found found{&current, key.model.get(), key.style, key.kind};
    if (oneRun) {
      if (auto entry = entries_.find(found); entry != entries_.end()) {
        const Entry &given = entry->second;
        if (&given.after.attributes(0) != &given.before.attributes(0)) {
          if (deferred != nullptr)
            deferred->add(range, given.after);
          else
            give(text, range, given);
        }
        story->storyFlags |= given.storyFlags;
        return;
      }
    }
    AttributedString before =
        oneRun ? text.attributedSubstring({range.location, 1}) : AttributedString();
    // The flags the work sets, on their own.
    const uint32_t kept = story->storyFlags;
    story->storyFlags = 0;
    const bool follows = work();
    const uint32_t added = story->storyFlags;
    story->storyFlags = kept | added;
    // Full, it takes no more until the next spread starts it afresh (entries
    // a spread's held-back runs point into stay until then).
    if (!oneRun || !follows || range.end() > text.length() || entries_.size() >= kMaxEntries)
      return;
    entries_.emplace(found, Entry{std::move(before), text.attributedSubstring({range.location, 1}),
                                  key.model, added});
  }

 private:
  struct Found {
    const ardix::platform::TextAttributes *text;
    const VKBinaryDict *model;
    int32_t style;
    RunKind kind;
    bool operator==(const Found &) const = default;
  };
  struct FoundHash {
    size_t operator()(const Found &found) const {
      size_t hash = std::hash<const void *>()(found.text);
      hash = hash * 31 + std::hash<const void *>()(found.model);
      hash = hash * 31 + std::hash<int32_t>()(found.style);
      return hash * 31 + static_cast<size_t>(found.kind);
    }
  };
  struct Entry {
    AttributedString before;  // one character of the dictionary given over
    AttributedString after;   // one character of the dictionary given
    VKRef<VKBinaryDict> model;
    uint32_t storyFlags = 0;
  };

  static RunAttributesMemo *&ActiveSlot() {
    thread_local RunAttributesMemo *active = nullptr;
    return active;
  }

  // The range (within one run) takes the entry's dictionary.
  static void give(AttributedString &text, TextRange range, const Entry &entry) {
    AttributedString piece = entry.after;
    piece.replaceCharacters(
        {0, 1}, std::u16string_view(text.string()).substr(range.location, range.length));
    text.replaceCharacters(range, piece);
  }

  // About two megabytes: an entry keeps about two kilobytes of
  // dictionaries, and a spread's own entries took as many before they were
  // shared.
  static constexpr size_t kMaxEntries = 1024;

  vkReader::VKDocument *document_;
  std::unordered_map<Found, Entry, FoundHash> entries_;
};

}  // namespace

std::shared_ptr<AttributedString> VKBuildStoryRunsText(vkReader::VKDocument *document,
                                                       VKStoryRec *story,
                                                       std::vector<int32_t> *positions) {
  if (document == nullptr || story == nullptr) return nullptr;
  int32_t count = 0;
  const char16_t *units = storyUnits(story, &count);
  DVResetStoryMarkers(document, story);
  std::u16string characters;
  characters.reserve(static_cast<size_t>(count));
  std::vector<int32_t> map(static_cast<size_t>(count) + 1, 0);
  // The characters, unit by unit, so that each story position has its
  // display position; a character run's attributes choose custom glyphs.
  const VKArray *characterRuns = story->characterRuns.get();
  int64_t runIndex = 0;
  // The run at runIndex, cast once for all the positions it covers.
  int64_t castIndex = -1;
  const VKAttributesRun *characterRun = nullptr;
  for (int32_t position = 0; position < count; ++position) {
    const VKBinaryDict *attributes = nullptr;
    int32_t runFlags = 0;
    while (characterRuns != nullptr && runIndex < characterRuns->count()) {
      if (castIndex != runIndex) {
        characterRun =
            dynamic_cast<const VKAttributesRun *>(characterRuns->objectAtIndex(runIndex));
        castIndex = runIndex;
      }
      if (characterRun != nullptr && characterRun->record.end > position) {
        if (characterRun->record.start <= position) {
          attributes = characterRun->record.attributes.get();
          runFlags = characterRun->record.lastValue;
        }
        break;
      }
      ++runIndex;
    }
    map[static_cast<size_t>(position)] = static_cast<int32_t>(characters.size());
    appendRunText(characters, 0, document, story, units, position, position + 1, attributes,
                  runFlags);
  }
  map[static_cast<size_t>(count)] = static_cast<int32_t>(characters.size());
  if (characters.empty()) {
    characters = u"\r";
    std::fill(map.begin(), map.end(), 0);
    map.back() = 1;
  }
  auto text = std::make_shared<AttributedString>(characters);
  const auto total = static_cast<int32_t>(text->length());
  auto displayRange = [&](int32_t start, int32_t end) -> TextRange {
    start = std::clamp(start, 0, count);
    end = std::clamp(end, start, count);
    int32_t from = map[static_cast<size_t>(start)];
    int32_t to = map[static_cast<size_t>(end)];
    if (to <= from && from == 0 && total == 1) to = 1;
    return TextRange{static_cast<size_t>(from), static_cast<size_t>(std::max(0, to - from))};
  };

  RunAttributesMemo storyMemo(document);
  RunAttributesMemo &memo = RunAttributesMemo::Active(document, storyMemo);
  if (DVTextAttributes *defaults = VKDocumentDisplayDefaults(document)) {
    memo.apply(*text, {0, text->length()}, story, {RunKind::defaults, 0, {}}, [&] {
      const bool remembered = ResultFollowsRun(defaults->record);
      VKApplyDisplayAttributes(document, &defaults->record, text.get(), {0, text->length()}, story);
      applyStoryBits(story, defaults->record.paragraph.flags);
      return remembered;
    });
  }
  auto applyRuns = [&](const VKArray *runs, bool paragraph) {
    if (runs == nullptr) return;
    // Character runs reach the text together; paragraph runs one by one, as
    // the nested styles read the text each gave.
    std::optional<RunAttributesMemo::Deferred> deferred;
    if (!paragraph) deferred.emplace(*text);
    for (int64_t index = 0; index < runs->count(); ++index) {
      auto *run = dynamic_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
      if (run == nullptr) continue;
      const TextRange range = displayRange(run->record.start, run->record.end);
      if (range.length == 0) continue;
      const RunKey key{paragraph ? RunKind::paragraph : RunKind::character,
                       run->record.appliedStyle, run->record.attributes};
      memo.apply(
          *text, range, story, key,
          [&] {
            DVTextAttributesRec record;
            if (DVTextAttributes *style =
                    VKStyleDisplayAttributes(document, run->record.appliedStyle, paragraph))
              record.copyFrom(style->record);
            VKFillDisplayAttributes(document, run->record.attributes.get(), &record);
            const bool remembered = ResultFollowsRun(record);
            if (paragraph) applyStoryBits(story, record.paragraph.flags);
            VKApplyDisplayAttributes(document, &record, text.get(), range, story);
            VKCheckSymbolFont(document, story, record.character);
            record.releaseMembers();
            return remembered;
          },
          deferred ? &*deferred : nullptr);
      if (paragraph) DVApplyNestedStyles(document, *text, range, story);
    }
    if (deferred) deferred->flush();
  };
  applyRuns(story->paragraphRuns.get(), true);
  applyRuns(story->characterRuns.get(), false);
  if (story->storyFlags & kDVStoryUsesSymbolFont) VKRemapSymbolFontText(document, *text);
  VKMeasureSpacesInTextFont(*text);
  if (positions != nullptr) *positions = std::move(map);
  return text;
}

int32_t VKBuildStoriesDisplayText(vkReader::VKDocument *document, VKBinaryDict *spreads) {
  if (document == nullptr || spreads == nullptr) return 0;
  for (int64_t index = 0; index < spreads->count(); ++index) {
    if (document->isCancelled()) return -1;
    auto *spread = dynamic_cast<VKSpread *>(spreads->objectAtIndex(index));
    if (spread == nullptr || !spread->record.pageLayer || !spread->record.pageLayer->record.items)
      continue;
    // Callers off the main thread (the JSON writer) fill what the window draws.
    ardix::platform::MainQueue::runSync([&] { VKBuildSpreadDisplayText(document, spread); });
  }
  return 0;
}

void VKBuildSpreadDisplayText(vkReader::VKDocument *document, VKSpread *spread) {
  if (document == nullptr || spread == nullptr || document->dataRec == nullptr) return;
  DVDisplayCache *cache = DVDisplayCacheOf(document);
  if (cache == nullptr || cache->builtSpreads.contains(spread)) return;
  if (document->isCancelled()) return;
  // The stories of the spread share what their runs were given with those
  // of the spreads built before.
  const RunAttributesMemo::Scope scope(RunAttributesMemo::OfDocument(document, *cache));
  // Each text frame asks which items wrap it: the spread's items are walked
  // once for them all.
  const DVTextWrapScope wrapScope;
  const VKArray *pages =
      spread->record.pageLayer ? spread->record.pageLayer->record.items.get() : nullptr;
  const VKArray *layers = spread->record.itemLayers.get();
  if (pages != nullptr && layers != nullptr) {
    for (int64_t p = 0; p < pages->count(); ++p) {
      const VKObject *page = pages->objectAtIndex(p);
      for (int64_t l = 0; l < layers->count(); ++l) {
        auto *layer = dynamic_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
        const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
        for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
          auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(i));
          if (item != nullptr && item->record.page == page) VKBuildItemDisplayText(document, item);
        }
      }
    }
  }
  DVFlowThreadedText(document, spread);
  cache->builtSpreads.insert(spread);
}

namespace {

// Groups nest at most this deep; a group that holds itself stops there.
constexpr int kMaxItemDepth = 64;

void buildItem(vkReader::VKDocument *document, VKPageItem *item, int depth) {
  if (document == nullptr || item == nullptr || item->document == nullptr || depth > kMaxItemDepth)
    return;
  if (item->record.itemKind == kVKPageItemTextFrame ||
      item->record.secondTextLink.read().textPathCount > 0) {
    // A path slot never made names no story.
    VKLazyPart<VKTextPathLinkRec> &path = item->record.secondTextLink;
    VKTextLinkRec *pathSlot = path.made() ? &path.get() : nullptr;
    for (VKTextLinkRec *slot : {&item->record.storyLink.get(), pathSlot}) {
      if (slot == nullptr || slot->ParentStory == 0) continue;
      // A slot that holds its text already keeps it (and the markers made
      // with it): its story is not built again.
      if (slot->story == nullptr ||
          (VKStoryDisplayObject(slot->story) == nullptr && !VKSlotDisplayText(slot)))
        VKBuildStoryDisplayText(document, item, slot);
      VKAssignFrameText(document, item, slot);
      if (slot->story != nullptr && slot->story->inlineBoxes)
        VKSetAttachmentParents(document, item, slot);
      if (auto text = VKSlotDisplayText(slot)) {
        VKApplyGridAlignment(document, item, text.get());
        if (slot->story != nullptr) DVAppendFootnoteTexts(document, item, slot->story, *text);
      }
      VKMakeItemTextStorage(document, item, slot);
    }
  }
  for (const VKArray *children : {item->record.groupMembers.get(), item->record.childItems.get()}) {
    for (int64_t index = 0; children != nullptr && index < children->count(); ++index)
      if (auto *child = dynamic_cast<VKPageItem *>(children->objectAtIndex(index)))
        buildItem(document, child, depth + 1);
  }
}

}  // namespace

void VKBuildItemDisplayText(vkReader::VKDocument *document, VKPageItem *item) {
  buildItem(document, item, 0);
}

namespace {

// Lets go of the display text of the item's stories (and its children's)
// that no other frame shows.
void releaseItem(vkReader::VKDocument *document, DVDisplayCache *cache, VKPageItem *item,
                 int depth) {
  if (item == nullptr || depth > kMaxItemDepth) return;
  // Links never made hold no text.
  VKLazyPart<VKTextLinkRec> &own = item->record.storyLink;
  VKLazyPart<VKTextPathLinkRec> &path = item->record.secondTextLink;
  VKTextLinkRec *ownSlot = own.made() ? &own.get() : nullptr;
  VKTextLinkRec *pathSlot = path.made() ? &path.get() : nullptr;
  for (VKTextLinkRec *slot : {ownSlot, pathSlot}) {
    if (slot == nullptr) continue;
    VKStoryRec *story = slot->story;
    if (story != nullptr && chainCount(story) > 1) continue;
    slot->platformText.reset();
    if (story == nullptr) continue;
    story->textObject.reset();
    cache->storyMarkers.erase(story);
  }
  for (const VKArray *children : {item->record.groupMembers.get(), item->record.childItems.get()}) {
    for (int64_t index = 0; children != nullptr && index < children->count(); ++index)
      releaseItem(document, cache, dynamic_cast<VKPageItem *>(children->objectAtIndex(index)),
                  depth + 1);
  }
}

}  // namespace

void VKReleaseSpreadDisplayText(vkReader::VKDocument *document, VKSpread *spread) {
  if (document == nullptr || spread == nullptr || document->dataRec == nullptr) return;
  DVDisplayCache *cache = DVDisplayCacheOf(document);
  if (cache == nullptr || !cache->builtSpreads.contains(spread)) return;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
    auto *layer = dynamic_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t i = 0; items != nullptr && i < items->count(); ++i)
      releaseItem(document, cache, dynamic_cast<VKPageItem *>(items->objectAtIndex(i)), 0);
  }
  cache->builtSpreads.erase(spread);
}

void VKBuildStoryDisplayText(vkReader::VKDocument *document, VKPageItem *item,
                             VKTextLinkRec *slot) {
  if (document == nullptr || item == nullptr || slot == nullptr || item->document == nullptr)
    return;
  if (slot->textLength < 1 || slot->textStart < 0) return;
  if (slot->story == nullptr) {
    if (slot->ParentStory == 0) return;
    VKStory *story = storyByID(document, slot->ParentStory);
    if (story == nullptr || story->record.Self == 0 ||
        (story->record.storyFlags & kVKStoryNotWritten) != 0)
      return;
    slot->story = &story->record;
  }
  VKStoryRec *story = slot->story;
  if (VKStoryDisplayObject(story) != nullptr) return;
  std::vector<int32_t> positions;
  std::shared_ptr<AttributedString> text = VKBuildStoryRunsText(document, story, &positions);
  if (!text) {
    text = std::make_shared<AttributedString>(u"\r");
    positions.assign(2, 0);
    positions.back() = 1;
  }
  // The passes shift the map with the marker positions.
  DVStoryMarkers *markers = DVMarkersOf(document, story, true);
  if (markers != nullptr) markers->displayPositions = std::move(positions);
  DVInsertAnchoredAttachments(document, item, story, *text);
  DVInsertTables(document, item, story, *text);
  if (story->storyFlags & kDVStoryHasBullets)
    DVInsertBulletsAndNumbers(document, item, story, *text);
  if (story->storyFlags & kDVStoryHasColumnBreaks)
    DVConvertColumnBreak(document, item, story, *text);
  DVInsertFootnoteReferences(document, item, story, *text);
  DVApplyTextShadow(document, item, *text);
  if (markers != nullptr) positions = markers->displayPositions;
  // A marker no pass replaced (a missing table, item or footnote) shows
  // nothing rather than a private-use glyph; the length stays.
  const std::u16string &shown = text->string();
  for (size_t index = 0; index < shown.size(); ++index) {
    const char16_t unit = shown[index];
    if (unit == kDVAnchoredGroupMarker || unit == kDVFootnoteMarker || unit == kDVTableMarker ||
        unit == kDVTablePlaceholder)
      text->replaceCharacters({index, 1}, std::u16string_view(&kDVNoTextMarker, 1));
  }
  auto *object = new DVDisplayTextObject();
  object->text = std::move(text);
  object->displayPositions = std::move(positions);
  story->textObject.reset(object);
}

void VKAssignFrameText(vkReader::VKDocument *document, VKPageItem *item, VKTextLinkRec *slot) {
  if (document == nullptr || item == nullptr || slot == nullptr || item->document == nullptr)
    return;
  if (slot->story != nullptr && VKSlotDisplayText(slot)) return;
  DVDisplayTextObject *cache = VKStoryDisplayObject(slot->story);
  if (cache == nullptr || !cache->text) return;
  const auto total = static_cast<int32_t>(cache->text->length());
  // The slot's story positions in display positions.
  const auto &map = cache->displayPositions;
  auto displayAt = [&](int64_t position) -> int32_t {
    if (map.empty()) return static_cast<int32_t>(std::clamp<int64_t>(position, 0, total));
    return map[static_cast<size_t>(
        std::clamp<int64_t>(position, 0, static_cast<int64_t>(map.size()) - 1))];
  };
  auto *object = new DVDisplayTextObject();
  // The model's slots keep no part flag: a slot shows a part of its story
  // exactly when the story flows through more than one frame.
  if (chainCount(slot->story) > 1) {
    if (slot->textLength < 1 || slot->textStart < 0) {
      delete object;
      return;
    }
    int32_t start = displayAt(slot->textStart);
    int32_t length = displayAt(static_cast<int64_t>(slot->textStart) + slot->textLength) - start;
    if (start + length > total) length = total - start;
    if (length < 1 || start < 0) {
      delete object;
      return;
    }
    if (length != total) {
      auto share = std::make_shared<AttributedString>(cache->text->attributedSubstring(
          {static_cast<size_t>(start), static_cast<size_t>(length)}));
      item->record.itemFlags |= kDVItemShowsPartOfStory;
      const TextRange paragraph = cache->text->paragraphRange({static_cast<size_t>(start), 0});
      if (paragraph.location < static_cast<size_t>(start)) {
        // The frame's first paragraph began in an earlier frame.
        TextRange effective;
        share->attribute(ardix::platform::NSParagraphStyleAttributeName, 0, &effective);
        if (auto style = ardix::platform::ParagraphStyleAttribute(share->attributes(0))) {
          auto copy = std::make_shared<ParagraphStyle>(*style);
          copy->firstLineHeadIndent = copy->headIndent;
          share->addAttribute(ardix::platform::NSParagraphStyleAttributeName,
                              std::shared_ptr<const ParagraphStyle>(copy), effective);
        }
        share->removeAttribute(kDVDropCapChars, effective);
        share->removeAttribute(kDVDropCapLinesKey, effective);
      }
      object->text = std::move(share);
      object->displayPositions = {start, length};
      slot->platformText.reset(object);
      return;
    }
  }
  // One frame, or the frame shows the whole text: it takes the text over.
  object->text = cache->text;
  object->displayPositions = {0, total};
  slot->platformText.reset(object);
  slot->story->textObject.reset();
}

void VKSetAttachmentParents(vkReader::VKDocument *, VKPageItem *item, VKTextLinkRec *slot) {
  // Nothing to send: an attachment takes the frame it stands in from the
  // text view that draws it (DVInlineAttachments), so each frame of a
  // threaded story is the parent of the attachments it shows.
  if (item == nullptr || slot == nullptr || slot->story == nullptr || !slot->story->inlineBoxes)
    return;
}

void VKApplyGridAlignment(vkReader::VKDocument *document, VKPageItem *item,
                          AttributedString *text) {
  if (document == nullptr || item == nullptr || text == nullptr || !item->drawCache().boxView)
    return;
  size_t index = 0;
  while (index < text->length()) {
    TextRange range;
    const auto *value = text->attribute(kDVGridAlignmentID, index, &range);
    if (value != nullptr && ardix::platform::TextAttributeNumber(*value).value_or(0) != 0) {
      item->record.itemFlags |= kDVItemGridAligned;
      double increment = item->record.setup.read().baselineFrameGrid.BaselineFrameGridIncrement;
      if (increment < 0 || !std::isfinite(increment)) increment = 0;
      auto current = ardix::platform::ParagraphStyleAttribute(text->attributes(range.location));
      auto style =
          current ? std::make_shared<ParagraphStyle>(*current) : std::make_shared<ParagraphStyle>();
      if (!(style->lineSpacing == 0 && style->minimumLineHeight == increment &&
            style->lineHeightMultiple == 0 && style->maximumLineHeight == 0)) {
        style->lineSpacing = 0;
        style->minimumLineHeight = increment;
        style->lineHeightMultiple = 0;
        style->maximumLineHeight = 0;
        text->addAttribute(ardix::platform::NSParagraphStyleAttributeName,
                           std::shared_ptr<const ParagraphStyle>(style), range);
      }
    }
    index = range.length > 0 ? range.end() : index + 1;
  }
}

DVTextView *VKMakeItemTextStorage(vkReader::VKDocument *document, VKPageItem *item,
                                  VKTextLinkRec *slot) {
  if (document == nullptr || item == nullptr || slot == nullptr) return nullptr;
  auto *boxView = dynamic_cast<DVBoxView *>(item->drawCache().boxView.get());
  if (boxView == nullptr) return nullptr;
  std::shared_ptr<AttributedString> text =
      slot->story != nullptr ? VKSlotDisplayText(slot) : nullptr;
  if (!text) {
    text = std::make_shared<AttributedString>(u"\r");
    if (DVTextAttributes *defaults = VKDocumentDisplayDefaults(document))
      VKApplyDisplayAttributes(document, &defaults->record, text.get(), {0, 1}, slot->story);
    auto *object = new DVDisplayTextObject();
    object->text = text;
    object->displayPositions = {0, 1};
    slot->platformText.reset(object);
  }
  // The layout manager has no non-contiguous mode to switch on: it lays the
  // text out once, on the first query after a change, and keeps it.
  auto layout = VKRef<DVLayoutManager>::adopt(new DVLayoutManager());
  layout->mVKDocumentPtr = document;
  boxView->mDVLayoutMgr = VKRef<VKObject>::retain(layout.get());
  // The containers, their frames and the exclusions exist before the text
  // storage is made; the column pass gives the text its drop caps.
  DVTextView *view = VKBuildTextFrameViews(document, boxView, slot, *text);
  item->drawCache().textView = view;
  if (view != nullptr) {
    view->setTextViewSettings(
        false, document->preferences != nullptr && document->preferences->allowSelecting != 0);
    DVView *layerView = boxView->superview();
    if (auto *documentView =
            dynamic_cast<DVDocumentView *>(layerView != nullptr ? layerView->superview() : nullptr))
      documentView->setTextExclusions(boxView);
  }
  layout->textStorage().replaceCharacters({0, layout->textStorage().length()}, *text);
  return view;
}
