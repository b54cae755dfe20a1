#pragma once

// Attribute tables of the IDML settings records: one row per attribute of an
// element, in the order the IDML writer writes them, naming the attribute,
// how IDML spells its value, the record field that keeps it and its
// enumeration table. The IDML reader walks a table to fill a record from an
// element's attributes; the writer walks the same table to write the record.
//
// A field is reached through functions made from a pointer to member
// (VKIDMLFieldOf), so one table serves records of any layout. Numbers pass
// as doubles, which hold every integer field exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class VKArray;
class VKString;

// How an attribute's value is spelled.
enum class VKIDMLAttributeKind : uint8_t {
  kNumber,       // a real number
  kInteger,      // a whole number
  kEnumeration,  // a name of the row's enumeration table, kept as its index
  kBoolean,      // "true" or "false", kept as 1 or 0
  kBit,          // "true" or "false", kept as bits of a flags field
  kColor,        // a swatch reference, kept as the swatch id
  kPoint,        // two numbers, kept in a double[2] field
  kText,         // a text, kept as a VKString
  kPathList,     // paths separated by spaces, kept as a VKArray of VKStrings
  kConstant,     // written as the row's fallback text whatever the record holds
};

// Which side of the conversion uses a row.
enum VKIDMLAttributeUse : uint8_t {
  kVKIDMLAttributeRead = 0x1,
  kVKIDMLAttributeWrite = 0x2,
  kVKIDMLAttributeReadWrite = kVKIDMLAttributeRead | kVKIDMLAttributeWrite,
};

// How the writer spells a text row (VKIDMLAttribute::variant).
enum VKIDMLTextStyle : uint8_t {
  kVKIDMLTextEscaped = 0,         // the escaped text, empty for none
  kVKIDMLTextOrFallbackIfEmpty,   // the fallback when the escaped text is empty
  kVKIDMLTextOrFallbackIfAbsent,  // the fallback when there is no text
  kVKIDMLTextStyleName,           // an escaped name; the fallback when there is none
};

// A path list row that the reader fills only while the field is empty
// (VKIDMLAttribute::variant): another attribute stands for the same list.
constexpr uint8_t kVKIDMLPathListUnlessGiven = 1;

// The reader's decoding of a text row that is a name: kept as spelled
// (VKIDMLAttribute::decoding).
constexpr int32_t kVKIDMLNameDecoding = -1;

// Conversions both sides apply to a row's value (VKIDMLAttribute::conversion).
enum VKIDMLConversion : uint8_t {
  kVKIDMLConvertNothing = 0,
  // An image resolution kept in pixels per inch, spelled through the
  // resolution table's index.
  kVKIDMLConvertImageResolution,
  // A number kept as a fraction, spelled as a percentage.
  kVKIDMLConvertPercentage,
  // A measurement unit code, spelled through the units table's index; the
  // reader maps unknown names to the system's default units and the writer
  // normalises the code for the application's region, so both sides
  // handle these rows themselves.
  kVKIDMLConvertMeasurementUnits,
};

// Reads and stores one field of a record passed as a pointer to its start.
struct VKIDMLFieldAccess {
  double (*get)(const void *record) = nullptr;
  void (*set)(void *record, double value) = nullptr;
  // The first element of an array field (kPoint), to fill and to read;
  // null for a scalar.
  double *(*elements)(void *record) = nullptr;
  const double *(*values)(const void *record) = nullptr;
  // The slot of a text or list field, and its value; null for another
  // field.
  VKString **(*text)(void *record) = nullptr;
  VKString *(*textValue)(const void *record) = nullptr;
  VKArray **(*list)(void *record) = nullptr;
  VKArray *(*listValue)(const void *record) = nullptr;
};

