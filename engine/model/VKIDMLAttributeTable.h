#pragma once

// Attribute tables of the IDML settings records: one row per attribute of an
// element, in the order the IDML writer writes them, naming the attribute,
// how IDML spells its value, the record field that keeps it and its
// enumeration table. The IDML reader walks a table to fill a record from an
// element's attributes; the writer walks the same table to write the record.
//
// A field is reached through a pair of functions made from a pointer to
// member (VKIDMLFieldOf), so one table serves records of any layout. Values
// pass as doubles, which hold every integer field exactly.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// How an attribute's value is spelled.
enum class VKIDMLAttributeKind : uint8_t {
  kNumber,       // a real number
  kInteger,      // a whole number
  kEnumeration,  // a name of the row's enumeration table, kept as its index
  kBoolean,      // "true" or "false", kept as 1 or 0
  kBit,          // "true" or "false", kept as the row's bit of a flags field
  kColor,        // a swatch reference, kept as the swatch id
  kPoint,        // two numbers, kept in a double[2] field
};

// Which side of the conversion uses a row.
enum VKIDMLAttributeUse : uint8_t {
  kVKIDMLAttributeRead = 0x1,
  kVKIDMLAttributeWrite = 0x2,
  kVKIDMLAttributeReadWrite = kVKIDMLAttributeRead | kVKIDMLAttributeWrite,
};

// Reads and stores one field of a record passed as a pointer to its start.
struct VKIDMLFieldAccess {
  double (*get)(const void *record) = nullptr;
  void (*set)(void *record, double value) = nullptr;
  // The first element of an array field (kPoint), to fill and to read;
  // null for a scalar.
  double *(*elements)(void *record) = nullptr;
  const double *(*values)(const void *record) = nullptr;
};

namespace vkIDMLAttributeDetail {

template <typename>
struct MemberTraits;
template <typename Record, typename Field>
struct MemberTraits<Field Record::*> {
  using RecordType = Record;
  using FieldType = Field;
};

}  // namespace vkIDMLAttributeDetail

// The access functions of the field Member points to.
template <auto Member>
constexpr VKIDMLFieldAccess VKIDMLFieldOf() {
  using Traits = vkIDMLAttributeDetail::MemberTraits<decltype(Member)>;
  using Record = typename Traits::RecordType;
  using Field = typename Traits::FieldType;
  VKIDMLFieldAccess access;
  if constexpr (std::is_array_v<Field>) {
    access.elements = [](void *record) -> double * {
      return static_cast<Record *>(record)->*Member;
    };
    access.values = [](const void *record) -> const double * {
      return static_cast<const Record *>(record)->*Member;
    };
  } else if constexpr (std::is_floating_point_v<Field>) {
    access.get = [](const void *record) -> double {
      return static_cast<const Record *>(record)->*Member;
    };
    access.set = [](void *record, double value) {
      static_cast<Record *>(record)->*Member = static_cast<Field>(value);
    };
  } else {
    static_assert(std::is_integral_v<Field>,
                  "an attribute field is a number, an integer or an array");
    access.get = [](const void *record) -> double {
      return static_cast<double>(static_cast<const Record *>(record)->*Member);
    };
    // Integers pass through int64_t: a negative value stored in an unsigned
    // field wraps as an integer assignment would.
    access.set = [](void *record, double value) {
      static_cast<Record *>(record)->*Member = static_cast<Field>(static_cast<int64_t>(value));
    };
  }
  return access;
}

// The value the writer writes in place of the kept one (a clamp or a
// coarser code); the kept value still decides whether it differs from the
// defaults.
using VKIDMLWrittenValue = double (*)(double kept);

struct VKIDMLAttribute {
  const char *name;
  VKIDMLAttributeKind kind;
  VKIDMLFieldAccess field;
  int32_t table = 0;                        // enumeration table (kEnumeration)
  uint32_t mask = 0;                        // the bit of the flags field (kBit)
  uint8_t use = kVKIDMLAttributeReadWrite;  // VKIDMLAttributeUse bits
  uint8_t variant = 0;  // a writer's choice for the kind (colours: which swatches it skips)
  VKIDMLWrittenValue written = nullptr;
};

// One element's table.
struct VKIDMLAttributeTable {
  const char *element;
  const VKIDMLAttribute *rows;
  size_t count;

  const VKIDMLAttribute *begin() const { return rows; }
  const VKIDMLAttribute *end() const { return rows + count; }
};

// The row named name that side uses; null when there is none.
const VKIDMLAttribute *VKIDMLAttributeNamed(const VKIDMLAttributeTable &table, const char *name,
                                            uint8_t use);

// The row's flags field with its bit set or cleared.
double VKIDMLWithBit(const VKIDMLAttribute &row, double flags, bool on);
// Whether the row's bit is set in a flags value.
bool VKIDMLBitSet(const VKIDMLAttribute &row, double flags);

// Row builders, so that a table reads as a list of names and fields.
template <auto Member>
constexpr VKIDMLAttribute VKIDMLNumber(const char *name, uint8_t use = kVKIDMLAttributeReadWrite,
                                       VKIDMLWrittenValue written = nullptr) {
  return {name, VKIDMLAttributeKind::kNumber, VKIDMLFieldOf<Member>(), 0, 0, use, 0, written};
}
template <auto Member>
constexpr VKIDMLAttribute VKIDMLInteger(const char *name, uint8_t use = kVKIDMLAttributeReadWrite) {
  return {name, VKIDMLAttributeKind::kInteger, VKIDMLFieldOf<Member>(), 0, 0, use};
}
template <auto Member>
constexpr VKIDMLAttribute VKIDMLEnumeration(const char *name, int32_t table,
                                            uint8_t use = kVKIDMLAttributeReadWrite,
                                            VKIDMLWrittenValue written = nullptr) {
  return {name,   VKIDMLAttributeKind::kEnumeration, VKIDMLFieldOf<Member>(), table, 0, use, 0,
          written};
}
template <auto Member>
constexpr VKIDMLAttribute VKIDMLBoolean(const char *name, uint8_t use = kVKIDMLAttributeReadWrite) {
  return {name, VKIDMLAttributeKind::kBoolean, VKIDMLFieldOf<Member>(), 0, 0, use};
}
template <auto Member>
constexpr VKIDMLAttribute VKIDMLBit(const char *name, uint32_t mask,
                                    uint8_t use = kVKIDMLAttributeReadWrite) {
  return {name, VKIDMLAttributeKind::kBit, VKIDMLFieldOf<Member>(), 0, mask, use};
}
template <auto Member>
constexpr VKIDMLAttribute VKIDMLColor(const char *name, uint8_t variant,
                                      uint8_t use = kVKIDMLAttributeWrite) {
  return {name, VKIDMLAttributeKind::kColor, VKIDMLFieldOf<Member>(), 0, 0, use, variant};
}
template <auto Member>
constexpr VKIDMLAttribute VKIDMLPoint(const char *name, uint8_t use = kVKIDMLAttributeReadWrite) {
  return {name, VKIDMLAttributeKind::kPoint, VKIDMLFieldOf<Member>(), 0, 0, use};
}
