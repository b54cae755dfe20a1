// Text chains: a story flows through parcels, one per frame column. The
// chain object lists the parcels in thread order (packet 517) and gives
// each its text length (packet 733). A text frame's column object holds its
// column options and names its first parcel, whose object names the chain.

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"
#include "engine/readers/indesign/InDesignStrands.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::readFlag;
using parts::setBit;
using strands::remaining;

void IDStoryReader::readTextChain(VKStory *story, int32_t chainId) {
  IDStoryExtras &extras = storyExtras_[story->record.Self];
  extras.parcels.clear();
  if (chainId == 0) return;
  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(chainId));
  IDPacket *list = InDesignFileMgr::packetOfObject(object.get(), tag::kParcelList);
  IDPacket *lengths = InDesignFileMgr::packetOfObject(object.get(), tag::kParcelLengths);
  if (!objects_.hasPacketData(list) || !objects_.hasPacketData(lengths)) return;
  VKData *data = list->data.get();
  data->skip(4);
  const int64_t count = std::min<int64_t>(data->readUInt32(), remaining(data) / 4);
  std::unordered_map<int32_t, size_t> positions;
  for (int64_t index = 0; index < count; ++index) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    // A parcel met before would close the thread into a loop.
    if (id == 0 || positions.count(id) != 0) continue;
    positions[id] = extras.parcels.size();
    extras.parcels.push_back({id, 0, 0, 0, 0, {}, 0});
  }
  data = lengths->data.get();
  data->skip(8);
  int32_t start = 0;
  size_t matched = 0;
  extras.trailingTextCount = 0;
  while (remaining(data) >= 8) {
    const uint32_t word = data->readUInt32();
    if ((word >> 16) == 0) continue;  // a filler word
    const auto id = static_cast<int32_t>(data->readUInt32());
    auto found = positions.find(id);
    if (id == 0 || found == positions.end()) {
      // Not a parcel: its id is read again as the next word.
      data->skip(-4);
      continue;
    }
    if (context_.versionCode >= kVersion4) data->skip(4);
    int64_t length = word & 0xFFFF;
    if (length == 0xFFFF) length = data->readUInt32();
    IDStoryExtras::Parcel &parcel = extras.parcels[found->second];
    parcel.word = word;
    if (length != 0) {
      parcel.values[0] = data->readDouble();
      parcel.values[1] = data->readDouble();
    }
    length = std::clamp<int64_t>(length, 0, std::max(0, story->record.textLengthWithEnd - start));
    parcel.start = start;
    parcel.length = static_cast<int32_t>(length);
    // The text after the last parcel but one: what no frame of the chain shows.
    if (++matched + 1 == extras.parcels.size()) {
      extras.trailingTextCount =
          std::max(0, story->record.textLengthWithEnd - 1 - (start + parcel.length));
    }
    start += static_cast<int32_t>(length);
  }
}

VKStory *IDStoryReader::storyOfTextChain(int32_t chainId) {
  const VKBinaryDict *stories = context_.dataRec()->stories;
  if (stories == nullptr) return nullptr;
  // Built once for the stories read so far, rebuilt when another story is
  // read; the first story of the list with the chain wins.
  if (chainIndex_.stories != stories || chainIndex_.count != stories->count()) {
    chainIndex_.storyByChain.clear();
    for (int64_t index = 0; index < stories->count(); ++index) {
      auto *story = static_cast<VKStory *>(stories->objectAtIndex(index));
      auto found = storyExtras_.find(story->record.Self);
      if (found != storyExtras_.end())
        chainIndex_.storyByChain.emplace(found->second.textChain, story);
    }
    chainIndex_.stories = stories;
    chainIndex_.count = stories->count();
  }
  auto found = chainIndex_.storyByChain.find(chainId);
  return found != chainIndex_.storyByChain.end() ? found->second : nullptr;
}

