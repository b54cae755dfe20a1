/*
 * Collects the fonts whose glyphs a user can name by hand, readies their conversion records,
 * paints glyph pictures and writes the given characters back. VKListGlyphEditorFonts comes first:
 * it walks the font cache, resets the editor fields of the records through prepareForEditor and
 * returns pointers to them. While the editor is open, a glyph's assignment holds the characters
 * shown for it, and VKFindAssignedGlyph pairs that with an installed glyph. VKApplyGlyphEdits
 * finally moves the assignments into the characters. The records stay with their fonts, so the
 * list must not be used after those are gone.
 */
#include "engine/pdf/content/glyphs/VKGlyphEditor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFImportSettings.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/glyphs/VKGlyphMatching.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "platform/text/Font.h"

namespace {

// Compares code units, not by language rules: Z (0x5A) sorts before a (0x61). When one name begins
// the other, the shorter comes first, so Sans precedes SansBold.
int compareNames(const VKUniStr64 &a, const VKUniStr64 &b) {
  const uint32_t count = std::min(a.count, b.count);
  for (uint32_t index = 0; index < count; ++index) {
    if (a.units[index] != b.units[index]) return a.units[index] < b.units[index] ? -1 : 1;
  }
  return a.count == b.count ? 0 : (a.count < b.count ? -1 : 1);
}

// The cache hands out untyped pointers; casting them to VKPDFFont holds only while its record size
// equals that of the struct.
bool fontCacheHoldsFonts() {
  return VKPDFFontRecordKind()->recordSize == static_cast<int64_t>(sizeof(VKPDFFont));
}

void prepareForEditor(VKGlyphConversionRec *record, VKPDFFont *font, int32_t mode,
                      uint16_t replacement) {
  record->flags &= ~0x3u;
  record->font = font;
  record->embedded.font = font->cgFont;
  record->request.mode = mode;
  record->request.listedCount = 0;
  record->request.reserved[0] = -1;
  record->request.reserved[1] = 0;
  record->request.reserved[2] = 0;
  record->request.replacementChar = replacement;
  const std::vector<VKGlyphInfo> &installed = record->installed.glyphs;
  // The first installed glyph showing the replacement character wins. What is kept is its index in
  // the installed list, not a glyph ID of the font.
  for (size_t index = 0; index < installed.size(); ++index) {
    if (installed[index].chars.units[0] == replacement) {
      record->request.replacementGlyph = static_cast<uint16_t>(index);
      break;
    }
  }
  const bool hasEdits = !record->glyphSet.entries.empty();
  std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
  const size_t first = static_cast<size_t>(record->embedded.firstGlyph());
  // When the walk starts at 1, glyph 0 is passed over and needs its row cleared here, or a row
  // from an earlier listing would remain.
  if (first == 1 && !glyphs.empty()) glyphs[0].editorRow = -1;
  for (size_t index = first; index < glyphs.size(); ++index) {
    VKGlyphInfo &glyph = glyphs[index];
    if (hasEdits) {
      for (const VKEditedGlyph &entry : record->glyphSet.entries) {
        if (entry.code == glyph.code) {
          glyph.glyphSetID = entry.id;
          break;
        }
      }
    }
    // Characters already found stay (the editor shows them as the glyph's
    // assignment, which the user may change); suggestions stay for the
    // glyphs without characters. Clearing them would lose them: only
    // assignments the editor returns non-empty are applied, so a glyph the
    // user leaves alone would end without its characters.
    if (glyph.chars.empty()) {
      glyph.flags |= kVKGlyphNeedsChars;
      glyph.matchIndex = record->request.replacementGlyph;
      glyph.spaceFlag = 0;
      glyph.assignment = VKGlyphChars();
    } else {
      glyph.assignment = glyph.chars;
      if (glyph.chars.units[0] == 32) {
        glyph.spaceFlag = 1;
      } else if (!hasEdits) {
        glyph.spaceFlag = 0;
      }
    }
    // Rows count listed glyphs only: in mode 1, used glyphs 3, 7 and 9 get rows 0, 1 and 2,
    // listedCount ends at 3 and the unused ones get -1.
    if (mode == 0) {
      glyph.editorRow = record->request.listedCount++;
    } else if ((glyph.flags & kVKGlyphUsed) == 0) {
      glyph.editorRow = -1;
    } else {
      VKFindAssignedGlyph(record, &glyph);
      glyph.editorRow = record->request.listedCount++;
      if (!glyph.suggestion.empty()) record->flags |= kVKRecordHasSuggestion;
    }
  }
}

}  // namespace

