#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDictionary.h"
#include "engine/foundation/io/VKFileRef.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKGlyphEditorAnswer.h"
#include "engine/model/VKReadingObserver.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFImportSettings.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"
#include "engine/pdf/content/glyphs/VKEditedGlyphSets.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "engine/pdf/content/glyphs/VKGlyphEditor.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/document/VKPDFProgress.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

std::atomic<int32_t> forceEditGlyphs{0};

// Reading options: pages may not be read (the same guard as the page loop).
constexpr uint32_t kPagesForbidden = 0x400;
constexpr uint32_t kPagesAllowed = 0x800;
// Pages analysed at most; later pages are interpreted but not analysed.
constexpr int32_t kMaxAnalysedPages = 10000;
constexpr int32_t kAnalysisProgressReload = 256;
constexpr int32_t kProgressReload = 1024;
// Text flag bit of a text record: its font was found for the analysis.
constexpr int32_t kTextFontFound = 0x1;

constexpr const char *kStandardEncodingNames[] = {"StandardEncoding", "MacRomanEncoding",
                                                  "WinAnsiEncoding", "PDFDocEncoding",
                                                  "MacExpertEncoding"};

bool fontCacheHoldsFonts() {
  return VKPDFFontRecordKind()->recordSize == static_cast<int64_t>(sizeof(VKPDFFont));
}

bool hasStandardEncodingName(const VKPDFFont *font) {
  return std::any_of(
      std::begin(kStandardEncodingNames), std::end(kStandardEncodingNames),
      [font](const char *name) { return std::strcmp(font->encodingName, name) == 0; });
}

bool needsAnalysis(const VKPDFFont *font, int32_t editRecognised, int32_t force) {
  if (font->programData == nullptr || (font->stateFlags & kVKPDFFontHasToUnicode) != 0) {
    return false;
  }
  const bool reason = (font->programFlags & (kVKPDFProgramSfntRead | kVKPDFProgramCFFRead)) != 0 ||
                      (font->encodingBits & kVKPDFEncodingDifferences) != 0 ||
                      editRecognised != 0 || force != 0;
  return reason && !hasStandardEncodingName(font);
}

bool resolved(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
              VKPDFUnicodeValue *value) {
  if (VKPDFForceEditGlyphs() != 0 && font->programData != nullptr &&
      (font->stateFlags & kVKPDFFontHasToUnicode) == 0) {
    return false;
  }
  if (!VKPDFCharCodeToUnicode(context, font, code, value)) return false;
  VKPDFUnicodeValue base = {};
  return value->units[0] >= 0x20 || VKPDFBaseEncodingToUnicode(font, code, &base);
}

// The codes of one font found resolved while a page's characters are
// analysed. Whether a code resolves depends on the font's encoding, maps and
// marks only, none of which the analysis of a page changes, and noting a
// glyph used a second time changes nothing: a code met again is passed over.
// (Between pages the interpretation may change a font's marks, so the codes
// are found anew for every page.)
class ResolvedCodes {
 public:
  // The bits of the font's codes, made on first use.
  uint64_t *of(const VKPDFFont *font) {
    if (font == lastFont_) return lastBits_;
    auto found = std::find_if(fonts_.begin(), fonts_.end(),
                              [font](const Entry &entry) { return entry.font == font; });
    if (found == fonts_.end()) {
      fonts_.push_back({font, std::make_unique<uint64_t[]>(kWords)});
      found = std::prev(fonts_.end());
    }
    lastFont_ = font;
    lastBits_ = found->bits.get();
    return lastBits_;
  }
  static bool has(const uint64_t *bits, uint16_t code) {
    return ((bits[code >> 6] >> (code & 63)) & 1) != 0;
  }
  static void add(uint64_t *bits, uint16_t code) { bits[code >> 6] |= uint64_t{1} << (code & 63); }

 private:
  static constexpr size_t kWords = 0x10000 / 64;
  struct Entry {
    const VKPDFFont *font;
    std::unique_ptr<uint64_t[]> bits;
  };
  std::vector<Entry> fonts_;
  const VKPDFFont *lastFont_ = nullptr;
  uint64_t *lastBits_ = nullptr;
};

