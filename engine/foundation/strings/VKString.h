#pragma once

// The engine's text object: names of styles, swatches, fonts, layers and
// files, story text runs, attribute values.
//
// The text is kept as UTF-8 bytes with a terminating 0; a UTF-16 copy is
// built on demand and rebuilt after the text changes. The text may hold 0
// bytes when built from bytes and a length: length() counts them, but every
// operation that compares, copies or converts the text stops at the first one.

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKUniStr.h"

// Tag of a built-in name (a default style, swatch or ink); writers put "$ID/"
// in front of such a name.
constexpr int16_t kVKStringTagBuiltInName = 0x201;

class VKString : public VKObject {
 public:
  // Room for the text and its 0, at least 64 bytes.
  explicit VKString(const char *text);
  VKString(const char *bytes, int64_t length);
  // length bytes (set to 0) with capacity bytes of extra room.
  VKString(int64_t length, int64_t capacity, int64_t growStep);
  // Keeps the units as the UTF-16 copy; the UTF-8 text is their conversion.
  VKString(const char16_t *units, int64_t count);
  explicit VKString(const VKUniStr1024 *record);
  // A string with the other's text; null gives the empty string.
  explicit VKString(const VKString *other);

  const char *cString() const;
  int64_t length() const { return length_; }

  // Sets the byte length; bytes below it keep their values, new ones are 0.
  void setLength(int64_t length);
  // Empties the text and drops the UTF-16 copy; the memory is kept.
  void clear();
  void appendCString(const char *text);
  void appendBytes(const char *bytes, int64_t count);
  // A 0 byte appends nothing.
  void appendChar(char byte);
  // Appends the other's text up to its first 0 byte.
  void appendString(const VKString *other);
  // Appends the UTF-8 form of the units. A high surrogate that ends the units
  // waits for the low surrogate of the next appendUniChars or appendUniChar,
  // so a pair appended unit by unit stays one character; any other change
  // drops it.
  void appendUniChars(const char16_t *units, int64_t count);
  void appendUniChar(char16_t unit);
  void appendInteger(int64_t value);
  // Removes count bytes at position; a range past the text is cut at its end.
  void deleteBytes(int64_t position, int64_t count);

  // The UTF-16 copy, 0-terminated. Valid until the text changes: a rebuilt
  // copy is kept (marked current) until then, since rebuilding it on every
  // call gives the same units and would only move the pointer a caller holds.
  const char16_t *uniChars();
  int64_t uniLength();
  // The same units, up to the first 0 unit, as a copy of the caller's: made
  // from the UTF-8 text and not kept when no UTF-16 copy is held, so that
  // strings read once (as a writer does) do not keep a second form.
  std::u16string uniString() const;
  // True when uniString() is made from the UTF-8 text (no UTF-16 copy that
  // the text was made from is held).
  bool uniStringFollowsText() const { return !utf16_ || stale_; }
  // Copies the units up to the first 0 unit and a 0; destination holds them
  // all.
  void getUniChars(char16_t *destination, int64_t *count);
  // The same into a record, cut at its capacity.
  void getUniStr(VKUniStr1024 *record);

  // True for another string with the same text.
  bool isEqual(const VKObject *other) const override;
  bool isEqualToString(const VKString *other) const;
  bool isEqualToCString(const char *text) const;
  // A new string with this text and tag 0.
  VKString *copy() const override;

  // The text read with VKParseDecimal.
  double doubleValue() const;
  double doubleValueInRange(int64_t position, int64_t count) const;

  int16_t tag() const { return tag_; }
  void setTag(int16_t tag) { tag_ = tag; }

 protected:
  ~VKString() override = default;

 private:
  char *text() const;
  // Grows or shrinks the UTF-8 buffer to length bytes and a 0; false, with
  // nothing changed, when it cannot grow.
  bool resize(int64_t length);
  void textChanged();
  void makeUTF8Buffer(int64_t count, int64_t extraCapacity, int64_t growStep);
  void adoptUniChars(const char16_t *units, int64_t count);

  VKRef<VKData> utf8_;
  int64_t length_ = 0;
  VKRef<VKData> utf16_;
  int64_t uniLength_ = 0;
  bool stale_ = true;
  char16_t pendingHighSurrogate_ = 0;
  int16_t tag_ = 0;
};

// True for a string that holds at least one character; null is empty.
inline bool VKHasText(const VKString *text) { return text != nullptr && text->length() > 0; }
inline bool VKHasText(const VKRef<VKString> &text) { return VKHasText(text.get()); }
