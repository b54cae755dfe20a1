/*
 * Translates text stored in the 8-bit codes of symbol fonts into Unicode. VKRemapSymbolFontText
 * walks the attribute runs, finds each run's family name through the document and hands the codes
 * to VKSymbolFontUnicode, which asks the family table first and then falls back to the name of the
 * glyph in the font. With byFamily false, the code is first tried as a glyph index through the
 * reverse maps of VKCharacterForGlyph. Those maps outlive the calls and are shared by all threads
 * behind one mutex.
 */
#include "views/display/VKSymbolFonts.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/fonts_colours/glyphs/VKSymbolFamilies.h"
#include "engine/fonts_colours/glyphs/VKUnicodeFromGlyphName.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/text/VKStory.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/DVTextAttributes.h"

using ardix::platform::AttributedString;
using ardix::platform::Font;
using ardix::platform::TextRange;

namespace {

bool isSymbol(std::string_view name) { return name == "Symbol" || name == "SymbolMT"; }

std::string familyNameOf(vkReader::VKDocument *document, int32_t fontID) {
  if (document == nullptr || document->dataRec == nullptr ||
      document->dataRec->fontFamilies == nullptr)
    return {};
  // The cast gives null for an object of another class as well as for an absent entry, so either
  // ends as an empty name.
  auto *family =
      dynamic_cast<VKFontFamily *>(document->dataRec->fontFamilies->objectForKey(fontID));
  if (family == nullptr || !family->record.Name) return {};
  return family->record.Name->cString();
}

uint32_t glyphNameValue(const std::string &name) {
  uint16_t values[4] = {};
  if (VKUnicodeFromGlyphName(name.c_str(), values) == 0) return 0;
  return values[0];
}

}  // namespace

std::string VKFontFamilyName(vkReader::VKDocument *document, int32_t fontID) {
  return familyNameOf(document, fontID);
}

bool VKIsSymbolFontName(std::string_view familyName) { return VKIsSymbolFamilyName(familyName); }

void VKCheckSymbolFont(vkReader::VKDocument *document, VKStoryRec *story,
                       const DVCharacterBlock &block) {
  // The bit is only set here, not cleared, so a story that already has it skips the family lookup;
  // font id 0 counts as no font.
  if (document == nullptr || story == nullptr ||
      (story->storyFlags & kDVStoryUsesSymbolFont) != 0 || block.fontID == 0)
    return;
  if (VKIsSymbolFontName(familyNameOf(document, block.fontID)))
    story->storyFlags |= kDVStoryUsesSymbolFont;
}

uint32_t VKCharacterForGlyph(const Font &font, uint32_t glyph) {
  using ReverseMap = std::unordered_map<uint32_t, uint32_t>;
  // Held while a map is built too, so no two threads build the same one and no entry is evicted
  // while its pointer is in use.
  static std::mutex lock;
  // Fonts of files by file and face; programs held in memory (a document's
  // embedded programs, which have no file) by the program itself, each kept
  // open with its map, the last few only.
  static std::map<std::pair<std::string, int64_t>, ReverseMap> maps;
  static std::deque<std::pair<std::shared_ptr<const Font>, ReverseMap>> programMaps;
  constexpr size_t kProgramMaps = 16;
  const auto reverseOf = [&font] {
    ReverseMap reverse;
    // Ascending, so the highest character of each glyph stays.
    for (uint32_t character = 0x21; character <= 0xFFFF; ++character) {
      if (character >= 0xD800 && character <= 0xDFFF) continue;
      // Glyph 0 is the missing glyph, shared by unmapped characters, so it gets no entry and
      // looking it up yields 0.
      if (auto mapped = font.glyphForCharacter(character); mapped && *mapped != 0)
        reverse[*mapped] = character;
    }
    return reverse;
  };
  std::lock_guard guard(lock);
  const ReverseMap *reverse = nullptr;
  if (font.descriptor().path.empty()) {
    for (const auto &[program, map] : programMaps)
      if (program->isSameFace(font)) reverse = &map;
    if (reverse == nullptr) {
      // The entry owns its own instance of the font, so isSameFace can still compare against it
      // after the caller's font is gone.
      std::shared_ptr<const Font> kept(font.withSize(font.pointSize()).release());
      if (!kept) return 0;
      // Eviction goes by insertion, not by use: the 17th program drops the first. It comes before
      // the append, so the pointer taken below stays valid.
      if (programMaps.size() >= kProgramMaps) programMaps.pop_front();
      programMaps.emplace_back(std::move(kept), reverseOf());
      reverse = &programMaps.back().second;
    }
  } else {
    auto key = std::make_pair(font.descriptor().path, font.descriptor().faceIndex);
    auto found = maps.find(key);
    if (found == maps.end()) found = maps.emplace(key, reverseOf()).first;
    reverse = &found->second;
  }
  auto hit = reverse->find(glyph);
  return hit != reverse->end() ? hit->second : 0;
}

