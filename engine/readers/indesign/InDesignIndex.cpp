// The document's index, from packets of the resources object: the topic
// indexes with their topics, page references and cross-references, the
// index options, the sort options, the header setting and the index
// instances. A topic text's Self is built from the index's id and the names
// of the topic and its parents, as a package names it.

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/readers/indesign/IDIndexReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using parts::fittingCount;
using parts::packetData;
using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::replaceString;
using parts::setBit;

namespace {

// The Self texts of the levels are cut to this many bytes.
constexpr size_t kSelfLimit = 1023;

// Wraps plain ids in model objects, as index anchors or as cross-reference ids. The caller owns
// the returned array, which is never null: a count of 0 gives an empty one. Data that ends early
// gives fewer entries than the count.
VKArray *idArray(VKData *data, int64_t count, bool asAnchors) {
  auto *ids = new VKArray(std::max<int64_t>(count, 1), 8);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    if (asAnchors) {
      auto anchor = VKRef<VKTextIndexAnchor>::adopt(new VKTextIndexAnchor());
      anchor->record.Self = id;
      ids->addObject(anchor.get());
    } else {
      auto entry = VKRef<VKIndexXRefID>::adopt(new VKIndexXRefID());
      entry->record.id = id;
      ids->addObject(entry.get());
    }
  }
  return ids;
}

}  // namespace