VKGlyphConversionRec *VKGlyphEditorFontAt(const VKData *list, int64_t index) {
  if (list == nullptr || index < 0 || index >= list->count()) return nullptr;
  VKGlyphConversionRec *record = nullptr;
  // The elements are raw pointer bytes, so the pointer is copied out rather than read through a
  // cast.
  std::memcpy(&record, list->bytes() + index * static_cast<int64_t>(sizeof record), sizeof record);
  return record;
}

int64_t VKGlyphEditorFontCount(const VKData *list) { return list != nullptr ? list->count() : 0; }

VKData *VKListGlyphEditorFonts(VKPDFContext *context, int32_t mode, int32_t) {
  if (context == nullptr || !fontCacheHoldsFonts()) return nullptr;
  const int64_t cached = VKPDFCachedResourceCount(context, kVKPDFResourceFont);
  if (cached <= 0) return nullptr;
  auto *list = new (std::nothrow) VKData(sizeof(VKGlyphConversionRec *), 0, cached, 0, true);
  if (list == nullptr || list->bytes() == nullptr) {
    VKReleaseAndNull(&list);
    return nullptr;
  }
  const uint16_t replacement =
      context->content->importSettings.tildeForUnmappedGlyphs != 0 ? u'~' : u' ';
  for (int64_t index = 0; index < cached; ++index) {
    auto *font =
        static_cast<VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    VKGlyphConversionRec *record = VKGlyphConversionOf(font);
    // Fonts whose installed font was looked for: none when unknown-glyph
    // checking was off. A font no installed font matches is listed too, so
    // that its glyphs can be named by hand.
    if (record == nullptr || font->cgFont == nullptr || !record->installedTried) continue;
    prepareForEditor(record, font, mode, replacement);
    if (record->request.listedCount == 0) continue;
    // A listed font needs its matching bitmap. Without one its conversion data is released and the
    // font left out, so record must not be touched after that.
    if (VKPrepareGlyphBitmap(record, &record->matching, false) == 0 ||
        record->matching.pixels.empty()) {
      VKFreeGlyphConversion(&font->glyphData);
      continue;
    }
    int64_t position = 0;
    // Passing over equal names too puts a newcomer behind them, which keeps cache order: a second
    // Sans meeting the list Sans, Serif goes to position 1.
    while (position < list->count() &&
           compareNames(VKGlyphEditorFontAt(list, position)->fontName, record->fontName) <= 0) {
      ++position;
    }
    void *slot = list->insertElements(1, position, false);
    if (slot != nullptr) std::memcpy(slot, &record, sizeof record);
  }
  if (list->count() == 0) VKReleaseAndNull(&list);
  return list;
}

void VKFindAssignedGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph) {
  if (record == nullptr || glyph == nullptr) return;
  // This -1 stays when an assignment is set but no installed glyph has exactly those characters.
  // The replacement glyph is reached only with an empty assignment or an empty installed list.
  glyph->matchIndex = -1;
  if (!glyph->assignment.empty() && !record->installed.glyphs.empty()) {
    const std::vector<VKGlyphInfo> &installed = record->installed.glyphs;
    for (size_t index = 0; index < installed.size(); ++index) {
      if (installed[index].chars == glyph->assignment) {
        glyph->matchIndex = static_cast<int32_t>(index);
        return;
      }
    }
    return;
  }
  if ((glyph->flags & kVKGlyphNeedsChars) != 0) {
    glyph->matchIndex = record->request.replacementGlyph;
    glyph->spaceFlag = 0;
  }
}

