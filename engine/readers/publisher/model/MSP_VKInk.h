#pragma once

// Inks of a Publisher document: a name (the ink is itself the string of its
// name) with an index and ten numbered values. MSPubInk, the parser's ink,
// adds a second name.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"

class MSP_VKInk : public VKString {
 public:
  static constexpr int kValueCount = 10;

  explicit MSP_VKInk(int16_t index) : VKString(""), index_(index) {}

  const char *name() const { return cString(); }
  int16_t index() const { return index_; }
  void setIndex(int16_t index) { index_ = index; }
  // Slots outside 0 to 9 mean slot 0.
  void setValue(int16_t slot, int32_t value) { values_[slotOf(slot)] = value; }
  int32_t value(int16_t slot) const { return values_[slotOf(slot)]; }

 private:
  static int slotOf(int16_t slot) { return slot < 0 || slot >= kValueCount ? 0 : slot; }

  int16_t index_ = 0;
  int32_t values_[kValueCount] = {};
};

class MSPubInk : public MSP_VKInk {
 public:
  // The name's text is copied when one is given.
  MSPubInk(int16_t index, const VKString *name);

  // Names from a comma-separated list (runs of commas count as one, empty
  // items vanish): of three items the third is the name and the second the
  // second name; one item is the name; any other count leaves it empty.
  void setNames(const char *text);
  // The same from a name object: a string's text, or the bytes of a data
  // block; nothing for any other object or none.
  void setNamesFromString(const VKObject *name);

  // Lent; null when there is none.
  const VKString *secondName() const { return secondName_; }
  // Retains the new name and releases the old one.
  void setSecondName(VKString *name);

 protected:
  ~MSPubInk() override;

 private:
  VKString *secondName_ = nullptr;
};
