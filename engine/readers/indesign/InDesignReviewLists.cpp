// The review lists of an InDesign document: the PDF comments imported from
// a reviewed PDF, with their replies, outlines and destinations (a page, a
// page item or a range of text), and the preflight profiles with their rule
// instances and rule data.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPreflight.h"
#include "engine/model/classes/VKShape.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using parts::bytesLeft;
using parts::fittingCount;
using parts::packetData;
using parts::readCount;
using parts::readLong;
using parts::readShort;

namespace {

// Rule data below this magnitude is stored as 0.
constexpr double kSmallestRuleValue = 0.001;

// The numbers are matched against the type value read from each rule data entry, so they are part
// of the stored format and must not be renumbered.
enum RuleDataType : int32_t {
  kRuleBoolean = 1,
  kRuleString = 2,
  kRuleShort = 3,
  kRuleInteger = 4,
  kRuleLongInteger = 5,
  kRuleReal = 6,
};

// The next list of packet 72885: a count and that many ids, cut to the ids
// the packet holds.
std::vector<int32_t> nextIDList(VKData *data) {
  std::vector<int32_t> ids;
  // With fewer than four bytes left there is no count to read. The result is empty and the
  // position does not move, so later calls on the same packet return empty lists as well.
  if (bytesLeft(data) < 4) return ids;
  // The count is read before the call is entered, so the fit is measured on the bytes after it. A
  // count of 10 with 12 bytes left gives 3 ids, which keeps a damaged count from driving a huge
  // reservation.
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  ids.reserve(static_cast<size_t>(count));
  for (int64_t index = 0; index < count; ++index)
    ids.push_back(static_cast<int32_t>(data->readUInt32()));
  return ids;
}

// Stores a new dictionary in the slot and also returns it, so the caller can fill it through a
// short name. Whatever the slot held before is neither checked nor released, so it has to be null
// beforehand.
VKBinaryDict *newDictionary(VKBinaryDict **slot, size_t count) {
  *slot = new VKBinaryDict(static_cast<int64_t>(count), 64);
  return *slot;
}

}  // namespace