void VKApplyGlyphEdits(const VKData *list) {
  for (int64_t index = 0; index < VKGlyphEditorFontCount(list); ++index) {
    VKGlyphConversionRec *record = VKGlyphEditorFontAt(list, index);
    if (record == nullptr) continue;
    std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
    for (size_t glyph = record->embedded.firstGlyph(); glyph < glyphs.size(); ++glyph) {
      VKGlyphInfo &info = glyphs[glyph];
      if (info.assignment.empty()) continue;
      info.chars = info.assignment;
      // Cleared so that a second call finds nothing to apply and cannot overwrite characters set
      // in between.
      info.assignment = VKGlyphChars();
      info.flags |= kVKGlyphLookedUp | kVKGlyphDecided;
    }
  }
}

bool VKGlyphEditorImage(VKGlyphConversionRec *record, const VKGlyphInfo *glyph,
                        const uint8_t *glyphColour, const uint8_t *backgroundColour,
                        ardix::platform::BitmapImage *image) {
  if (record == nullptr || glyph == nullptr || image == nullptr ||
      record->embedded.font == nullptr) {
    return false;
  }
  VKGlyphBitmap &editor = record->editor;
  // This bitmap is separate from the matching one and supplies the cell and font size here. The
  // glyph is drawn into the local grey buffer, so the cells used for matching are not disturbed.
  if (!editor.ready && VKPrepareGlyphBitmap(record, &editor, true) == 0) return false;
  const int32_t W = editor.embeddedCell.right - editor.embeddedCell.left;
  const int32_t H = editor.embeddedCell.bottom - editor.embeddedCell.top;
  if (W <= 0 || H <= 0) return false;
  int32_t inkWidth = 0;
  int32_t inkHeight = 0;
  if (!VKIsEmptyInkRect(glyph->inkBounds)) {
    inkWidth = glyph->inkBounds.right - glyph->inkBounds.left;
    inkHeight = glyph->inkBounds.bottom - glyph->inkBounds.top;
  }
  std::vector<uint8_t> grey(static_cast<size_t>(W) * H, 255);
  ardix::platform::GreyPixels target;
  target.pixels = grey.data();
  target.width = W;
  target.height = H;
  target.bytesPerRow = W;
  target.clipRight = W;
  target.clipBottom = H;
  // The pen takes half of the room the ink leaves: a cell 60 wide with ink 20 wide gives 20. A
  // blank glyph counts as 0 by 0 and puts the pen in the middle.
  record->embedded.font->drawGlyph(static_cast<uint32_t>(glyph->glyphID), editor.fontSize,
                                   (W - inkWidth) / 2, (H - inkHeight) / 2, true,
                                   (record->embedded.flags & kVKGlyphFontSlanted) != 0, target);
  static const uint8_t kBlack[4] = {0, 0, 0, 255};
  static const uint8_t kWhitePaper[4] = {255, 255, 255, 255};
  const uint8_t *ink = glyphColour != nullptr ? glyphColour : kBlack;
  const uint8_t *paper = backgroundColour != nullptr ? backgroundColour : kWhitePaper;
  if (!ardix::platform::AllocateImage(image, W, H)) return false;
  for (int32_t y = 0; y < H; ++y) {
    uint8_t *row = image->row(y);
    for (int32_t x = 0; x < W; ++x) {
      // The buffer starts as white paper, so darkness is coverage: grey 127 gives 128, and black
      // on white yields (0 * 128 + 255 * 127 + 127) / 255 = 127. The added 127 rounds to nearest
      // instead of down.
      const int coverage = 255 - grey[static_cast<size_t>(y) * W + x];
      for (int channel = 0; channel < 4; ++channel) {
        // Premultiplied: each colour channel times its alpha, then blended.
        const int inkAlpha = ink[3];
        const int paperAlpha = paper[3];
        const int inkValue = channel == 3 ? inkAlpha : ink[channel] * inkAlpha / 255;
        const int paperValue = channel == 3 ? paperAlpha : paper[channel] * paperAlpha / 255;
        row[x * 4 + channel] =
            static_cast<uint8_t>((inkValue * coverage + paperValue * (255 - coverage) + 127) / 255);
      }
    }
  }
  return true;
}
