// The names and codes of document values that several parts write: the
// composition tables' sets, numbering lists, index topics and XML tags.

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"

namespace {

// The kinsoku set of a document without kinsoku tables.
constexpr int32_t kDefaultKinsokuSet = 2;
// Stands alone when numberingListName finds no list for an id; for the first stored list it
// follows the built-in name prefix.
constexpr const char *kDefaultNumberingList = "[Default]";

}  // namespace

const VKTopicStr *VKIDMLTopicText(const VKTopic *topic) {
  const VKArray *texts = topic ? topic->record.texts.get() : nullptr;
  if (texts == nullptr || texts->count() == 0) return nullptr;
  // The cast gives null when the first entry is of another class, so callers test the result even
  // for a topic that has texts.
  return dynamic_cast<const VKTopicStr *>(texts->objectAtIndex(0));
}

bool VKIntListContains(const VKData *list, int32_t key) {
  if (list == nullptr) return true;
  const auto *values = reinterpret_cast<const int32_t *>(list->bytes());
  // Counts whole values only: a list of 10 bytes gives 2, and its last 2 bytes are not read.
  const int64_t count = list->length() / static_cast<int64_t>(sizeof(int32_t));
  for (int64_t index = 0; values != nullptr && index < count; ++index) {
    if (values[index] == key) return true;
  }
  return false;
}

int32_t IDMLValueWriter::applicationRegionCode() {
  // Runs before the read on each call, so that the code returned is the one the set-up leaves.
  VKSetUpAppRegionCode();
  return VKAppRegionCode();
}

int32_t IDMLValueWriter::kinsokuSetCode(int32_t code) {
  // Answered before the tables are looked at: id 0 gives 0 even in a document without kinsoku
  // tables, where every other id gives 2.
  if (code == 0) return 0;
  if (documentData == nullptr || documentData->kinsokuTables == nullptr) {
    return kDefaultKinsokuSet;
  }
  const auto *table =
      static_cast<const VKKinsoku *>(documentData->kinsokuTables->objectForKey(code));
  // An id missing from existing tables gives 0, not the default set. The cast above is unchecked,
  // so the dictionary must hold VKKinsoku entries only.
  return table != nullptr ? table->record.kind : 0;
}

int32_t IDMLValueWriter::mojikumiSetCode(int32_t code) {
  const VKBinaryDict *tables = documentData ? documentData->mojikumiTables : nullptr;
  // Unlike kinsokuSetCode, a document without tables gives 0 here, and id 0 is looked up like any
  // other.
  if (tables == nullptr || code < 0) return 0;
  const auto *table = static_cast<const VKMojikumi *>(tables->objectForKey(code));
  if (table == nullptr) return 0;
  // A table based on another set is a custom table, referenced by name;
  // a built-in table gives its own set.
  return table->record.basedOnSet != 0 ? -1 : table->record.builtInSet;
}

std::string IDMLValueWriter::mojikumiTableReference(int32_t code) {
  const VKBinaryDict *tables = documentData ? documentData->mojikumiTables : nullptr;
  const auto *table =
      tables != nullptr ? static_cast<const VKMojikumi *>(tables->objectForKey(code)) : nullptr;
  // Only the name is tested, so a named built-in table gets a reference too; the -1 from
  // mojikumiSetCode is what marks a custom one.
  if (table == nullptr || !VKHasText(table->record.Name.get())) return {};
  return "MojikumiTable/" + VKEscapeIDMLString(table->record.Name.get(), kVKEscapeSet17);
}

std::string IDMLValueWriter::numberingListName(int32_t listID) {
  const VKBinaryDict *lists = documentData ? documentData->numberingLists : nullptr;
  if (listID == 0 || lists == nullptr) return kDefaultNumberingList;
  for (int64_t index = 0; index < lists->count(); ++index) {
    const auto *list = static_cast<const VKNumberingList *>(lists->objectAtIndex(index));
    // Lists are matched by their own Self, not by their dictionary key.
    if (list == nullptr || list->record.Self != listID) continue;
    // The first place in storage order decides, whatever name is stored there. With lists 7 and 9
    // in that order, 7 gives the prefixed default name, 9 its own escaped name, and 12 the default
    // name without prefix.
    if (index == 0) return std::string(kVKBuiltInNamePrefix) + kDefaultNumberingList;
    return VKEscapeIDMLString(list->record.Name.get(), kVKEscapeSet17);
  }
  return kDefaultNumberingList;
}

std::string IDMLValueWriter::topicSelfForKey(int32_t key) {
  const VKBinaryDict *indexes = documentData ? documentData->indexTopics : nullptr;
  if (indexes == nullptr) return {};
  for (int64_t index = 0; index < indexes->count(); ++index) {
    const auto *topicIndex = dynamic_cast<const VKTopicIndex *>(indexes->objectAtIndex(index));
    const VKArray *topics = topicIndex ? topicIndex->record.topics.get() : nullptr;
    for (int64_t at = 0; topics != nullptr && at < topics->count(); ++at) {
      const auto *topic = dynamic_cast<const VKTopic *>(topics->objectAtIndex(at));
      if (topic == nullptr || topic->record.Self != key) continue;
      const VKTopicStr *text = VKIDMLTopicText(topic);
      // A matching topic without a text does not end the search: a later topic or index with the
      // same id can still give the name.
      if (text != nullptr) return VKEscapeIDMLString(text->record.Self.get(), kVKEscapeSet33);
    }
  }
  return {};
}

const VKXMLTag *IDMLValueWriter::findXMLTag(int32_t tagID) {
  const VKArray *tags = documentData ? documentData->xmlTags : nullptr;
  // Id 0 means no tag, so it returns here and cannot match an entry whose Self is 0.
  if (tagID == 0 || tags == nullptr) return nullptr;
  for (int64_t index = 0; index < tags->count(); ++index) {
    const VKXMLTag *tag = static_cast<const VKXMLTag *>(tags->objectAtIndex(index));
    if (tag && tag->record.Self == tagID) return tag;
  }
  return nullptr;
}