// Goes from the index list in the resources object to each index object, from its topic list to
// each topic object, and from there to the topic's texts. Entries are added to their parents
// before their own objects are read, so missing data leaves a bare entry with its id and does not
// lose the rest.
void IDIndexReader::readTopics() {
  // A dictionary that is already there means the topics have been read. It is created as soon as
  // the list packet is found, even for a count of 0, so a second call does nothing.
  if (context_.dataRec()->indexTopics != nullptr) return;
  VKData *list =
      packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kIndexList));
  if (list == nullptr) return;
  // The count here is 16 bits wide, unlike most counts below. It is read as an argument, so the
  // cursor is already past it when fittingCount looks at the data.
  const int64_t count = fittingCount(list, static_cast<uint16_t>(list->readUInt16()), 4);
  context_.dataRec()->indexTopics = new VKBinaryDict(std::max<int64_t>(count, 1), 8);
  for (int64_t index = 0; index < count && !list->isAtEnd(); ++index) {
    const auto indexId = static_cast<int32_t>(list->readUInt32());
    char hex[16];
    // The index's id in hexadecimal starts the Self texts of its topics. An id written as 1a2
    // gives the prefix u1a2. Eight digits and the closing null fit in the 16 characters.
    VKFormatHex(static_cast<uint32_t>(indexId), hex);
    const std::string prefix = std::string("u") + hex;
    auto topicIndex = VKRef<VKTopicIndex>::adopt(new VKTopicIndex());
    topicIndex->record.Self = indexId;
    topicIndex->record.topics = VKRef<VKArray>::adopt(new VKArray(4, 8));
    // Filed before the topics are read, so an index without a topic list stays in the dictionary
    // with an empty array.
    context_.dataRec()->indexTopics->setObjectForKey(topicIndex.get(), indexId, 0, 0);

    auto indexObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(indexId));
    VKData *topicList =
        packetData(InDesignFileMgr::packetOfObject(indexObject.get(), tag::kIndexTopicList));
    if (topicList == nullptr) continue;
    // One 16-bit value stands before the topic count. It is read only to move past it.
    readShort(topicList);
    const int64_t topicCount =
        fittingCount(topicList, static_cast<uint16_t>(topicList->readUInt16()), 4);
    // The last Self of each level, parents of the next deeper level.
    std::string levelSelf[4];
    // The level texts above start empty for each index, so a topic cannot be given a parent from
    // the index before.
    for (int64_t topicIndexPosition = 0; topicIndexPosition < topicCount && !topicList->isAtEnd();
         ++topicIndexPosition) {
      const auto topicId = static_cast<int32_t>(topicList->readUInt32());
      if (topicId == indexId) continue;  // a topic naming its own index
      auto topic = VKRef<VKTopic>::adopt(new VKTopic());
      topic->record.Self = topicId;
      // Added before its object is loaded, so a topic whose data is missing still keeps its place
      // in the order.
      topicIndex->record.topics->addObject(topic.get());
      auto topicObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(topicId));
      VKData *data =
          packetData(InDesignFileMgr::packetOfObject(topicObject.get(), tag::kIndexTopic));
      if (data == nullptr) continue;
      // The long value is stored first although it goes to the second slot. Swapping these two
      // lines would misread both, since their sizes differ.
      topic->record.values[1] = readLong(data);
      topic->record.values[0] = readShort(data);
      const int64_t stringCount = fittingCount(data, data->readUInt32(), 4);
      // A topic without strings keeps a null texts field, not an empty array, and its level is not
      // set here.
      if (stringCount == 0) continue;
      topic->record.texts = VKRef<VKArray>::adopt(new VKArray(stringCount, 4));
      for (int64_t entry = 0; entry < stringCount && !data->isAtEnd(); ++entry) {
        auto topicString = VKRef<VKTopicStr>::adopt(new VKTopicStr());
        VKTopicStrRec &record = topicString->record;
        record.values[0] = readShort(data);
        int32_t level = readShort(data);
        // Levels run from 1 to 4 and index the four level texts. A value outside that range
        // becomes 1: a stored 0 would otherwise write to slot -1 and a stored 5 past the end.
        if (level < 1 || level > 4) level = 1;
        record.values[1] = level;
        // The topic takes the level of its texts. With several texts, the last one read decides.
        topic->record.level = level;
        data->readUInt32();  // the child count, recounted from the list
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        record.SortOrder = VKRef<VKString>::adopt(objects_.readString(data));
        // A level 1 text builds on the index prefix, a deeper one on the last text one level up.
        // With prefix u1a2, Fruit at level 1 gives u1a2TopicnFruit, and Apple after it at level 2
        // gives u1a2TopicnFruitTopicnApple. This relies on parents being listed before their
        // children.
        std::string self =
            (level == 1 ? prefix : levelSelf[level - 2]) + "Topicn" + record.Name->cString();
        // The cut comes before the text is kept for its level, so deeper topics build on the same
        // text that this topic shows as its Self.
        if (self.size() > kSelfLimit) self.resize(kSelfLimit);
        levelSelf[level - 1] = self;
        record.Self = VKRef<VKString>::adopt(new VKString(self.c_str()));

        // The three reader objects are filled in stored order: index anchors, cross-references,
        // then the ids from a separate list object. The anchors get only their ids here.
        record.readerObjects[0] =
            VKRef<VKObject>::adopt(idArray(data, fittingCount(data, data->readUInt32(), 4), true));
        const int64_t xrefCount = fittingCount(data, data->readUInt32(), 4);
        auto xrefs = VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(xrefCount, 1), 4));
        for (int64_t xref = 0; xref < xrefCount && !data->isAtEnd(); ++xref) {
          auto reference = VKRef<VKIndexXRef>::adopt(new VKIndexXRef());
          // The topic's data holds only the id of a cross-reference. Its type, target topic and
          // custom text are in an object of its own.
          reference->record.Self = static_cast<int32_t>(data->readUInt32());
          auto xrefObject =
              VKRef<IDMarkerPacket>::adopt(objects_.loadObject(reference->record.Self));
          if (VKData *fields = packetData(
                  InDesignFileMgr::packetOfObject(xrefObject.get(), tag::kIndexCrossReference))) {
            reference->record.CrossReferenceType = readShort(fields);
            reference->record.ReferencedTopic = readLong(fields);
            reference->record.CustomTypeString =
                VKRef<VKString>::adopt(objects_.readString(fields));
          }
          // Added even when that object has no data, so the reference remains with its id alone.
          xrefs->addObject(reference.get());
        }
        // Here a reference is added and not taken over, because the local one is released at the
        // end of the block.
        record.readerObjects[1] = VKRef<VKObject>::retain(xrefs.get());
        // This is the last field of a text entry, and the next entry follows directly. The read is
        // therefore needed even when the id is 0, which stands for no list and leaves the third
        // reader object null.
        const auto listId = static_cast<int32_t>(data->readUInt32());
        if (listId != 0) {
          auto listObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(listId));
          if (VKData *ids = packetData(
                  InDesignFileMgr::packetOfObject(listObject.get(), tag::kIndexPageReferences))) {
            // In this packet 4 bytes come before the count of ids.
            ids->skip(4);
            record.readerObjects[2] = VKRef<VKObject>::adopt(
                idArray(ids, fittingCount(ids, ids->readUInt32(), 4), false));
          }
        }
        topic->record.texts->addObject(topicString.get());
      }
    }
    if (!topicList->isAtEnd()) readShort(topicList);
  }
}

