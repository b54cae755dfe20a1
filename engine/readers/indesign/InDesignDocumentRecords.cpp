// Document-level records read from the document and resources objects: the
// dictionary preference and hyphenation exceptions, the linked-story and
// linked-page-item options, style mappings, text variables, sections,
// labels, document users, assignments, articles, bullets, the XMP packet of
// the container's metadata block, data merge and motion presets. Every
// count-driven list also stops at the end of its packet.

#include <algorithm>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::bytesLeft;
using parts::fittingCount;
using parts::packetData;
using parts::readCount;
using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::setBit;

namespace {

// The largest XMP packet read from a metadata block: a length word beyond
// it is taken for damage rather than allocated, like one past the file's end.
constexpr int64_t kMaxMetadataLength = 64 * 1024 * 1024;
// Labels with longer values are dropped.
constexpr int64_t kMaxLabelValueLength = 256;

constexpr char kAnimationEndTag[] = "</AnimationCore>";
// sizeof also counts the terminating zero, so 1 is taken off: the array takes 17 bytes and the tag
// 16. With the zero included, the search in readMotionPresets would look for a byte the XML does
// not hold after its end tag.
constexpr int64_t kAnimationEndTagLength = sizeof kAnimationEndTag - 1;

// Up to count strings at the data's position, joined by spaces (the form a
// package gives the exception lists); null for a count of 0.
VKString *joinedStrings(IDObjectAccess *reader, VKData *data, int64_t count) {
  // The null result lets a record tell "no exceptions given" from a list that was given. Any
  // positive count yields a string, even if the data ends before the first word.
  if (count <= 0) return nullptr;
  auto *joined = new VKString("");
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto word = VKRef<VKString>::adopt(reader->readString(data));
    // The space goes in front of a word, and only once something has been joined, so the result
    // has no leading or trailing separator for ordinary words: "ta-ble" and "win-dow" give "ta-ble
    // win-dow".
    if (joined->length() > 0) joined->appendChar(' ');
    joined->appendString(word.get());
  }
  // The caller receives the reference made by new and has to adopt or release it, as
  // readDictionaryPreference does.
  return joined;
}

// Reports damage under code 17, the code readMetadataPacket also uses, but without a text. It only
// records the problem; whether reading goes on is up to the caller.
void warnCorrupt(VKDocument *reader) { VKAddDocumentError(reader, 0, 1, 17, nullptr); }

}  // namespace

// Reads two unrelated packets: the preference from the resources object and the exceptions from
// the document object. A missing preference packet leaves the defaults in place and does not keep
// the exceptions from being read.
void IDDocumentListReader::readDictionaryPreference() {
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(),
                                                                tag::kDictionaryPreference))) {
    VKDictionaryPreference &preference = context_.dataRec()->dictionaryPreference;
    // Each read moves the position on, so these three reads have to stay in the packet's order.
    // The same holds for the field reads in the other methods here.
    preference.Composition = readShort(data);
    setBit(&preference.flags, VKDictionaryPreference::kMergeUserDictionary, readFlag(data));
    setBit(&preference.flags, VKDictionaryPreference::kRecomposeWhenChanged, readFlag(data));
  }
  // The exceptions are read once: a dictionary that already exists is kept as it is. The
  // preference above has no such guard and is taken again on a further call.
  if (context_.dataRec()->hyphenationExceptions != nullptr) return;
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kHyphenationExceptions));
  if (data == nullptr) return;
  // The last argument is the least number of bytes one entry can take. The stored count is held to
  // what the rest of the packet can contain, so a damaged count cannot ask for a huge dictionary.
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  if (count == 0) return;
  context_.dataRec()->hyphenationExceptions = new VKBinaryDict(count, 64);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto exception = VKRef<VKHyphenationException>::adopt(new VKHyphenationException());
    VKHyphenationExceptionRec &record = exception->record;
    // Old documents name the language by its id, kept in Self.
    if (context_.versionCode > kVersion4)
      record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    else
      record.Self = readShort(data);
    // Added words come first, then removed words, each list with its own count in front. Both have
    // to be read even when one is empty, since the next language starts right after the second
    // list.
    record.AddedExceptions = VKRef<VKString>::adopt(
        joinedStrings(&objects_, data, fittingCount(data, data->readUInt32(), 4)));
    record.RemovedExceptions = VKRef<VKString>::adopt(
        joinedStrings(&objects_, data, fittingCount(data, data->readUInt32(), 4)));
    // Kept in file order.
    context_.dataRec()->hyphenationExceptions->setObjectForKey(exception.get(),
                                                               static_cast<int32_t>(index), 0, 0);
  }
}

