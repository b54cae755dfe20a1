// Hyperlinks of an InDesign document: the run of id lists in packet 79105
// of the document object (sources, destinations, appearances, bookmarks and
// cross-reference formats, by version), each listed object read into its
// model object.

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKCrossReference.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/readers/indesign/IDHyperlinkReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::bytesLeft;

namespace {

// Up to n ids of a list (a passed-over word before each when wide).
std::vector<int32_t> readListIDs(VKData *data, bool wide) {
  // The count is held in 64 bits, so a stored value above 2^31 stays a large positive number and
  // is cut by the clamp below instead of turning negative.
  const int64_t count = data->readUInt32();
  const int64_t size = wide ? 8 : 4;
  // The count has already been read, so bytesLeft covers only the entries. A count of 100 with 20
  // bytes left gives 5 ids in the narrow form and 2 in the wide one. The same bound keeps the
  // reserve call from asking for memory that a damaged count would name.
  const int64_t fitting = std::clamp<int64_t>(count, 0, bytesLeft(data) / size);
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(fitting));
  for (int64_t index = 0; index < fitting; ++index) {
    if (wide) data->skip(4);
    ids.push_back(static_cast<int32_t>(data->readUInt32()));
  }
  return ids;
}

// A 16-bit value into a 32-bit field, sign-extended.
int32_t readShortValue(VKData *data) { return static_cast<int16_t>(data->readUInt16()); }

// Returns the array in the slot, creating it only when the slot is null, so entries are appended
// to a list that already exists. A capacity of 0 is raised to 1, and the slot is non-null
// afterwards even for an empty list.
VKArray *madeArray(VKArray **slot, int64_t capacity) {
  if (*slot == nullptr) *slot = new VKArray(capacity > 0 ? capacity : 1, 2);
  return *slot;
}

// A view rectangle stored left, top, right, bottom into top, left, bottom,
// right.
void readViewRect(VKData *data, double rect[4]) {
  // Each read moves the cursor, so the statements must stay in stored order while the indexes do
  // the swap. Stored values 10, 20, 110, 220 give rect {20, 10, 220, 110}.
  rect[1] = data->readDouble();
  rect[0] = data->readDouble();
  rect[3] = data->readDouble();
  rect[2] = data->readDouble();
}

}  // namespace

// The path a link packet names: the file record's path.
VKString *IDHyperlinkReader::linkedPath(IDPacket *packet) {
  // readLink needs a link object to fill, but only the file record is wanted here, so the link is
  // dropped when the method returns.
  auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  VKFileRec file;
  links_.readLink(packet, link.get(), &file);
  // The caller owns the returned copy and must adopt it. Null means that the packet gave no
  // location, and callers then leave their field as it was.
  return file.location ? file.location->copy() : nullptr;
}