void analyseCharacters(VKPDFContext *context, const VKPDFFont *font, VKData *characters,
                       uint64_t *resolvedCodes) {
  auto *records = reinterpret_cast<VKPDFCharacterRecord *>(characters->bytes());
  for (int64_t index = 0; index < characters->count() && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFCharacterRecord &character = records[index];
    if (ResolvedCodes::has(resolvedCodes, character.code)) continue;
    VKPDFUnicodeValue value = {};
    if (resolved(context, font, character.code, &value)) {
      VKNoteGlyphUsed(context, font, character.code);
      ResolvedCodes::add(resolvedCodes, character.code);
      continue;
    }
    character.language = static_cast<uint16_t>(character.language | kVKPDFCharUnresolved);
    if (VKPDFFontGlyphInfo(context, font, character.code, &value) != 0) {
      character.language = static_cast<uint16_t>((character.language & ~kVKPDFCharUnresolved) |
                                                 kVKPDFCharSubstituted);
    } else {
      context->content->glyphAnalysis.unresolvedGlyphFound = 1;
    }
  }
}

bool inRange(const VKPDFContext *context, int32_t number) {
  return number >= context->firstPage && number <= context->lastPage;
}

}  // namespace

int32_t VKPDFForceEditGlyphs() { return forceEditGlyphs.load(); }

void VKPDFCheckForceEditGlyphsMarker(VKPDFContext *context) {
  if (context->content->importSettings.checkGlyphs == 0) {
    forceEditGlyphs.store(0);
    return;
  }
  VKFileRef marker = VKPDFSupportFolder();
  if (marker.path.count == 0) {
    forceEditGlyphs.store(0);
    return;
  }
  VKUniStrAppendCString(&marker.path, "/");
  VKUniStrAppendCString(&marker.path, kVKPDFForceEditGlyphsMarker);
  forceEditGlyphs.store(VKFileRefExists(&marker) ? 1 : 0);
}

int32_t VKPDFAnalyseGlyphs(VKPDFContext *context) {
  VKPDFCheckForceEditGlyphsMarker(context);
  const int32_t force = VKPDFForceEditGlyphs();
  if (context->content->importSettings.checkGlyphs == 0 && force == 0) return 0;
  const int32_t fontCount = VKPDFCountFontsForGlyphAnalysis(context);
  if (fontCount == 0 && VKPDFImportDefaults().editRecognisedGlyphs == 0 && force == 0) {
    context->unresolvedGlyphCount = 0;
    return 0;
  }
  if (context->owner != nullptr) {
    char text[kVKCStringBufferSize];
    VKLocalizedCString(&kVKLocalizedAnalyzing, text);
    context->owner->reportProgressText(text);
  }
  VKPDFAnalyseGlyphPages(context);
  int32_t status = 0;
  if (context->cancelFlag != 0) {
    status = kVKPDFStatusCancelled;
  } else if (context->errorCode != 0 || context->secondaryErrorCode != 0) {
    status = kVKPDFStatusDamaged;
  }
  const VKPDFGlyphAnalysisState &flags = context->content->glyphAnalysis;
  if (status == 0 && (flags.suggestionOffered != 0 ||
                      (context->content->importSettings.editRecognisedGlyphs != 0 &&
                       flags.recognisedGlyphFound != 0) ||
                      flags.unresolvedGlyphFound != 0)) {
    status = VKPDFShowGlyphEditor(context, 1);
  }
  if (status != 0) return status;
  VKPDFReleaseAllPageAnalysis(context);
  context->unresolvedGlyphCount = 0;
  return 0;
}

int32_t VKPDFCountFontsForGlyphAnalysis(VKPDFContext *context) {
  VKPDFLoadRangeFontsAndXObjects(context);
  if (!fontCacheHoldsFonts()) return 0;
  const int32_t editRecognised = VKPDFImportDefaults().editRecognisedGlyphs;
  const int32_t force = VKPDFForceEditGlyphs();
  const int64_t cached = VKPDFCachedResourceCount(context, kVKPDFResourceFont);
  int32_t count = 0;
  for (int64_t index = 0; index < cached; ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (font != nullptr && needsAnalysis(font, editRecognised, force)) ++count;
  }
  return count;
}

