#pragma once

// Writing a record's attributes from its attribute table: every row the
// target version gets, each spelled as its kind says (the settings elements
// of Preferences.xml write every attribute, whatever its value).

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/model/VKIDMLAttributeTable.h"

class IDMLPreferenceWriter;

// The rows of a table that a target version gets.
class IDMLWriterTableRows {
 public:
  IDMLWriterTableRows(const VKIDMLAttributeTable &table, int32_t version);
  const std::vector<const VKIDMLAttribute *> &inTableOrder() const { return rows_; }
  // The rows named in order; a name without a row is skipped.
  std::vector<const VKIDMLAttribute *> inOrder(std::initializer_list<const char *> order) const;

 private:
  std::vector<const VKIDMLAttribute *> rows_;
};

// Writes the record's value of one row as an attribute of the open element.
void IDMLWriteAttributeRow(IDMLPreferenceWriter *writer, const VKIDMLAttribute &row,
                           const void *record);
// Writes the rows in turn.
void IDMLWriteAttributeRows(IDMLPreferenceWriter *writer,
                            const std::vector<const VKIDMLAttribute *> &rows, const void *record);
