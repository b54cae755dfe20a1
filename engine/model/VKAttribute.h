#pragma once

// One formatting value of an attribute dictionary: a VKBinaryDict whose keys
// are attribute ids and whose objects are VKAttributes, stored in insertion
// order with entry type code 0. The dictionary retains its attributes; their
// creator releases its own reference after storing one.

#include <cstdint>
#include <new>
#include <typeinfo>

#include "engine/foundation/containers/VKObject.h"

// How an attribute's value word (and second word) is read.
enum VKAttributeType : int16_t {
  kVKAttributeTypeNone = 0,     // kept but never written out
  kVKAttributeTypeBoolean = 1,  // byte 0 or 1
  kVKAttributeTypeInt16 = 2,
  kVKAttributeTypeInt32 = 4,    // integer, enumeration or object id
  kVKAttributeTypeIntPair = 5,  // first, second
  kVKAttributeTypePresent = 6,  // no value
  kVKAttributeTypeDouble = 8,
  kVKAttributeTypePoint = 16,   // x in the value word, y in the second word
  kVKAttributeTypeString = 32,  // owned VKString
  kVKAttributeTypeObject = 64,  // owned VKData or VKDashes
};

// One 64-bit word read according to the attribute's type.
union VKAttributeWord {
  uint64_t bits;
  int8_t byte;
  int16_t int16;
  int32_t int32;
  int32_t pair[2];
  double real;
  VKObject *object;
};

struct VKAttributeValue {
  int32_t attributeId;
  int16_t type;      // a VKAttributeType
  int16_t fontType;  // font attributes only: the font type of the family named
  VKAttributeWord value;
  VKAttributeWord second;  // the y of a point, otherwise 0
};

// The value as a number, as VKGetAttribute gives it: booleans, integers and
// doubles as they are (an integer pair by its first), anything else 0.
inline double VKAttributeNumber(const VKAttributeValue &value) {
  switch (value.type) {
    case kVKAttributeTypeBoolean:
      return value.value.byte;
    case kVKAttributeTypeInt16:
      return value.value.int16;
    case kVKAttributeTypeInt32:
    case kVKAttributeTypeIntPair:
      return value.value.int32;
    case kVKAttributeTypeDouble:
      return value.value.real;
    default:
      return 0;
  }
}

// Final: VKAttributeCast relies on there being no subclass.
class VKAttribute final : public VKObject {
  struct Block;
  // 0 for an attribute made alone, else its place in its block plus 1.
  // Declared first, it fills the header's last four bytes, so the attribute
  // is no larger.
  int32_t blockSlot_ = 0;

 public:
  // Every byte of the value part starts at 0.
  VKAttribute() noexcept;

  // Makes count attributes, each as the constructor makes it, in one block
  // of memory, for a dictionary that stores them together (a document holds
  // one per run and item, each with a few attributes). Each is retained and
  // released on its own like any other; the block is given back with the
  // last of them. False, with nothing made, when the block cannot be had.
  static bool makeTogether(int64_t count, VKAttribute **made);

  // Destroys the attribute and gives back its memory, or its share of the
  // block it was made in.
  static void operator delete(VKAttribute *attribute, std::destroying_delete_t);

  VKAttributeValue attributeValue;

 protected:
  // Releases the string or object of types 32 and 64.
  ~VKAttribute() override;
};

// The object as an attribute, or null: what dynamic_cast gives, found by
// comparing the exact type alone (the class has no subclass), far cheaper
// for the dictionaries read once per attribute of every item.
inline const VKAttribute *VKAttributeCast(const VKObject *object) {
  return object != nullptr && typeid(*object) == typeid(VKAttribute)
             ? static_cast<const VKAttribute *>(object)
             : nullptr;
}
inline VKAttribute *VKAttributeCast(VKObject *object) {
  return const_cast<VKAttribute *>(VKAttributeCast(static_cast<const VKObject *>(object)));
}