// Reads the options from one packet in which each field is known only by its position, with
// strings, flags and numbers mixed. A read that is dropped or moved shifts the ones after it.
// There is no guard against a second call: the values are simply replaced.
void IDIndexReader::readIndexOptions() {
  VKData *data =
      packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kIndexOptions));
  if (data == nullptr) return;
  VKIndexOptions &options = context_.dataRec()->indexOptions;
  IDDocumentListExtras &extras = context_.listExtras;
  replaceString(&options.Title, objects_.readString(data));
  replaceString(&options.TitleStyle, objects_.readString(data));
  setBit(&options.flags, VKIndexOptions::kReplaceExistingIndex, readFlag(data));
  // This string and the value after it are kept with the reader's extras and not in the model's
  // options, but they must be read here to reach the flags that follow.
  extras.indexOptionString = VKRef<VKString>::adopt(objects_.readString(data));
  extras.indexOptionValue = readShort(data);
  setBit(&options.flags, VKIndexOptions::kIncludeBookDocuments, readFlag(data));
  setBit(&options.flags, VKIndexOptions::kIncludeHiddenEntries, readFlag(data));
  options.IndexFormat = readShort(data);
  data->skip(2);
  setBit(&options.flags, VKIndexOptions::kIncludeSectionHeadings, readFlag(data));
  setBit(&options.flags, VKIndexOptions::kIncludeEmptyIndexSections, readFlag(data));
  // The length of the array decides how many separators are read. It has to match the stored
  // number, because the styles begin right behind them.
  for (VKRef<VKString> &separator : extras.indexSeparators)
    separator = VKRef<VKString>::adopt(objects_.readString(data));
  for (VKRef<VKString> &style : extras.indexStyles)
    style = VKRef<VKString>::adopt(objects_.readString(data));
  // The separators and styles in their stored order.
  VKString **separators[] = {
      &options.FollowingTopicSeparator, &options.BetweenPageNumbersSeparator,
      &options.BetweenEntriesSeparator, &options.BeforeCrossReferenceSeparator,
      &options.PageRangeSeparator,      &options.EntryEndSeparator};
  // Position in the table decides the field. The fifth stored style is the section heading and not
  // a fifth level, so entries cannot be reordered for looks.
  VKString **styles[] = {&options.Level1Style,         &options.Level2Style,
                         &options.Level3Style,         &options.Level4Style,
                         &options.SectionHeadingStyle, &options.PageNumberStyle,
                         &options.CrossReferenceStyle, &options.CrossReferenceTopicStyle};
  for (size_t index = 0; index < std::size(separators); ++index) {
    VKString *text = extras.indexSeparators[index].get();
    // The extras keep their reference and the options need one of their own, hence the extra
    // retain. The strings passed straight from readString above need none, as nothing else holds
    // them. A null text is passed on and replaces the old value.
    if (text != nullptr) text->retain();
    replaceString(separators[index], text);
  }
  for (size_t index = 0; index < std::size(styles); ++index) {
    VKString *name = extras.indexStyles[index].get();
    if (name != nullptr) name->retain();
    replaceString(styles[index], name);
  }
}