// Gathers the packet's flags into one byte. Bit 0 says that the packet was there, so a packet
// whose flags are all off gives 1 and can be told from a missing packet, which gives 0.
uint8_t IDDocumentListReader::linkedStoryOptionBits() {
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kLinkedStoryOptions));
  if (data == nullptr) return 0;
  uint8_t bits = 1;
  setBit(&bits, 1u << 1, readFlag(data));
  setBit(&bits, 1u << 2, readFlag(data));
  setBit(&bits, 1u << 3, readFlag(data));
  // ApplyStyleMappings and the further option exist from version 8 on.
  if (context_.versionCode >= kVersion8) {
    // These two flags are read only where the version stores them. In older documents bits 4 and 5
    // stay 0, which means "not given" rather than "off"; readLinkedStoryOption relies on that
    // difference.
    setBit(&bits, 1u << 4, readFlag(data));
    setBit(&bits, 1u << 5, readFlag(data));
  }
  return bits;
}

void IDDocumentListReader::readLinkedStoryOption() {
  const uint8_t read = linkedStoryOptionBits();
  // Zero means there is no packet, as bit 0 is set for every packet found. The document's options
  // then stay untouched.
  if (read == 0) return;
  // Options the version does not hold keep the document's defaults.
  const uint8_t given = context_.versionCode >= kVersion8 ? 0x1F : 0x0F;
  uint8_t &bits = context_.dataRec()->linkedStoryOptions;
  // Only the bits under the mask are replaced. With document bits 0x12, a version before 8 and
  // 0x05 read, the mask 0x0F keeps 0x10 and adds 0x05, giving 0x15: bit 4 keeps its default. Bit 5
  // lies outside both masks and never reaches this field; it goes to listExtras.
  bits = static_cast<uint8_t>((bits & ~given) | (read & given));
  if (context_.versionCode >= kVersion8)
    context_.listExtras.linkedStoryFurtherOption = (read & (1u << 5)) != 0;
}

void IDDocumentListReader::readLinkedPageItemOption() {
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kLinkedPageItemOptions));
  if (data == nullptr) return;
  uint8_t &bits = context_.dataRec()->linkedPageItemOption.flags;
  setBit(&bits, VKLinkedPageItemOption::kUpdateLinkWhileSaving, readFlag(data));
  setBit(&bits, VKLinkedPageItemOption::kWarnOnUpdateOfEditedPageItem, readFlag(data));
  // This flag says whether a kind of change to preserve follows. It is kept by itself in
  // listExtras, because the kind below may be absent or unknown even when the flag is on.
  context_.listExtras.linkedPageItemPreserveKind = readFlag(data);
  // The kind is read only if the flag is on and a whole 4-byte word is left. Otherwise the
  // preserve bits keep the values they had before the call.
  if (!context_.listExtras.linkedPageItemPreserveKind || bytesLeft(data) < 4) return;
  // The word names one kind, so a packet turns on at most one preserve bit. The bits are added and
  // none is cleared, so preserve bits that were already on stay on. An unknown kind changes
  // nothing.
  switch (data->readUInt32()) {
    case tag::kSizeAndShape:
      bits |= VKLinkedPageItemOption::kPreserveSizeAndShape;
      break;
    case tag::kGraphicAttributes:
      bits |= VKLinkedPageItemOption::kPreserveAppearance;
      break;
    case tag::kInteractivity:
      bits |= VKLinkedPageItemOption::kPreserveInteractivity;
      break;
    case tag::kFrameContent:
      bits |= VKLinkedPageItemOption::kPreserveFrameContent;
      break;
    case tag::kOtherProperties:
      bits |= VKLinkedPageItemOption::kPreserveOthers;
      break;
    default:
      break;
  }
}

