/*
 * Turns typed values into XML attributes of the start tag being written. Text values end in
 * writeAttribute and numbers in writeNumberListAttribute; both start through beginAttribute and
 * close the quote themselves. writeEscapedAttribute escapes its text first, while the other text
 * methods hand on what they are given, so their callers pass text that is already fit for an
 * attribute. The calls belong between the begin of an element and the closing of its start tag.
 */
#include "engine/foundation/VKMatrix.h"
#include "engine/foundation/VKNumberFormat.h"
#include "engine/foundation/VKRect.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/VKEnumTables.h"
#include "engine/idml_writer/VKIDMLEscaping.h"

// Leaves the value's quote open: the caller writes the value and then the closing quote.
int32_t IDMLWriter::beginAttribute(const char *name) {
  if (name == nullptr) return 0;
  writeChar(' ');
  writeString(name);
  writeString("=\"");
  return 0;
}

int32_t IDMLWriter::writeAttribute(const char *name, const char *value) {
  // Without a name the bare value goes out, with no space and no quotes.
  if (name == nullptr) {
    writeString(value);
    return 0;
  }
  beginAttribute(name);
  writeString(value);
  writeChar('"');
  return 0;
}

int32_t IDMLWriter::writeAttribute(const char *name, const std::string &value) {
  return writeAttribute(name, value.c_str());
}

int32_t IDMLWriter::writeNameAttribute(const char *name, const char *value) {
  return writeAttribute(name, value);
}

int32_t IDMLWriter::writeStringAttribute(const char *name, const char *value) {
  return writeAttribute(name, value);
}

int32_t IDMLWriter::writeBuiltinNameAttribute(const char *name, const char *value) {
  // Tested first because building a std::string from a null pointer is undefined; null goes on
  // without the prefix.
  if (value == nullptr) return writeAttribute(name, value);
  return writeAttribute(name, kVKBuiltInNamePrefix + std::string(value));
}

int32_t IDMLWriter::writeEscapedAttribute(const char *name, VKString *value, uint32_t flags) {
  return writeAttribute(name, VKEscapeIDMLString(value, flags));
}

int32_t IDMLWriter::writeBoolAttribute(const char *name, int value) {
  return writeAttribute(name, value != 0 ? "true" : "false");
}

int32_t IDMLWriter::writeIntAttribute(const char *name, int32_t value) {
  char text[kVKNumberTextBufferSize];
  VKFormatInt(value, text);
  return writeAttribute(name, text);
}

int32_t IDMLWriter::writeIntegerAttribute(const char *name, int32_t value) {
  return writeIntAttribute(name, value);
}

int32_t IDMLWriter::writeNumberListAttribute(const char *name, const double *numbers,
                                             int32_t count) {
  // Null numbers drop the whole attribute, whereas a count of 0 still writes the name with an
  // empty value.
  if (numbers == nullptr) return 0;
  beginAttribute(name);
  for (int32_t index = 0; index < count; ++index) {
    if (index > 0) writeChar(' ');
    writeNumber(numbers[index]);
  }
  writeChar('"');
  return 0;
}

int32_t IDMLWriter::writeNumberAttribute(const char *name, double value) {
  return writeNumberListAttribute(name, &value, 1);
}

int32_t IDMLWriter::writePointAttribute(const char *name, double x, double y) {
  const double numbers[2] = {x, y};
  return writeNumberListAttribute(name, numbers, 2);
}

int32_t IDMLWriter::writeBoundsAttribute(const char *name, const VKRect *bounds) {
  // The order is top, left, bottom, right: a box at top 10 and left 20 that is 30 high and 40 wide
  // gives the numbers 10 20 40 60.
  const double numbers[4] = {bounds->top, bounds->left, bounds->bottom, bounds->right};
  return writeNumberListAttribute(name, numbers, 4);
}

int32_t IDMLWriter::writeTransformAttribute(const char *name, VKMatrix *matrix) {
  // Works on the caller's matrix itself, so writing an item may change the matrix stored in it.
  VKMatrixNormalize(matrix);
  const double numbers[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->tx, matrix->ty};
  return writeNumberListAttribute(name, numbers, 6);
}

int32_t IDMLWriter::writeObjectRefAttribute(const char *name, int32_t objectID) {
  return writeAttribute(name, makeObjectRef(objectID, "u"));
}

int32_t IDMLWriter::writeEnumAttribute(const char *name, int32_t table, int32_t value) {
  return writeAttribute(name, VKEnumValueName(table, value));
}
