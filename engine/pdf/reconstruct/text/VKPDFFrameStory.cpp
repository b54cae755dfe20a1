#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/text/VKPDFGeneratedStyles.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphRecord.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"

namespace {

// The frame reaches past the text's right edge by the first line's space
// width and this much, so that the last word of the widest line still fits.
constexpr double kRightEdgeAllowance = 1.075;
constexpr double kSpaceWidthWithoutLines = 3.333;
// The run's descriptor ascent is a fraction of the size; it goes to the
// ascent measuring in thousandths, the descriptor's own unit.
constexpr int32_t kDescriptorUnitsPerEm = 1000;
// Runs added to a story after it is built (splits) grow its lists by this.
constexpr int64_t kStoryRunsGrowStep = 16;

VKDocumentDataRec *documentOf(const VKPDFContext *context) {
  return context != nullptr && context->owner != nullptr ? context->owner->dataRec : nullptr;
}

int32_t noStyleID(const VKObject *group) {
  const auto *styles = dynamic_cast<const VKStylesGroup *>(group);
  return styles != nullptr ? styles->record.noStyleID : 0;
}

// Calls visit(code) for each character of the block's text: the text
// records of every closed line whose code is not 0.
template <typename Visit>
void forEachTextCharacter(const VKPDFTextBlock *block, Visit visit) {
  const VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t lineCount = VKPDFClosedLineCount(block);
  for (int32_t index = 0; index < lineCount; ++index) {
    const VKPDFTextLine &line = lines[index];
    const VKPDFTextChar *characters = VKPDFLineChars(&line);
    if (characters == nullptr) continue;
    const int32_t start = std::max(line.leadingCharacters, 0);
    const int32_t end = std::min(VKPDFLineCharCount(&line) - line.freeTail, VKPDFLineCharCount(&line));
    for (int32_t at = start; at < end; ++at) {
      if (characters[at].code != 0) visit(characters[at].code);
    }
  }
}

bool isBlank(uint16_t code) {
  return VKIsUnicodeSpace(code) || code == kVKPDFReturnChar || code == kVKPDFTabChar;
}

// The block's text ended by a return; null when it has no character other
// than spaces, tabs and returns.
VKData *blockText(const VKPDFTextBlock *block) {
  int64_t count = 0;
  bool printable = false;
  forEachTextCharacter(block, [&](uint16_t code) {
    ++count;
    printable = printable || !isBlank(code);
  });
  if (count == 0 || !printable) return nullptr;
  auto *text = new VKData(sizeof(char16_t), 0, count + 1, 0, true);
  auto *units = static_cast<char16_t *>(text->appendElements(count + 1, true));
  if (units == nullptr) {
    text->release();
    return nullptr;
  }
  int64_t at = 0;
  forEachTextCharacter(block, [&](uint16_t code) { units[at++] = code; });
  units[count] = kVKParagraphReturn;
  return text;
}

// A run's attributes are complete once written and the document keeps them
// to its end: the room the dictionary kept for more goes back.
void keepFinished(VKBinaryDict *dictionary) {
  if (dictionary != nullptr) dictionary->shrinkToFit();
}

// One attribute run over [start, end) in the style.
VKAttributesRun *appendRun(VKArray *runs, int32_t style, int32_t start, int32_t end) {
  auto *run = new VKAttributesRun();
  run->record.appliedStyle = style;
  run->record.start = start;
  run->record.end = end;
  runs->addObject(run);
  run->release();
  return run;
}

// Walks style runs of the given lengths over [first, last): calls
// visit(index, start, end) for each run that starts before last; runs of
// no length are skipped, longer ones are cut at last.
template <typename Length, typename Visit>
void walkStyleRuns(int64_t count, int32_t first, int32_t last, Length length, Visit visit) {
  int32_t position = first;
  for (int64_t index = 0; index < count; ++index) {
    const int32_t size = length(index);
    if (size <= 0) continue;
    if (position >= last) return;
    const int32_t end = size > last - position ? last : position + size;
    visit(index, position, end);
    position = end;
  }
}

// The record at the index when it lies in the list, else the first one.
template <typename Record>
Record *recordAt(VKData *list, int32_t index) {
  if (list == nullptr || list->bytes() == nullptr || list->count() < 1 ||
      list->elementSize() < static_cast<int64_t>(sizeof(Record))) {
    return nullptr;
  }
  auto *records = reinterpret_cast<Record *>(list->bytes());
  return index >= 0 && index < list->count() ? &records[index] : &records[0];
}

template <typename Run>
int64_t runCount(const VKData *runs) {
  if (runs == nullptr || runs->bytes() == nullptr ||
      runs->elementSize() < static_cast<int64_t>(sizeof(Run))) {
    return 0;
  }
  return runs->count();
}

// Appends one run for each style run of the block over [0, last), cut at
// last, and lets fill(run, record) complete it with the attribute record
// the style run names. Without records or style runs one run in the style
// noStyle covers the text.
template <typename StyleRun, typename Record, typename Length, typename Fill>
void buildRuns(VKArray *runs, int32_t last, int32_t noStyle, VKData *list, const VKData *styleRuns,
               Length length, Fill fill) {
  const int64_t count = runCount<StyleRun>(styleRuns);
  if (recordAt<Record>(list, 0) == nullptr || count == 0) {
    appendRun(runs, noStyle, 0, last);
    return;
  }
  const auto *entries = reinterpret_cast<const StyleRun *>(styleRuns->bytes());
  walkStyleRuns(
      count, 0, last, [&](int64_t index) { return length(entries[index]); },
      [&](int64_t index, int32_t start, int32_t end) {
        fill(appendRun(runs, noStyle, start, end), recordAt<Record>(list, entries[index].attributeIndex));
      });
}

// What a run's dictionary reads of the document besides its defaults' values:
// the flags that say the defaults were set (styles made lazily set them) or
// turned right-to-left, and the None swatch an unfilled run names.
struct DefaultsStamp {
  uint32_t flags = 0;
  int32_t noneSwatch = 0;
  bool operator==(const DefaultsStamp &) const = default;
};

DefaultsStamp defaultsStamp(const VKDocumentDataRec &document) {
  constexpr uint32_t kDefaultsFlags = kVKDocumentFlagDefaultTextAttributesSet |
                                      kVKDocumentFlagArabicDefaultsApplied |
                                      kVKDocumentFlagHebrewDefaultsApplied;
  return DefaultsStamp{document.documentFlags & kDefaultsFlags, document.noneSwatchID};
}

// Same bits, so that NaN matches NaN and 0 does not match -0.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fields of a paragraph record that VKPDFParaAttribsFromRecord and
// VKPDFMakeTabList read. The record owns its tab stops and no one changes
// them once it is registered, so the list's address stands for its stops.
struct ParagraphInputs {
  int32_t alignment = 0;
  double values[7] = {};
  const VKData *tabStops = nullptr;

