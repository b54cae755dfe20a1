/*
 * Turns typed values into attributes on the shared output. Most methods only bring their value
 * into shape and then take one of three ways: general text goes through writeAttribute, the
 * writers' own words and digits through writeMarkupAttribute, and numbers through
 * writeNumberListAttribute. writeAttribute also keeps Self values unique, using
 * context.writtenSelves and the inXMLStructureElement flag that beginElement sets, so an element
 * has to be begun before its Self is written.
 */
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/idml_writer/output/IDMLMarkupWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"

namespace {

// The name must not be null; callers test that first. The first-letter test spares most names the
// string comparison.
bool isSelf(const char *name) { return name[0] == 'S' && std::strcmp(name, "Self") == 0; }

// An attribute whose value is markup of the writers' own (an enumeration
// name, "true" or "false", digits): nothing of it to clean. A bare value
// and a Self take writeAttribute's way.
int32_t writeMarkupAttribute(IDMLMarkupWriter *writer, const char *name, const char *value) {
  if (name == nullptr || isSelf(name)) return writer->writeAttribute(name, value);
  // A null value becomes an empty view, because a string_view must not be built from a null
  // pointer.
  writer->output.writeAttributeMarkup(
      name, value != nullptr ? std::string_view(value) : std::string_view());
  return 0;
}

}  // namespace

// Leaves the quote open: the caller writes the value and then the closing quote, as
// writeEscapedAttribute does.
int32_t IDMLMarkupWriter::beginAttribute(const char *name) {
  if (name == nullptr) return 0;
  writeChar(' ');
  writeString(name);
  writeString("=\"");
  return 0;
}

int32_t IDMLMarkupWriter::writeAttribute(const char *name, const char *value) {
  if (name == nullptr) {
    writeString(value);
    return 0;
  }
  // A package whose elements share a Self is refused by its readers: a Self
  // met again (a source can give two items one id) is written as the first
  // free "value_2", "value_3", ..., which the loop's insert also claims.
  if (isSelf(name) && value != nullptr && !context.inXMLStructureElement &&
      !context.writtenSelves.insert(value)) {
    // Keeps the first non-empty value met twice; later repeats leave it alone.
    if (context.duplicateSelf.empty()) context.duplicateSelf = value;
    std::string unique;
    // With "u1a" and "u1a_2" already written, another "u1a" fails on "u1a_2" and goes out as
    // "u1a_3". That name is now claimed too, so a later item whose own Self is "u1a_3" becomes
    // "u1a_3_2".
    for (int64_t copy = 2;; ++copy) {
      unique = std::string(value) + "_" + std::to_string(copy);
      if (context.writtenSelves.insert(unique)) break;
    }
    // Goes straight to the output: the new value is already claimed, so a second pass through
    // writeAttribute would take it for a repeat.
    output.writeAttributeText(name, unique);
    return 0;
  }
  output.writeAttributeText(name, value != nullptr ? std::string_view(value) : std::string_view());
  return 0;
}

int32_t IDMLMarkupWriter::writeAttribute(const char *name, const std::string &value) {
  // The pointer overload holds the Self check. It reads up to the first 0 byte, so anything after
  // one in the string is not written.
  return writeAttribute(name, value.c_str());
}

int32_t IDMLMarkupWriter::writeAttribute(const char *name, std::string_view value) {
  // A bare value and a Self (which may be made unique) take the general way.
  if (name == nullptr || isSelf(name)) {
    // The copy supplies the closing 0 byte that the pointer overload relies on and a view need not
    // have.
    return writeAttribute(name, std::string(value));
  }
  output.writeAttributeText(name, value);
  return 0;
}

int32_t IDMLMarkupWriter::writeNameAttribute(const char *name, const char *value) {
  return writeAttribute(name, value);
}

int32_t IDMLMarkupWriter::writeStringAttribute(const char *name, const char *value) {
  return writeAttribute(name, value);
}

int32_t IDMLMarkupWriter::writeBuiltinNameAttribute(const char *name, const char *value) {
  // A null value gets no prefix, so the attribute is written empty instead of as a lone "$ID/".
  if (value == nullptr) return writeAttribute(name, value);
  return writeAttribute(name, kVKBuiltInNamePrefix + std::string(value));
}

// The escaped text goes directly between the quotes, without passing writeAttribute, so a value
// written here is not entered in writtenSelves.
int32_t IDMLMarkupWriter::writeEscapedAttribute(const char *name, VKString *value, uint32_t flags) {
  if (name == nullptr) {
    output.writeEscaped(value, flags);
    return 0;
  }
  beginAttribute(name);
  output.writeEscaped(value, flags);
  writeChar('"');
  return 0;
}

int32_t IDMLMarkupWriter::writeBoolAttribute(const char *name, int value) {
  return writeMarkupAttribute(this, name, value != 0 ? "true" : "false");
}

int32_t IDMLMarkupWriter::writeIntAttribute(const char *name, int32_t value) {
  char text[kVKNumberTextBufferSize];
  VKFormatInt(value, text);
  return writeMarkupAttribute(this, name, text);
}

int32_t IDMLMarkupWriter::writeIntegerAttribute(const char *name, int32_t value) {
  return writeIntAttribute(name, value);
}

