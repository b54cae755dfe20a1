/*
 * Turns the typed values of a style dictionary into attributes of the style element being written.
 * Rows drive it: writeRow looks a value up by the row's id, and the row's kind picks the numeric
 * conversion and the writer call, so an attribute of a known kind needs only a new row. The
 * IDMLStyleWriter passed in lends its value and swatch writers for look-ups and names, and carries
 * the output and the depth. The shortcut and the BasedOn block read the style record instead of
 * the dictionary.
 */
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"

#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"

namespace idmlStyleRows {

// The value as a number, read by its storage type.
double numericValue(const VKAttributeValue *value) {
  // The type tag decides which member is read. A pair gives only its first number, and a type not
  // listed gives 0, which a boolean row then writes as false.
  switch (value->type) {
    case kVKAttributeTypeBoolean:
      return value->value.byte;
    case kVKAttributeTypeInt16:
      return value->value.int16;
    case kVKAttributeTypeInt32:
      return value->value.int32;
    case kVKAttributeTypeIntPair:
      return value->value.pair[0];
    case kVKAttributeTypeDouble:
    case kVKAttributeTypePoint:
      return value->value.real;
    default:
      return 0;
  }
}

int32_t integerValue(const VKAttributeValue *value) {
  // The cast cuts toward zero: a stored 2.9 gives 2 and -2.9 gives -2. The number must lie within
  // the int32 range.
  return static_cast<int32_t>(numericValue(value));
}

// One attribute from the dictionary; nothing when the dictionary lacks it.
void writeRow(IDMLStyleWriter *writer, const VKBinaryDict *attributes, const AttributeRow &row) {
  const VKAttributeValue *value = writer->valueWriter.attributeForID(attributes, row.id);
  // An absent value is left out rather than written as 0, which keeps "not set here" apart from
  // "set to 0".
  if (value == nullptr) return;
  switch (row.kind) {
    case Kind::number:
      writer->writeNumberAttribute(row.name, numericValue(value));
      break;
    case Kind::boolean:
      writer->writeBoolAttribute(row.name, numericValue(value) != 0);
      break;
    case Kind::integer:
      writer->writeIntAttribute(row.name, integerValue(value));
      break;
    case Kind::color:
      writer->writeAttribute(row.name,
                             writer->swatchWriter.colorReferenceName(integerValue(value)));
      break;
    case Kind::stroke: {
      // Only the pair type carries a second number: the pair (3, 7) passes 3 and 7, while an int32
      // of 3 passes 3 and 0.
      const bool pair = value->type == kVKAttributeTypeIntPair;
      writer->writeAttribute(row.name, writer->valueWriter.strokeStyleName(
                                           pair ? value->value.pair[0] : integerValue(value),
                                           pair ? value->value.pair[1] : 0));
      break;
    }
    case Kind::enumeration:
      // This is the one kind that uses row.table; the others ignore it.
      writer->writeEnumAttribute(row.name, row.table, integerValue(value));
      break;
  }
}

// The keyboard shortcut as the model keeps it: the second word, a space and
// the first.
std::string keyboardShortcut(const VKStyle *style) {
  // With 49 in word 0 and 3 in word 1 the text is "3 49".
  return std::to_string(style->record.KeyboardShortcut[1]) + " " +
         std::to_string(style->record.KeyboardShortcut[0]);
}

// Properties holding BasedOn: the based-on style of the family as an object,
// else the fallback name as a string.
void writeBasedOnProperties(IDMLStyleWriter *writer, const VKObject *group, const VKStyle *style,
                            const char *family, const char *fallback) {
  // The depth must be that of the style element itself when this is called: at depth 2, Properties
  // is indented to 3 and BasedOn to 4.
  const int32_t level = writer->depth;
  writer->indent(level + 1);
  writer->beginProperties();
  writer->indent(level + 2);
  // An id that is not found, a style with Self 0 and the root style all resolve to null and take
  // the fallback string.
  if (VKResolvedStyle(group, style->record.BasedOn)) {
    writer->writeObjectProperty(
        "BasedOn", (std::string(family) + "/" +
                    writer->valueWriter.styleReferenceName(VKFamilyStyles(group),
                                                           style->record.BasedOn, kVKEscapeSet17))
                       .c_str());
  } else {
    writer->writeStringProperty("BasedOn", fallback, true);
  }
  writer->indent(level + 1);
  writer->endProperties();
}

}  // namespace idmlStyleRows