// One packet holds four id lists back to back: comments, page destinations, page-item destinations
// and text destinations. Each nextIDList call starts where the previous one stopped, so the calls
// must stay in this order and none may be skipped. Each id is then loaded as an object of its own,
// whose packets fill one record.
void IDDocumentListReader::readPDFComments() {
  if (context_.dataRec()->pdfComments != nullptr ||
      context_.dataRec()->pdfCommentTextDestinations != nullptr ||
      context_.dataRec()->pdfCommentPageItemDestinations != nullptr)
    return;
  VKData *list =
      packetData(InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kPDFCommentLists));
  if (list == nullptr) return;

  const std::vector<int32_t> commentIDs = nextIDList(list);
  // An empty list creates no dictionary, so the field in the data record stays null instead of
  // pointing to an empty one.
  if (!commentIDs.empty()) {
    VKBinaryDict *comments = newDictionary(&context_.dataRec()->pdfComments, commentIDs.size());
    for (const int32_t id : commentIDs) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
      if (!object) continue;
      auto comment = VKRef<VKPDFComment>::adopt(new VKPDFComment());
      VKPDFCommentRec &record = comment->record;
      record.commentID = id;
      // The comment is listed before its packets are looked up, so one that lacks some or all of
      // them still appears under its id, with the missing fields at their defaults.
      comments->setObjectForKey(comment.get(), id, 0, 0);
      if (VKData *data =
              packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kPDFComment))) {
        // The fields carry no tags and are told apart only by position. Leaving out or reordering
        // a read would shift everything after it, including the three strings and the date at the
        // end.
        record.type = readLong(data);
        record.destinationID = readLong(data);
        record.orphan = static_cast<int16_t>(readShort(data));
        record.status = static_cast<int16_t>(readShort(data));
        record.value = static_cast<int16_t>(readShort(data));
        record.reviewer = VKRef<VKString>::adopt(objects_.readString(data));
        record.filePath = VKRef<VKString>::adopt(objects_.readString(data));
        record.content = VKRef<VKString>::adopt(objects_.readString(data));
        record.date = data->readInt64();
      }
      if (VKData *data =
              packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kPDFCommentReplies))) {
        const int64_t count = fittingCount(data, data->readUInt32(), 4);
        // The capacity is at least 1 even for a count of zero, so a reply packet without replies
        // gives an empty dictionary, while a missing packet leaves the field null.
        if (!record.replies)
          record.replies =
              VKRef<VKObject>::adopt(new VKBinaryDict(std::max<int64_t>(count, 1), 64));
        auto *replies = static_cast<VKBinaryDict *>(record.replies.get());
        for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
          const auto replyId = static_cast<int32_t>(data->readUInt32());
          // A reply naming its own comment is damage: the comment's object
          // holds no reply packet, and keeping it would list the comment
          // among its own replies.
          if (replyId == id) continue;
          auto replyObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(replyId));
          VKData *fields =
              packetData(InDesignFileMgr::packetOfObject(replyObject.get(), tag::kPDFCommentReply));
          // Unlike a comment, a reply without its data packet is dropped and does not appear in
          // the dictionary.
          if (fields == nullptr) continue;
          auto reply = VKRef<VKPDFCommentReply>::adopt(new VKPDFCommentReply());
          reply->record.replyID = replyId;
          reply->record.reviewer = VKRef<VKString>::adopt(objects_.readString(fields));
          reply->record.content = VKRef<VKString>::adopt(objects_.readString(fields));
          reply->record.date = fields->readInt64();
          // The parent id comes from the reply's own packet and is not compared with the comment
          // being read.
          reply->record.commentID = readLong(fields);
          replies->setObjectForKey(reply.get(), replyId, 0, 0);
        }
      }
      if (VKData *data =
              packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kPathGeometry))) {
        VKMatrix identity{};
        record.pathGeometry = VKRef<VKObject>::adopt(paths_.readPathGeometry(data, &identity));
      }
    }
  }

  // Page and page-item destinations: a reference, then a value, a rectangle
  // and a point.
  for (const bool pageItems : {false, true}) {
    // Pages precede page items in the packet, so the order of the loop values follows the format.
    // The list is taken before the test for emptiness, because even an empty one has a count that
    // must be consumed to reach the next list.
    const std::vector<int32_t> ids = nextIDList(list);
    if (ids.empty()) continue;
    VKBinaryDict *destinations =
        newDictionary(pageItems ? &context_.dataRec()->pdfCommentPageItemDestinations
                                : &context_.dataRec()->pdfCommentPageDestinations,
                      ids.size());
    const int32_t referenceTag =
        pageItems ? tag::kPDFCommentItemReference : tag::kPDFCommentPageReference;
    const int32_t placeTag = pageItems ? tag::kPDFCommentItemPlace : tag::kPDFCommentPagePlace;
    for (const int32_t id : ids) {
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
      if (!object) continue;
      // These defaults stand when a packet is missing: the destination is still listed, with a
      // reference of 0 or an all-zero rectangle and point.
      int32_t reference = 0;
      int32_t value = 0;
      double rectangle[4] = {};  // left, top, right, bottom
      double point[2] = {};
      if (VKData *data = packetData(InDesignFileMgr::packetOfObject(object.get(), referenceTag)))
        reference = readLong(data);
      if (VKData *data = packetData(InDesignFileMgr::packetOfObject(object.get(), placeTag))) {
        value = readLong(data);
        for (double &edge : rectangle) edge = data->readDouble();
        point[0] = data->readDouble();
        point[1] = data->readDouble();
      }
      // Both kinds store the same values, but in unrelated record types: the reference becomes
      // pageItemID in one and pageID in the other. A change to one branch usually needs its twin
      // in the other.
      if (pageItems) {
        auto destination =
            VKRef<VKPDFCommentPageItemDestination>::adopt(new VKPDFCommentPageItemDestination());
        destination->record.destinationID = id;
        destination->record.pageItemID = reference;
        destination->record.value = value;
        std::copy(rectangle, rectangle + 4, destination->record.highlightRect);
        std::copy(point, point + 2, destination->record.targetPoint);
        destinations->setObjectForKey(destination.get(), id, 0, 0);
      } else {
        auto destination =
            VKRef<VKPDFCommentPageDestination>::adopt(new VKPDFCommentPageDestination());
        destination->record.destinationID = id;
        destination->record.pageID = reference;
        destination->record.value = value;
        std::copy(rectangle, rectangle + 4, destination->record.highlightRect);
        std::copy(point, point + 2, destination->record.targetPoint);
        destinations->setObjectForKey(destination.get(), id, 0, 0);
      }
    }
  }

  const std::vector<int32_t> textIDs = nextIDList(list);
  if (textIDs.empty()) return;
  VKBinaryDict *destinations =
      newDictionary(&context_.dataRec()->pdfCommentTextDestinations, textIDs.size());
  // The range is found in two hops. The destination names a text object, and that object gives the
  // story id and the id of the text chain in which the destination's position is looked up.
  for (const int32_t id : textIDs) {
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto destination = VKRef<VKPDFCommentTextDestination>::adopt(new VKPDFCommentTextDestination());
    VKPDFCommentTextDestinationRec &record = destination->record;
    record.destinationID = id;
    destinations->setObjectForKey(destination.get(), id, 0, 0);
    if (VKData *data =
            packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kPDFCommentReference)))
      record.reference = readLong(data);
    int32_t chainId = 0;
    if (VKData *data =
            packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kPDFCommentTextObject))) {
      auto textObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(data)));
      if (VKData *story =
              packetData(InDesignFileMgr::packetOfObject(textObject.get(), tag::kStoryOfText)))
        record.storyID = readLong(story);
      if (VKData *chain =
              packetData(InDesignFileMgr::packetOfObject(textObject.get(), tag::kTextChain)))
        chainId = readLong(chain);
    }
    // Without a chain these values go through unchanged, so both indexes become -1, which cannot
    // be confused with an empty range at the start of the text.
    int32_t start = -1;
    int32_t length = 0;
    // The lookup uses the destination's own id within the chain, not the id of the text object.
    if (chainId != 0) textRanges_.textRangePosition(id, chainId, &start, &length);
    record.startIndex = start;
    // The end lies one past the last position: a start of 40 and a length of 12 give 40 and 52.
    record.endIndex = start + length;
  }
}

