/*
 * Gathers the character codes asked about, one set per font, and hands the sets out sorted by font
 * name. VKPDFFontGlyphInfo adds codes to the list in the context's content state, which is made on
 * first use; VKPDFGlyphSetsToShow later puts the same sets, not copies, into a new array. Both
 * need the context's content to be present.
 */
#include "engine/pdf/content/stand_ins/VKPDFFontGlyphServiceStandIn.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/model/FontAndGlyphPairs.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/content/VKPDFContentState.h"

namespace {

std::string fontName(const VKPDFFont *font) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&font->baseFont, buffer, sizeof buffer);
  return buffer;
}

// A set matches only when both font ID and name agree, so two fonts sharing a name but not an ID
// get separate sets.
FontAndGlyphPairs *glyphSetOf(VKPDFContext *context, const VKPDFFont *font) {
  VKRef<VKArray> &sets = context->content->glyphAnalysis.glyphSets;
  if (!sets) sets = VKRef<VKArray>::adopt(new (std::nothrow) VKArray(8, 8));
  if (!sets) return nullptr;
  const std::string name = fontName(font);
  for (int64_t index = 0; index < sets->count(); ++index) {
    auto *set = static_cast<FontAndGlyphPairs *>(sets->objectAtIndex(index));
    if (set->fontID == font->fontID && set->fontName && name == set->fontName->cString()) {
      return set;
    }
  }
  auto set = VKRef<FontAndGlyphPairs>::adopt(new (std::nothrow) FontAndGlyphPairs());
  if (!set) return nullptr;
  set->fontName = VKRef<VKString>::adopt(new (std::nothrow) VKString(name.c_str()));
  set->fontID = font->fontID;
  // The array's hold on the set keeps it alive once the local reference ends, which the returned
  // pointer relies on.
  sets->addObject(set.get());
  return set.get();
}

}  // namespace

int32_t VKPDFFontGlyphInfo(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
                           VKPDFUnicodeValue *) {
  if (context == nullptr || font == nullptr) return 0;
  FontAndGlyphPairs *set = glyphSetOf(context, font);
  if (set == nullptr) return 0;
  const bool listed = std::any_of(set->pairs.begin(), set->pairs.end(),
                                  [code](const VKGlyphPair &pair) { return pair.code == code; });
  // Each code is stored once per set, however often it is shown.
  if (!listed) set->pairs.push_back({code, 0});
  return 0;
}

VKArray *VKPDFGlyphSetsToShow(VKPDFContext *context) {
  const VKArray *sets = context->content->glyphAnalysis.glyphSets.get();
  if (sets == nullptr || sets->count() == 0) return nullptr;
  std::vector<FontAndGlyphPairs *> ordered;
  for (int64_t index = 0; index < sets->count(); ++index) {
    ordered.push_back(static_cast<FontAndGlyphPairs *>(sets->objectAtIndex(index)));
  }
  // Being stable, the sort keeps sets of equal name in the order they were first listed; a set
  // without a name sorts as empty text, first.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const FontAndGlyphPairs *a, const FontAndGlyphPairs *b) {
                     return std::string(a->fontName ? a->fontName->cString() : "") <
                            std::string(b->fontName ? b->fontName->cString() : "");
                   });
  auto *list = new (std::nothrow) VKArray(static_cast<int32_t>(ordered.size()), 8);
  if (list == nullptr) return nullptr;
  for (FontAndGlyphPairs *set : ordered) list->addObject(set);
  return list;
}
