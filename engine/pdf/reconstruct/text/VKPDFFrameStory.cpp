#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"
#include "engine/pdf/reconstruct/text/VKPDFGeneratedStyles.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphRecord.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"

namespace {

// The frame reaches past the text's right edge by the first line's space
// width and this much, so that the last word of the widest line still fits.
constexpr double kRightEdgeAllowance = 1.075;
constexpr double kSpaceWidthWithoutLines = 3.333;
// Paragraph alignment codes of the lines.
constexpr int32_t kAlignedCentre = 1;
constexpr int32_t kAlignedRight = 2;
// The run's descriptor ascent is a fraction of the size; it goes to the
// ascent measuring in thousandths, the descriptor's own unit.
constexpr int32_t kDescriptorUnitsPerEm = 1000;
// Runs added to a story after it is built (splits) grow its lists by this.
constexpr int64_t kStoryRunsGrowStep = 16;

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
    const int32_t end =
        std::min(VKPDFLineCharCount(&line) - line.freeTail, VKPDFLineCharCount(&line));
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

// How many paragraph records the list holds; 0 when it holds none.
int32_t paraRecordCount(const VKData *list) {
  if (list == nullptr || list->bytes() == nullptr ||
      list->elementSize() < static_cast<int64_t>(sizeof(VKPDFParaAttributes))) {
    return 0;
  }
  return static_cast<int32_t>(list->count());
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
// last, and lets fill(run, index) complete it with the attribute record at
// the index the style run names (the first record when that lies outside
// the list's records) and the style run itself. Without records or style runs one run in the style
// noStyle covers the text.
template <typename StyleRun, typename Length, typename Fill>
void buildRuns(VKArray *runs, int32_t last, int32_t noStyle, int32_t records,
               const VKData *styleRuns, Length length, Fill fill) {
  const int64_t count = runCount<StyleRun>(styleRuns);
  if (records < 1 || count == 0) {
    appendRun(runs, noStyle, 0, last);
    return;
  }
  const auto *entries = reinterpret_cast<const StyleRun *>(styleRuns->bytes());
  walkStyleRuns(
      count, 0, last, [&](int64_t index) { return length(entries[index]); },
      [&](int64_t index, int32_t start, int32_t end) {
        const int32_t record = entries[index].attributeIndex;
        fill(appendRun(runs, noStyle, start, end), record >= 0 && record < records ? record : 0,
             entries[index]);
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

uint64_t mixStamp(uint64_t key, const DefaultsStamp &stamp) {
  return VKHashMix(VKHashMix(key, stamp.flags), static_cast<uint32_t>(stamp.noneSwatch));
}

uint64_t bitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Compared by their bits, so that NaN matches NaN and 0 does not match -0.
template <size_t Count>
bool sameBits(const double (&a)[Count], const double (&b)[Count]) {
  return std::memcmp(a, b, sizeof a) == 0;
}

template <size_t Count>
uint64_t mixValues(uint64_t key, const double (&values)[Count]) {
  for (const double value : values) key = VKHashMix(key, bitsOf(value));
  return key;
}

bool sameTabStops(const VKData *a, const VKData *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->count() != b->count() || a->length() != b->length())
    return false;
  return a->length() <= 0 ||
         std::memcmp(a->bytes(), b->bytes(), static_cast<size_t>(a->length())) == 0;
}

// Everything a paragraph run's dictionary is made from: the fields of its
// record that VKPDFParaAttribsFromRecord and VKPDFMakeTabList read, and the
// defaults when the record was filled from them and when the range was
// written against them (making the first style sets them in between). The
// tab stops are the record's own list, which no one changes once the record
// is registered; it is held and compared by content.
struct ParagraphInputs {
  int32_t alignment = 0;
  int32_t styleId = 0;
  double values[7] = {};
  VKRef<VKData> tabStops;
  DefaultsStamp filled;
  DefaultsStamp written;

  ParagraphInputs(const VKPDFParaAttributes &record, int32_t style, DefaultsStamp before,
                  DefaultsStamp after)
      : alignment(record.paragraph.alignment),
        styleId(style),
        tabStops(VKRef<VKData>::retain(record.paragraph.tabStops)),
        filled(before),
        written(after) {
    const VKPDFLineParagraph &source = record.paragraph;
    const double read[] = {source.firstLineIndent, source.leftIndent, source.rightIndent,
                           source.spaceAbove,      source.spaceAfter, source.textLeading,
                           source.horizontalScale};
    std::copy(std::begin(read), std::end(read), values);
  }
  bool operator==(const ParagraphInputs &other) const {
    return alignment == other.alignment && styleId == other.styleId &&
           sameBits(values, other.values) && filled == other.filled && written == other.written &&
           sameTabStops(tabStops.get(), other.tabStops.get());
  }
  uint64_t hash() const {
    uint64_t key = mixValues(
        VKHashMix(VKHashMix(0, static_cast<uint32_t>(alignment)), static_cast<uint32_t>(styleId)),
        values);
    key = VKHashMix(key, tabStops ? static_cast<uint64_t>(tabStops->count()) : ~0ull);
    return mixStamp(mixStamp(key, filled), written);
  }
};

// Everything a character run's dictionary is made from: the fields of its
// record that VKPDFCharAttribsFromRecord reads, whether the run is in the
// style without formatting (which writes every attribute) and the defaults
// when it was made. A font is the run-font table's single copy of it, so its
// address stands for it.
struct CharacterInputs {
  const VKPDFRunFont *font = nullptr;
  bool noStyle = false;
  int32_t languageNumber = 0;
  int32_t fillColor = 0;
  int32_t strokeColor = 0;
  uint16_t paintFlags = 0;
  uint16_t attributeFlags = 0;
  double values[7] = {};
  DefaultsStamp written;

  CharacterInputs(const VKPDFCharAttributes &record, int32_t noStyleId, DefaultsStamp stamp)
      : font(record.font),
        noStyle(record.styleId == noStyleId),
        languageNumber(record.languageNumber),
        fillColor(record.paint.fillColorSecondId),
        strokeColor(record.paint.strokeColorSecondId),
        paintFlags(record.paint.flags),
        attributeFlags(record.attributeFlags),
        written(stamp) {
    const double read[] = {record.fontSize,        record.horizontalScale, record.verticalScale,
                           record.tracking,        record.baselineShift,   record.paint.fillTint,
                           record.paint.strokeTint};
    std::copy(std::begin(read), std::end(read), values);
  }
  bool operator==(const CharacterInputs &other) const {
    return font == other.font && noStyle == other.noStyle &&
           languageNumber == other.languageNumber && fillColor == other.fillColor &&
           strokeColor == other.strokeColor && paintFlags == other.paintFlags &&
           attributeFlags == other.attributeFlags && sameBits(values, other.values) &&
           written == other.written;
  }
  uint64_t hash() const {
    uint64_t key = VKHashMix(reinterpret_cast<uintptr_t>(font), noStyle ? 1 : 0);
    key = VKHashMix(key, static_cast<uint32_t>(languageNumber));
    key = VKHashMix(key, (static_cast<uint64_t>(static_cast<uint32_t>(fillColor)) << 32) |
                             static_cast<uint32_t>(strokeColor));
    key = VKHashMix(key, (static_cast<uint64_t>(paintFlags) << 16) | attributeFlags);
    return mixStamp(mixValues(key, values), written);
  }
};

// The finished dictionary of each set of inputs met so far. A document's
// character inputs run to thousands, one lookup per run: the inputs stand in
// one vector and an open-addressed table of their hashes finds them, so that
// a lookup reads one slot and, on a match, one entry, where a node table
// reads a bucket and nodes strewn over the whole heap.
template <typename Inputs>
class MadeDictionaries {
 public:
  // The number of the entry of these inputs, or -1.
  int64_t numberOf(const Inputs &inputs, uint64_t hash) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
      const Slot &slot = slots_[at];
      if (slot.entry == 0) return -1;
      if (slot.hash != hash) continue;
      if (entries_[slot.entry - 1].inputs == inputs) return static_cast<int64_t>(slot.entry - 1);
    }
  }
  // The dictionary made for these inputs, or null.
  const VKRef<VKBinaryDict> *find(const Inputs &inputs, uint64_t hash) const {
    const int64_t number = numberOf(inputs, hash);
    return number >= 0 ? &entries_[static_cast<size_t>(number)].dictionary : nullptr;
  }
  // The dictionary of entry number when that entry holds these inputs, or
  // null: a look-up without hashing, for a caller that remembers numbers.
  const VKRef<VKBinaryDict> *entryFor(size_t number, const Inputs &inputs) const {
    if (number >= entries_.size() || !(entries_[number].inputs == inputs)) return nullptr;
    return &entries_[number].dictionary;
  }
  const VKRef<VKBinaryDict> &dictionary(size_t number) const { return entries_[number].dictionary; }
  // Inputs that find does not know; the number of their entry.
  size_t add(const Inputs &inputs, uint64_t hash, VKRef<VKBinaryDict> dictionary) {
    // At most half the slots are used, so a probe soon meets an empty one.
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    entries_.push_back(Entry{inputs, std::move(dictionary)});
    place(hash, entries_.size());
    return entries_.size() - 1;
  }

 private:
  struct Entry {
    Inputs inputs;
    VKRef<VKBinaryDict> dictionary;
  };
  struct Slot {
    uint64_t hash = 0;
    size_t entry = 0;  // one past the entry's index; 0 for an empty slot
  };

  void place(uint64_t hash, size_t entry) {
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>(hash) & mask;
    while (slots_[at].entry != 0) at = (at + 1) & mask;
    slots_[at] = Slot{hash, entry};
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    for (const Slot &slot : old) {
      if (slot.entry != 0) place(slot.hash, slot.entry);
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // a power of two in size
};

}  // namespace

struct VKPDFRunAttributeCache {
  MadeDictionaries<ParagraphInputs> paragraphs;
  MadeDictionaries<CharacterInputs> characters;
  // The character entry the last run of each set of record values took, by
  // the set's number in the store: runs of one set mostly share their
  // inputs, and the sets are few, where a hash of the inputs lands anywhere
  // in a table of all the document's inputs.
  std::vector<uint32_t> characterEntryBySet;
};

namespace {

VKPDFRunAttributeCache &cacheOf(VKPDFContext *context) {
  VKPDFRunAttributeCache *&cache = context->reconstruction->runAttributeCache;
  if (cache == nullptr) cache = new VKPDFRunAttributeCache();
  return *cache;
}

// The paragraph values a range says for itself. A generated style holds the
// spacing and indents of the paragraph it was made for, and the paragraphs
// that share it differ there: a range writes such a value where it differs
// from the style's, even when it is the default, which a range otherwise
// leaves out (a paragraph without space after would take its style's).
constexpr struct {
  const char *name;
  double VKParaAttribs::*field;
} kOwnParagraphValues[] = {
    {"FirstLineIndent", &VKParaAttribs::firstLineIndent},
    {"LeftIndent", &VKParaAttribs::leftIndent},
    {"RightIndent", &VKParaAttribs::rightIndent},
    {"SpaceBefore", &VKParaAttribs::spaceBefore},
    {"SpaceAfter", &VKParaAttribs::spaceAfter},
};

// The defaults a paragraph range is written against: the document's, except
// that a value of kOwnParagraphValues that the range's style holds otherwise
// always differs.
void paragraphRangeBase(const VKDocumentDataRec &document, int32_t styleId,
                        const VKParaAttribs &paragraph, VKParaAttribs *base) {
  *base = document.defaultParaAttribs;
  const auto *group = dynamic_cast<const VKStylesGroup *>(document.paragraphStyleGroup);
  const VKBinaryDict *styles = group != nullptr ? group->record.styles.get() : nullptr;
  const auto *style =
      styles != nullptr ? dynamic_cast<const VKStyle *>(styles->objectForKey(styleId)) : nullptr;
  if (style == nullptr) return;
  const VKIDMLSchemaEntry *entries = VKIDMLSchemaElement(vkIDMLKind::kParagraphStyle);
  for (const auto &value : kOwnParagraphValues) {
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, value.name);
    double held = document.defaultParaAttribs.*value.field;
    if (entry != nullptr) VKGetAttribute(style->record.attributes.get(), entry->key, &held);
    if (held != paragraph.*value.field && paragraph.*value.field == base->*value.field)
      base->*value.field = std::numeric_limits<double>::quiet_NaN();
  }
}

// Runs whose inputs are the same share the dictionary made for the first of
// them, for the rest of the document: it is made from nothing else.
void buildParagraphRuns(VKPDFContext *context, VKDocumentDataRec *document, VKStory *story) {
  const int32_t noStyle = noStyleID(document->paragraphStyleGroup);
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  auto &made = cacheOf(context).paragraphs;
  VKData *list = context->reconstruction->paraAttributes;
  buildRuns<VKPDFParaStyleRun>(
      story->record.paragraphRuns.get(), story->record.textLength, noStyle, paraRecordCount(list),
      block != nullptr ? block->paraRuns : nullptr,
      [](const VKPDFParaStyleRun &entry) { return entry.count; },
      [&](VKAttributesRun *run, int32_t index, const VKPDFParaStyleRun &entry) {
        VKPDFParaAttributes *attributes =
            reinterpret_cast<VKPDFParaAttributes *>(list->bytes()) + index;
        const DefaultsStamp before = defaultsStamp(*document);
        // The style is the shared record's; the range says where this
        // paragraph stands. The copy borrows the record's tab stops and label.
        VKPDFParaAttributes own = *attributes;
        if (entry.measured) {
          own.paragraph.firstLineIndent = entry.firstLineIndent;
          own.paragraph.leftIndent = entry.leftIndent;
          own.paragraph.rightIndent = entry.rightIndent;
          own.paragraph.spaceAbove = entry.spaceAbove;
          own.paragraph.spaceAfter = entry.spaceAfter;
          own.paragraph.textLeading = entry.textLeading;
        }
        VKParaAttribs paragraph;
        VKResetParaAttribs(document, &paragraph);
        VKPDFParaAttribsFromRecord(&paragraph, &own);
        if (VKData *tabs = VKPDFMakeTabList(attributes->paragraph.tabStops)) {
          paragraph.tabList = VKRef<VKData>::adopt(tabs);
        }
        if (attributes->styleId == 0 || attributes->styleId == noStyle) {
          const int32_t style = VKPDFMakeParaStyle(context, attributes);
          attributes->styleId = style != 0 ? style : noStyle;
        }
        run->record.appliedStyle = attributes->styleId;
        const ParagraphInputs inputs(own, attributes->styleId, before, defaultsStamp(*document));
        const uint64_t hash = inputs.hash();
        if (const VKRef<VKBinaryDict> *found = made.find(inputs, hash)) {
          run->record.attributes = *found;
        } else {
          VKBinaryDict *dictionary = nullptr;
          VKParaAttribs base;
          paragraphRangeBase(*document, attributes->styleId, paragraph, &base);
          VKWriteParagraphRangeAttributes(&base, &paragraph, &dictionary);
          keepFinished(dictionary);
          run->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
          made.add(inputs, hash, run->record.attributes);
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
  auto &made = cacheOf(context).characters;
  VKPDFCharAttributeStore *list = context->reconstruction->charAttributes;
  buildRuns<VKPDFCharStyleRun>(
      story->record.characterRuns.get(), story->record.textLength, noStyle,
      list != nullptr ? list->count() : 0, block != nullptr ? block->charRuns : nullptr,
      [](const VKPDFCharStyleRun &entry) { return entry.length - entry.skipped; },
      [&](VKAttributesRun *run, int32_t index, const VKPDFCharStyleRun &entry) {
        VKPDFCharAttributes record = list->at(index);
        // The run's own tracking, which its style ignores and its range says.
        if (entry.hasOwnTracking != 0) record.tracking = entry.ownTracking;
        VKPDFCharAttributes *attributes = &record;
        if (attributes->styleId == 0 || attributes->styleId == noStyle) {
          // The record holds the listed one's values but for its tracking.
          const int32_t style = VKPDFMakeCharStyle(context, attributes, index);
          attributes->styleId = style != 0 ? style : noStyle;
          list->setStyleId(index, attributes->styleId);
        }
        run->record.appliedStyle = attributes->styleId;
        // The range reads the defaults only once the style is made.
        const CharacterInputs inputs(*attributes, noStyle, defaultsStamp(*document));
        auto &entryBySet = cacheOf(context).characterEntryBySet;
        const auto set = static_cast<size_t>(list->valuesIndex(index));
        if (set >= entryBySet.size())
          entryBySet.resize(static_cast<size_t>(list->distinctCount()), UINT32_MAX);
        uint32_t &remembered = entryBySet[set];
        if (const VKRef<VKBinaryDict> *again = made.entryFor(remembered, inputs)) {
          run->record.attributes = *again;
          return;
        }
        const uint64_t hash = inputs.hash();
        if (const int64_t found = made.numberOf(inputs, hash); found >= 0) {
          remembered = static_cast<uint32_t>(found);
          run->record.attributes = made.dictionary(remembered);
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
        remembered = static_cast<uint32_t>(made.add(inputs, hash, run->record.attributes));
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
  run.fontID = text.font.fontID;
  run.unitsPerEm = kDescriptorUnitsPerEm;
  const double ascent = std::isfinite(text.descriptorAscent) ? text.descriptorAscent : 0;
  run.programAscents[0] = run.programAscents[1] =
      static_cast<int32_t>(std::lround(std::clamp(ascent, 0.0, 4.0) * kDescriptorUnitsPerEm));
  return run;
}

// Whether the block's first paragraph was found right to left.
bool startsRightToLeft(const VKPDFTextBlock *block) {
  const VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  for (int32_t index = 0; index < count; ++index) {
    if ((lines[index].flags & kVKPDFLineParagraphEnds) == 0) continue;
    return (lines[index].paragraph.rightToLeftMark &
            (kVKPDFParagraphArabic | kVKPDFParagraphHebrew)) != 0;
  }
  return false;
}

// Widens the block where its lines end so that the widest line, as the page
// views draw it, fits: a line whose runs the views draw wider than the
// source's glyphs reach (glyphs standing for more characters than they show)
// would otherwise overset its last word. Only blocks whose lines are each a
// paragraph: a paragraph of several lines would take words up from its next
// line into a wider frame. Leftwards for right-to-left or right-aligned text,
// both ways for centred text, else rightwards; an unturned block stays on the
// page where it was on it.
void widenForDrawnText(VKPDFContext *context, VKPDFTextBlock *block) {
  const VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  for (int32_t index = 0; index < count; ++index) {
    if (VKPDFLineCharCount(&lines[index]) > 0 &&
        (lines[index].flags & kVKPDFLineParagraphEnds) == 0)
      return;
  }
  VKRect &bounds = block->bounds;
  double excess = 0;
  const VKPDFTextLine *widest = nullptr;
  for (int32_t index = 0; index < count; ++index) {
    const VKPDFTextLine &line = lines[index];
    if (!(line.overflow > 0)) continue;
    const double needed = line.penX - line.startX + line.overflow - (bounds.right - bounds.left);
    if (needed > excess) {
      excess = needed;
      widest = &line;
    }
  }
  if (widest == nullptr) return;
  const int32_t alignment = widest->paragraph.alignment;
  double left = 0;
  double right = 0;
  if (startsRightToLeft(block) || alignment == kAlignedRight) {
    left = excess;
  } else if (alignment == kAlignedCentre) {
    left = right = excess / 2;
  } else {
    right = excess;
  }
  if (widest->angle == 0) {
    // The page's edges, in the block's space.
    if (bounds.left >= 0) left = std::min(left, bounds.left);
    if (bounds.right <= context->pageWidth)
      right = std::min(right, context->pageWidth - bounds.right);
  }
  bounds.left -= std::max(left, 0.0);
  bounds.right += std::max(right, 0.0);
}

void setFrameBounds(VKPDFContext *context, VKPDFTextBlock *block, VKPageItem *frame) {
  widenForDrawnText(context, block);
  if ((block->flags & kVKPDFBlockKeepRightEdge) == 0) {
    const VKPDFTextLine *lines = VKPDFClosedLines(block);
    const double spaceWidth =
        VKPDFClosedLineCount(block) > 0 ? lines[0].spaceWidth : kSpaceWidthWithoutLines;
    // Right-to-left paragraphs are set flush right: their frame grows
    // leftwards, where their lines end, and keeps their right edge.
    if (startsRightToLeft(block)) {
      block->bounds.left -= spaceWidth + kRightEdgeAllowance;
    } else {
      block->bounds.right += spaceWidth + kRightEdgeAllowance;
    }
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

// A story that starts with a right-to-left paragraph reads right to left: it
// keeps its own options, the document's with that direction.
void setStoryDirection(const VKDocumentDataRec &document, const VKPDFTextBlock *block,
                       VKStoryRec *record) {
  if (block == nullptr || !startsRightToLeft(block)) return;
  constexpr int32_t kRightToLeftStory = 2;
  constexpr double kOpticalMarginSize = 12;
  record->storyPreference = document.storyPreference;
  if (!(record->storyPreference.OpticalMarginSize > 0))
    record->storyPreference.OpticalMarginSize = kOpticalMarginSize;
  record->storyPreference.StoryDirection = kRightToLeftStory;
}

// A block of columns is a vertical story: it keeps its own options, the
// document's with that orientation.
void setStoryOrientation(const VKDocumentDataRec &document, const VKPDFTextBlock *block,
                         VKStoryRec *record) {
  if (block == nullptr || (block->flags & kVKPDFBlockVertical) == 0) return;
  constexpr int32_t kVerticalStory = 2;
  constexpr double kOpticalMarginSize = 12;
  if (record->storyPreference.StoryDirection == 0) {
    record->storyPreference = document.storyPreference;
    if (!(record->storyPreference.OpticalMarginSize > 0))
      record->storyPreference.OpticalMarginSize = kOpticalMarginSize;
  }
  record->storyPreference.StoryOrientation = kVerticalStory;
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
      VKPDFOwnerData(context) == nullptr) {
    return 0;
  }
  VKPDFOrderRightToLeftLines(block);
  VKData *text = blockText(block);
  if (text == nullptr) return 0;
  setFrameBounds(context, block, frame);
  VKPDFBuildStoryRuns(context, frame, text);
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  const int32_t storyID = frame->record.storyLink.read().ParentStory;
  if (document->stories != nullptr && storyID != 0) {
    VKFinishStory(document, dynamic_cast<VKStory *>(document->stories->objectForKey(storyID)));
  }
  return 1;
}

void VKPDFBuildStoryRuns(VKPDFContext *context, VKPageItem *frame, VKData *text) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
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
  record.paragraphRuns =
      runRoom(block != nullptr ? runCount<VKPDFParaStyleRun>(block->paraRuns) : 0);
  buildParagraphRuns(context, document, story);
  record.characterRuns =
      runRoom(block != nullptr ? runCount<VKPDFCharStyleRun>(block->charRuns) : 0);
  buildCharacterRuns(context, document, story);
  setStoryDirection(*document, block, &record);
  setStoryOrientation(*document, block, &record);
}

void VKPDFReleaseRunAttributeCache(VKPDFContext *context) {
  if (context == nullptr || context->reconstruction == nullptr) return;
  delete context->reconstruction->runAttributeCache;
  context->reconstruction->runAttributeCache = nullptr;
}