  explicit ParagraphInputs(const VKPDFParaAttributes &record) {
    const VKPDFLineParagraph &source = record.paragraph;
    alignment = source.alignment;
    const double read[] = {source.firstLineIndent, source.leftIndent, source.rightIndent,
                           source.spaceAbove,      source.spaceAfter, source.textLeading,
                           source.horizontalScale};
    std::copy(std::begin(read), std::end(read), values);
    tabStops = source.tabStops;
  }
  bool same(const ParagraphInputs &other) const {
    if (alignment != other.alignment || tabStops != other.tabStops) return false;
    for (size_t index = 0; index < std::size(values); ++index) {
      if (!sameBits(values[index], other.values[index])) return false;
    }
    return true;
  }
};

// The fields of a character record that VKPDFCharAttribsFromRecord reads,
// and the style id that decides the form the range is written in. Fonts are
// the run-font table's single copies, so their addresses stand for them.
struct CharacterInputs {
  const VKPDFRunFont *font = nullptr;
  int32_t styleId = 0;
  int32_t languageNumber = 0;
  int32_t fillColor = 0;
  int32_t strokeColor = 0;
  uint16_t paintFlags = 0;
  uint16_t attributeFlags = 0;
  double values[7] = {};

  explicit CharacterInputs(const VKPDFCharAttributes &record) {
    font = record.font;
    styleId = record.styleId;
    languageNumber = record.languageNumber;
    fillColor = record.paint.fillColorSecondId;
    strokeColor = record.paint.strokeColorSecondId;
    paintFlags = record.paint.flags;
    attributeFlags = record.attributeFlags;
    const double read[] = {record.fontSize,       record.horizontalScale, record.verticalScale,
                           record.tracking,       record.baselineShift,   record.paint.fillTint,
                           record.paint.strokeTint};
    std::copy(std::begin(read), std::end(read), values);
  }
  bool same(const CharacterInputs &other) const {
    if (font != other.font || styleId != other.styleId || languageNumber != other.languageNumber ||
        fillColor != other.fillColor || strokeColor != other.strokeColor ||
        paintFlags != other.paintFlags || attributeFlags != other.attributeFlags) {
      return false;
    }
    for (size_t index = 0; index < std::size(values); ++index) {
      if (!sameBits(values[index], other.values[index])) return false;
    }
    return true;
  }
};

// A finished dictionary and what it was made from; a run whose record and
// document still give the same inputs takes the same dictionary.
template <typename Inputs>
struct CachedDictionary {
  VKRef<VKBinaryDict> dictionary;
  Inputs inputs;
  DefaultsStamp before;  // when the run's record was filled from the defaults
  DefaultsStamp after;   // when the range was written against them
  int32_t noStyle = 0;
};

}  // namespace

