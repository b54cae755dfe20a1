#pragma once

// Writes attribute dictionaries through an element's schema list and answers
// the reference names of values (languages, numbering formats, stroke styles,
// styles, composition tables, numbering lists, topics, tags) that every part
// writes, with the font and swatch names of the font and swatch writers.

#include <array>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/foundation/containers/VKObject.h"
#include "engine/idml_writer/output/IDMLKeptMemory.h"
#include "engine/idml_writer/output/IDMLPartWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"

class IDMLFontWriter;
class IDMLSwatchWriter;
class VKData;
class VKStyle;
class VKTopic;
class VKTopicStr;
class VKXMLTag;
struct VKAttributeValue;
struct VKIDMLSchemaEntry;

// The element of a custom stroke style kind ("DashedStrokeStyle",
// "DottedStrokeStyle", "StripedStrokeStyle"); null for any other kind.
const char *VKCustomStrokeStyleElement(int32_t kind);
// The first text of an index topic (its Self, name, sort order and level);
// null for none.
const VKTopicStr *VKIDMLTopicText(const VKTopic *topic);
// Whether the list of int32 values holds the key. A null list holds every
// key (a reader that keeps no list keeps everything); an empty one none.
bool VKIntListContains(const VKData *list, int32_t key);

class IDMLValueWriter : public IDMLPartWriter {
 public:
  IDMLValueWriter(IDMLWriterContext &context, IDMLFontWriter &fonts, IDMLSwatchWriter &swatches)
      : IDMLPartWriter(context), fontWriter(fonts), swatchWriter(swatches) {}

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
  // The style an applied reference ("TableStyle/…") names. A package's
  // reader keeps the reference as the style's Self spells it, groups joined
  // by "%3a", with a leading "$ID/" moved into the name's built-in tag; the
  // InDesign reader keeps the style's own name and tag. Groups joined by ":"
  // match too, and last the innermost name against a style's own name.
  const VKStyle *styleNamed(const VKBinaryDict *styles, VKString *applied,
                            const std::string &prefix);
  // The Mac OS region code of the application's locale; -1 while unknown.
  int32_t applicationRegionCode();
  // The composition set of a kinsoku or mojikumi table id; -1 for a custom
  // mojikumi table, referenced by name.
  int32_t kinsokuSetCode(int32_t code);
  int32_t mojikumiSetCode(int32_t code);
  // The object reference of a custom mojikumi table ("MojikumiTable/" and
  // its name); empty when the table or its name is missing.
  std::string mojikumiTableReference(int32_t code);
  std::string numberingListName(int32_t listID);
  // The escaped Self of the first topic of any index whose id is key;
  // empty when none has it. This is a page reference's topic name
  // (pageReferenceTopicName): the model keeps no page-reference list per
  // topic text, so the topic's first text names it.
  std::string topicSelfForKey(int32_t key);
  // The tag with the id in the document's tag list; null for 0 or none.
  const VKXMLTag *findXMLTag(int32_t tagID);
  // A nested, line or GREP style list (a VKArray of its items) or the
  // OpenType feature pairs (a VKData of tag and value) as a typed list
  // element at the current depth; an empty list writes nothing.
  int32_t writeStyleListProperty(VKObject *list, const char *name, int32_t valueType);
  // "CharacterStyle/" and the style's reference name, or the reference of
  // no character style for 0 or without character styles.
  std::string characterStyleReference(int32_t styleID);
  // Starts or ends keeping the bytes writeSchemaAttributes writes for each
  // value (for a caller during which the document does not change); both
  // drop what was kept.
  void keepValueBytes(bool keep);
  // @@MEMBERS@@

  IDMLFontWriter &fontWriter;
  IDMLSwatchWriter &swatchWriter;

 private:
  // languageName's text, kept until the writer goes.
  std::string_view keptLanguageName(int32_t language);
  // languageName's answers by the stored name: every range of a book names
  // its language, and escaping the name again each time cost more than the
  // rest of the range's attributes.
  VKIDMLKeptNames languageNames_;
  // writeSchemaAttributes's schema entries by list and key, a slot for each
  // pair whose hash picks it: every range of a book looks up the same few
  // keys, and each look-up is otherwise a search of the schema table. Only
  // the table's own lists are kept here: they never change. A book's ranges
  // use a few hundred pairs; with this many slots few of them share one (at
  // 512, a fifth of the look-ups found the slot taken by another pair).
  struct SchemaEntrySlot {
    const VKIDMLSchemaEntry *schema = nullptr;  // null in an empty slot
    const VKIDMLSchemaEntry *entry = nullptr;   // null for a key the list lacks
    int32_t key = 0;
    uint32_t passes = 0;  // where the entry's values are written (schemaEntryPasses)
  };
  static constexpr size_t kSchemaEntrySlots = 4096;
  std::array<SchemaEntrySlot, kSchemaEntrySlots> schemaEntries_{};
  // While kept, the bytes writeAttributeValue wrote for a value through an
  // entry at a depth, and how far they moved the depth: the ranges of a book
  // hold few values, each written again in range after range. A string or
  // other object value is known by the object, which is retained, so that
  // no other object takes its address.
  struct ValueKey {
    const VKIDMLSchemaEntry *entry;
    uint64_t words[3];  // the value's bytes
    int32_t depth;      // of a property's element; 0 for an XML attribute
    bool operator==(const ValueKey &) const = default;
  };
  struct ValueKeyHash {
    size_t operator()(const ValueKey &key) const;
  };
  struct ValueBytes {
    std::string_view bytes;  // in keptValueMemory_
    int32_t depthMoved = 0;
    VKRef<VKObject> object;
  };
  bool valueBytesKept_ = false;
  // The kept values' entries and bytes, dropped together.
  IDMLKeptMemory keptValueMemory_;
  std::pmr::unordered_map<ValueKey, ValueBytes, ValueKeyHash> valueBytes_{&keptValueMemory_};
  // Where a value's bytes are recorded before they are kept; its room stays
  // from value to value.
  std::string valueRecording_;
  bool valueRecordingInUse_ = false;
};
