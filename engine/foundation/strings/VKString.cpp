/*
 * Holds one text as UTF-8 bytes, the form that edits change, and as a UTF-16 copy derived from
 * them on request. Edits go through resize or deleteBytes, which keep a 0 at the end and length_
 * one below the buffer's count, and then call textChanged, which marks the copy stale. uniChars
 * rebuilds a stale copy and keeps it, while uniString converts without keeping. A string built
 * from UTF-16 starts the other way round: the given units are the current copy and the bytes are
 * converted from them.
 */
#include "engine/foundation/strings/VKString.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKUniData.h"
#include "engine/foundation/strings/VKUnicode.h"

namespace {

constexpr int64_t kDefaultRoom = 64;
constexpr int64_t kDefaultGrowStep = 64;

// Room for a text of length bytes and its 0, at least kDefaultRoom bytes.
int64_t extraRoomFor(int64_t length) { return std::max(length + 1, kDefaultRoom) - 1; }

}  // namespace

VKString::VKString(const char *text) {
  setKind(kVKObjectKindString);
  // Only the terminator counts at first, and the append fills the extra room. "abc" asks for 1 +
  // 63 = 64 bytes, a text of 100 bytes for 1 + 100.
  makeUTF8Buffer(1, extraRoomFor(VKStrLength64(text)), kDefaultGrowStep);
  appendCString(text);
}

VKString::VKString(const char *bytes, int64_t length) {
  setKind(kVKObjectKindString);
  makeUTF8Buffer(1, extraRoomFor(std::max<int64_t>(length, 0)), kDefaultGrowStep);
  appendBytes(bytes, length);
}

VKString::VKString(int64_t length, int64_t capacity, int64_t growStep) {
  setKind(kVKObjectKindString);
  length = std::max<int64_t>(length, 0);
  makeUTF8Buffer(length + 1, capacity, growStep);
  // When the buffer could not be made its count is 0, and length_ stays 0 to match.
  if (utf8_->count() == length + 1) length_ = length;
}

VKString::VKString(const char16_t *units, int64_t count) {
  setKind(kVKObjectKindString);
  adoptUniChars(units, count);
}

VKString::VKString(const VKUniStr1024 *record) {
  setKind(kVKObjectKindString);
  if (record == nullptr) {
    adoptUniChars(nullptr, 0);
    return;
  }
  adoptUniChars(record->units, std::min(record->count, kVKUniStrMaxLength));
}

VKString::VKString(const VKString *other) : VKString(0, kDefaultRoom, kDefaultGrowStep) {
  appendString(other);
}

void VKString::makeUTF8Buffer(int64_t count, int64_t extraCapacity, int64_t growStep) {
  utf8_ = VKRef<VKData>::adopt(new VKData(1, count, extraCapacity, growStep, true));
  if (utf8_->bytes() == nullptr || utf8_->count() != count) utf8_->setCount(0);
}

// Keeps the units as they came, lone surrogates included, although the UTF-8 text drops those, so
// the two forms can differ until the next edit. Without memory for the copy, uniChars later builds
// one from the UTF-8 text.
void VKString::adoptUniChars(const char16_t *units, int64_t count) {
  count = units == nullptr ? 0 : std::max<int64_t>(count, 0);
  utf16_ = VKRef<VKData>::adopt(
      new VKData(sizeof(char16_t), 0, count + 1 + kDefaultRoom, kDefaultGrowStep, false));
  if (utf16_->setCount(count + 1) == 0) {
    std::memcpy(utf16_->bytes(), units, count * sizeof(char16_t));
    reinterpret_cast<char16_t *>(utf16_->bytes())[count] = 0;
    uniLength_ = count;
    stale_ = false;
  } else {
    utf16_ = VKRef<VKData>();
  }

  utf8_ = VKRef<VKData>::adopt(VKUniToUTF8Data(units, count));
  // text() and resize use utf8_ without a null check, so a failed conversion still needs a buffer.
  // Its count is 0, hence the max below.
  if (!utf8_) utf8_ = VKRef<VKData>::adopt(new VKData(1, 0, kDefaultRoom, kDefaultGrowStep, false));
  length_ = std::max<int64_t>(utf8_->count() - 1, 0);
}