void IDDocumentListReader::readStyleMappings() {
  if (context_.dataRec()->styleMappings != nullptr) return;
  VKData *data =
      packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kStyleMappings));
  if (data == nullptr) return;
  // Paragraph, character, table, cell and object style mappings.
  context_.dataRec()->styleMappings = new VKArray(5, 5);
  // The position in the outer array tells the kind of style, so the order of the lists matters. If
  // the packet ends early the array holds fewer than five lists, and code that indexes it has to
  // check its count.
  for (int kind = 0; kind < 5 && !data->isAtEnd(); ++kind) {
    const int64_t count = fittingCount(data, data->readUInt32(), 4);
    auto mappings = VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(count, 1), 5));
    // The list is added before it is filled and even when it has no mappings. Leaving out an empty
    // list would move the later kinds one place down, so that cell mappings, for example, would be
    // found where table mappings belong.
    context_.dataRec()->styleMappings->addObject(mappings.get());
    for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
      auto mapping = VKRef<VKStyleMappingData>::adopt(new VKStyleMappingData());
      mapping->record.sourceStyle = VKRef<VKString>::adopt(objects_.readString(data));
      mapping->record.mappedStyle = VKRef<VKString>::adopt(objects_.readString(data));
      mapping->record.value = static_cast<int32_t>(data->readUInt32());
      mappings->addObject(mapping.get());
    }
  }
}

void IDDocumentListReader::readTextVariables() {
  if (context_.dataRec()->textVariables != nullptr) return;
  VKData *list = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kTextVariableList));
  if (list == nullptr) return;
  // The packet holds only object ids, 4 bytes each. The variables themselves are in the objects
  // with those ids, which are loaded one at a time below.
  const int64_t count = fittingCount(list, list->readUInt32(), 4);
  context_.dataRec()->textVariables = new VKBinaryDict(std::max<int64_t>(count, 1), 64);
  for (int64_t index = 0; index < count && !list->isAtEnd(); ++index) {
    const auto id = static_cast<int32_t>(list->readUInt32());
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    // An id whose object cannot be loaded ends this loop at once through the test of object, and
    // the next id is tried. Packets with another tag or without data are passed over in the same
    // way.
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      if (packet->tag != tag::kTextVariable || !objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      auto variable = VKRef<VKTextVariable>::adopt(new VKTextVariable());
      VKTextVariableRec &record = variable->record;
      record.number = id;
      record.Name = VKRef<VKString>::adopt(objects_.readString(data));
      record.formatOrContents = VKRef<VKString>::adopt(objects_.readString(data));
      record.VariableType = readLong(data);
      record.formatOrProvider = readLong(data);
      record.value2 = readLong(data);  // the applied style id
      // One word carries the three switches as bits 0, 1 and 6. A value of 0x41, for example,
      // turns on the path and the deletion of end punctuation and leaves the extension off.
      const uint32_t options = data->readUInt32();
      setBit(&record.flags, kVKTextVariableIncludePath, (options & 1) != 0);
      setBit(&record.flags, kVKTextVariableIncludeExtension, (options & 2) != 0);
      setBit(&record.flags, kVKTextVariableDeleteEndPunctuation, (options & 0x40) != 0);
      record.TextBefore = VKRef<VKString>::adopt(objects_.readString(data));
      record.TextAfter = VKRef<VKString>::adopt(objects_.readString(data));
      // The variable is stored under its object id, the same number as in its record, so other
      // records that hold the id can look it up directly.
      context_.dataRec()->textVariables->setObjectForKey(variable.get(), id, 0, 0);
    }
  }
}

