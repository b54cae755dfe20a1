#include "engine/fonts_colours/glyphs/VKPDFGlyphNameIndex.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// A table's rows by name, in one open-addressed array of row pointers at
// most 70 % full (one small allocation); of equal names the first in stored
// order.
class GlyphNameIndex {
 public:
  explicit GlyphNameIndex(const VKPDFGlyphNameRow *table) {
    size_t count = 0;
    for (const VKPDFGlyphNameRow *row = table; row->name[0] != '\0'; ++row) ++count;
    size_t size = 16;
    while (size * 7 < count * 10) size *= 2;
    slots_.assign(size, nullptr);
    for (const VKPDFGlyphNameRow *row = table; row->name[0] != '\0'; ++row) {
      const VKPDFGlyphNameRow *&slot = slots_[slotOf(row->name)];
      if (slot == nullptr) slot = row;
    }
  }

  const VKPDFGlyphNameRow *find(std::string_view name) const { return slots_[slotOf(name)]; }

 private:
  static bool named(const VKPDFGlyphNameRow *row, std::string_view name) {
    return name.size() < sizeof row->name &&
           std::memcmp(row->name, name.data(), name.size()) == 0 && row->name[name.size()] == '\0';
  }

  // The slot that holds the name's row, or the empty slot where it would go.
  size_t slotOf(std::string_view name) const {
    const size_t mask = slots_.size() - 1;
    size_t index = std::hash<std::string_view>{}(name)&mask;
    while (slots_[index] != nullptr && !named(slots_[index], name)) index = (index + 1) & mask;
    return index;
  }

  std::vector<const VKPDFGlyphNameRow *> slots_;
};

}  // namespace

const VKPDFGlyphNameRow *VKPDFFindGlyphListRow(std::string_view name) {
  static const GlyphNameIndex index(VKPDFGlyphListTable());
  return index.find(name);
}

const VKPDFGlyphNameRow *VKPDFFindTeXGlyphRow(std::string_view name) {
  static const GlyphNameIndex index(VKPDFTeXGlyphTable());
  return index.find(name);
}
