// The width of one glyph of a text run: from the run's embedded program, or
// measured with the installed substitute font and kept in the context's
// glyph-width cache, one width list per font id, size and style, sorted by
// character.

#include <new>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFRunFontServices.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRunPreparation.h"

namespace {

constexpr int64_t kEntryReserve = 64;
constexpr int64_t kEntryGrowth = 64;
constexpr int64_t kWidthReserve = 256;
constexpr int64_t kWidthGrowth = 64;
// The style bits that make measurements differ.
constexpr uint32_t kMeasuredStyleBits = 3;

// Code and character together identify a width, so two glyphs showing the same character have an
// element each.
struct GlyphWidth {
  uint16_t glyphCode;
  uint16_t character;
  double width;
};

// Font id, size and style form the key. A null list means that nothing has been stored for the key
// yet.
struct CacheEntry {
  uint32_t fontID;
  double fontSize;
  uint32_t styleBits;
  VKData *widths;  // owned: GlyphWidth, sorted by character
};

// The cache owns the width list of each entry.
class GlyphWidthCache : public VKData {
 public:
  GlyphWidthCache() : VKData(sizeof(CacheEntry), 0, kEntryReserve, kEntryGrowth, true) {}

  CacheEntry *entries() const { return reinterpret_cast<CacheEntry *>(bytes()); }

 protected:
  // Runs before the VKData base is destroyed, while the entries that hold the list pointers can
  // still be read.
  ~GlyphWidthCache() override {
    CacheEntry *all = entries();
    for (int64_t index = 0; all != nullptr && index < count(); ++index)
      VKReleaseAndNull(&all[index].widths);
  }
};

// Creates the cache on first use. The slot is set only once the storage exists, so after a failure
// it stays null and the next call tries again.
GlyphWidthCache *cacheOf(VKPDFContext *context) {
  VKData *&slot = context->reconstruction->glyphWidthCache;
  if (slot == nullptr) {
    auto *cache = new (std::nothrow) GlyphWidthCache();
    if (cache == nullptr || cache->bytes() == nullptr) {
      if (cache != nullptr) cache->release();
      return nullptr;
    }
    slot = cache;
  }
  return static_cast<GlyphWidthCache *>(slot);
}

// Sizes are compared exactly: 12 and 12.001 get separate lists.
CacheEntry *findEntry(GlyphWidthCache *cache, uint32_t fontID, double size, uint32_t style) {
  CacheEntry *all = cache->entries();
  for (int64_t index = 0; index < cache->count(); ++index) {
    CacheEntry &entry = all[index];
    if (entry.fontID == fontID && entry.fontSize == size && entry.styleBits == style) return &entry;
  }
  return nullptr;
}

// The index before which a width for the character goes; sets found when
// the list already has the glyph.
int64_t searchWidths(const VKData *widths, uint16_t glyphCode, uint16_t character,
                     const GlyphWidth **found) {
  // With characters 65, 66, 66, 70 and a new glyph code for 66, the scan passes both 66s and
  // returns 3, which keeps the order. Without a match found is not written, so the caller must set
  // it to null first.
  const auto *all = reinterpret_cast<const GlyphWidth *>(widths->bytes());
  int64_t index = 0;
  for (; index < widths->count() && all[index].character <= character; ++index) {
    if (all[index].character == character && all[index].glyphCode == glyphCode) {
      *found = &all[index];
      return index;
    }
  }
  return index;
}

}  // namespace

double VKPDFMeasureGlyphWidth(VKPDFContext *context, const VKPDFTextRecord *text,
                              uint16_t character, uint16_t glyphCode) {
  if (context == nullptr || text == nullptr) return 0;
  const double programWidth = VKPDFGlyphAdvanceFromProgram(context, text, character, glyphCode);
  // A width from the embedded program wins and never enters the cache; 0 counts as no width.
  if (programWidth != 0) return programWidth;
  if ((text->font.flags & kVKPDFRunFontSubstitute) == 0 || text->font.fontID == 0) return 0;
  GlyphWidthCache *cache = cacheOf(context);
  if (cache == nullptr) {
    context->errorCode = kVKStatusMemoryFull;
    return 0;
  }
  // Other bits are masked off so that they don't split the cache: style 5 gives 1 and shares the
  // list of style 1.
  const uint32_t style = text->styleBits & kMeasuredStyleBits;
  const double size = text->state.fontSize;
  CacheEntry *entry = findEntry(cache, text->font.fontID, size, style);
  if (entry == nullptr) {
    entry = static_cast<CacheEntry *>(cache->appendElements(1, true));
    if (entry == nullptr) {
      context->errorCode = kVKStatusMemoryFull;
      return 0;
    }
    entry->fontID = text->font.fontID;
    entry->fontSize = size;
    entry->styleBits = style;
  }
  // Tested apart from the creation of the entry: if allocating the list failed earlier, the entry
  // is still there with null widths, and this call tries again.
  if (entry->widths == nullptr) {
    entry->widths =
        new (std::nothrow) VKData(sizeof(GlyphWidth), 0, kWidthReserve, kWidthGrowth, true);
    if (entry->widths == nullptr || entry->widths->bytes() == nullptr) {
      VKReleaseAndNull(&entry->widths);
      context->errorCode = kVKStatusMemoryFull;
      return 0;
    }
  }
  const GlyphWidth *found = nullptr;
  const int64_t index = searchWidths(entry->widths, glyphCode, character, &found);
  // The match decides, not the value, so a stored width of 0 is returned without measuring again.
  if (found != nullptr) return found->width;
  // Measuring takes the character alone; the glyph code serves only as part of the key.
  const double width = VKPDFMeasureCharWithSystemFont(context, text, character);
  // The index is valid only while the list is unchanged since the search. If inserting fails, the
  // measured width is dropped and 0 is returned with the error code set.
  auto *added = static_cast<GlyphWidth *>(entry->widths->insertElements(1, index, true));
  if (added == nullptr) {
    context->errorCode = kVKStatusMemoryFull;
    return 0;
  }
  added->glyphCode = glyphCode;
  added->character = character;
  added->width = width;
  return width;
}
