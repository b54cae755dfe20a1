// The index of the "Index" XTension: each first-level entry starts a topic
// chain that follows the first child of every entry down to the deepest
// level, and the index settings become the model's index options.

#include <algorithm>
#include <set>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

namespace {

constexpr int16_t kFirstLevelParent = -2;

std::string utf8(const VKRef<VKString> &text) { return text ? text.get()->cString() : std::string(); }

}  // namespace

void QuarkDocument::buildIndexTopics() {
  if (dataRec == nullptr || !indexEntries.has_value() || indexBuilt) return;
  indexBuilt = true;
  const std::vector<QuarkIndexEntry> entries = std::move(*indexEntries);
  indexEntries.reset();

  auto topicIndex = VKRef<VKTopicIndex>::adopt(new VKTopicIndex());
  topicIndex.get()->record.Self = VKNextObjectID(dataRec);
  topicIndex.get()->record.topics =
      VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(static_cast<int64_t>(entries.size()), 1), 64));
  VKArray *topics = topicIndex.get()->record.topics.get();
  if (dataRec->indexTopics == nullptr) dataRec->indexTopics = new VKBinaryDict(2, 8);
  dataRec->indexTopics->setObjectForKey(topicIndex.get(), topicIndex.get()->record.Self, 0, 0);
  const std::string prefix = "u" + std::to_string(topicIndex.get()->record.Self);

  // Each topic string is a topic of its own, after its parent and one level
  // deeper, which is how the index is written out.
  auto addString = [&](const QuarkIndexEntry &entry, const std::string &self) {
    auto topic = VKRef<VKTopic>::adopt(new VKTopic());
    const int32_t level = ((entry.flags >> 2) & 3) + 1;
    topic.get()->record.Self = static_cast<uint16_t>(entry.values[0]);
    topic.get()->record.level = level;
    auto text = VKRef<VKTopicStr>::adopt(new VKTopicStr());
    VKTopicStrRec &rec = text.get()->record;
    rec.values[0] = static_cast<uint16_t>(entry.values[0]);
    rec.values[1] = level;
    rec.Name = entry.text ? entry.text : VKRef<VKString>::adopt(new VKString(""));
    rec.SortOrder = entry.sortText && entry.sortText.get()->length() > 0 ? entry.sortText
                                                                         : VKRef<VKString>::adopt(new VKString(""));
    rec.Self = VKRef<VKString>::adopt(new VKString(self.c_str()));
    topic.get()->record.texts = VKRef<VKArray>::adopt(new VKArray(4, 2));
    topic.get()->record.texts.get()->addObject(text.get());
    topics->addObject(topic.get());
  };

  for (const QuarkIndexEntry &first : entries) {
    if (first.values[2] != kFirstLevelParent) continue;
    std::string self = prefix + "Topicn" + utf8(first.text);
    addString(first, self);
    // Only the first child found in list order is followed.
    std::set<int16_t> visited = {first.values[0]};
    int16_t current = first.values[0];
    while (true) {
      const QuarkIndexEntry *child = nullptr;
      for (const QuarkIndexEntry &entry : entries) {
        if (entry.values[2] == current) {
          child = &entry;
          break;
        }
      }
      if (child == nullptr) break;
      if (!visited.insert(child->values[0]).second) {
        VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17, "Index");
        break;
      }
      self += "Topicn" + utf8(child->text);
      addString(*child, self);
      current = child->values[0];
    }
  }

  if (indexSettings.read) {
    VKIndexOptions &options = dataRec->indexOptions;
    options.IndexFormat = indexSettings.head[0] == 0 ? 1 : 0;
    options.flags = static_cast<uint8_t>((indexSettings.head[2] & 1) | (indexSettings.head[1] & 1) << 1 |
                                         (indexSettings.head[3] & 1) << 3);
  }
}

}  // namespace vkReader