// numbers must hold at least count values.
int32_t IDMLMarkupWriter::writeNumberListAttribute(const char *name, const double *numbers,
                                                   int32_t count) {
  if (numbers == nullptr) return 0;
  output.writeNumberListText(name, numbers, count);
  return 0;
}

int32_t IDMLMarkupWriter::writeNumberAttribute(const char *name, double value) {
  return writeNumberListAttribute(name, &value, 1);
}

int32_t IDMLMarkupWriter::writePointAttribute(const char *name, double x, double y) {
  const double numbers[2] = {x, y};
  return writeNumberListAttribute(name, numbers, 2);
}

int32_t IDMLMarkupWriter::writeBoundsAttribute(const char *name, const VKRect *bounds) {
  // Vertical comes before horizontal here, unlike in writeRectElement: left 10, top 20, right 110
  // and bottom 70 give the order 20, 10, 70, 110.
  const double numbers[4] = {bounds->top, bounds->left, bounds->bottom, bounds->right};
  return writeNumberListAttribute(name, numbers, 4);
}

// The element closes itself, so no endElement may follow.
int32_t IDMLMarkupWriter::writeRectElement(const char *name, const VKRect &rect) {
  beginElement(name);
  writeNumberAttribute("Left", rect.left);
  writeNumberAttribute("Top", rect.top);
  writeNumberAttribute("Right", rect.right);
  writeNumberAttribute("Bottom", rect.bottom);
  return closeTag(true);
}

int32_t IDMLMarkupWriter::writeTransformAttribute(const char *name, VKMatrix *matrix) {
  // Has to run before the numbers are copied, or a matrix of six zeros would be written as it
  // stands.
  VKMatrixNormalize(matrix);
  const double numbers[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->tx, matrix->ty};
  return writeNumberListAttribute(name, numbers, 6);
}

// An id of 0 draws a fresh one from the document on each call, so two calls with 0 do not refer to
// the same object. Without document data it stays 0 and gives "u0".
int32_t IDMLMarkupWriter::writeObjectRefAttribute(const char *name, int32_t objectID) {
  // makeObjectRef's text, put together on the stack.
  if (objectID == 0 && documentData) objectID = VKNextObjectID(documentData);
  // The extra byte makes room for the "u" in front of the digits. Id 26 gives "u1a"; a negative id
  // is written as its unsigned bits, so -1 gives "uffffffff".
  char text[kVKNumberTextBufferSize + 1] = {'u'};
  VKFormatHex(static_cast<uint32_t>(objectID), text + 1);
  return writeAttribute(name, text);
}

int32_t IDMLMarkupWriter::writeEnumAttribute(const char *name, int32_t table, int32_t value) {
  return writeMarkupAttribute(this, name, VKEnumValueName(table, value));
}

namespace {

// The number of id, else of fallbackID (0: none); false when neither is set.
bool numberOrFallback(const VKBinaryDict *attributes, int32_t id, int32_t fallbackID,
                      double *number) {
  // Presence is judged by the returned pointer, not by the number, so a stored 0 under id still
  // wins over the fallback.
  return VKGetAttribute(attributes, id, number) != nullptr ||
         (fallbackID != 0 && VKGetAttribute(attributes, fallbackID, number) != nullptr);
}

}  // namespace

int32_t IDMLMarkupWriter::writeNumberOrZeroAttribute(const char *name,
                                                     const VKBinaryDict *attributes, int32_t id) {
  // This starting value is what gets written when the attribute is absent.
  double number = 0;
  VKGetAttribute(attributes, id, &number);
  return writeNumberAttribute(name, number);
}

int32_t IDMLMarkupWriter::writePointOrZeroAttribute(const char *name,
                                                    const VKBinaryDict *attributes, int32_t id) {
  // The record itself is needed, not just one number: x is in its value and y in its second.
  const VKAttributeValue *value = VKGetAttribute(attributes, id, nullptr);
  const bool point = value != nullptr && value->type == kVKAttributeTypePoint;
  return writePointAttribute(name, point ? value->value.real : 0, point ? value->second.real : 0);
}

int32_t IDMLMarkupWriter::writeCornerOptionAttribute(const char *name,
                                                     const VKBinaryDict *attributes, int32_t id,
                                                     int32_t fallbackID) {
  double number = 0;
  // Unlike the OrZero methods, an absent option leaves the attribute out altogether.
  if (!numberOrFallback(attributes, id, fallbackID, &number)) return 0;
  // The stored number is cut to a whole one, so 2.9 counts as 2, and normalised before its name is
  // looked up.
  return writeEnumAttribute(name, vkIDMLEnumTable::kCornerOptions,
                            VKNormalizeCornerOption(static_cast<int32_t>(number)));
}

int32_t IDMLMarkupWriter::writeCornerRadiusAttribute(const char *name,
                                                     const VKBinaryDict *attributes, int32_t id,
                                                     int32_t fallbackID) {
  double number = 0;
  // A radius that is set to 0 is still written; only a missing one is left out.
  if (!numberOrFallback(attributes, id, fallbackID, &number)) return 0;
  return writeNumberAttribute(name, number);
}
