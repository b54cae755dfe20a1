/*
 * Turns table rows into written attributes. A row set first keeps the rows a target version gets,
 * optionally rearranged by a list of names; the rows then go one by one to a switch on their kind,
 * which reads the record through the row's field and passes the value to the matching write method
 * of the preference writer. The rows are passed around as pointers into the table, so the table's
 * rows must outlive every list made from them.
 */
#include "engine/idml_writer/preferences/IDMLWriterAttributeRows.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"

#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/IDMLPartWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"

IDMLWriterTableRows::IDMLWriterTableRows(const VKIDMLAttributeTable &table, int32_t version) {
  for (const VKIDMLAttribute &row : table) {
    if (row.writtenFor(version)) rows_.push_back(&row);
  }
}

std::vector<const VKIDMLAttribute *> IDMLWriterTableRows::inOrder(
    std::initializer_list<const char *> order) const {
  std::vector<const VKIDMLAttribute *> rows;
  // The names decide the order, and a row that is not named is left out. With rows A, B, C and the
  // order C, X, A the result is C, A. Names are compared by content, so equal literals at
  // different addresses match.
  for (const char *name : order) {
    for (const VKIDMLAttribute *row : rows_) {
      if (std::strcmp(row->name, name) == 0) {
        rows.push_back(row);
        break;
      }
    }
  }
  return rows;
}

// A path list attribute: the items escaped for a URL list, separated by
// spaces; without a list the fallback.
static void writePathList(IDMLPreferenceWriter *writer, const char *name, const VKArray *paths,
                          uint32_t escape, const char *fallback) {
  // A missing list and an empty one differ: the first gives the fallback, the second runs through
  // the loop below without adding anything and gives an empty value.
  if (paths == nullptr) {
    writer->writeAttribute(name, fallback != nullptr ? fallback : "");
    return;
  }
  std::string value;
  for (int64_t index = 0; index < paths->count(); ++index) {
    if (index > 0) value += ' ';
    auto *path = dynamic_cast<VKString *>(paths->objectAtIndex(index));
    if (path != nullptr) value += VKEscapeIDMLString(path, escape);
  }
  writer->writeAttribute(name, value);
}

// The text of a text row as its style spells it.
static std::string textValue(const VKIDMLAttribute &row, VKString *text) {
  const std::string fallback = row.fallback != nullptr ? row.fallback : "";
  switch (row.variant) {
    // The test is on the escaped text, so a string that is present but empty also gets the
    // fallback.
    case kVKIDMLTextOrFallbackIfEmpty: {
      const std::string escaped = VKEscapeIDMLString(text, row.escape);
      return escaped.empty() ? fallback : escaped;
    }
    // Only a null text gets the fallback here; an empty string stays empty.
    case kVKIDMLTextOrFallbackIfAbsent:
      return text != nullptr ? VKEscapeIDMLString(text, row.escape) : fallback;
    case kVKIDMLTextStyleName: {
      const std::string escaped = VKEscapeIDMLName(text, row.escape);
      // The fallback needs both an empty result and a null text, so a style name stored as an
      // empty string is kept as it is.
      return escaped.empty() && text == nullptr ? fallback : escaped;
    }
    default:
      return VKEscapeIDMLString(text, row.escape);
  }
}

// Writes the record's value of one row.
void IDMLWriteAttributeRow(IDMLPreferenceWriter *writer, const VKIDMLAttribute &row,
                           const void *record) {
  switch (row.kind) {
    case VKIDMLAttributeKind::kNumber: {
      double value = row.field.get(record);
      // The row's own adjustment comes before the scaling, so it works on the stored unit: 0.75
      // without an adjustment is written as 75.
      if (row.written != nullptr) value = row.written(value);
      writer->writeNumberAttribute(
          row.name, row.conversion == kVKIDMLConvertPercentage ? value * 100.0 : value);
      break;
    }
    case VKIDMLAttributeKind::kInteger:
      writer->writeIntAttribute(row.name, static_cast<int32_t>(row.field.get(record)));
      break;
    case VKIDMLAttributeKind::kEnumeration: {
      auto value = static_cast<int32_t>(row.field.get(record));
      // The resolution is turned into its index first, since the table is looked up by index; the
      // row's adjustment then sees that index.
      if (row.conversion == kVKIDMLConvertImageResolution) value = VKImageResolutionIndex(value);
      if (row.written != nullptr) value = static_cast<int32_t>(row.written(value));
      writer->writeEnumAttribute(row.name, row.table, value);
      break;
    }
    case VKIDMLAttributeKind::kBoolean:
      writer->writeBoolAttribute(row.name, row.field.get(record) != 0);
      break;
    case VKIDMLAttributeKind::kBit:
      // Unlike kBoolean, where a nonzero field means true, the row takes part in the decision,
      // because several flags can share one field.
      writer->writeBoolAttribute(row.name, VKIDMLBitSet(row, row.field.get(record)));
      break;
    case VKIDMLAttributeKind::kText:
      writer->writeAttribute(row.name, textValue(row, row.field.textValue(record)));
      break;
    case VKIDMLAttributeKind::kPathList:
      writePathList(writer, row.name, row.field.listValue(record), row.escape, row.fallback);
      break;
    case VKIDMLAttributeKind::kConstant:
      // The record is not read; the text stands in the row itself.
      writer->writeAttribute(row.name, row.fallback != nullptr ? row.fallback : "");
      break;
    case VKIDMLAttributeKind::kColor:
      writer->writeAttribute(row.name, writer->swatchWriter.colorReferenceName(
                                           static_cast<int32_t>(row.field.get(record))));
      break;
    case VKIDMLAttributeKind::kPoint: {
      // The field must hold two doubles in a row, as both are read through this pointer.
      const double *point = row.field.values(record);
      writer->writePointAttribute(row.name, point[0], point[1]);
      break;
    }
  }
}

void IDMLWriteAttributeRows(IDMLPreferenceWriter *writer,
                            const std::vector<const VKIDMLAttribute *> &rows, const void *record) {
  for (const VKIDMLAttribute *row : rows) IDMLWriteAttributeRow(writer, *row, record);
}
