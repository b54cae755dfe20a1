#pragma once

// The distinct run fonts (and language tags) of a document's character
// attribute records. A record lives for the whole document and keeps only a
// pointer to the one copy of its font here; a copy stays where it is until
// the table is cleared, so records and paragraph lines may hold it.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/pdf/content/interpreter/VKPDFTextState.h"

// Mixes a name into key as the attribute records' comparisons read it: its
// first kVKUniStr64MaxLength units at most.
uint64_t VKPDFMixComparedName(uint64_t key, const VKUniStr64 &name);

class VKPDFRunFontTable {
 public:
  // The table's copy of a font equal to font (the same font id, style word,
  // flags and names), made on first use.
  const VKPDFRunFont *intern(const VKPDFRunFont &font);
  // The number of distinct fonts held.
  int64_t count() const { return static_cast<int64_t>(fonts_.size()); }
  // Forgets every copy; pointers handed out before no longer hold.
  void clear();

  // Hashes of a font's family name and of its style name (a null font's
  // names are empty), equal for equal names; kept with the table's copies,
  // computed for any other font.
  struct NameKeys {
    uint64_t fontName = 0;
    uint64_t secondName = 0;
  };
  NameKeys nameKeys(const VKPDFRunFont *font) const;

 private:
  std::deque<VKPDFRunFont> fonts_;
  std::unordered_map<uint64_t, std::vector<const VKPDFRunFont *>> byKey_;
  std::unordered_map<const VKPDFRunFont *, NameKeys> nameKeys_;
  // The font asked for last, one of the table's copies, and its keys.
  mutable const VKPDFRunFont *lastKeyed_ = nullptr;
  mutable NameKeys lastKeys_;
  // Consecutive runs mostly share their font: the last answer is tried first.
  const VKPDFRunFont *last_ = nullptr;
};

// The distinct language tags of the records, kept the same way: equal
// tags (the same units) share one copy.
class VKPDFLanguageTagTable {
 public:
  const VKUniStr32 *intern(const VKUniStr32 &tag);
  int64_t count() const { return static_cast<int64_t>(tags_.size()); }
  void clear();

 private:
  std::deque<VKUniStr32> tags_;
  std::unordered_map<std::u16string, const VKUniStr32 *> byUnits_;
  const VKUniStr32 *last_ = nullptr;
};

// Two run fonts that every reader tells apart: the same id, style word,
// flags and names (each name's length and the units it holds).
bool VKPDFRunFontsEqual(const VKPDFRunFont &a, const VKPDFRunFont &b);
// The font a record points at; a record without one (null) reads as a font
// whose fields are all 0. Inline: the record tests ask it for both records
// of every comparison.
inline const VKPDFRunFont &VKPDFRunFontOrEmpty(const VKPDFRunFont *font) {
  static const VKPDFRunFont kEmpty{};
  return font != nullptr ? *font : kEmpty;
}