// Reads the lists one after another from a single packet with one shared cursor. Each list reader
// has to consume exactly its own count and ids, because the next list begins where the last one
// stopped. The listed objects are loaded separately and have cursors of their own.
void IDHyperlinkReader::readHyperlinks() {
  // The source list doubles as the mark that this has run. It is created even when the document
  // lists no sources, so a second call does not append the other lists again. If the packet has no
  // data, the mark stays unset.
  if (context_.dataRec()->hyperlinkSources != nullptr) return;
  IDPacket *packet =
      InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kHyperlinkLists);
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  const bool six = context_.versionCode >= kVersion6;
  // From version 6 on, six bytes stand before the count of the first list. Without this skip the
  // count would be taken from the wrong place.
  if (six) data->skip(6);

  // Text objects are loaded once per distinct id while the sources are read.
  std::unordered_map<int32_t, std::pair<int32_t, int32_t>> textObjects;
  const std::vector<int32_t> sources = readListIDs(data, false);
  VKArray *sourceList =
      madeArray(&context_.dataRec()->hyperlinkSources, static_cast<int64_t>(sources.size()));
  for (const int32_t id : sources) {
    auto source = VKRef<VKHyperlinkSource>::adopt(new VKHyperlinkSource());
    VKHyperlinkSourceRec &record = source->record;
    // Marks a source without a text position. It is replaced only through the text packet handled
    // below, since 0 would look like a real start.
    record.start = -1;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    // The id is set before the packets are walked because the text case passes record.Source on to
    // find the range.
    if (object) record.Source = id;
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *field = object->packetAt(position);
      if (!objects_.hasPacketData(field)) continue;
      VKData *fieldData = field->data.get();
      switch (field->tag) {
        case tag::kHyperlinkTextSource:
        case tag::kHyperlinkPageItemSource:
          // Both kinds of source share one layout, so they share a case, and this value is what
          // tells them apart later: 1 for text, 0 for a page item.
          record.values[0] = field->tag == tag::kHyperlinkTextSource ? 1 : 0;
          fieldData->skip(2);
          record.Self = static_cast<int32_t>(fieldData->readUInt32());
          record.Name = VKRef<VKString>::adopt(objects_.readString(fieldData));
          record.value = static_cast<int32_t>(fieldData->readUInt32());
          break;
        case tag::kHyperlinkSourceValues:
          record.values2[0] = static_cast<int32_t>(fieldData->readUInt32());
          record.values2[1] = static_cast<int32_t>(fieldData->readUInt32());
          break;
        case tag::kHyperlinkTarget:
          record.sourcePageItem = static_cast<int32_t>(fieldData->readUInt32());
          break;
        case tag::kHyperlinkView:
          // The double sits between the two integers in the data, so these reads cannot be grouped
          // by type.
          record.values3[0] = static_cast<int32_t>(fieldData->readUInt32());
          record.viewPercentage = fieldData->readDouble();
          record.values3[1] = static_cast<int32_t>(fieldData->readUInt32());
          readViewRect(fieldData, record.viewBounds);
          break;
        case tag::kHyperlinkText: {
          const auto textId = static_cast<int32_t>(fieldData->readUInt32());
          fieldData->skip(4);
          record.textSourceValue = static_cast<int32_t>(fieldData->readUInt32());
          // Several sources may lie in the same text, and loading its object for each would repeat
          // the work. The pair holds the story value first and the text chain value second.
          auto found = textObjects.find(textId);
          if (found == textObjects.end()) {
            std::pair<int32_t, int32_t> values{0, 0};
            auto text = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(textId));
            IDPacket *value = InDesignFileMgr::packetOfObject(text.get(), tag::kStoryOfText);
            if (objects_.hasPacketData(value))
              values.first = static_cast<int32_t>(value->data->readUInt32());
            IDPacket *chain = InDesignFileMgr::packetOfObject(text.get(), tag::kTextChain);
            if (objects_.hasPacketData(chain))
              values.second = static_cast<int32_t>(chain->data->readUInt32());
            // The pair is kept even when the object or its packets gave nothing. Such an id is
            // remembered as 0 and 0 and is not loaded a second time.
            found = textObjects.emplace(textId, values).first;
            // Counts loads and not lookups: three sources in one text raise it by 1.
            ++textObjectLoads_;
          }
          record.storyValue = found->second.first;
          record.sourceStory = textId;
          // The position is not in this packet. It is looked up from the source's id and the text
          // chain value cached for its text, and comes back as a start and a length.
          textRanges_.textRangePosition(record.Source, found->second.second, &record.start,
                                        &record.length);
          // The end is derived and lies just past the range: start 12 and length 5 give 17. It has
          // to follow the lookup, which fills in both operands.
          record.end = record.start + record.length;
          break;
        }
        case tag::kHyperlinkDestinationKey:
          fieldData->skip(4);
          // Two strings are read and released at once. The reads are still needed, because a
          // string's size is known only by reading it and the values wanted here come after both.
          VKRef<VKString>::adopt(objects_.readString(fieldData));
          VKRef<VKString>::adopt(objects_.readString(fieldData));
          record.indexValue = static_cast<int32_t>(fieldData->readUInt32());
          fieldData->skip(8);
          record.destinationKey = static_cast<int32_t>(fieldData->readUInt32());
          break;
        default:
          break;
      }
    }
    // Added even when the object did not load, so the list has one entry for each id read, in the
    // stored order. Such an entry has no Source id from this method.
    sourceList->addObject(source.get());
  }

  // The order of the remaining lists depends on the version. From version 6 on, destinations come
  // last and cross-reference formats exist. Before that, destinations come first, and bookmarks
  // are present only from version 3. Calling these readers in another order would make one read
  // another's ids.
  if (six) {
    readHyperlinkAppearances(data);
    readBookmarks(data);
    readCrossReferenceFormats(data);
    readHyperlinkDestinations(data);
  } else {
    readHyperlinkDestinations(data);
    readHyperlinkAppearances(data);
    if (context_.versionCode >= kVersion3) readBookmarks(data);
  }
}