char *VKString::text() const {
  // A buffer that could not be allocated or that holds no terminator yet
  // reads as the empty text.
  static char empty[1] = {0};
  if (utf8_->bytes() == nullptr || utf8_->count() == 0) return empty;
  return reinterpret_cast<char *>(utf8_->bytes());
}

const char *VKString::cString() const { return text(); }

bool VKString::resize(int64_t length) {
  if (length < 0 || utf8_->setCount(length + 1) != 0) return false;
  char *bytes = reinterpret_cast<char *>(utf8_->bytes());
  // The new bytes start at the old terminator: growing "Swa" from 3 to 5 clears bytes 3 and 4,
  // then byte 5 becomes the terminator.
  if (length > length_) std::memset(bytes + length_, 0, length - length_);
  bytes[length] = 0;
  length_ = length;
  return true;
}

void VKString::textChanged() {
  stale_ = true;
  pendingHighSurrogate_ = 0;
}

void VKString::setLength(int64_t length) {
  resize(std::max<int64_t>(length, 0));
  textChanged();
}

void VKString::clear() {
  resize(0);
  utf16_ = VKRef<VKData>();
  uniLength_ = 0;
  textChanged();
}

void VKString::appendCString(const char *text) { appendBytes(text, VKStrLength64(text)); }

void VKString::appendBytes(const char *bytes, int64_t count) {
  if (bytes == nullptr || count <= 0) return;
  // The bytes may come from this string's own buffer, which growing can move.
  auto start = reinterpret_cast<uintptr_t>(text());
  auto address = reinterpret_cast<uintptr_t>(bytes);
  // The + 1 counts the terminator as part of the own buffer. Only for own bytes does offset mean
  // anything, and it is added to text() anew after resize.
  bool ownBytes = address >= start && address - start < static_cast<uintptr_t>(length_ + 1);
  int64_t offset = static_cast<int64_t>(address - start);

  int64_t oldLength = length_;
  if (resize(oldLength + count)) {
    const char *source = ownBytes ? text() + offset : bytes;
    std::memmove(text() + oldLength, source, count);
  }
  textChanged();
}

void VKString::appendChar(char byte) {
  if (byte != 0) appendBytes(&byte, 1);
}

void VKString::appendString(const VKString *other) {
  if (other != nullptr) appendCString(other->cString());
}

void VKString::appendUniChars(const char16_t *units, int64_t count) {
  if (units == nullptr || count <= 0) return;
  // Read before appendBytes runs, because that clears the member through textChanged. With D83D
  // waiting and DE00 first, the pair encodes to 4 bytes and a 0, so count() - 1 = 4 bytes are
  // appended and the rest starts at the next unit.
  char16_t pending = pendingHighSurrogate_;
  if (pending != 0 && VKIsLowSurrogate(units[0])) {
    const char16_t pair[] = {pending, units[0]};
    VKRef<VKData> encoded = VKRef<VKData>::adopt(VKUniToUTF8Data(pair, 2));
    if (encoded) appendBytes(reinterpret_cast<char *>(encoded->bytes()), encoded->count() - 1);
    ++units;
    --count;
  }

  VKRef<VKData> encoded = VKRef<VKData>::adopt(VKUniToUTF8Data(units, count));
  if (encoded) appendBytes(reinterpret_cast<char *>(encoded->bytes()), encoded->count() - 1);
  // Needed even when no bytes were appended, as for a lone surrogate: an older waiting one must go
  // before the new one is stored, and calling this later would clear the new one.
  textChanged();
  // Conversion stops at a 0 unit, so a high surrogate behind one was never reached and must not
  // wait for a partner.
  bool convertedToTheEnd = std::find(units, units + count, 0) == units + count;
  if (count > 0 && convertedToTheEnd && VKIsHighSurrogate(units[count - 1])) {
    pendingHighSurrogate_ = units[count - 1];
  }
}

