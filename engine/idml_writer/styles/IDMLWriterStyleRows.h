#pragma once

// Attribute rows of the style writers: one attribute of a style dictionary
// written by its value kind, and the pieces every style element shares.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/styles/VKStyle.h"

class IDMLStyleWriter;

namespace idmlStyleRows {

enum class Kind { number, boolean, integer, color, stroke, enumeration };

// One attribute of a style dictionary: its IDML name, model id, value kind
// and, for enumerations, the IDML enumeration table.
struct AttributeRow {
  const char *name;
  int32_t id;
  Kind kind;
  int32_t table;
};

// The value as a number, read by its storage type.
double numericValue(const VKAttributeValue *value);
int32_t integerValue(const VKAttributeValue *value);

// One attribute from the dictionary; nothing when the dictionary lacks it.
void writeRow(IDMLStyleWriter *writer, const VKBinaryDict *attributes, const AttributeRow &row);

template <size_t N>
void writeRows(IDMLStyleWriter *writer, const VKBinaryDict *attributes,
               const AttributeRow (&rows)[N]) {
  for (const AttributeRow &row : rows) writeRow(writer, attributes, row);
}

// The keyboard shortcut as the model keeps it: the second word, a space and
// the first.
std::string keyboardShortcut(const VKStyle *style);

// Properties holding BasedOn: the based-on style of the family as an object,
// else the fallback name as a string.
void writeBasedOnProperties(IDMLStyleWriter *writer, const VKObject *group, const VKStyle *style,
                            const char *family, const char *fallback);

}  // namespace idmlStyleRows