// Walks down three levels: the document's list names profiles, each profile's rule packet names
// rule objects, and each rule object carries its description and its typed data. An object that
// fails to load is skipped with all that hangs below it, and its siblings are still read.
void IDDocumentListReader::readPreflightProfiles() {
  // A second call keeps the profiles already read.
  if (context_.dataRec()->preflightProfiles != nullptr) return;
  VKData *list = packetData(
      InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kPreflightProfileList));
  if (list == nullptr) return;
  const int32_t count = readCount(list);
  if (count < 1) return;
  // Only the capacity uses the count cut to the packet; the loop keeps the stored count and relies
  // on its end test. A count of 1000 with 20 bytes left gives a capacity of 6 and five passes.
  context_.dataRec()->preflightProfiles = new VKBinaryDict(fittingCount(list, count, 4) + 1, 64);
  for (int64_t index = 0; index < count && !list->isAtEnd(); ++index) {
    const auto id = static_cast<int32_t>(list->readUInt32());
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto profile = VKRef<VKPreflightProfile>::adopt(new VKPreflightProfile());
    profile->record.Self = id;
    context_.dataRec()->preflightProfiles->setObjectForKey(profile.get(), id, 0, 0);
    // The packets are taken in stored order and sorted by tag, so the names and the rules may come
    // in either order. If a tag occurs twice, the later packet replaces what the earlier one set.
    for (int64_t position = 0; position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      if (!objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      if (packet->tag == tag::kPreflightProfile) {
        profile->record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        profile->record.Description = VKRef<VKString>::adopt(objects_.readString(data));
        continue;
      }
      if (packet->tag != tag::kPreflightRules) continue;
      const int64_t rules = fittingCount(data, data->readUInt32(), 4);
      auto instances =
          VKRef<VKBinaryDict>::adopt(new VKBinaryDict(std::max<int64_t>(rules, 1), 64));
      // The local reference stays in use for filling the dictionary below, so the record takes a
      // second reference here instead of taking over the first.
      profile->record.rules = VKRef<VKObject>::retain(instances.get());
      for (int64_t entry = 0; entry < rules && !data->isAtEnd(); ++entry) {
        const auto ruleId = static_cast<int32_t>(data->readUInt32());
        auto ruleObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(ruleId));
        if (!ruleObject) continue;
        auto rule = VKRef<VKPreflightRuleInstance>::adopt(new VKPreflightRuleInstance());
        VKPreflightRuleInstanceRec &record = rule->record;
        record.Self = ruleId;
        instances->setObjectForKey(rule.get(), ruleId, 0, 0);
        // The array is created before the packets are read, so a rule without data has an empty
        // array, not null. Several data packets in one rule append to the same array.
        record.dataObjects =
            VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(ruleObject->count(), 1), 2));
        for (int64_t at = 0; at < ruleObject->count(); ++at) {
          IDPacket *field = ruleObject->packetAt(at);
          if (!objects_.hasPacketData(field)) continue;
          VKData *fields = field->data.get();
          if (field->tag == tag::kPreflightRule) {
            record.Name = VKRef<VKString>::adopt(objects_.readString(fields));
            // Id shares the string just read for Name; nothing separate is read for it.
            record.Id = record.Name;
            record.nativeValues[0] = readLong(fields);
            record.Description = VKRef<VKString>::adopt(objects_.readString(fields));
            record.members[0] = VKRef<VKObject>::adopt(objects_.readString(fields));
            record.Flag = readLong(fields);
            record.nativeValues[1] = readLong(fields);
          } else if (field->tag == tag::kPreflightRuleData) {
            // Entries vary in length because of their strings and typed values, so the count
            // cannot be checked against a fixed entry size. The end test in the loop is what
            // bounds a damaged count.
            const int64_t values = fields->readUInt32();
            for (int64_t value = 0; value < values && !fields->isAtEnd(); ++value) {
              auto ruleData =
                  VKRef<VKPreflightRuleDataObject>::adopt(new VKPreflightRuleDataObject());
              record.dataObjects->addObject(ruleData.get());
              VKPreflightRuleDataObjectRec &item = ruleData->record;
              item.Name = VKRef<VKString>::adopt(objects_.readString(fields));
              item.DataType = readLong(fields);
              // The type decides how the value is read, and the next entry begins where that read
              // stops. Reading a value at the wrong width would garble the name and type of the
              // entries that follow.
              switch (item.DataType) {
                case kRuleBoolean:
                  item.integerValue = readShort(fields);
                  break;
                case kRuleString:
                  VKRef<VKString>::adopt(objects_.readString(fields));
                  break;
                case kRuleShort:
                  // This type takes a full 32-bit word in the packet, but only the low half
                  // counts, as a signed number: 0x0001FFFF gives -1.
                  item.integerValue = static_cast<int16_t>(fields->readUInt32() & 0xFFFF);
                  break;
                case kRuleInteger:
                  item.integerValue = readLong(fields);
                  break;
                case kRuleLongInteger:
                  item.integerValue = fields->readInt64();
                  break;
                case kRuleReal: {
                  const double real = fields->readDouble();
                  // The test uses the magnitude, so 0.0004 and -0.0009 both become 0, while 0.001
                  // itself is kept.
                  item.realValue = std::fabs(real) < kSmallestRuleValue ? 0 : real;
                  break;
                }
                default:
                  break;
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace vkReader
