#pragma once

// The base of every part writer of an IDML package: the markup primitives
// (IDMLMarkupWriter) and the typed children of Properties elements, colour
// lists, labels and Base64 data written with them. A part writer touches the
// shared context (IDMLWriterContext) and its own fields, and calls only the
// parts it is handed when it is made, all made before it (the conductor,
// IDMLWriter, makes them in that order), so no part calls back into one that
// calls it.

#include <cstdint>

#include "engine/idml_writer/output/IDMLMarkupWriter.h"

class VKArray;
class VKData;
class VKObject;
struct VKRect;

class IDMLPartWriter : public IDMLMarkupWriter {
 public:
  explicit IDMLPartWriter(IDMLWriterContext &context);
  IDMLPartWriter(const IDMLPartWriter &) = delete;
  IDMLPartWriter &operator=(const IDMLPartWriter &) = delete;

  // Typed children of a Properties element; each ends with a line break.
  int32_t writeLongProperty(const char *name, int32_t value);
  int32_t writeEnumProperty(const char *name, int32_t table, int32_t value);
  int32_t writeFileProperty(const char *name, const char *text);
  int32_t writeObjectProperty(const char *name, const char *text);
  int32_t writeStringProperty(const char *name, const char *text, bool builtIn);
  int32_t writeUnitProperty(const char *name, double value);
  int32_t writeUnitListProperty(const char *name, const VKRect *bounds);
  // A paragraph's tab stops (VKTabStopRec elements) as a "TabList" list of
  // records at the current depth; null or no stops write the list empty.
  int32_t writeTabListProperty(const VKData *tabs);
  // A user-interface colour: its enumeration name or, for an added stock
  // colour, its red, green and blue.
  int32_t writeColorProperty(const char *name, int32_t colorID);
  // Base64 text of the bytes as CDATA element content or as an attribute
  // value after "name=" (the caller writes the space before it).
  int32_t writeBase64Data(const char *name, const void *bytes, int64_t count, bool asCDATA);
  int32_t writeColorList(const char *name, const VKObject *stockColor);
  // A Label of KeyValuePairs (VKKeyValue elements), inside Properties when
  // wrapped; nothing for a null or empty list.
  int32_t writeLabel(const VKArray *keyValues, bool wrapped);

 protected:
  ~IDMLPartWriter() = default;
};