void IDDocumentListReader::readSections() {
  if (context_.dataRec()->sections != nullptr) return;
  VKRef<VKData> ids;
  int64_t count = 0;
  // The document's own list is preferred because it gives the ids directly. Only if that packet is
  // missing are the ids collected from the file by class; a list that is present but empty does
  // not lead to that search.
  if (VKData *list = packetData(
          InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kSectionList))) {
    ids = VKRef<VKData>::adopt(objects_.readIDList(list, list->readUInt32()));
    count = ids->length() / 4;
  } else if (context_.fileMgr) {
    ids = VKRef<VKData>::adopt(
        context_.fileMgr->objectIdsOfClass(vkInDesignClass::kSection, nullptr));
    count = ids ? ids->length() / 4 : 0;
  }
  // A document without any section is reported as an error, code 14, and sections stays null
  // rather than becoming an empty dictionary.
  if (count == 0) {
    VKAddDocumentError(&context_.document, 0, 1, 14, nullptr);
    return;
  }
  context_.dataRec()->sections = new VKBinaryDict(count, 64);
  // The ids lie packed as 4-byte integers, which is why the count is the length divided by 4: 12
  // bytes give 3 sections. The pointer looks into the buffer held by ids, so ids has to live until
  // the loop is done.
  const auto *idWords = reinterpret_cast<const int32_t *>(ids->bytes());
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = idWords[index];
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      if (packet->tag != tag::kSection || !objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      auto section = VKRef<VKSection>::adopt(new VKSection());
      VKSectionRec &record = section->record;
      record.Self = id;
      record.Name = VKRef<VKString>::adopt(objects_.readString(data));
      // The packet has one string for both, so name and prefix start out as the same string
      // object.
      record.SectionPrefix = record.Name;
      record.Marker = VKRef<VKString>::adopt(objects_.readString(data));
      record.PageStart = readLong(data);
      record.PageNumberStart = readLong(data);
      record.PageNumberStyle = readLong(data);
      // The layout differs by version. Up to version 3 a short stands here; from version 8 on, the
      // same field is filled from a long near the end of the record; the versions between have
      // neither and keep its default. Version 3 itself has both this short and the prefix flag
      // below.
      if (context_.versionCode <= kVersion3) record.value = readShort(data);
      setBit(&record.flags, kVKSectionContinueNumbering, readFlag(data));
      // These 4 bytes are not kept, but they have to be passed over, or the prefix flag and the
      // later fields would be read from the wrong place.
      data->skip(4);
      if (context_.versionCode >= kVersion3)
        setBit(&record.flags, kVKSectionIncludeSectionPrefix, readFlag(data));
      if (context_.versionCode >= kVersion8) {
        record.AlternateLayout = VKRef<VKString>::adopt(objects_.readString(data));
        record.Pagination = readLong(data);
        record.value = readLong(data);
      }
      context_.dataRec()->sections->setObjectForKey(section.get(), id, 0, 0);
    }
  }
}

void IDDocumentListReader::readDocumentLabels() {
  if (context_.dataRec()->keyValues != nullptr) return;
  VKData *data =
      packetData(InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kDocumentLabels));
  // The packet has to open with this 16-bit mark. Without it the rest is not read as labels, and
  // keyValues stays null.
  if (data == nullptr || static_cast<uint16_t>(data->readUInt16()) != 0x7B7B) return;
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  context_.dataRec()->keyValues = new VKArray(count + 1, 2);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    // Key and value are both read before anything is tested. A dropped label still has to move the
    // position past its two strings, or the next key would be read from the middle of this one.
    auto key = VKRef<VKString>::adopt(objects_.readString(data));
    auto value = VKRef<VKString>::adopt(objects_.readString(data));
    const bool ownName = context_.dataRec()->applicationName != nullptr &&
                         context_.dataRec()->applicationName->length() > 0 &&
                         key->isEqualToString(context_.dataRec()->applicationName);
    // Labels are left out if the key is the application's own name or one of the two export option
    // keys, or if the value is empty or longer than 256. A value of exactly 256 is kept. The array
    // can therefore hold fewer entries than the count says.
    if (ownName || key->isEqualToCString("OEBExportOptions") ||
        key->isEqualToCString("XHTMLExportOptions") || value->length() == 0 ||
        value->length() > kMaxLabelValueLength)
      continue;
    auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
    pair->record.Key = key;
    pair->record.Value = value;
    context_.dataRec()->keyValues->addObject(pair.get());
  }
}