int32_t VKPDFAnalyseGlyphPages(VKPDFContext *context) {
  if ((context->readingOptions & kPagesForbidden) != 0 &&
      (context->readingOptions & kPagesAllowed) == 0) {
    return kVKPDFStatusCancelled;
  }
  context->currentPageNumber = context->firstPage;
  VKPDFResetProgress(context);
  context->content->glyphAnalysis.analysisPass = 1;
  context->progressReload = kAnalysisProgressReload;
  // The pass reads pages through the page reader; only the page loop's
  // readings count as interpreted pages.
  const int32_t interpretedPages = context->interpretedPageCount;
  int32_t analysed = 0;
  const size_t pageCount = context->pages.size();
  for (size_t index = 0; index < pageCount; ++index) {
    if (VKPDFAtEnd(context) != 0 || context->errorCode == kVKStatusMemoryFull) break;
    const int32_t number = static_cast<int32_t>(index + 1);
    VKPDFPage *page = &context->pages[index];
    context->pageErrorCode = 0;
    context->currentPageNumber = number;
    page->number = number;
    if (inRange(context, number)) {
      const bool hasContent = page->contents != nullptr && page->contents->count() > 0;
      VKPDFReadPage(context, page);
      if (context->owner != nullptr && context->owner->stepProgress()) context->cancelFlag = 1;
      if (VKPDFAtEnd(context) == 0 && analysed < kMaxAnalysedPages) {
        VKPDFAnalysePageGlyphs(context, page);
      }
      if (hasContent) ++analysed;
    }
    context->currentPage = nullptr;
    VKPDFReleasePageAnalysis(context, page);
    if (context->currentPageNumber >= context->lastPage) break;
  }
  context->interpretedPageCount = interpretedPages;
  context->content->glyphAnalysis.analysisPass = 0;
  context->progressReload = kProgressReload;
  VKPDFProgressTick(context);
  return 0;
}

namespace {

// An operator name of at most two characters packed into a number, first
// character high; 0 for a longer or empty name.
constexpr uint32_t packedShortName(const char *text) {
  if (text[0] == 0 || (text[1] != 0 && text[2] != 0)) return 0;
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 8) |
         static_cast<unsigned char>(text[1]);
}

}  // namespace

bool VKPDFIsTextScanOperator(const char *name) {
  // Compared as numbers: this runs for every operator of every page the
  // analysis reads.
  static constexpr uint32_t kOperators[] = {
      packedShortName("BT"), packedShortName("ET"), packedShortName("Tf"), packedShortName("Tm"),
      packedShortName("Td"), packedShortName("TD"), packedShortName("T*"), packedShortName("Tc"),
      packedShortName("Tw"), packedShortName("Tz"), packedShortName("TL"), packedShortName("Ts"),
      packedShortName("Tr"), packedShortName("Tj"), packedShortName("TJ"), packedShortName("'"),
      packedShortName("\""), packedShortName("cm"), packedShortName("q"),  packedShortName("Q"),
      packedShortName("gs"), packedShortName("d0"), packedShortName("d1"), packedShortName("BI"),
      packedShortName("Do")};
  if (name == nullptr) return false;
  const uint32_t key = packedShortName(name);
  return key != 0 &&
         std::find(std::begin(kOperators), std::end(kOperators), key) != std::end(kOperators);
}

void VKPDFScanContentForText(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  const int32_t saved = context->content->glyphAnalysis.analysisPass;
  context->content->glyphAnalysis.analysisPass = 1;
  VKPDFInterpretContent(context, page, nested);
  context->content->glyphAnalysis.analysisPass = saved;
}

void VKPDFAnalysePageGlyphs(VKPDFContext *context, VKPDFPage *page) {
  if (page->objects == nullptr) return;
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  const VKPDFFont *font = nullptr;
  const void *lastMap = nullptr;
  char lastName[kVKPDFFontResourceNameSize] = {};
  ResolvedCodes resolvedCodes;
  for (int64_t index = 0; index < count && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFPageObject &record = records[index];
    if (record.kind == kVKPDFPageEndKind) break;
    if (record.kind != kVKPDFObjectText || record.text.glyphs == nullptr) continue;
    const VKPDFTextState &state = record.text.state;
    // The cached font is used in place, not copied into a scratch record
    // (no VKPDFCopyCachedFontOfTextObject):
    // the glyphs found in use are noted in its glyph data (made on first
    // use), which a copy would take away with it.
    if (state.fontFound != lastMap || std::strcmp(state.fontResourceName, lastName) != 0) {
      font = VKPDFCachedFontOfTextObject(context, &state);
      lastMap = state.fontFound;
      std::memcpy(lastName, state.fontResourceName, sizeof lastName);
    }
    if (font == nullptr) continue;
    record.text.textFlags |= kTextFontFound;
    analyseCharacters(context, font, record.text.glyphs, resolvedCodes.of(font));
  }
}

