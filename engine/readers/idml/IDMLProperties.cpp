// Properties blocks: the typed values IDML keeps in a "Properties" child of
// an element, read into a dictionary of VKProperty records.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/readers/idml/IDMLElementReader.h"

namespace vkReader {

namespace {

// Finds the number for a "type" word by exact, case-sensitive comparison: "unit" gives 11, "list"
// 13. A word that no row holds, the empty one included, gives 0, so 0 has to stay out of the
// table.
int32_t typeCode(const std::string &word) {
  struct Row {
    const char *word;
    int32_t code;
  };
  static const Row kRows[] = {
      {"boolean", 1}, {"string", 2},  {"short", 3}, {"long", 4},    {"longlong", 5},
      {"double", 6},  {"object", 7},  {"date", 8},  {"file", 9},    {"enumeration", 10},
      {"unit", 11},   {"binary", 12}, {"list", 13}, {"record", 14},
  };
  for (const Row &row : kRows) {
    if (word == row.word) return row.code;
  }
  return 0;
}

// The length comes from the std::string and not from a terminator. Callers wrap the result in
// VKRef::adopt, which takes over the reference made here.
VKString *newString(const std::string &text) {
  return new VKString(text.data(), static_cast<int64_t>(text.size()));
}

// The key is the number of records already held, so the third record gets key 2. Reading order is
// kept, and two properties with the same name stay separate instead of one replacing the other.
void addRecord(VKBinaryDict *block, VKProperty *record) {
  block->setObjectForKey(record, static_cast<int32_t>(block->count()), 0, 0);
}

}  // namespace

// Reads properties until "/Properties" (0), until nextItem gives -1 for elementName (-1), or until
// a nested read asks to stop. The dictionary goes out through block before any parsing, so the
// caller owns it and must release it whatever the result, -3 included. With a null block the input
// is still consumed and the records are released here.
int32_t IDMLElementReader::readProperties(const char *elementName, VKBinaryDict **block) {
  auto *records = new VKBinaryDict();
  if (block != nullptr) {
    *block = records;
  }
  // A refused enterElement returns before leaveElement; past this point every way out goes through
  // the single leaveElement call at the end, so the two stay paired.
  if (!enterElement()) {
    if (block == nullptr) records->release();
    return -3;
  }
  int32_t result = 0;
  readToken(kTokenName);
  // The flag lets the first pass skip nextItem, because the token that opens the CDATA section has
  // already been read.
  bool cdataFirst = tokenText() == "<!";
  while (result == 0) {
    if (!cdataFirst) {
      const int32_t item = nextItem(elementName);
      if (item == -1) {
        result = -1;
        break;
      }
      if (item == 1) continue;
      if (tokenText() == "/Properties") {
        readToken(kTokenName);
        break;
      }
      // Stray end tags make no record; the token after them is fetched and the loop goes on.
      if (!tokenText().empty() && tokenText()[0] == '/') {
        readToken(kTokenName);
        continue;
      }
    }
    // The record joins the dictionary before it is filled. A property whose text is given up on
    // below therefore stays in the block with a name and no value, and code that walks the block
    // has to test for that.
    auto record = VKRef<VKProperty>::adopt(new VKProperty());
    addRecord(records, record.get());
    VKPropertyRec &fields = record->record;
    if (cdataFirst) {
      // A block that opens with CDATA keeps the section's text, as a
      // "Contents" CDATA does: the "<!" that starts it carries nothing.
      cdataFirst = false;
      fields.valueKind = kVKPropertyValueKindText;
      fields.Name = VKRef<VKString>::adopt(new VKString(kVKPropertyTextName));
      fields.value = VKRef<VKString>::adopt(readCDataText());
      continue;
    }
    fields.Name = VKRef<VKString>::adopt(newString(tokenText()));
    // A copy is needed: the next readToken replaces the token, and the name is used again to
    // recognise the end tag.
    const std::string name = tokenText();
    readToken(kTokenName);
    if (name == "Contents") {
      if (tokenText() == ">") {
        readToken(kTokenName);
        if (tokenText() == "<!") {
          fields.valueKind = kVKPropertyValueKindText;
          fields.value = VKRef<VKString>::adopt(readCDataText());
        } else {
          skipLine();
          continue;
        }
      } else if (tokenText() == "type") {
        result = readPropertyType(record.get());
      } else {
        skipLine();
        continue;
      }
    } else if (tokenText() == "type") {
      result = readPropertyType(record.get());
    } else {
      // The attribute reader consumes its own closing tokens, so the end tag step below is left to
      // typed values and "Contents".
      result = readXMLElementAttributes(record.get());
      continue;
    }
    // After a value: its end tag.
    readToken(kTokenName);
    if (tokenIsEndTag(name.c_str())) {
      readToken(kTokenName);
      if (tokenText() == "/") readToken(kTokenName);
    }
  }
  leaveElement();
  if (block == nullptr) records->release();
  // A failure recorded anywhere during the block outranks the local result, so a nested problem
  // cannot come back as 0 or 1.
  return failureStatus() != 0 ? failureStatus() : result;
}

// Expects the current token to be the word "type". Simple values are kept as text whatever their
// kind: a boolean is stored as its characters with valueKind 1, and conversion is left to whoever
// applies the record. Returns 0 to let the caller's loop go on, 1 to end it, -3 on failure.
int32_t IDMLElementReader::readPropertyType(VKProperty *record) {
  readAttributeValue();
  VKPropertyRec &fields = record->record;
  fields.valueKind = typeCode(tokenText());
  if (tokenText() == "list" || tokenText() == "record") {
    // For a container, value holds the type word itself and the content goes to children.
    // readTabStopList depends on this when it compares value with "record".
    fields.value = VKRef<VKString>::adopt(newString(tokenText()));
    readToken(kTokenName);  // ">"
    if (tokenText() == "/") {
      // An empty list or record closed by "/>": no children, and the block
      // goes on.
      readToken(kTokenName);
      return 0;
    }
    VKBinaryDict *children = nullptr;
    const std::string name = fields.Name ? fields.Name->cString() : "";
    const int32_t result = readProperties(name.c_str(), &children);
    // readProperties hands out a dictionary even when it fails, so it is adopted before the result
    // is looked at; returning first would leak it.
    fields.children = VKRef<VKBinaryDict>::adopt(children);
    if (result == -3) return -3;
    // For a nested block -1 is the ordinary end, reached at the container's own name, and becomes
    // 0 so that the outer loop continues. A result of 0 means that "/Properties" was met inside,
    // which closes the outer block too; it becomes 1, and that 1 passes up through each enclosing
    // level.
    return result != -1 ? 1 : 0;
  }
  readElementText();
  fields.value = VKRef<VKString>::adopt(newString(tokenText()));
  return 0;
}

// Handles a property without a "type" word, marked by valueKind -1. If the token is ">" the
// content is read as a nested block, with the same result mapping as readPropertyType; otherwise
// the tokens are taken as name and value pairs.
int32_t IDMLElementReader::readXMLElementAttributes(VKProperty *record) {
  VKPropertyRec &fields = record->record;
  fields.valueKind = -1;
  const std::string name = fields.Name ? fields.Name->cString() : "";
  if (tokenText() == ">") {
    VKBinaryDict *children = nullptr;
    const int32_t result = readProperties(name.c_str(), &children);
    fields.children = VKRef<VKBinaryDict>::adopt(children);
    if (result == -3) return -3;
    return result != -1 ? 1 : 0;
  }
  // Each pass starts with an attribute name as the current token. The list ends at ">", at "/", at
  // the element's own end tag or at an empty token, which keeps truncated input from looping
  // forever.
  for (;;) {
    if (tokenText().empty()) return 0;
    addXMLAttribute(record);
    readToken(kTokenName);
    if (tokenText().empty() || tokenText() == ">") return 0;
    if (tokenText() == "/") {
      readToken(kTokenName);
      return 0;
    }
    if (tokenIsEndTag(name.c_str())) {
      readToken(kTokenName);
      if (tokenText() == "/") readToken(kTokenName);
      return 0;
    }
  }
}

int32_t IDMLElementReader::addXMLAttribute(VKProperty *record) {
  VKPropertyRec &fields = record->record;
  // The array is made with the first attribute, so a null attributes field means there were none;
  // applyPropertyBlock tests exactly that.
  if (!fields.attributes) fields.attributes = VKRef<VKArray>::adopt(new VKArray());
  auto attribute = VKRef<VKPropertyAttribute>::adopt(new VKPropertyAttribute());
  // The name has to be copied before readAttributeValue, which puts the value in the same token.
  attribute->record.name = VKRef<VKString>::adopt(newString(tokenText()));
  readAttributeValue();
  attribute->record.value = VKRef<VKString>::adopt(newString(tokenText()));
  fields.attributes->addObject(attribute.get());
  return 0;
}

// Turns the nested records of a tab stop list into a flat array of VKTabStopRec held by the
// attribute. Missing arguments or an empty list leave the attribute as it was. The reader's
// current token is overwritten on the way, so callers cannot count on it afterwards.
int32_t IDMLElementReader::readTabStopList(VKBinaryDict *dictionary, VKAttribute *attribute,
                                           VKProperty *record) {
  if (dictionary == nullptr || attribute == nullptr || record == nullptr ||
      !record->record.children)
    return 0;
  VKBinaryDict *children = record->record.children.get();
  const int64_t count = children->count();
  if (count == 0) return 0;
  auto *tabs = new VKData(static_cast<int64_t>(sizeof(VKTabStopRec)), count, 0, 64, true);
  // Nothing here releases tabs, so the reference from new passes to the attribute.
  attribute->attributeValue.type = kVKAttributeTypeObject;
  attribute->attributeValue.value.object = tabs;
  auto *stops = reinterpret_cast<VKTabStopRec *>(tabs->bytes());
  int64_t next = 0;
  for (int64_t index = 0; index < count && next < count; ++index) {
    auto *child = static_cast<VKProperty *>(children->objectAtIndex(index));
    if (child == nullptr || !child->record.Name ||
        !child->record.Name->isEqualToCString("ListItem") || !child->record.value ||
        !child->record.value->isEqualToCString("record") || !child->record.children) {
      continue;
    }
    // next advances for accepted children only, which packs the stops at the front: of 3 children
    // with the second one rejected, slots 0 and 2 of the source fill slots 0 and 1, while the
    // buffer keeps room for 3.
    VKTabStopRec &stop = stops[next++];
    VKBinaryDict *fields = child->record.children.get();
    for (int64_t position = 0; position < fields->count(); ++position) {
      auto *field = static_cast<VKProperty *>(fields->objectAtIndex(position));
      if (field == nullptr || !field->record.Name || !field->record.value) continue;
      // The stored text is put back as the current token because tokenAsEnum and tokenAsDouble
      // convert from there.
      setToken(field->record.value->cString());
      const VKString *fieldName = field->record.Name.get();
      if (fieldName->isEqualToCString("Alignment")) {
        stop.alignment = tokenAsEnum(vkIDMLEnumTable::kTabStopAlignment);
      } else if (fieldName->isEqualToCString("AlignmentCharacter")) {
        stop.alignmentCharacter = static_cast<uint8_t>(tokenText().empty() ? 0 : tokenText()[0]);
      } else if (fieldName->isEqualToCString("Leader")) {
        const size_t count8 = std::min<size_t>(tokenText().size(), kVKTabStopLeaderCapacity);
        // The cast to uint8_t matters where char is signed: byte 0xB7 has to widen to 183, not to
        // -73.
        for (size_t unit = 0; unit < count8; ++unit)
          stop.leader[unit] = static_cast<uint8_t>(tokenText()[unit]);
        stop.leaderCount = static_cast<int32_t>(count8);
      } else if (fieldName->isEqualToCString("Position")) {
        stop.position = tokenAsDouble();
      }
    }
  }
  return 0;
}

int32_t IDMLElementReader::applyProperties(VKBinaryDict *dictionary, const char *elementName,
                                           const VKIDMLSchemaEntry *entries) {
  VKBinaryDict *block = nullptr;
  const int32_t result = readProperties(elementName, &block);
  // A result of 1 still counts as a complete block; -1 and -3 discard what was read, so no half of
  // a block reaches the dictionary. The block is released either way.
  if (result != -1 && result != -3) applyPropertyBlock(dictionary, entries, block);
  VKReleaseAndNull(&block);
  return result;
}

void IDMLElementReader::applyPropertyBlock(VKBinaryDict *dictionary,
                                           const VKIDMLSchemaEntry *entries, VKBinaryDict *block) {
  if (block == nullptr) return;
  for (int64_t index = 0; index < block->count(); ++index) {
    auto *record = static_cast<VKProperty *>(block->objectAtIndex(index));
    if (record == nullptr || !record->record.Name) continue;
    // Records with neither a value nor attributes, such as those left by a skipped line, would set
    // nothing. Names that the schema does not list are passed over as well.
    if (!record->record.value && !record->record.attributes) continue;
    const VKIDMLSchemaEntry *entry =
        VKIDMLSchemaEntryByName(entries, record->record.Name->cString());
    if (entry == nullptr) continue;
    setToken(record->record.value ? record->record.value->cString() : "");
    setAttributeFromToken(dictionary, entry, record);
  }
}

// Goes through the element's items and builds a packet from the "Contents" text of its Properties
// blocks. A later "Contents" replaces an earlier one. The caller owns the result, which is null
// when no such text was found; a packet built before a -3 is still returned.
VKData *IDMLElementReader::readMetadataPacket(const char *elementName) {
  VKData *packet = nullptr;
  for (;;) {
    const int32_t item = nextItem(elementName);
    if (item == -1) break;
    if (item != 0 || tokenText() != "Properties") continue;
    VKBinaryDict *block = nullptr;
    const int32_t result = readProperties(elementName, &block);
    if (result != -1 && result != -3 && block != nullptr) {
      for (int64_t index = 0; index < block->count(); ++index) {
        auto *record = static_cast<VKProperty *>(block->objectAtIndex(index));
        if (record == nullptr || !record->record.Name || !record->record.value ||
            !record->record.Name->isEqualToCString("Contents")) {
          continue;
        }
        std::string text(record->record.value->cString(),
                         static_cast<size_t>(record->record.value->length()));
        // The first and last lines are cut off. "a\nb\nc\n" becomes "b\nc\n", and the search for
        // the last break starts at size - 2 so that the final newline does not count as a line of
        // its own, leaving "b\n". Text with no line between the two ends up empty and gives a
        // packet of 10 bytes.
        const size_t first = text.find('\n');
        text = first == std::string::npos ? std::string() : text.substr(first + 1);
        if (text.size() > 1) {
          const size_t last = text.rfind('\n', text.size() - 2);
          text = last == std::string::npos ? std::string() : text.substr(0, last + 1);
        } else {
          text.clear();
        }
        // 6 zero bytes, the length as a 32-bit little-endian integer, the text.
        VKReleaseAndNull(&packet);
        packet = new VKData(1, static_cast<int64_t>(10 + text.size()), 0, 64, true);
        uint8_t *bytes = packet->bytes();
        const uint32_t length = static_cast<uint32_t>(text.size());
        // A length of 300 is written as 2C 01 00 00 at offsets 6 to 9, whatever the byte order of
        // the machine. Bytes 0 to 5 are not written here and depend on VKData supplying zeros.
        for (int shift = 0; shift < 4; ++shift)
          bytes[6 + shift] = static_cast<uint8_t>(length >> (8 * shift));
        if (!text.empty()) std::memcpy(bytes + 10, text.data(), text.size());
      }
    }
    VKReleaseAndNull(&block);
    if (result == -3) break;
  }
  return packet;
}

}  // namespace vkReader