// Reads the destinations from the shared cursor. Their list is the only one here whose entries
// grow to 8 bytes from version 6 on, which is why the version is passed on as the wide flag.
void IDHyperlinkReader::readHyperlinkDestinations(VKData *data) {
  const bool six = context_.versionCode >= kVersion6;
  const std::vector<int32_t> ids = readListIDs(data, six);
  VKArray *list =
      madeArray(&context_.dataRec()->hyperlinkDestinations, static_cast<int64_t>(ids.size()));
  for (const int32_t id : ids) {
    auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
    VKHyperlinkDestinationRec &record = destination->record;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (object) record.ownID = id;
    // Looked up before the walk because the file link packet may come ahead of the destination
    // link. Deciding inside the loop would make the result depend on packet order.
    const bool hasLink =
        object && InDesignFileMgr::packetOfObject(object.get(), tag::kDestinationLink) != nullptr;
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *field = object->packetAt(position);
      if (!objects_.hasPacketData(field)) continue;
      VKData *fieldData = field->data.get();
      switch (field->tag) {
        case tag::kPageDestination:
        case tag::kTextAnchorDestination:
        case tag::kURLDestination:
        case tag::kParagraphDestination:
          // A paragraph destination is a text destination with its paragraph
          // flag: the model's kind 3 is an external page, which would write
          // it as a HyperlinkExternalPageDestination.
          record.kind = field->tag == tag::kParagraphDestination
                            ? kVKDestinationText
                            : field->tag - tag::kPageDestination;
          // The kind alone no longer tells a paragraph destination from other text destinations,
          // so this flag keeps the difference.
          record.paragraphFlag = field->tag == tag::kParagraphDestination ? 1 : 0;
          record.Hidden = readShortValue(fieldData);
          record.Name = VKRef<VKString>::adopt(objects_.readString(fieldData));
          // Versions before 6 store no key at this place, so the object's own id is used and
          // nothing is read. From version 6 on, the stored key is taken.
          record.DestinationUniqueKey = six ? static_cast<int32_t>(fieldData->readUInt32()) : id;
          break;
        case tag::kTextString:
          record.DestinationURL = VKRef<VKString>::adopt(objects_.readString(fieldData));
          break;
        case tag::kFileLink:
          // A file link supplies the path only before version 6, and only when the object has no
          // destination link packet. In the remaining cases it is ignored, so it cannot overwrite
          // the better path.
          if (six || hasLink) break;
          [[fallthrough]];
        case tag::kDestinationLink:
        case tag::kDestinationLinkAlternative:
          // The text string case writes the same field, so when an object has both, the later
          // packet wins. A link without a path changes nothing, which keeps a URL that was read
          // earlier.
          if (VKString *path = linkedPath(field))
            record.DestinationURL = VKRef<VKString>::adopt(path);
          break;
        case tag::kDestinationValues:
          record.values[0] = static_cast<int32_t>(fieldData->readUInt32());
          // The second value exists only from version 6 on and is 16 bits wide, unlike the first.
          if (six) record.values[1] = readShortValue(fieldData);
          break;
        case tag::kHyperlinkView:
          record.DestinationPage = static_cast<int32_t>(fieldData->readUInt32());
          record.ViewPercentage = fieldData->readDouble();
          record.ViewSetting = static_cast<int32_t>(fieldData->readUInt32());
          readViewRect(fieldData, record.viewBounds);
          break;
        case tag::kShortFlag:
          // The stored flag has the opposite sense: 0 becomes 1, and any other value becomes 0.
          record.NameManually = fieldData->readUInt16() == 0 ? 1 : 0;
          break;
        case tag::kObjectValue:
          record.values2[0] = static_cast<int32_t>(fieldData->readUInt32());
          break;
        default:
          break;
      }
    }
    list->addObject(destination.get());
  }
}