// Reads header groups for both the sort options and the header setting, and leaves the cursor
// behind the groups it has read. The caller owns the result. A count of 0 gives null, while a
// positive count gives an array, even if it stays empty, and readIndexHeaderSetting tests for
// both.
VKArray *IDIndexReader::readIndexHeaderGroups(VKData *data, int64_t count) {
  if (count <= 0) return nullptr;
  count = fittingCount(data, count, 4);
  auto *groups = new VKArray(std::max<int64_t>(count, 1), 4);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto group = VKRef<VKIndexHeaderGroup>::adopt(new VKIndexHeaderGroup());
    VKIndexHeaderGroupRec &record = group->record;
    record.InternalName = VKRef<VKString>::adopt(objects_.readString(data));
    record.UIString = VKRef<VKString>::adopt(objects_.readString(data));
    record.DocumentString = VKRef<VKString>::adopt(objects_.readString(data));
    record.Visibility = readShort(data);
    // Each group is followed by its own headers, so the inner loop has to finish before the next
    // group can be read.
    const int64_t headers = fittingCount(data, data->readUInt32(), 4);
    record.SectionHeaderArray =
        VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(headers, 1), 4));
    for (int64_t entry = 0; entry < headers && !data->isAtEnd(); ++entry) {
      auto header = VKRef<VKIndexSectionHeader>::adopt(new VKIndexSectionHeader());
      header->record.SortingHeaderString = VKRef<VKString>::adopt(objects_.readString(data));
      // The headers store the document string before the UI string, the reverse of the groups
      // above. The order here is deliberate and cannot be aligned with theirs.
      header->record.DocumentString = VKRef<VKString>::adopt(objects_.readString(data));
      header->record.UIString = VKRef<VKString>::adopt(objects_.readString(data));
      header->record.SectionHeaderType = readShort(data);  // the language
      record.SectionHeaderArray->addObject(header.get());
    }
    groups->addObject(group.get());
  }
  return groups;
}

// Reads the sort options in stored order, which is also their order of priority. The array is
// handed to the document before it is filled, and being non-null it then stops a second read.
void IDIndexReader::readIndexingSortOptions() {
  if (context_.dataRec()->indexingSortOptions != nullptr) return;
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kIndexSortOptions));
  if (data == nullptr) return;
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  auto *options = new VKArray(std::max<int64_t>(count, 1), 4);
  context_.dataRec()->indexingSortOptions = options;
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto option = VKRef<VKIndexSortOption>::adopt(new VKIndexSortOption());
    VKIndexSortOptionRec &record = option->record;
    // The priority is not stored. It is the position in the list, so the first option gets 0 and
    // the third gets 2.
    record.Priority = static_cast<int32_t>(index);
    record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    record.Include = readShort(data);
    record.HeaderType = readLong(data);
    // The header groups of a sort option have no place in the model; they
    // are read past.
    auto groups = VKRef<VKArray>::adopt(readIndexHeaderGroups(data, data->readUInt32()));
    // The groups read above are released at the end of each round. Reading them is what brings the
    // cursor to the next option.
    options->addObject(option.get());
  }
}