// Index i holds the dictionary last made from record i of the context's list.
struct VKPDFRunAttributeCache {
  std::vector<std::optional<CachedDictionary<ParagraphInputs>>> paragraphs;
  std::vector<std::optional<CachedDictionary<CharacterInputs>>> characters;
};

namespace {

VKPDFRunAttributeCache &cacheOf(VKPDFContext *context) {
  VKPDFRunAttributeCache *&cache = context->reconstruction->runAttributeCache;
  if (cache == nullptr) cache = new VKPDFRunAttributeCache();
  return *cache;
}

// The slot of the record in the cache of its list.
template <typename Entry, typename Record>
std::optional<Entry> *slotOf(std::vector<std::optional<Entry>> *slots, VKData *list, const Record *record) {
  const auto *first = reinterpret_cast<const Record *>(list->bytes());
  const auto index = static_cast<size_t>(record - first);
  if (index >= slots->size()) slots->resize(static_cast<size_t>(list->count()));
  return index < slots->size() ? &(*slots)[index] : nullptr;
}

// Runs of one record share the dictionary made for the first of them: the
// dictionary is made from nothing but the inputs compared here.
void buildParagraphRuns(VKPDFContext *context, VKDocumentDataRec *document, VKStory *story) {
  const int32_t noStyle = noStyleID(document->paragraphStyleGroup);
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  VKData *list = context->reconstruction->paraAttributes;
  auto &slots = cacheOf(context).paragraphs;
  buildRuns<VKPDFParaStyleRun, VKPDFParaAttributes>(
      story->record.paragraphRuns.get(), story->record.textLength, noStyle, list,
      block != nullptr ? block->paraRuns : nullptr,
      [](const VKPDFParaStyleRun &entry) { return entry.count; },
      [&](VKAttributesRun *run, VKPDFParaAttributes *attributes) {
        const DefaultsStamp before = defaultsStamp(*document);
        VKParaAttribs paragraph;
        VKResetParaAttribs(document, &paragraph);
        VKPDFParaAttribsFromRecord(&paragraph, attributes);
        if (VKData *tabs = VKPDFMakeTabList(attributes->paragraph.tabStops)) {
          paragraph.tabList = VKRef<VKData>::adopt(tabs);
        }
        if (attributes->styleId == 0 || attributes->styleId == noStyle) {
          const int32_t made = VKPDFMakeParaStyle(context, attributes);
          attributes->styleId = made != 0 ? made : noStyle;
        }
        run->record.appliedStyle = attributes->styleId;
        const ParagraphInputs inputs(*attributes);
        const DefaultsStamp after = defaultsStamp(*document);
        std::optional<CachedDictionary<ParagraphInputs>> *slot = slotOf(&slots, list, attributes);
        if (slot != nullptr && slot->has_value() && (*slot)->inputs.same(inputs) &&
            (*slot)->before == before && (*slot)->after == after) {
          run->record.attributes = (*slot)->dictionary;
        } else {
          VKBinaryDict *dictionary = nullptr;
          VKWriteParagraphRangeAttributes(&document->defaultParaAttribs, &paragraph, &dictionary);
          keepFinished(dictionary);
          run->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
          if (slot != nullptr) *slot = CachedDictionary<ParagraphInputs>{run->record.attributes, inputs, before, after, noStyle};
        }
        VKReleaseParaAttribs(&paragraph);
      });
}

// The defaults against which a range writes what differs, except that the
// range always writes its font, size and scales: the style it applies may
// come from a run drawn otherwise, and a value left out would be the style's
// (or the paragraph's) instead of the one the page draws.
void drawnFormBase(const VKCharAttribs &defaults, VKCharAttribs *base) {
  VKCopyCharAttribs(&defaults, base);
  const double always = std::numeric_limits<double>::quiet_NaN();
  base->pointSize = always;
  base->horizontalScale = always;
  base->verticalScale = always;
  base->skew = always;
  base->appliedFont = std::numeric_limits<int32_t>::min();
  base->fontStyleName = VKRef<VKString>();
}

void buildCharacterRuns(VKPDFContext *context, VKDocumentDataRec *document, VKStory *story) {
  const int32_t noStyle = noStyleID(document->characterStyleGroup);
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  VKData *list = context->reconstruction->charAttributes;
  auto &slots = cacheOf(context).characters;
  buildRuns<VKPDFCharStyleRun, VKPDFCharAttributes>(
      story->record.characterRuns.get(), story->record.textLength, noStyle, list,
      block != nullptr ? block->charRuns : nullptr,
      [](const VKPDFCharStyleRun &entry) { return entry.length - entry.skipped; },
      [&](VKAttributesRun *run, VKPDFCharAttributes *attributes) {
        if (attributes->styleId == 0 || attributes->styleId == noStyle) {
          const int32_t made = VKPDFMakeCharStyle(context, attributes);
          attributes->styleId = made != 0 ? made : noStyle;
        }
        run->record.appliedStyle = attributes->styleId;
        // Everything below reads the defaults only after the style is made.
        const CharacterInputs inputs(*attributes);
        const DefaultsStamp stamp = defaultsStamp(*document);
        std::optional<CachedDictionary<CharacterInputs>> *slot = slotOf(&slots, list, attributes);
        if (slot != nullptr && slot->has_value() && (*slot)->inputs.same(inputs) &&
            (*slot)->after == stamp && (*slot)->noStyle == noStyle) {
          run->record.attributes = (*slot)->dictionary;
          return;
        }
        VKCharAttribs character;
        VKPDFCharAttribsFromRecord(document, &character, attributes);
        VKBinaryDict *dictionary = nullptr;
        if (attributes->styleId == noStyle) {
          VKWriteCharacterRangeAttributes(nullptr, &character, &dictionary);
        } else {
          VKCharAttribs base;
          drawnFormBase(document->defaultCharAttribs, &base);
          VKWriteCharacterRangeAttributes(&base, &character, &dictionary);
          VKReleaseCharAttribs(&base);
        }
        keepFinished(dictionary);
        run->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
        if (slot != nullptr) *slot = CachedDictionary<CharacterInputs>{run->record.attributes, inputs, stamp, stamp, noStyle};
        VKReleaseCharAttribs(&character);
      });
}

// What the first-baseline measuring needs of the block's first run.
VKPDFAscentRun ascentRunOf(const VKPDFTextBlock *block) {
  VKPDFAscentRun run{};
  const VKPDFPageObject *first = block->firstObject;
  if (first == nullptr || !VKPDFIsTextRun(first)) {
    const VKPDFTextLine *lines = VKPDFClosedLines(block);
    if (lines != nullptr) run.fontSize = lines[0].paragraph.largestSize;
    return run;
  }
  const VKPDFTextRecord &text = first->text;
  run.fontSize = text.state.fontSize;
  run.scaledSizes[0] = text.state.fontSize * std::fabs(text.horizontalScale);
  run.scaledSizes[1] = text.state.fontSize * std::fabs(text.verticalScale);
  // The measuring looks the font up by its PostScript name.
  run.fontName = text.font.thirdName.count > 0 ? text.font.thirdName : text.font.fontName;
  run.unitsPerEm = kDescriptorUnitsPerEm;
  const double ascent = std::isfinite(text.descriptorAscent) ? text.descriptorAscent : 0;
  run.programAscents[0] = run.programAscents[1] =
      static_cast<int32_t>(std::lround(std::clamp(ascent, 0.0, 4.0) * kDescriptorUnitsPerEm));
  return run;
}

void setFrameBounds(VKPDFContext *context, VKPDFTextBlock *block, VKPageItem *frame) {
  if ((block->flags & kVKPDFBlockKeepRightEdge) == 0) {
    const VKPDFTextLine *lines = VKPDFClosedLines(block);
    const double spaceWidth =
        VKPDFClosedLineCount(block) > 0 ? lines[0].spaceWidth : kSpaceWidthWithoutLines;
    block->bounds.right += spaceWidth + kRightEdgeAllowance;
  }
  const VKPDFReconstructionState &state = *context->reconstruction;
  VKRect bounds = block->bounds;
  VKRectOffset(&bounds, state.horizontalOffset, state.verticalOffset);
  VKPDFComputeBlockAscent(context);
  bounds.top -= block->baselineOffset;
  VKPageItemRec &item = frame->record;
  item.rectangle = bounds;
  item.geometricBounds = bounds;
  if (!item.pathShape) item.PathBoundingBox = bounds;
  if (context->currentPage != nullptr) {
    const VKRect &trim = context->currentPage->boxes[kVKPDFTrimBox];
    const VKRect &crop = context->currentPage->boxes[kVKPDFCropBox];
    item.points[0] = VKPoint{trim.left, trim.top};
    item.points[1] = VKPoint{crop.left, crop.top};
  }
}

}  // namespace

