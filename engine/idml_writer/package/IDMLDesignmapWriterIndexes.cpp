// The document's indexes in designmap.xml: each Index with its Topic tree
// and the cross-references of its topics.

#include <string>
#include <vector>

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

    // Topics are stored in document order, each after its parent, one
    // level deeper; open topics wait for their end tags here.
    struct Open {
      int32_t level;
      bool startTagOpen;  // the start tag still lacks its ">"
    };
    std::vector<Open> open;
    auto closeThrough = [&](int32_t level) {
      while (!open.empty() && open.back().level >= level) {
        const Open last = open.back();
        open.pop_back();
        if (last.startTagOpen) {
          closeTag(true);
        } else {
          indent(1 + static_cast<int32_t>(open.size()) + 1);
          endElement("Topic");
        }
      }
    };
    auto openContent = [&] {
      if (!open.empty() && open.back().startTagOpen) {
        closeTag(false);
        open.back().startTagOpen = false;
      }
    };
    for (int64_t at = 0; at < topics->count(); ++at) {
      const auto *topic = dynamic_cast<const VKTopic *>(topics->objectAtIndex(at));
      const VKTopicStr *text = VKIDMLTopicText(topic);
      if (text == nullptr) continue;
      int32_t level = levelOf(text);
      closeThrough(level);
      // A topic deeper than one below its parent hangs from that parent.
      level = static_cast<int32_t>(open.size()) + 1;
      openContent();
      indent(1 + level);
      beginElement("Topic");
      writeAttribute("Self", VKEscapeIDMLString(text->record.Self.get(), kVKEscapeSet33));
      writeAttribute("SortOrder", VKEscapeIDMLString(text->record.SortOrder.get(), kVKEscapeSet11));
      writeAttribute("Name", VKEscapeIDMLString(text->record.Name.get(), kVKEscapeSet11));
      open.push_back({level, true});
      const auto *references = dynamic_cast<const VKArray *>(text->record.readerObjects[1].get());
      if (references == nullptr || references->count() == 0) continue;
      openContent();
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
        writeAttribute(
            "CustomTypeString",
            VKEscapeIDMLString(reference->record.CustomTypeString.get(), kVKEscapeSet11));
        closeTag(true);
      }
    }
    closeThrough(1);
    indent(1);
    endElement("Index");
  }
  return 0;
}