void VKPDFReleasePageAnalysis(VKPDFContext *, VKPDFPage *page) {
  VKPDFPageEndReading(page);
  VKReleaseAndNull(&page->markedContentRecords);
  VKPDFReleasePageObjectList(&page->objects);
  VKReleaseAndNull(&page->thumbnails);
}

void VKPDFReleaseAllPageAnalysis(VKPDFContext *context) {
  for (VKPDFPage &page : context->pages) VKPDFReleasePageAnalysis(context, &page);
}

int32_t VKPDFShowGlyphEditor(VKPDFContext *context, int32_t mode) {
  VKReadingObserver *observer =
      context->owner != nullptr ? context->owner->previewObserver : nullptr;
  if (observer == nullptr) return 0;
  VKRef<VKData> fonts = VKRef<VKData>::adopt(VKListGlyphEditorFonts(context, mode, 0));
  if (!fonts) return 0;
  std::shared_ptr<VKGlyphEditorAnswer> answer = VKGlyphEditorAnswer::make();
  observer->readingGlyphEditor(fonts.get(), answer);
  // The editor answers from the main thread; a cancelled read (a closed
  // window, the application quitting) ends the wait as cancelled.
  answer->waitPolling([observer] { return observer->readingShouldStop(); });
  if (answer->didCancel()) return kVKPDFStatusCancelled;
  if (answer->didEdit()) {
    // The user's characters are kept for later documents, then given to the
    // glyphs for the page loop.
    std::vector<VKGlyphConversionRec *> records;
    for (int64_t index = 0; index < VKGlyphEditorFontCount(fonts.get()); ++index) {
      records.push_back(VKGlyphEditorFontAt(fonts.get(), index));
    }
    VKSaveEditedGlyphSets(records);
    VKApplyGlyphEdits(fonts.get());
  }
  return 0;
}

VKPDFFont *VKPDFCachedFontOfTextObject(VKPDFContext *context, const VKPDFTextState *state) {
  if (context == nullptr || state == nullptr || state->fontFound == nullptr ||
      !fontCacheHoldsFonts()) {
    return nullptr;
  }
  const VKPDFResourceMap *map = state->fontFound;
  if (map->byNumber == nullptr || map->byName == nullptr) return nullptr;
  auto *entry =
      static_cast<VKPDFResourceEntry *>(map->byName->objectForKey(state->fontResourceName));
  if (entry == nullptr) return nullptr;
  return static_cast<VKPDFFont *>(
      VKPDFCachedResource(context, kVKPDFResourceFont, entry->objectRef.number));
}

void VKPDFSetCachedFontSpaceWidth(VKPDFContext *context, const VKPDFTextState *state,
                                  double width) {
  VKPDFFont *font = VKPDFCachedFontOfTextObject(context, state);
  if (font != nullptr) font->spaceWidth = width;
}

void VKPDFNoteLetterCase(VKPDFContext *context, VKPDFPage *page, uint16_t code) {
  if (context == nullptr || page == nullptr) return;
  const VKPDFTextState &state = page->reading->graphicsState.text;
  VKPDFFont *font = VKPDFCachedFontOfTextObject(context, &state);
  if (font == nullptr || (font->stateFlags & kVKPDFFontHasToUnicode) == 0) return;
  VKPDFUnicodeValue value = {};
  if (!VKPDFCharCodeToUnicode(context, font, code, &value) || value.units[1] != 0) return;
  uint16_t upper = value.units[0];
  uint16_t lower = value.units[0];
  const int32_t letterCase = VKUnicodeLetterCase(&upper, &lower);
  if (letterCase == 2) {
    font->stateFlags = static_cast<uint16_t>((font->stateFlags | kVKPDFFontCaseShiftUp) &
                                             ~kVKPDFFontCaseShiftDown);
  } else if (letterCase == 1 && (font->stateFlags & kVKPDFFontCaseShiftUp) == 0) {
    font->stateFlags = static_cast<uint16_t>(font->stateFlags | kVKPDFFontCaseShiftDown);
  }
  // No separate mark on the text state's copy of the font: the text state
  // refers to this cached record itself, so a bit set "on the copy" would
  // land in these case marks and spoil them.
}