void VKPDFComputeBlockAscent(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr) return;
  const VKPDFAscentRun run = ascentRunOf(block);
  block->baselineOffset = VKPDFComputeTextAscent(context, &run);
}

int32_t VKPDFBuildFrameStory(VKPDFContext *context, VKPageItem *frame) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (VKPDFIsTextFrame(nullptr, frame) == 0 || block == nullptr || block->closedLines == nullptr ||
      documentOf(context) == nullptr) {
    return 0;
  }
  VKPDFOrderRightToLeftLines(block);
  VKData *text = blockText(block);
  if (text == nullptr) return 0;
  setFrameBounds(context, block, frame);
  VKPDFBuildStoryRuns(context, frame, text);
  VKDocumentDataRec *document = documentOf(context);
  const int32_t storyID = frame->record.storyLink.ParentStory;
  if (document->stories != nullptr && storyID != 0) {
    VKFinishStory(document, dynamic_cast<VKStory *>(document->stories->objectForKey(storyID)));
  }
  return 1;
}

void VKPDFBuildStoryRuns(VKPDFContext *context, VKPageItem *frame, VKData *text) {
  VKDocumentDataRec *document = documentOf(context);
  if (document == nullptr || frame == nullptr || text == nullptr) {
    VKReleaseAndNull(&text);
    return;
  }
  VKStory *story = VKAddFrameStory(document, frame, text);
  VKStoryRec &record = story->record;
  // Room for a run per style run of the block (one when it has none): the
  // story keeps its run lists to the document's end.
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  const auto runRoom = [](int64_t styleRuns) {
    return VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(styleRuns, 1), kStoryRunsGrowStep));
  };
  record.paragraphRuns = runRoom(block != nullptr ? runCount<VKPDFParaStyleRun>(block->paraRuns) : 0);
  buildParagraphRuns(context, document, story);
  record.characterRuns = runRoom(block != nullptr ? runCount<VKPDFCharStyleRun>(block->charRuns) : 0);
  buildCharacterRuns(context, document, story);
}

void VKPDFReleaseRunAttributeCache(VKPDFContext *context) {
  if (context == nullptr || context->reconstruction == nullptr) return;
  delete context->reconstruction->runAttributeCache;
  context->reconstruction->runAttributeCache = nullptr;
}