// Builds the header setting apart from the document and hands it over only at the end, so an
// incomplete one does not become visible in the model.
void IDIndexReader::readIndexHeaderSetting() {
  if (context_.dataRec()->indexHeaderSettings != nullptr) return;
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kIndexHeaderSetting));
  if (data == nullptr) return;
  auto setting = VKRef<VKIndexHeaderSetting>::adopt(new VKIndexHeaderSetting());
  VKIndexHeaderSettingRec &record = setting->record;
  record.HeaderSetName = VKRef<VKString>::adopt(objects_.readString(data));
  // The language is a 16-bit id, kept as its number.
  auto language = VKRef<VKString>::adopt(new VKString(""));
  // The number is appended to an empty string because the model field holds text: a stored 9
  // becomes the text 9.
  language->appendInteger(readShort(data));
  record.HeaderSetLanguage = language;
  record.IndexHeaderSetHandler = readLong(data);
  record.IndexHeaderSetGroupValue = readLong(data);
  record.IndexHeaderSetGroupOptionValue = readLong(data);
  context_.listExtras.indexHeaderSettingValue = readShort(data);
  // Kept in a variable because the raw count is needed again after the groups are read, to tell no
  // groups stored from none readable.
  const auto count = static_cast<int64_t>(data->readUInt32());
  record.groups = VKRef<VKArray>::adopt(readIndexHeaderGroups(data, count));
  // A count of 0 is valid and gives a setting without groups. A count above 0 with no group read
  // means the data did not hold what it announced, and the setting is dropped. The value put in
  // the extras before this stays.
  if (count != 0 && (!record.groups || record.groups->count() == 0)) return;
  // The local reference is given up to the document, so no extra retain is needed.
  context_.dataRec()->indexHeaderSettings = setting.detach();
}

// Reads the index instances into one array shared by the reader's extras and the document. For
// each id in the list, its object supplies the story ids and the name.
void IDIndexReader::readIndexInstances() {
  if (context_.listExtras.indexInstances) return;
  VKData *list = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kIndexInstanceList));
  if (list == nullptr) return;
  const int64_t count = fittingCount(list, static_cast<uint16_t>(list->readUInt16()), 4);
  context_.listExtras.indexInstances =
      VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(count, 1), 4));
  // The document keeps them for its writers.
  if (VKDocumentDataRec *record = context_.dataRec();
      record != nullptr && !record->indexInstances) {
    // Both owners point to the same array, and the retain gives the document a reference of its
    // own. Instances added in the loop below therefore show up in both places.
    record->indexInstances = context_.listExtras.indexInstances.get();
    record->indexInstances->retain();
  }
  for (int64_t index = 0; index < count && !list->isAtEnd(); ++index) {
    auto instance = VKRef<VKIndexInstance>::adopt(new VKIndexInstance());
    // Added before its object is loaded, so an instance whose object is missing stays in the list
    // with its id.
    context_.listExtras.indexInstances->addObject(instance.get());
    const auto id = static_cast<int32_t>(list->readUInt32());
    instance->record.values[0] = id;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      if (!objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      // More than 7 bytes means room for the 4-byte count and at least one 4-byte id. A shorter
      // packet leaves the story member null.
      if (packet->tag == tag::kStoryIDs && data->length() > 7) {
        const int64_t stories = fittingCount(data, data->readUInt32(), 4);
        auto storyList = VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(stories, 1), 4));
        for (int64_t entry = 0; entry < stories && !data->isAtEnd(); ++entry) {
          auto story = VKRef<VKIndexTextStory>::adopt(new VKIndexTextStory());
          story->record.values[0] = static_cast<int32_t>(data->readUInt32());
          storyList->addObject(story.get());
        }
        instance->record.members[0] = VKRef<VKObject>::retain(storyList.get());
      } else if (packet->tag == tag::kIndexInstanceName) {
        // The name also decides where the next id lies: an entry takes 4 bytes of the list without
        // a name packet and 12 with one. The object's packets must therefore be walked before the
        // next id is read.
        instance->record.members[1] = VKRef<VKObject>::adopt(objects_.readString(data));
        // An instance with a name takes 8 more bytes of the list.
        list->skip(8);
      }
    }
  }
}

}  // namespace vkReader