void VKString::appendUniChar(char16_t unit) { appendUniChars(&unit, 1); }

void VKString::appendInteger(int64_t value) {
  char digits[24];
  // The longest value, INT64_MIN, takes 20 characters. to_chars writes no terminator, so the
  // length comes from the end pointer.
  char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  appendBytes(digits, end - digits);
}

void VKString::deleteBytes(int64_t position, int64_t count) {
  if (count <= 0 || position < 0 || position >= length_) return;
  // Comparing with the bytes that remain avoids the sum of position and count, which could
  // overflow.
  count = std::min(count, length_ - position);
  char *bytes = text();
  // The + 1 moves the terminator too: removing 8 bytes at 0 from the 12 of "Process Cyan" moves 12
  // - 0 - 8 + 1 = 5 bytes.
  std::memmove(bytes + position, bytes + position + count, length_ - position - count + 1);
  length_ -= count;
  utf8_->setCount(length_ + 1);
  textChanged();
}

const char16_t *VKString::uniChars() {
  static const char16_t empty[1] = {0};
  // Replacing the copy ends the life of pointers handed out earlier. If the conversion fails,
  // stale_ stays true and the next call tries again.
  if (!utf16_ || stale_) {
    utf16_ = VKRef<VKData>::adopt(VKUTF8ToUniData(cString()));
    uniLength_ = utf16_ ? utf16_->count() - 1 : 0;
    stale_ = !utf16_;
  }
  if (!utf16_) return empty;
  return reinterpret_cast<const char16_t *>(utf16_->bytes());
}

std::u16string VKString::uniString() const {
  VKRef<VKData> made;
  const VKData *units = utf16_ && !stale_ ? utf16_.get() : nullptr;
  if (units == nullptr) {
    made = VKRef<VKData>::adopt(VKUTF8ToUniData(cString()));
    units = made.get();
  }
  if (units == nullptr || units->bytes() == nullptr) return {};
  return std::u16string(reinterpret_cast<const char16_t *>(units->bytes()));
}

int64_t VKString::uniLength() {
  uniChars();
  return uniLength_;
}

void VKString::getUniChars(char16_t *destination, int64_t *count) {
  const char16_t *units = uniChars();
  // Measured to the first 0 unit, which can be less than uniLength() for a string built from units
  // that contain one. The destination needs copied + 1 units.
  int64_t copied = VKUniLength(units);
  std::memcpy(destination, units, copied * sizeof(char16_t));
  destination[copied] = 0;
  if (count != nullptr) *count = copied;
}

void VKString::getUniStr(VKUniStr1024 *record) {
  const char16_t *units = uniChars();
  VKUniStrSetChars(record, units, VKUniLength(units));
}

bool VKString::isEqual(const VKObject *other) const {
  // The kind is checked first because the static_cast below is valid only for a string.
  if (other == nullptr || !hasSameKind(other)) return false;
  return isEqualToString(static_cast<const VKString *>(other));
}

bool VKString::isEqualToString(const VKString *other) const {
  return other != nullptr && VKStrEqual(cString(), other->cString(), false);
}

bool VKString::isEqualToCString(const char *text) const {
  return text != nullptr && VKStrEqual(cString(), text, false);
}

VKString *VKString::copy() const {
  auto *copied = new VKString(0, kDefaultRoom, kDefaultGrowStep);
  copied->appendCString(cString());
  return copied;
}

double VKString::doubleValue() const { return VKParseDecimal(cString(), 0, length_); }

double VKString::doubleValueInRange(int64_t position, int64_t count) const {
  // A position equal to the length passes, with no bytes left to read. In "x=12.5;" position 2 and
  // count 4 select "12.5".
  if (position < 0 || position > length_) return 0;
  return VKParseDecimal(cString(), position, std::min(count, length_ - position));
}