void IDDocumentListReader::readDocumentUsers() {
  if (context_.dataRec()->documentUsers != nullptr) return;
  VKData *data =
      packetData(InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kDocumentUsers));
  if (data == nullptr) return;
  // A user takes at least its colour.
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  context_.dataRec()->documentUsers = new VKArray(std::max<int64_t>(count, 1), 4);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto user = VKRef<VKDocUser>::adopt(new VKDocUser());
    user->record.UserName = VKRef<VKString>::adopt(objects_.readString(data));
    // Up to version 3 another 4 bytes stand between name and colour. Without the skip they would
    // be taken for the colour, and every later user would be read 4 bytes off.
    if (context_.versionCode <= kVersion3) data->skip(4);
    user->record.UserColor = readLong(data);
    context_.dataRec()->documentUsers->addObject(user.get());
  }
}

void IDDocumentListReader::readAssignments() {
  if (context_.dataRec()->assignments != nullptr) return;
  VKData *list =
      packetData(InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kAssignmentList));
  if (list == nullptr) return;
  // As with the text variables, the list holds ids only, and each assignment is an object of its
  // own. An assignment in turn lists the ids of its stories, which are loaded as objects as well.
  const int64_t count = fittingCount(list, list->readUInt32(), 4);
  context_.dataRec()->assignments = new VKBinaryDict(std::max<int64_t>(count, 1), 64);
  for (int64_t index = 0; index < count && !list->isAtEnd(); ++index) {
    const auto id = static_cast<int32_t>(list->readUInt32());
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      if (packet->tag != tag::kAssignment || !objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      auto assignment = VKRef<VKAssignment>::adopt(new VKAssignment());
      VKAssignmentRec &record = assignment->record;
      record.Self = id;
      record.Name = VKRef<VKString>::adopt(objects_.readString(data));
      record.FilePath = VKRef<VKString>::adopt(objects_.readString(data));
      record.UserName = VKRef<VKString>::adopt(objects_.readString(data));
      record.FrameColor = readLong(data);
      record.ExportOptions = readLong(data);
      // From version 5 on, 2 more bytes precede the short. They are skipped so that the short and
      // the story count after it are read from their right places.
      if (context_.versionCode >= kVersion5) data->skip(2);
      record.IncludeLinksWhenPackage = readShort(data);
      int64_t stories = fittingCount(data, data->readUInt32(), 4);
      // Before version 5 the values just read do not count: the links are taken as included and no
      // story is read, whatever number was found.
      if (context_.versionCode < kVersion5) {
        record.IncludeLinksWhenPackage = 1;
        stories = 0;
      }
      if (stories > 0) {
        auto storyList = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(stories, 64));
        for (int64_t entry = 0; entry < stories && !data->isAtEnd(); ++entry) {
          const auto storyId = static_cast<int32_t>(data->readUInt32());
          auto storyObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(storyId));
          // A story whose object cannot be loaded is left out, and the remaining ids are still
          // read.
          if (!storyObject) continue;
          auto story = VKRef<VKAssignedStory>::adopt(new VKAssignedStory());
          story->record.Self = storyId;
          story->record.assignmentID = id;
          IDPacket *field = InDesignFileMgr::packetOfObject(storyObject.get(), tag::kAssignedStory);
          // The story's data may stand under either of two tags, and the second is tried only when
          // the first is absent. If neither has data, the story is still stored, with just its own
          // id and the assignment's.
          if (field == nullptr)
            field =
                InDesignFileMgr::packetOfObject(storyObject.get(), tag::kAssignedStoryAlternative);
          if (objects_.hasPacketData(field)) {
            VKData *fieldData = field->data.get();
            story->record.StoryReference = readLong(fieldData);
            story->record.FilePath = VKRef<VKString>::adopt(objects_.readString(fieldData));
            story->record.Name = VKRef<VKString>::adopt(objects_.readString(fieldData));
            story->record.ExportOptions = readLong(fieldData);
          }
          storyList->setObjectForKey(story.get(), storyId, 0, 0);
        }
        // The count is taken from the finished dictionary and not from the packet, so stories that
        // could not be loaded are not included.
        record.assignedStoryCount = static_cast<int32_t>(storyList->count());
        // storyList gives up its own reference at the end of this block, so the record has to take
        // a second one to keep the dictionary alive.
        record.stories = VKRef<VKObject>::retain(storyList.get());
      }
      context_.dataRec()->assignments->setObjectForKey(assignment.get(), id, 0, 0);
    }
  }
}

