// The document's indexes in designmap.xml: each Index with its Topic tree
// and the cross-references of its topics.

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/navigation/VKIndex.h"

namespace {

constexpr int32_t kCustomCrossReference = 5;
constexpr int32_t kCustomCrossReferenceBefore = 6;
constexpr int32_t kDeepestLevel = 4;

// A topic's level from 1 (top) to 4; topics read without one are top-level.
int32_t levelOf(const VKTopicStr *text) {
  const int32_t level = text->record.values[1];
  return level < 1 || level > kDeepestLevel ? 1 : level;
}

// The topic's text at a position of the list, or null for an entry that
// has none.
const VKTopicStr *topicTextAt(const VKArray *topics, int64_t position) {
  return VKIDMLTopicText(dynamic_cast<const VKTopic *>(topics->objectAtIndex(position)));
}

const VKArray *crossReferencesOf(const VKTopicStr *text) {
  const auto *references = dynamic_cast<const VKArray *>(text->record.readerObjects[1].get());
  return references != nullptr && references->count() > 0 ? references : nullptr;
}

}  // namespace

int32_t IDMLDesignmapWriter::writeIndexes() {
  const VKBinaryDict *indexes = documentData ? documentData->indexTopics : nullptr;
  if (indexes == nullptr) return 0;
  for (int64_t index = 0; index < indexes->count(); ++index) {
    const auto *topicIndex = dynamic_cast<const VKTopicIndex *>(indexes->objectAtIndex(index));
    const VKArray *topics = topicIndex ? topicIndex->record.topics.get() : nullptr;
    // An index without topics is left out; the later ones are still written,
    // since stopping at an empty index would drop the topics of every index
    // after it.
    if (topics == nullptr || topics->count() == 0) continue;
    indent(1);
    beginElement("Index");
    writeAttribute("Self", makeObjectRef(topicIndex->record.Self, "u"));
    closeTag(false);
    for (int64_t position = 0; position < topics->count(); ++position) {
      writeTopic(topics, position, 1);
    }
    indent(1);
    endElement("Index");
  }
  return 0;
}

// Topics are stored in document order, each followed by the topics below
// it, which carry a deeper stored level; the model keeps levels rather than
// child counts. A topic is a child of the nearest topic before it with a
// lower stored level. Stored levels stop at four, so the nesting does too.
// The child topics come first, then the cross-references.
void IDMLDesignmapWriter::writeTopic(const VKArray *topics, int64_t &position, int32_t level) {
  if (position >= topics->count()) return;
  const VKTopicStr *text = topicTextAt(topics, position);
  if (text == nullptr) return;
  indent(1 + level);
  beginElement("Topic");
  writeAttribute("Self", VKEscapeIDMLString(text->record.Self.get(), kVKEscapeSet33));
  writeAttribute("SortOrder", VKEscapeIDMLString(text->record.SortOrder.get(), kVKEscapeSet11));
  writeAttribute("Name", VKEscapeIDMLString(text->record.Name.get(), kVKEscapeSet11));
  bool hasChildren = false;
  for (int64_t next = position + 1; next < topics->count(); ++next) {
    const VKTopicStr *following = topicTextAt(topics, next);
    if (following == nullptr) {
      position = next;  // entries without a topic are passed over
      continue;
    }
    if (levelOf(following) <= levelOf(text)) break;
    if (!hasChildren) closeTag(false);
    hasChildren = true;
    position = next;
    writeTopic(topics, position, level + 1);
    next = position;
  }
  const bool hasReferences = writeCrossReferences(text, level, !hasChildren);
  if (hasChildren || hasReferences) {
    indent(1 + level);
    endElement("Topic");
  } else {
    closeTag(true);
  }
}

bool IDMLDesignmapWriter::writeCrossReferences(const VKTopicStr *text, int32_t level,
                                               bool startTagOpen) {
  const VKArray *references = crossReferencesOf(text);
  if (references == nullptr) return false;
  if (startTagOpen) closeTag(false);
  for (int64_t entry = 0; entry < references->count(); ++entry) {
    const auto *reference = dynamic_cast<const VKIndexXRef *>(references->objectAtIndex(entry));
    if (reference == nullptr) continue;
    indent(2 + level);
    beginElement("CrossReference");
    writeAttribute("Self", makeObjectRef(reference->record.Self, "u"));
    writeAttribute("ReferencedTopic",
                   valueWriter.topicSelfForKey(reference->record.ReferencedTopic));
    const int32_t type = reference->record.CrossReferenceType == kCustomCrossReference
                             ? kCustomCrossReferenceBefore
                             : reference->record.CrossReferenceType;
    // A type without a name writes no type at all.
    if (*VKEnumValueName(vkIDMLEnumTable::kCrossReferenceType, type) != 0) {
      writeEnumAttribute("CrossReferenceType", vkIDMLEnumTable::kCrossReferenceType, type);
    }
    writeAttribute("CustomTypeString",
                   VKEscapeIDMLString(reference->record.CustomTypeString.get(), kVKEscapeSet11));
    closeTag(true);
  }
  return true;
}
