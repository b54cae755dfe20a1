#pragma once

// The markup primitives of the IDML part writers (IDMLPartWriter builds on
// them): bytes, attributes, elements and object references, written through
// the shared context's IDMLOutput at its depth. document, documentData,
// targetVersion, output and depth below are the context's fields under their
// short names.
//
// The primitives do not escape: a value handed to them must already be XML
// text (VKEscapeIDMLString, VKEscapeIDMLName). Only writeEscapedAttribute
// escapes by itself. No control byte other than tab, line feed and carriage
// return ever reaches an entry.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/idml_writer/IDMLWriterContext.h"

class VKBinaryDict;
class VKString;
struct VKMatrix;
struct VKRect;

class IDMLMarkupWriter {
 public:
  explicit IDMLMarkupWriter(IDMLWriterContext &context);
  IDMLMarkupWriter(const IDMLMarkupWriter &) = delete;
  IDMLMarkupWriter &operator=(const IDMLMarkupWriter &) = delete;

  IDMLWriterContext &context;
  vkReader::VKDocument *&document;
  VKDocumentDataRec *&documentData;
  int32_t &targetVersion;
  IDMLOutput &output;
  int32_t &depth;

  // Byte level. The status of writeChar, writeString, writeBlock, flush,
  // writeNumber and indent: kIDMLStatusCannotCreate without an entry stream,
  // otherwise 0 or the stream's failure.
  int32_t writeChar(uint8_t byte);
  // Stops at the first failure; null writes nothing.
  int32_t writeString(const char *text);
  int32_t writeString(const std::string &text);
  // Every byte through writeChar whatever each gives.
  int32_t writeBytes(const void *bytes, int64_t count);
  // Flushes, then hands the bytes over in one write with control bytes
  // turned into spaces; the caller's bytes are not changed.
  int32_t writeBlock(const void *bytes, int64_t count);
  // Hands the buffered bytes to the stream; the sticky failure of the entry
  // when one happened.
  int32_t flush();
  int32_t writeNumber(double value);
  // Attributes: a space, the name, "=" and the value in double quotes.
  // Each gives 0.
  int32_t beginAttribute(const char *name);
  // A null name writes the bare value; a null value an empty one.
  int32_t writeAttribute(const char *name, const char *value);
  int32_t writeAttribute(const char *name, const std::string &value);
  // A value of known length, with no 0 byte in it.
  int32_t writeAttribute(const char *name, std::string_view value);
  int32_t writeNameAttribute(const char *name, const char *value);
  int32_t writeStringAttribute(const char *name, const char *value);
  // "$ID/" in front of a non-null value.
  int32_t writeBuiltinNameAttribute(const char *name, const char *value);
  // The string escaped with the flags (VKEscapeIDMLString).
  int32_t writeEscapedAttribute(const char *name, VKString *value, uint32_t flags);
  int32_t writeBoolAttribute(const char *name, int value);
  int32_t writeIntAttribute(const char *name, int32_t value);
  int32_t writeIntegerAttribute(const char *name, int32_t value);
  // Numbers separated by one space; nothing at all for null numbers.
  int32_t writeNumberListAttribute(const char *name, const double *numbers, int32_t count);
  int32_t writeNumberAttribute(const char *name, double value);
  int32_t writePointAttribute(const char *name, double x, double y);
  // The four numbers in the record's order.
  int32_t writeBoundsAttribute(const char *name, const VKRect *bounds);
  // An empty element with the rectangle's Left, Top, Right and Bottom
  // (PathBoundingBox, GraphicBounds).
  int32_t writeRectElement(const char *name, const VKRect &rect);
  // Normalises the caller's matrix first (six zeros become the identity).
  int32_t writeTransformAttribute(const char *name, VKMatrix *matrix);
  int32_t writeObjectRefAttribute(const char *name, int32_t objectID);
  // An unknown table or value still writes the attribute, empty.
  int32_t writeEnumAttribute(const char *name, int32_t table, int32_t value);
  // Attributes from an attribute dictionary: the number (0 when absent); the
  // point (0 0 when absent or not a point); a corner option or radius from
  // id, else from fallbackID (0: none), nothing when neither is present.
  int32_t writeNumberOrZeroAttribute(const char *name, const VKBinaryDict *attributes, int32_t id);
  int32_t writePointOrZeroAttribute(const char *name, const VKBinaryDict *attributes, int32_t id);
  int32_t writeCornerOptionAttribute(const char *name, const VKBinaryDict *attributes, int32_t id,
                                     int32_t fallbackID);
  int32_t writeCornerRadiusAttribute(const char *name, const VKBinaryDict *attributes, int32_t id,
                                     int32_t fallbackID);
  // Elements.
  // Sets depth to level and writes that many tabs.
  int32_t indent(int32_t level);
  int32_t beginElement(const char *name);
  // ">" or " />", and a line break.
  int32_t closeTag(bool selfClosing);
  int32_t writeSpaceBeforeSelfClose();
  int32_t endElement(const char *name);
  int32_t beginProperties();
  int32_t endProperties();
  int32_t beginPackageElement(const char *name);
  // No line break: the last byte of a part is ">".
  int32_t endPackageElement(const char *name);
  // Decimal below 16, lower-case hexadecimal from 16 on.
  int32_t writeACEInstruction(int32_t code);
  int32_t writeXMLDeclaration();
  int32_t writePackageNamespace();
  // prefix + the id in lower-case hexadecimal. With a non-empty prefix an id
  // of 0 is replaced by a fresh object id of the document.
  std::string makeObjectRef(int32_t objectID, const char *prefix);
  int32_t writeObjectRef(int32_t objectID);
  // The id in a built-in object-id slot; an empty slot alone receives a
  // fresh id, so ids already written stay as they are.
  int32_t builtInObjectID(int slot);
  // The packaging namespace and the DOMVersion attribute of a root element.
  int32_t writeNamespaceAndDOMVersion();
  // @@MEMBERS@@

  // Bytes written once and written again as they are, with the depth they
  // leave.
  using RecordedBytes = std::pair<std::string, int32_t>;
  // Writes the bytes kept under key, else what write() writes, kept under
  // key with the depth it leaves.
  template <typename Map, typename Write>
  void writeRecordedOnce(Map &kept, const typename Map::key_type &key, Write write) {
    auto [found, added] = kept.try_emplace(key);
    if (added) {
      {
        IDMLOutput::Recording recording(output, found->second.first);
        write();
      }
      found->second.second = depth;
    } else {
      output.writeRecorded(found->second.first);
      depth = found->second.second;
    }
  }

 protected:
  ~IDMLMarkupWriter() = default;
};