void IDDocumentListReader::readArticles() {
  if (context_.dataRec()->articles != nullptr) return;
  VKData *list =
      packetData(InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kArticleList));
  if (list == nullptr) return;
  const int64_t count = fittingCount(list, list->readUInt32(), 4);
  context_.dataRec()->articles = new VKBinaryDict(std::max<int64_t>(count, 1), 64);
  for (int64_t index = 0; index < count && !list->isAtEnd(); ++index) {
    const auto id = static_cast<int32_t>(list->readUInt32());
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    // An article is spread over several packets of its object, so one record is made per object
    // and filled as the packets turn up, in any order. This differs from sections and assignments,
    // where a single packet holds the whole record.
    auto article = VKRef<VKArticle>::adopt(new VKArticle());
    VKArticleRec &record = article->record;
    record.Self = id;
    // The default for an object without a status packet; a packet found below overwrites it.
    record.ArticleExportStatus = 1;
    for (int64_t position = 0; position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      if (!objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      if (packet->tag == tag::kName) {
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
      } else if (packet->tag == tag::kShortFlag) {
        record.ArticleExportStatus = readShort(data);
      } else if (packet->tag == tag::kArticleMembers) {
        record.members = VKRef<VKObject>::adopt(objects_.readIDList(data, data->readUInt32()));
      }
    }
    // Stored after all packets have been seen. An object with none of the three packets still
    // gives an article, with its id and the status 1.
    context_.dataRec()->articles->setObjectForKey(article.get(), id, 0, 0);
  }
}

void IDDocumentListReader::readBulletsAndNumbering() {
  if (context_.dataRec()->bulletsNumbering != nullptr) return;
  // The object is created and handed to the document before either packet is looked for. It
  // therefore exists even when both are missing, and a second call returns at once. That bullets
  // were found is told by present, not by the pointer.
  auto *numbering = new VKBulletsNumbering();
  context_.dataRec()->bulletsNumbering = numbering;
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kBullets))) {
    context_.listExtras.bulletsValue = readShort(data);
    // A bullet takes at least three values, a string length and its byte.
    const int64_t count = fittingCount(data, data->readUInt32(), 17);
    numbering->record.present = 1;
    numbering->record.bullets =
        VKRef<VKBinaryDict>::adopt(new VKBinaryDict(std::max<int64_t>(count, 1), 64));
    for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
      auto bullet = VKRef<VKABullet>::adopt(new VKABullet());
      VKABulletRec &record = bullet->record;
      record.CharacterType = readLong(data);
      record.CharacterValue = readLong(data);
      // The font is a font family id, kept as its number.
      record.value = readLong(data);
      record.BulletsFontStyle = VKRef<VKString>::adopt(objects_.readString(data));
      // A byte other than 0 announces 8 more bytes, which are not kept. They have to be skipped
      // only in that case, or the next bullet would start at the wrong place.
      if (data->readByte() != 0) data->skip(8);
      numbering->record.bullets->setObjectForKey(bullet.get(), static_cast<int32_t>(index), 0, 0);
    }
  }
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kNumberingDefaults))) {
    // The first three longs are stored in reverse: if the packet holds 7, 8 and 9, the array
    // starts 9, 8, 7. The short that follows goes to the fourth place.
    int32_t *defaults = context_.listExtras.numberingDefaults;
    defaults[2] = readLong(data);
    defaults[1] = readLong(data);
    defaults[0] = readLong(data);
    defaults[3] = readShort(data);
  }
}

