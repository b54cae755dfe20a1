#pragma once

// Writes attribute dictionaries through an element's schema list and answers
// the reference names of values (languages, numbering formats, stroke styles,
// styles) that every part writes. Touches the shared context only.

#include <cstdint>
#include <string>

#include "engine/idml_writer/output/IDMLPartWriter.h"

struct VKAttributeValue;
struct VKIDMLSchemaEntry;

// The element of a custom stroke style kind ("DashedStrokeStyle",
// "DottedStrokeStyle", "StripedStrokeStyle"); null for any other kind.
const char *VKCustomStrokeStyleElement(int32_t kind);

class IDMLValueWriter : public IDMLPartWriter {
 public:
  explicit IDMLValueWriter(IDMLWriterContext &context) : IDMLPartWriter(context) {}

  // Attribute dictionaries written through an element's schema list: the
  // XML attributes while its start tag is open (properties false), its typed
  // Properties children otherwise. Each gives 0.
  int32_t writeSchemaAttributes(const VKBinaryDict *attributes, const VKIDMLSchemaEntry *schema,
                                bool properties);
  int32_t writeAttributeValue(const VKAttributeValue *value, const VKIDMLSchemaEntry *entry,
                              int32_t valueType);
  const VKAttributeValue *attributeForID(const VKBinaryDict *attributes, int32_t attributeID);
  std::string languageName(int32_t language);
  std::string numberingFormatName(int32_t formatID);
  std::string strokeStyleName(int32_t strokeTypeID, int32_t customStyleID);
  // The reference name of a style in its groups: group names joined by
  // "%3a" for non-zero flags, by ":" for 0.
  std::string styleReferenceName(const VKBinaryDict *styles, int32_t styleID, uint32_t flags);
  VKObject *styleEntryForID(const VKBinaryDict *styles, int32_t styleID);
  // The first entry, in storage order, whose reference name built with the
  // flags is exactly the text; null when none.
  VKObject *findStyleByReferenceName(const VKBinaryDict *styles, const char *name, uint32_t flags);
  // A nested, line or GREP style list (a VKArray of its items) or the
  // OpenType feature pairs (a VKData of tag and value) as a typed list
  // element at the current depth; an empty list writes nothing.
  int32_t writeStyleListProperty(VKObject *list, const char *name, int32_t valueType);
  // "CharacterStyle/" and the style's reference name, or the reference of
  // no character style for 0 or without character styles.
  std::string characterStyleReference(int32_t styleID);
  // @@MEMBERS@@
};