// The access functions of the field that Reach finds in a record: Reach has
// the types Record and Field and a static `Field &of(Record &)`.
template <typename Reach>
constexpr VKIDMLFieldAccess VKIDMLFieldReached() {
  using Record = typename Reach::Record;
  using Field = typename Reach::Field;
  VKIDMLFieldAccess access;
  if constexpr (std::is_array_v<Field>) {
    access.elements = [](void *record) -> double * {
      return Reach::of(*static_cast<Record *>(record));
    };
    access.values = [](const void *record) -> const double * {
      return Reach::of(*const_cast<Record *>(static_cast<const Record *>(record)));
    };
  } else if constexpr (std::is_same_v<Field, VKString *>) {
    access.text = [](void *record) -> VKString ** {
      return &Reach::of(*static_cast<Record *>(record));
    };
    access.textValue = [](const void *record) -> VKString * {
      return Reach::of(*const_cast<Record *>(static_cast<const Record *>(record)));
    };
  } else if constexpr (std::is_same_v<Field, VKArray *>) {
    access.list = [](void *record) -> VKArray ** {
      return &Reach::of(*static_cast<Record *>(record));
    };
    access.listValue = [](const void *record) -> VKArray * {
      return Reach::of(*const_cast<Record *>(static_cast<const Record *>(record)));
    };
  } else {
    static_assert(std::is_arithmetic_v<Field>,
                  "an attribute field is a number, a text, a list or an array");
    access.get = [](const void *record) -> double {
      return static_cast<double>(
          Reach::of(*const_cast<Record *>(static_cast<const Record *>(record))));
    };
    access.set = [](void *record, double value) {
      if constexpr (std::is_floating_point_v<Field>) {
        Reach::of(*static_cast<Record *>(record)) = static_cast<Field>(value);
      } else {
        // Integers pass through int64_t: a negative value stored in an
        // unsigned field wraps as an integer assignment would.
        Reach::of(*static_cast<Record *>(record)) = static_cast<Field>(static_cast<int64_t>(value));
      }
    };
  }
  return access;
}

namespace vkIDMLAttributeDetail {

template <typename>
struct MemberTraits;
template <typename RecordType, typename FieldType>
struct MemberTraits<FieldType RecordType::*> {
  using Record = RecordType;
  using Field = FieldType;
};

// A member, or a member of a member (and so on).
template <auto Member, auto... Inner>
struct MemberReach {
  using Next = MemberReach<Inner...>;
  using Record = typename MemberTraits<decltype(Member)>::Record;
  using Field = typename Next::Field;
  static Field &of(Record &record) { return Next::of(record.*Member); }
};
template <auto Member>
struct MemberReach<Member> {
  using Record = typename MemberTraits<decltype(Member)>::Record;
  using Field = typename MemberTraits<decltype(Member)>::Field;
  static Field &of(Record &record) { return record.*Member; }
};

}  // namespace vkIDMLAttributeDetail

// The access functions of the field Member points to; with Inner, of the
// member Inner points to in that field.
template <auto Member, auto... Inner>
constexpr VKIDMLFieldAccess VKIDMLFieldOf() {
  return VKIDMLFieldReached<vkIDMLAttributeDetail::MemberReach<Member, Inner...>>();
}