void IDStoryReader::completeTextFrame(VKPageItem *item) {
  VKPageItemRec &record = item->record;
  VKTextFramePreferenceRec &options = record.textFramePreferences.get();
  const VKRect insets = options.InsetSpacing;
  options = context_.dataRec()->textFramePreference;
  options.InsetSpacing = insets;
  VKRef<IDMarkerPacket> columns;
  if (record.native.read().nativeValues[kItemChildCount] != 0 &&
      record.native.read().nativeValues[kItemFirstChild] != 0) {
    columns = VKRef<IDMarkerPacket>::adopt(
        objects_.loadObject(record.native.read().nativeValues[kItemFirstChild]));
  }
  if (columns && columns->count() == 0) columns = VKRef<IDMarkerPacket>();
  int32_t columnCount = 1;
  if (columns) {
    if (IDPacket *packet = InDesignFileMgr::packetOfObject(columns.get(), tag::kTextColumns);
        objects_.hasPacketData(packet)) {
      VKData *data = packet->data.get();
      options.TextColumnCount = static_cast<int32_t>(data->readUInt32());
      options.TextColumnGutter = data->readDouble();
      setBit(&options.flags, kVKTextFrameUseFixedColumnWidth, readFlag(data));
      options.TextColumnFixedWidth = data->readDouble();
      if (context_.versionCode >= kVersion8) {
        data->skip(8);
        setBit(&options.flags, kVKTextFrameUseFlexibleColumnWidth, readFlag(data));
        options.TextColumnMaxWidth = data->readDouble();
      } else {
        setBit(&options.flags, kVKTextFrameUseFlexibleColumnWidth, false);
        options.TextColumnMaxWidth = 0;
      }
      // The parcels threaded into the frame: at least one, and no more than
      // the 40 columns a text frame can have, so that a damaged count does
      // not walk the whole chain into one frame.
      columnCount = std::clamp(options.TextColumnCount, 1, 40);
    }
    if (IDPacket *packet = InDesignFileMgr::packetOfObject(columns.get(), tag::kTextFrameBaseline);
        objects_.hasPacketData(packet)) {
      VKData *data = packet->data.get();
      if (context_.versionCode < kVersion4) data->skip(6);
      options.FirstBaselineOffset = data->readUInt16();
      options.VerticalJustification = data->readUInt16();
      options.VerticalThreshold = data->readDouble();
      options.MinimumFirstBaselineOffset = data->readDouble();
      const bool balance = context_.versionCode >= kVersion7 && data->length() >= 22;
      setBit(&options.flags, kVKTextFrameVerticalBalanceColumns, balance && readFlag(data));
      if (balance) options.flags |= kVKTextFrameAutoSizingGiven;
      if (!balance) options.AutoSizingReferencePoint = 4;
      if (context_.versionCode >= kVersion8 && data->length() >= 48) {
        options.AutoSizingType = data->readUInt16();
        options.AutoSizingReferencePoint = data->readUInt16();
        setBit(&options.flags, kVKTextFrameUseMinimumHeightForAutoSizing, readFlag(data));
        options.MinimumHeightForAutoSizing = data->readDouble();
        setBit(&options.flags, kVKTextFrameUseMinimumWidthForAutoSizing, readFlag(data));
        options.MinimumWidthForAutoSizing = data->readDouble();
        setBit(&options.flags, kVKTextFrameUseNoLineBreaksForAutoSizing, readFlag(data));
        options.flags |= kVKTextFrameAutoSizingGiven;
      }
    }
    if (IDPacket *packet =
            InDesignFileMgr::packetOfObject(columns.get(), tag::kBaselineFrameGridOption);
        objects_.hasPacketData(packet)) {
      VKBaselineFrameGridOption grid;
      options_.readBaselineFrameGridOption(packet->data.get(), &grid);
      VKBaselineFrameGridRec &target = record.setup->baselineFrameGrid;
      target = VKBaselineFrameGridOf(grid);
      // Marked present: the writer writes the frame's own grid only then.
      target.value = 1;
    }
    {
      IDPacket *packet = InDesignFileMgr::packetOfObject(columns.get(), tag::kIgnoreWrap);
      setBit(&options.flags, kVKTextFrameIgnoreWrap,
             objects_.hasPacketData(packet) && readFlag(packet->data.get()));
    }
    if (IDPacket *packet = InDesignFileMgr::packetOfObject(columns.get(), tag::kFootnoteOptions);
        objects_.hasPacketData(packet)) {
      VKData *data = packet->data.get();
      options.EnableOverrides = static_cast<uint16_t>(data->readUInt16());
      options.SpanFootnotesAcross = static_cast<uint16_t>(data->readUInt16());
      options.MinimumSpacingOption = data->readDouble();
      options.SpaceBetweenFootnotes = data->readDouble();
    }
    {
      IDPacket *packet =
          InDesignFileMgr::packetOfObject(columns.get(), tag::kCjkShowCharacterCount);
      const bool on = !objects_.hasPacketData(packet) || readFlag(packet->data.get());
      record.rare->flagByte =
          static_cast<uint8_t>(on ? (record.rare->flagByte | kVKPageItemColumnOptionFlag)
                                  : (record.rare->flagByte & ~kVKPageItemColumnOptionFlag));
    }
    if (context_.versionCode >= kVersion15) {
      if (IDPacket *packet =
              InDesignFileMgr::packetOfObject(columns.get(), tag::kColumnRuleOptions);
          objects_.hasPacketData(packet)) {
        options_.readColumnRuleOptions(packet->data.get(), &options.columnRule);
      }
      if (IDPacket *packet =
              InDesignFileMgr::packetOfObject(columns.get(), tag::kTextFrameRectangle);
          objects_.hasPacketData(packet)) {
        packet->data->readRect(&options.bounds);
      }
    }
  }

  // Threads the parcels of a column object into the story: its packet 347
  // names the first parcel, whose object names the story's chain. The frame's
  // own text fills storyLink; the text on its path fills secondTextLink, and
  // its parcels and chain entry then carry the TextPath's id.
  const auto thread = [&](IDMarkerPacket *columnObject, int32_t columnCount, bool textPath) {
    IDPacket *thread = InDesignFileMgr::packetOfObject(columnObject, tag::kChildren);
    if (context_.dataRec()->stories == nullptr || !objects_.hasPacketData(thread) ||
        thread->data->length() < 16)
      return;
    thread->data->seek(12);
    const auto firstParcel = static_cast<int32_t>(thread->data->readUInt32());
    auto parcelObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(firstParcel));
    IDPacket *chainPacket = InDesignFileMgr::packetOfObject(parcelObject.get(), tag::kParcelChain);
    if (!objects_.hasPacketData(chainPacket)) return;
    chainPacket->data->seek(0);
    const auto chainId = static_cast<int32_t>(chainPacket->data->readUInt32());
    VKStory *story = storyOfTextChain(chainId);
    if (story == nullptr) return;
    const int32_t owner = textPath ? record.secondTextLink.read().textPathCount : record.Self;
    auto &parcels = storyExtras_[story->record.Self].parcels;
    auto first = std::find_if(
        parcels.begin(), parcels.end(),
        [firstParcel](const IDStoryExtras::Parcel &parcel) { return parcel.id == firstParcel; });
    if (first == parcels.end()) return;
    // A parcel shown by another frame already is not taken again.
    if (first->frame != 0 && first->frame != owner) return;
    const auto firstIndex = static_cast<size_t>(first - parcels.begin());
    size_t end = firstIndex;
    int32_t length = 0;
    while (end < parcels.size() && end - firstIndex < static_cast<size_t>(columnCount) &&
           (parcels[end].frame == 0 || parcels[end].frame == owner)) {
      parcels[end].frame = owner;
      parcels[end].column = static_cast<int32_t>(end - firstIndex);
      length += parcels[end].length;
      ++end;
    }
    VKTextLinkRec &link = textPath ? static_cast<VKTextLinkRec &>(record.secondTextLink.get())
                                   : record.storyLink.get();
    link.story = &story->record;
    link.ParentStory = story->record.Self;
    link.textStart = first->start;
    link.textLength = length;
    // The first value of the chain's parcel list, kept with the thread.
    auto chainObject = VKRef<IDMarkerPacket>::adopt(
        objects_.loadObject(storyExtras_[story->record.Self].textChain));
    if (IDPacket *list = InDesignFileMgr::packetOfObject(chainObject.get(), tag::kParcelList);
        objects_.hasPacketData(list)) {
      list->data->seek(0);
      link.values[0] = static_cast<int32_t>(list->data->readUInt32());
      VKMarkObjectIDUsed(context_.dataRec(), link.values[0]);
    }
    if (firstIndex == 0) {
      story->record.firstFrame = item;
      story->record.firstChainID = owner;
    }
    // Neighbours in the thread: the frames of the parcels either side.
    if (firstIndex > 0) link.PreviousTextFrame = parcels[firstIndex - 1].frame;
    if (end < parcels.size()) link.NextTextFrame = parcels[end].frame;
    if (!story->record.frameChain)
      story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    VKBinaryDict *chain = story->record.frameChain.get();
    auto entry = VKRef<VKTextChain>::adopt(new VKTextChain());
    entry->record.ParentStory = story->record.Self;
    entry->record.Self = owner;
    entry->record.pageItem = VKRef<VKPageItem>::retain(item);
    entry->record.PreviousTextFrame = link.PreviousTextFrame;
    entry->record.NextTextFrame = link.NextTextFrame;
    entry->record.textStart = link.textStart;
    entry->record.textLength = length;
    chain->setObjectForKey(entry.get(), owner, 0, 0);
    // Frames read before this one learn it as their neighbour.
    for (int64_t index = 0; index < chain->count(); ++index) {
      auto *other = static_cast<VKTextChain *>(chain->objectAtIndex(index));
      VKPageItem *otherItem = other->record.pageItem.get();
      if (otherItem == nullptr || other->record.Self == owner) continue;
      VKTextLinkRec &otherLink =
          other->record.Self == otherItem->record.Self
              ? otherItem->record.storyLink.get()
              : static_cast<VKTextLinkRec &>(otherItem->record.secondTextLink.get());
      if (link.PreviousTextFrame == other->record.Self) {
        other->record.NextTextFrame = owner;
        otherLink.NextTextFrame = owner;
      }
      if (link.NextTextFrame == other->record.Self) {
        other->record.PreviousTextFrame = owner;
        otherLink.PreviousTextFrame = owner;
      }
    }
  };
  if (columns) thread(columns.get(), columnCount, false);

  // Text on the item's path: packet 45876 of its text-path object stands for
  // the frame's packet 347, its fourth value naming the path's column object.
  const int32_t textPathId = record.secondTextLink.read().textPathCount;
  if (textPathId <= 0) return;
  auto pathObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(textPathId));
  IDPacket *words = InDesignFileMgr::packetOfObject(pathObject.get(), tag::kTextPathChildren);
  if (!objects_.hasPacketData(words) || words->data->length() < 16) return;
  words->data->seek(12);
  auto pathColumns = VKRef<IDMarkerPacket>::adopt(
      objects_.loadObject(static_cast<int32_t>(words->data->readUInt32())));
  if (!pathColumns) return;
  int32_t pathColumnCount = 1;
  if (IDPacket *packet = InDesignFileMgr::packetOfObject(pathColumns.get(), tag::kTextColumns);
      objects_.hasPacketData(packet)) {
    packet->data->seek(0);
    pathColumnCount = std::clamp(static_cast<int32_t>(packet->data->readUInt32()), 1, 40);
  }
  thread(pathColumns.get(), pathColumnCount, true);
}

}  // namespace vkReader