uint32_t VKSymbolFontUnicode(const Font *font, std::string_view familyName, uint16_t code,
                             bool byFamily) {
  if (code < 33 || code > 255) return code;
  // Here the code is taken as a glyph index, not as a character code.
  if (!byFamily) {
    if (font != nullptr)
      if (uint32_t character = VKCharacterForGlyph(*font, code)) return character;
  }
  if (uint32_t character = VKSymbolFamilyUnicode(familyName, code)) return character;
  const VKPDFGlyphNameRow *symbolTable = VKPDFSymbolCodeOrderTable();
  if (font == nullptr) return 0;
  std::optional<uint32_t> glyph = font->glyphForCode(code);
  if (!glyph || *glyph == 0 || static_cast<int64_t>(*glyph) >= font->glyphCount()) return 0;
  std::string name = font->glyphName(*glyph);
  if (name.size() > 256) name.resize(256);
  if (name.empty()) return 0;
  if (isSymbol(familyName)) {
    // Names of the Symbol font's glyphs that no code row carries.
    if (name == ".notdef" || name == "uni0000") return 0x20;
    if (name == "nonmarkingreturn") return 0x0D;
  }
  if (isSymbol(familyName) && symbolTable != nullptr) {
    for (int row = 0; row < 256; ++row) {
      if (name != symbolTable[row].name) continue;
      // A matching row decides the result even when its unit is 0; the general name lookup is not
      // tried then.
      if (symbolTable[row].units[0] != 0) return symbolTable[row].units[0];
      return 0;
    }
  }
  return glyphNameValue(name);
}

// The runs keep their font id, so a second pass would translate again any result that falls within
// 33 to 255.
void VKRemapSymbolFontText(vkReader::VKDocument *document, AttributedString &text) {
  if (document == nullptr || document->dataRec == nullptr ||
      document->dataRec->fontFamilies == nullptr)
    return;
  size_t index = 0;
  while (index < text.length()) {
    TextRange range;
    const ardix::platform::TextAttributeValue *id = text.attribute(kDVFontID, index, &range);
    // Forces progress if the run comes back empty: at index 5 with an end of 5, the loop moves on
    // to 6.
    const size_t end = std::max(range.end(), index + 1);
    if (id != nullptr) {
      const int32_t fontID =
          static_cast<int32_t>(ardix::platform::TextAttributeNumber(*id).value_or(0));
      const std::string family = familyNameOf(document, fontID);
      if (VKIsSymbolFontName(family)) {
        auto font = ardix::platform::FontAttribute(text.attributes(index));
        std::u16string units = text.string().substr(range.location, range.length);
        bool changed = false;
        for (char16_t &unit : units) {
          if (unit < 33 || unit > 255) continue;
          const uint32_t value = VKSymbolFontUnicode(font.get(), family, unit, true);
          // Values of 0 (nothing found) and those needing a surrogate pair are dropped, keeping
          // one unit for one unit.
          if (value != 0 && value != unit && value <= 0xFFFF) {
            unit = static_cast<char16_t>(value);
            changed = true;
          }
        }
        // Same length: the attributes stay in place.
        if (changed)
          for (size_t offset = 0; offset < units.size(); ++offset)
            if (units[offset] != text.string()[range.location + offset])
              text.replaceCharacters({range.location + offset, 1},
                                     std::u16string_view(&units[offset], 1));
      }
    }
    index = end;
  }
}