void IDDocumentListReader::readMetadataPacket() {
  if (context_.dataRec()->xmpMetadata != nullptr || !context_.fileMgr) return;
  VKInputStream *stream = context_.fileMgr->stream();
  const int64_t page = context_.fileMgr->filePageCount();
  if (stream == nullptr || page <= 0) return;
  const int64_t fileLength = stream->length();
  // The metadata block lies behind the counted pages of 4096 bytes, with its length word 24 bytes
  // in. For 100 pages that is 409600 + 24 = 409624. The next test needs 12 bytes from there: the
  // length word and the 8 bytes after it.
  const int64_t start = page * 4096 + 24;
  if (start + 12 > fileLength) {
    VKAddDocumentError(&context_.document, 0, 1, 17, "metadata block past the end of the file");
    return;
  }
  // The stream belongs to the file manager and is used by other readers, so its position is
  // remembered before this method moves it.
  const int64_t saved = stream->position();
  if (stream->seek(start) != 0) return;
  // The length word counts 4 bytes that are not part of the packet: 1004 stands for 1000 bytes of
  // XMP. It is read as little endian whatever byte order the objects use. A result of 0 or less
  // means there is no packet, and no error is reported.
  const int64_t length =
      static_cast<int64_t>(stream->readUInt32WithOrder(kVKByteOrderLittleEndian)) - 4;
  if (length > 0) {
    // The packet follows 8 more bytes; a length past the file is no packet.
    if (length > kMaxMetadataLength || start + 12 + length > fileLength) {
      VKAddDocumentError(&context_.document, 0, 1, 17, "metadata packet past the end of the file");
    } else if (stream->skip(8) == 0) {
      auto *buffer = new VKData(1, length + 1, 0, 0, true);
      int64_t got = 0;
      // A short read counts as a failure. The buffer is then released and xmpMetadata stays null,
      // so a cut-off packet is not passed on.
      if (stream->read(buffer->bytes(), length, &got) != 0 || got != length) {
        buffer->release();
      } else {
        buffer->setByteOrder(context_.objectByteOrder);
        // The reference made by new passes to the document record here, so it is not released.
        context_.dataRec()->xmpMetadata = buffer;
      }
    }
  }
  stream->seek(saved);
}

void IDDocumentListReader::readDataMerge() {
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kDataMergeSource))) {
    // The object id stands behind 8 bytes, so at least 12 bytes are needed. A source that was
    // found earlier is kept.
    if (data->length() > 11 && !context_.listExtras.dataMergeSource) {
      data->skip(8);
      auto object = VKRef<IDMarkerPacket>::adopt(
          objects_.loadObject(static_cast<int32_t>(data->readUInt32())));
      IDPacket *linkPacket = InDesignFileMgr::packetOfObject(object.get(), tag::kLinkObject);
      if (objects_.hasPacketData(linkPacket)) {
        auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
        VKFileRec file;
        links_.readLinkObject(linkPacket, link.get(), &file);
        context_.listExtras.dataMergeSource = VKRef<VKObject>::retain(link.get());
        // The document names its source by the file's path, which the
        // package writer writes as the DataMerge element's DataSourceFile.
        const VKString *path = file.location && file.location->length() > 0
                                   ? file.location.get()
                                   : link->record.LinkResourceURI.get();
        VKString *&source = context_.dataRec()->dataMergeOption.DataSourceFile;
        // A path set before wins over this one. The string is built anew because path only borrows
        // from file and link, whose references end with this block.
        if (source == nullptr && path != nullptr && path->length() > 0)
          source = new VKString(path->cString());
      }
    }
  }
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kDataMergeOptions))) {
    VKDataMergeOption &option = context_.dataRec()->dataMergeOption;
    option.FittingOption = readLong(data);
    setBit(&option.flags, VKDataMergeOption::kCenterImage, readFlag(data));
    setBit(&option.flags, VKDataMergeOption::kLinkImages, readFlag(data));
    setBit(&option.flags, VKDataMergeOption::kRemoveBlankLines, readFlag(data));
    setBit(&option.flags, VKDataMergeOption::kCreateNewDocument, readFlag(data));
    option.DocumentSize = readLong(data);
  }
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(),
                                                                tag::kDataMergeImportOptions))) {
    const int64_t count = fittingCount(data, data->readUInt32(), 4);
    int32_t *import = context_.listExtras.dataMergeImport;
    // The options come as pairs of strings, name then value, in any order. Unknown names are
    // passed over, and an option that is missing leaves its place in the array unchanged.
    for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
      auto name = VKRef<VKString>::adopt(objects_.readString(data));
      auto value = VKRef<VKString>::adopt(objects_.readString(data));
      // The delimiter is reduced to a choice of two: the text "9" gives 1, any other text gives 0.
      // The result is kept both in the array and as the file type in the document's data merge
      // options.
      if (name->isEqualToCString("Delimiter")) {
        import[0] = value->isEqualToCString("9") ? 1 : 0;
        context_.dataRec()->dataMergeOption.DataSourceFileType = import[0];
      } else if (name->isEqualToCString("PreserveSpaces")) {
        VKParseInt(value->cString(), &import[1]);
      } else if (name->isEqualToCString("Encoding")) {
        VKParseInt(value->cString(), &import[2]);
      } else if (name->isEqualToCString("Platform")) {
        VKParseInt(value->cString(), &import[3]);
      }
    }
  }
}