// The access functions of the number field Member points to when it is
// kept as 1/Scale of the value IDML spells (a key increment in thousandths
// of an em kept in ems): the reader stores the value divided by Scale, the
// writer writes the field times Scale.
template <auto Member, int Scale>
constexpr VKIDMLFieldAccess VKIDMLScaledFieldOf() {
  using Record = typename vkIDMLAttributeDetail::MemberTraits<decltype(Member)>::Record;
  using Field = typename vkIDMLAttributeDetail::MemberTraits<decltype(Member)>::Field;
  static_assert(std::is_floating_point_v<Field>, "a scaled field is a real number");
  VKIDMLFieldAccess access;
  access.get = [](const void *record) -> double {
    return static_cast<double>(static_cast<const Record *>(record)->*Member) * Scale;
  };
  access.set = [](void *record, double value) {
    static_cast<Record *>(record)->*Member = static_cast<Field>(value / Scale);
  };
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
  int32_t table = 0;  // enumeration table (kEnumeration)
  // kBit: the bits of the flags field the attribute sets, and (bits) their
  // value when it is true; the mask itself for one bit.
  uint32_t mask = 0;
  uint8_t use = kVKIDMLAttributeReadWrite;  // VKIDMLAttributeUse bits
  // A choice of the kind: for colours the swatches the writer skips, for
  // texts a VKIDMLTextStyle, for path lists kVKIDMLPathListUnlessGiven.
  uint8_t variant = 0;
  VKIDMLWrittenValue written = nullptr;
  uint32_t bits = 0;
  uint8_t conversion = kVKIDMLConvertNothing;
  // Written only from this version on, or only up to this version; 0 for
  // any version.
  int32_t firstVersion = 0;
  int32_t lastVersion = 0;
  // Texts and lists: the reader's decoding flags (kVKIDMLNameDecoding for a
  // name), the writer's escape set and its text where the value is missing.
  int32_t decoding = 0;
  uint32_t escape = 0;
  const char *fallback = nullptr;

  constexpr VKIDMLAttribute from(int32_t version) const {
    VKIDMLAttribute row = *this;
    row.firstVersion = version;
    return row;
  }
  constexpr VKIDMLAttribute upTo(int32_t version) const {
    VKIDMLAttribute row = *this;
    row.lastVersion = version;
    return row;
  }
  constexpr VKIDMLAttribute converted(uint8_t how) const {
    VKIDMLAttribute row = *this;
    row.conversion = how;
    return row;
  }
  // Whether the writer writes the row for a target version.
  constexpr bool writtenFor(int32_t version) const {
    return (use & kVKIDMLAttributeWrite) != 0 && (firstVersion == 0 || version >= firstVersion) &&
           (lastVersion == 0 || version <= lastVersion);
  }
};

// One element's table.
struct VKIDMLAttributeTable {
  const char *element;
  const VKIDMLAttribute *rows;
  size_t count;

  const VKIDMLAttribute *begin() const { return rows; }
  const VKIDMLAttribute *end() const { return rows + count; }
};

// The table of element over a list of rows that outlives it.
template <size_t N>
constexpr VKIDMLAttributeTable VKIDMLTableOf(const char *element,
                                             const VKIDMLAttribute (&rows)[N]) {
  return {element, rows, N};
}
template <size_t N>
constexpr VKIDMLAttributeTable VKIDMLTableOf(const char *element,
                                             const std::array<VKIDMLAttribute, N> &rows) {
  return {element, rows.data(), N};
}

// The rows of first followed by those of then.
template <size_t N, size_t M>
constexpr std::array<VKIDMLAttribute, N + M> VKIDMLJoinRows(
    const std::array<VKIDMLAttribute, N> &first, const std::array<VKIDMLAttribute, M> &then) {
  std::array<VKIDMLAttribute, N + M> all{};
  for (size_t index = 0; index < N; ++index) all[index] = first[index];
  for (size_t index = 0; index < M; ++index) all[N + index] = then[index];
  return all;
}

// The row named name that side uses; null when there is none.
const VKIDMLAttribute *VKIDMLAttributeNamed(const VKIDMLAttributeTable &table, const char *name,
                                            uint8_t use);

// The row's flags field with its bits set to their true value (on) or
// cleared.
double VKIDMLWithBit(const VKIDMLAttribute &row, double flags, bool on);
// Whether the row's bits hold their true value in a flags value.
bool VKIDMLBitSet(const VKIDMLAttribute &row, double flags);