// Fills the model's hyperlinks list. Each entry joins a source id to a destination key and carries
// the look of the link. The ids are stored but not resolved here, so this works whether the
// destinations were read before or come after.
void IDHyperlinkReader::readHyperlinkAppearances(VKData *data) {
  const std::vector<int32_t> ids = readListIDs(data, false);
  VKArray *list = madeArray(&context_.dataRec()->hyperlinks, static_cast<int64_t>(ids.size()));
  for (const int32_t id : ids) {
    auto appearance = VKRef<VKHyperlinkAppearance>::adopt(new VKHyperlinkAppearance());
    VKHyperlinkAppearanceRec &record = appearance->record;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (object) record.Self = id;
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *field = object->packetAt(position);
      if (!objects_.hasPacketData(field)) continue;
      VKData *fieldData = field->data.get();
      switch (field->tag) {
        case tag::kHyperlinkAppearance:
          // The fields are found by position alone. The two skips step over 4 and 12 bytes between
          // the source, the destination key and the name, and have to match the stored layout.
          record.Source = static_cast<int32_t>(fieldData->readUInt32());
          fieldData->skip(4);
          record.DestinationUniqueKey = static_cast<int32_t>(fieldData->readUInt32());
          fieldData->skip(12);
          record.nameCopy = VKRef<VKString>::adopt(objects_.readString(fieldData));
          break;
        case tag::kHyperlinkBorder:
          record.Visible = readShortValue(fieldData);
          // The stored width is one more than the width in the model: 3 becomes 2 and 1 becomes 0.
          // A stored 0 would give -1 and is raised to 0.
          record.Width = std::max<int32_t>(0, static_cast<int32_t>(fieldData->readUInt32()) - 1);
          record.BorderColor = static_cast<int32_t>(fieldData->readUInt32());
          record.Highlight = static_cast<int32_t>(fieldData->readUInt32());
          record.BorderStyle = static_cast<int32_t>(fieldData->readUInt32());
          break;
        case tag::kHyperlinkDestinationText:
          record.destinationText = VKRef<VKString>::adopt(objects_.readString(fieldData));
          break;
        case tag::kTextString:
          record.destinationTextCopy = VKRef<VKString>::adopt(objects_.readString(fieldData));
          break;
        case tag::kShortFlag:
          record.value = readShortValue(fieldData);
          break;
        case tag::kDestinationLink:
        case tag::kDestinationLinkAlternative:
        case tag::kFileLink:
          // The path string goes into a general object field, which takes over the reference that
          // linkedPath returned. Without a path the field is left alone.
          if (VKString *path = linkedPath(field))
            record.readerObject = VKRef<VKObject>::adopt(path);
          break;
        default:
          break;
      }
    }
    list->addObject(appearance.get());
  }
}