namespace {

// The letters of one side of the case pairs, each with the position of the
// first pair that has it, ordered by letter.
class CasePairLetters {
 public:
  void add(uint16_t letter, int32_t position) { entries_.push_back({letter, position}); }
  void finish() {
    // Stable: of a letter's pairs, the first in the table stays first.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry &left, const Entry &right) {
      return left.letter < right.letter;
    });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const Entry &left, const Entry &right) {
                                 return left.letter == right.letter;
                               }),
                   entries_.end());
  }
  // The position of the first pair with the letter; -1 when none has it.
  int32_t firstPair(uint16_t letter) const {
    const auto found =
        std::lower_bound(entries_.begin(), entries_.end(), letter,
                         [](const Entry &entry, uint16_t wanted) { return entry.letter < wanted; });
    return found != entries_.end() && found->letter == letter ? found->position : -1;
  }

 private:
  struct Entry {
    uint16_t letter;
    int32_t position;
  };
  std::vector<Entry> entries_;
};

// The case pairs by upper and by lower letter: letters are looked up for
// the characters of /ActualText, and the table has hundreds of pairs.
struct CasePairIndex {
  CasePairLetters byUpper;
  CasePairLetters byLower;
};

const CasePairIndex &casePairIndex() {
  static const CasePairIndex index = [] {
    CasePairIndex made;
    const VKPDFCasePair *pairs = VKPDFCasePairTable();
    for (int32_t position = 0; pairs[position].upper != 0; ++position) {
      made.byUpper.add(pairs[position].upper, position);
      made.byLower.add(pairs[position].lower, position);
    }
    made.byUpper.finish();
    made.byLower.finish();
    return made;
  }();
  return index;
}

}  // namespace

int32_t VKUnicodeLetterCase(uint16_t *a, uint16_t *b) {
  // Latin-1's letters, without the multiplication sign (U+00D7) and the
  // division sign (U+00F7) that sit among them: they are no letters and
  // have no case partner, so "x" + 32 would pair them with each other.
  const auto upperLatin = [](uint16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
  };
  const auto lowerLatin = [](uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
  };
  if (upperLatin(*a)) {
    *b = static_cast<uint16_t>(*a + 32);
    return 1;
  }
  if (lowerLatin(*a)) {
    *a = static_cast<uint16_t>(*a - 32);
    return 2;
  }
  if (upperLatin(*b)) {
    *b = static_cast<uint16_t>(*b + 32);
    return 1;
  }
  if (lowerLatin(*b)) {
    *a = static_cast<uint16_t>(*b - 32);
    return 2;
  }
  if (*a == 0x1E9E) {
    *b = 0xDF;
    return 1;
  }
  if (*b == 0xDF) {
    *a = 0x1E9E;
    return 2;
  }
  // The first pair, in table order, with a as its upper letter or b as its
  // lower one; a pair with both answers as upper.
  const CasePairIndex &index = casePairIndex();
  const int32_t upperAt = index.byUpper.firstPair(*a);
  const int32_t lowerAt = index.byLower.firstPair(*b);
  if (upperAt < 0 && lowerAt < 0) return 0;
  const VKPDFCasePair *pairs = VKPDFCasePairTable();
  if (upperAt >= 0 && (lowerAt < 0 || upperAt <= lowerAt)) {
    *b = pairs[upperAt].lower;
    return 1;
  }
  *a = pairs[lowerAt].upper;
  return 2;
}

void VKPDFPrepareDefaultFont(VKPDFContext *context) { VKPDFDefaultFontID(context); }

void VKPDFBeforePageLoop(VKPDFContext *) {}