// Row builders, so that a table reads as a list of names and fields. A
// builder given several members reaches a member of a member.
template <auto... Member>
constexpr VKIDMLAttribute VKIDMLNumber(const char *name, uint8_t use = kVKIDMLAttributeReadWrite,
                                       VKIDMLWrittenValue written = nullptr) {
  return {name, VKIDMLAttributeKind::kNumber, VKIDMLFieldOf<Member...>(), 0, 0, use, 0, written};
}
// A number kept as 1/Scale of its spelled value.
template <auto Member, int Scale>
constexpr VKIDMLAttribute VKIDMLScaledNumber(const char *name) {
  return {name, VKIDMLAttributeKind::kNumber, VKIDMLScaledFieldOf<Member, Scale>(), 0};
}
template <auto... Member>
constexpr VKIDMLAttribute VKIDMLInteger(const char *name, uint8_t use = kVKIDMLAttributeReadWrite) {
  return {name, VKIDMLAttributeKind::kInteger, VKIDMLFieldOf<Member...>(), 0, 0, use};
}
template <auto... Member>
constexpr VKIDMLAttribute VKIDMLEnumeration(const char *name, int32_t table,
                                            uint8_t use = kVKIDMLAttributeReadWrite,
                                            VKIDMLWrittenValue written = nullptr) {
  return {name,   VKIDMLAttributeKind::kEnumeration, VKIDMLFieldOf<Member...>(), table, 0, use, 0,
          written};
}
template <auto... Member>
constexpr VKIDMLAttribute VKIDMLBoolean(const char *name, uint8_t use = kVKIDMLAttributeReadWrite) {
  return {name, VKIDMLAttributeKind::kBoolean, VKIDMLFieldOf<Member...>(), 0, 0, use};
}
// Bits under mask that are true when they equal bits.
template <auto Member>
constexpr VKIDMLAttribute VKIDMLBits(const char *name, uint32_t mask, uint32_t bits,
                                     uint8_t use = kVKIDMLAttributeReadWrite) {
  return {name, VKIDMLAttributeKind::kBit, VKIDMLFieldOf<Member>(), 0, mask, use, 0, nullptr, bits};
}
template <auto Member>
constexpr VKIDMLAttribute VKIDMLBit(const char *name, uint32_t mask,
                                    uint8_t use = kVKIDMLAttributeReadWrite) {
  return VKIDMLBits<Member>(name, mask, mask, use);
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
// A text read with decoding and written escaped with escape, spelled as
// style says.
template <typename Reach>
constexpr VKIDMLAttribute VKIDMLTextReached(const char *name, int32_t decoding, uint32_t escape,
                                            uint8_t style = kVKIDMLTextEscaped,
                                            const char *fallback = nullptr) {
  VKIDMLAttribute row{name, VKIDMLAttributeKind::kText, VKIDMLFieldReached<Reach>()};
  row.variant = style;
  row.decoding = decoding;
  row.escape = escape;
  row.fallback = fallback;
  return row;
}
template <auto... Member>
constexpr VKIDMLAttribute VKIDMLText(const char *name, int32_t decoding, uint32_t escape,
                                     uint8_t style = kVKIDMLTextEscaped,
                                     const char *fallback = nullptr) {
  return VKIDMLTextReached<vkIDMLAttributeDetail::MemberReach<Member...>>(name, decoding, escape,
                                                                          style, fallback);
}
// An attribute the writer always writes as text; the reader keeps nothing.
constexpr VKIDMLAttribute VKIDMLConstant(const char *name, const char *text) {
  VKIDMLAttribute row{name, VKIDMLAttributeKind::kConstant, VKIDMLFieldAccess{}};
  row.use = kVKIDMLAttributeWrite;
  row.fallback = text;
  return row;
}
// A path list written escaped with escape, or as fallback without a list.
template <auto Member>
constexpr VKIDMLAttribute VKIDMLPathList(const char *name, uint32_t escape, const char *fallback,
                                         uint8_t variant = 0) {
  VKIDMLAttribute row{name, VKIDMLAttributeKind::kPathList, VKIDMLFieldOf<Member>()};
  row.variant = variant;
  row.escape = escape;
  row.fallback = fallback;
  return row;
}
