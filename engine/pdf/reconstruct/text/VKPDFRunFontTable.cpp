/*
 * Keeps one copy of each distinct run font and language tag, so equal values give the same
 * pointer. A lookup tries the last answer, then a hash map, and only then appends a copy to a
 * deque, whose elements stay in place as it grows. The maps and the last-answer pointers refer to
 * those elements, so they have to be cleared together with it.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunFontTable.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/foundation/strings/VKUniStr.h"

namespace {

constexpr uint32_t kNameCapacity = sizeof(VKUniStr64::units) / sizeof(char16_t);

// A name's count may be larger than its array, so reads and copies of units are bounded by this,
// while the count itself is hashed and copied unchanged.
uint32_t storedUnits(const VKUniStr64 &name) { return std::min(name.count, kNameCapacity); }

uint64_t mixName(uint64_t key, const VKUniStr64 &name) {
  key = VKHashMix(key, name.count);
  const uint32_t count = storedUnits(name);
  for (uint32_t index = 0; index < count; ++index) key = VKHashMix(key, name.units[index]);
  return key;
}

uint64_t keyOf(const VKPDFRunFont &font) {
  // The style word fills the upper half and the flags the lower: style word 1 with flags 2 gives
  // 0x100000002.
  uint64_t key = VKHashMix(font.fontID, (static_cast<uint64_t>(font.styleWord) << 32) | font.flags);
  key = mixName(key, font.fontName);
  key = mixName(key, font.secondName);
  return mixName(key, font.thirdName);
}

VKPDFRunFontTable::NameKeys nameKeysOf(const VKPDFRunFont &font) {
  return VKPDFRunFontTable::NameKeys{VKPDFMixComparedName(0, font.fontName),
                                     VKPDFMixComparedName(0, font.secondName)};
}

}  // namespace

uint64_t VKPDFMixComparedName(uint64_t key, const VKUniStr64 &name) {
  // The count is cut before it is hashed, unlike in mixName, so names that differ only past the
  // limit get the same key.
  const uint32_t count = std::min(name.count, kVKUniStr64MaxLength);
  key = VKHashMix(key, count);
  for (uint32_t index = 0; index < count; ++index) key = VKHashMix(key, name.units[index]);
  return key;
}

VKPDFRunFontTable::NameKeys VKPDFRunFontTable::nameKeys(const VKPDFRunFont *font) const {
  if (font != nullptr) {
    // Keys are found by address, so an equal font held elsewhere is hashed anew, with the same
    // result. Though const, the method writes the last-key members, so concurrent calls on one
    // table need a lock.
    if (font == lastKeyed_) return lastKeys_;
    if (const auto found = nameKeys_.find(font); found != nameKeys_.end()) {
      lastKeyed_ = font;
      lastKeys_ = found->second;
      return lastKeys_;
    }
  }
  return nameKeysOf(VKPDFRunFontOrEmpty(font));
}

bool VKPDFRunFontsEqual(const VKPDFRunFont &a, const VKPDFRunFont &b) {
  return a.fontID == b.fontID && a.styleWord == b.styleWord && a.flags == b.flags &&
         VKUniStr64Equal(a.fontName, b.fontName) && VKUniStr64Equal(a.secondName, b.secondName) &&
         VKUniStr64Equal(a.thirdName, b.thirdName);
}

const VKPDFRunFont *VKPDFRunFontTable::intern(const VKPDFRunFont &font) {
  if (last_ != nullptr && VKPDFRunFontsEqual(*last_, font)) return last_;
  // The key only picks a bucket, created here if missing; different fonts may share it, so the
  // full comparison decides.
  std::vector<const VKPDFRunFont *> &same = byKey_[keyOf(font)];
  for (const VKPDFRunFont *held : same) {
    if (VKPDFRunFontsEqual(*held, font)) return last_ = held;
  }
  // The copy holds nothing past each name's length, so equal fonts are
  // equal copies whatever their sources held there.
  VKPDFRunFont &copy = fonts_.emplace_back();
  copy.fontID = font.fontID;
  copy.styleWord = font.styleWord;
  copy.flags = font.flags;
  for (auto [from, to] :
       {std::pair{&font.fontName, &copy.fontName}, std::pair{&font.secondName, &copy.secondName},
        std::pair{&font.thirdName, &copy.thirdName}}) {
    to->count = from->count;
    memcpy(to->units, from->units, storedUnits(*from) * sizeof(char16_t));
  }
  same.push_back(&copy);
  nameKeys_.emplace(&copy, nameKeysOf(copy));
  return last_ = &copy;
}

void VKPDFRunFontTable::clear() {
  fonts_.clear();
  byKey_.clear();
  nameKeys_.clear();
  // A later copy may get the address of a freed one, and a pointer left here would then match it
  // and return the old font's keys.
  lastKeyed_ = nullptr;
  last_ = nullptr;
}

const VKUniStr32 *VKPDFLanguageTagTable::intern(const VKUniStr32 &tag) {
  constexpr uint32_t kCapacity = sizeof(VKUniStr32::units) / sizeof(char16_t);
  // At least one unit of the array stays unused, and longer tags that agree up to this limit share
  // one copy.
  const uint32_t count = std::min(tag.count, kCapacity - 1);
  // Consecutive runs mostly share their language.
  if (last_ != nullptr && last_->count == count &&
      memcmp(last_->units, tag.units, count * sizeof(char16_t)) == 0) {
    return last_;
  }
  std::u16string units(tag.units, count);
  const auto found = byUnits_.find(units);
  if (found != byUnits_.end()) return last_ = found->second;
  VKUniStr32 &copy = tags_.emplace_back();
  copy.count = count;
  memcpy(copy.units, tag.units, count * sizeof(char16_t));
  byUnits_.emplace(std::move(units), &copy);
  return last_ = &copy;
}

void VKPDFLanguageTagTable::clear() {
  tags_.clear();
  byUnits_.clear();
  last_ = nullptr;
}