void IDDocumentListReader::readMotionPresets() {
  if (context_.dataRec()->motionPresets != nullptr) return;
  VKData *list = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kMotionPresetList));
  if (list == nullptr) return;
  const int32_t count = readCount(list);
  if (count < 1) return;
  // Only the capacity is limited to what fits in the packet. The loop below runs on the stored
  // count and relies on its test for the end of the list to stop.
  context_.dataRec()->motionPresets = new VKBinaryDict(fittingCount(list, count, 4) + 1, 64);
  for (int64_t index = 0; index < count && !list->isAtEnd(); ++index) {
    const auto id = static_cast<int32_t>(list->readUInt32());
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), tag::kMotionPreset);
    if (!objects_.hasPacketData(packet)) continue;
    VKData *data = packet->data.get();
    // The definition is the XML up to and with its end tag, searched within
    // this packet only; one without an end tag is dropped with a warning and
    // the later presets are still read: each preset is an object of its own,
    // and one damaged definition says nothing about the next.
    const int64_t available = data->length() - 6;
    // The first 6 bytes of the packet are not part of the XML. A packet of 6 bytes or fewer leaves
    // begin null, so nothing is searched and the preset is reported as damaged.
    const uint8_t *begin = available > 0 ? data->bytes() + 6 : nullptr;
    const uint8_t *found = begin != nullptr
                               ? std::search(begin, begin + available, kAnimationEndTag,
                                             kAnimationEndTag + kAnimationEndTagLength)
                               : nullptr;
    if (found == nullptr || found == begin + available) {
      warnCorrupt(&context_.document);
      continue;
    }
    // The end tag belongs to the definition. If it is found 1000 bytes in, the length is 1000 + 16
    // = 1016.
    const int64_t length = (found - begin) + kAnimationEndTagLength;
    auto preset = VKRef<VKMotionPreset>::adopt(new VKMotionPreset());
    VKMotionPresetRec &record = preset->record;
    record.Self = id;
    record.Contents = VKRef<VKObject>::adopt(new VKData(begin, length));
    // The search worked on the raw bytes and did not move the read position, so it is set here to
    // just behind the end tag. With a length of 1016 that is 1022, where the number and the two
    // strings follow.
    data->seek(6 + length);
    record.value = static_cast<int32_t>(data->readUInt32());
    record.member = VKRef<VKObject>::adopt(objects_.readString(data));
    record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    context_.dataRec()->motionPresets->setObjectForKey(preset.get(), id, 0, 0);
  }
}

}  // namespace vkReader