// Reads the bookmarks into a dictionary keyed by id, unlike the other lists, which are arrays.
// Parents name their children by id, so the tree can be followed through lookups. An id listed
// twice is filed under the same key.
void IDHyperlinkReader::readBookmarks(VKData *data) {
  const std::vector<int32_t> ids = readListIDs(data, false);
  // The dictionary is made even when there are no ids, with room for at least one entry. An
  // existing one is added to.
  if (context_.dataRec()->bookmarks == nullptr) {
    context_.dataRec()->bookmarks =
        new VKBinaryDict(ids.empty() ? 1 : static_cast<int64_t>(ids.size()), 4);
  }
  for (const int32_t id : ids) {
    auto bookmark = VKRef<VKBookmark>::adopt(new VKBookmark());
    VKBookmarkRec &record = bookmark->record;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (object) record.Self = id;
    // A bookmark whose object lacks this packet is still filed, with nothing but its id.
    IDPacket *field = InDesignFileMgr::packetOfObject(object.get(), tag::kBookmark);
    if (objects_.hasPacketData(field)) {
      VKData *fieldData = field->data.get();
      record.Name = VKRef<VKString>::adopt(objects_.readString(fieldData));
      record.level = static_cast<int32_t>(fieldData->readUInt32());
      record.open = static_cast<int32_t>(fieldData->readUInt32());
      const int64_t children = fieldData->readUInt32();
      // Limits the children to the ids the packet can still hold: a count of 50 with 40 bytes left
      // becomes 10. The limited number is also what childCount records, so it agrees with the id
      // list.
      const int64_t fitting = std::clamp<int64_t>(children, 0, bytesLeft(fieldData) / 4);
      record.childCount = static_cast<int32_t>(fitting);
      if (fitting > 0)
        record.children = VKRef<VKData>::adopt(objects_.readIDList(fieldData, fitting));
      // The destination id follows the child ids, so it can be read only after they have been
      // consumed. When there are no children it comes straight after the count.
      record.destinationID = static_cast<int32_t>(fieldData->readUInt32());
    }
    context_.dataRec()->bookmarks->setObjectForKey(bookmark.get(), record.Self, 0, 0);
  }
}

// Reads the cross-reference formats with their building blocks. Only version 6 and later reach
// this. Unlike the other lists, it leaves out an object without usable data, so the result can be
// shorter than the id list.
void IDHyperlinkReader::readCrossReferenceFormats(VKData *data) {
  const std::vector<int32_t> ids = readListIDs(data, false);
  VKArray *list =
      madeArray(&context_.dataRec()->crossReferenceFormats, static_cast<int64_t>(ids.size()));
  for (const int32_t id : ids) {
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    // In these objects this tag carries the format itself: its name, two values and the building
    // blocks. It must not go through linkedPath as it does for destinations and appearances.
    IDPacket *field = InDesignFileMgr::packetOfObject(object.get(), tag::kDestinationLink);
    if (!objects_.hasPacketData(field)) continue;
    VKData *fieldData = field->data.get();
    auto format = VKRef<VKCrossReference>::adopt(new VKCrossReference());
    format->record.Self = id;
    format->record.Name = VKRef<VKString>::adopt(objects_.readString(fieldData));
    format->record.values[0] = static_cast<int32_t>(fieldData->readUInt32());
    format->record.values[1] = readShortValue(fieldData);
    const int64_t blocks = fieldData->readUInt32();
    // Made before the count is looked at, so a format without blocks has an empty array and not a
    // null one.
    format->record.buildingBlocks = VKRef<VKArray>::adopt(new VKArray(4, 4));
    // A block contains a string and has no fixed size, so the count cannot be checked against the
    // bytes left beforehand. The end test stops the loop instead: a count of 1000 with data for
    // three blocks gives three.
    for (int64_t index = 0; index < blocks && !fieldData->isAtEnd(); ++index) {
      auto block = VKRef<VKBuildingBlock>::adopt(new VKBuildingBlock());
      // The custom text closes each block and the next block starts right after it, so it has to
      // be read whatever the block type is.
      block->record.BlockType = static_cast<int32_t>(fieldData->readUInt32());
      block->record.Self = static_cast<int32_t>(fieldData->readUInt32());
      block->record.AppliedDelimiter = static_cast<int32_t>(fieldData->readUInt32());
      block->record.IncludeDelimiter = readShortValue(fieldData);
      block->record.CustomText = VKRef<VKString>::adopt(objects_.readString(fieldData));
      format->record.buildingBlocks->addObject(block.get());
    }
    list->addObject(format.get());
  }
}

}  // namespace vkReader
