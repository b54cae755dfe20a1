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
  extras.chainObject = VKRef<IDMarkerPacket>();
  extras.trailingTextCount = 0;
  story->record.parcelChain = VKRef<VKBinaryDict>();
  if (chainId == 0) return;
  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(chainId));
  IDPacket *list = InDesignFileMgr::packetOfObject(object.get(), tag::kParcelList);
  IDPacket *lengths = InDesignFileMgr::packetOfObject(object.get(), tag::kParcelLengths);
  if (!objects_.hasPacketData(list) || !objects_.hasPacketData(lengths)) return;
  extras.chainObject = object;

  // The parcels in thread order, each knowing its neighbours. An id given
  // twice keeps its later place; the frames check places when they take
  // consecutive parcels, so a repeated id cannot close the thread into a
  // loop.
  VKData *data = list->data.get();
  data->seek(4);
  const int64_t count = std::min<int64_t>(data->readUInt32(), remaining(data) / 4);
  auto parcels = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(std::max<int64_t>(count, 1), 64));
  VKRef<VKTextChain> previous;
  for (int64_t index = 0; index < count; ++index) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    if (id == 0) continue;  // no object has id 0
    auto parcel = VKRef<VKTextChain>::adopt(new VKTextChain());
    VKTextChainRec &fields = parcel->record;
    fields.ParentStory = story->record.Self;
    fields.position = static_cast<int32_t>(index);
    fields.parcelId = id;
    if (previous) {
      fields.previousParcel = previous->record.parcelId;
      previous->record.nextParcel = id;
    }
    parcels->setObjectForKey(parcel.get(), id, 0, 0);
    previous = parcel;
  }
  story->record.parcelChain = parcels;

  data = lengths->data.get();
  data->seek(8);
  int32_t start = 0;
  int64_t matched = 0;
  while (remaining(data) >= 8) {
    const uint32_t word = data->readUInt32();
    if ((word >> 16) == 0) continue;  // a filler word
    const auto id = static_cast<int32_t>(data->readUInt32());
    auto *parcel = id != 0 ? dynamic_cast<VKTextChain *>(parcels->objectForKey(id)) : nullptr;
    if (parcel == nullptr) {
      // Not a parcel: its id is read again as the next word.
      data->skip(-4);
      continue;
    }
    if (context_.versionCode >= kVersion4) data->skip(4);
    int64_t length = word & 0xFFFF;
    if (length == 0xFFFF) length = data->readUInt32();
    VKTextChainRec &fields = parcel->record;
    fields.word = word;
    if (length != 0) {
      fields.parcelValues[0] = data->readDouble();
      fields.parcelValues[1] = data->readDouble();
    }
    // A damaged length is kept within the story's text, so that no frame
    // shows a range past its end.
    length = std::clamp<int64_t>(length, 0, std::max(0, story->record.textLengthWithEnd - start));
    fields.textStart = start;
    fields.textLength = static_cast<int32_t>(length);
    // The text after the last parcel but one: what no frame of the chain shows.
    // Counted over the parcels the chain holds, so that a list with a 0 or a
    // repeated id still finds its last parcel but one.
    if (++matched == parcels->count() - 1) {
      extras.trailingTextCount =
          std::max(0, story->record.textLengthWithEnd - 1 - (start + fields.textLength));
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

void IDStoryReader::readTextFrameOptions(VKPageItem *item) {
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
      // The model's given flag covers the column balance as well as the
      // auto-sizing set.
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

  if (columns) threadTextFrame(item, columns.get(), columnCount, 0);

  // Text on the item's path: packet 45876 of its text-path object stands for
  // the frame's packet 347, its fourth value naming the path's column object
  // (used only when the third is not 0, as for the frame). The values are
  // taken for this pass only: the item keeps its own for its frame content.
  const int32_t textPathId = record.secondTextLink.read().textPathCount;
  if (textPathId <= 0) return;
  auto pathObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(textPathId));
  IDPacket *words = InDesignFileMgr::packetOfObject(pathObject.get(), tag::kTextPathChildren);
  if (!objects_.hasPacketData(words) || words->data->length() < 16) return;
  words->data->seek(8);
  const auto third = static_cast<int32_t>(words->data->readUInt32());
  const auto fourth = static_cast<int32_t>(words->data->readUInt32());
  if (third == 0 || fourth == 0) return;
  auto pathColumns = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(fourth));
  if (!pathColumns || pathColumns->count() == 0) return;
  int32_t pathColumnCount = 1;
  if (IDPacket *packet = InDesignFileMgr::packetOfObject(pathColumns.get(), tag::kTextColumns);
      objects_.hasPacketData(packet)) {
    packet->data->seek(0);
    pathColumnCount = std::clamp(static_cast<int32_t>(packet->data->readUInt32()), 1, 40);
  }
  threadTextFrame(item, pathColumns.get(), pathColumnCount, textPathId);
}

namespace {

// Who shows a parcel: its TextPath, else its frame; 0 while no frame took it.
int32_t parcelOwner(const VKTextChainRec &parcel) {
  return parcel.textPathId != 0 ? parcel.textPathId : parcel.Self;
}

VKTextChain *parcelOf(const VKBinaryDict *parcels, int32_t id) {
  return parcels != nullptr && id != 0 ? dynamic_cast<VKTextChain *>(parcels->objectForKey(id))
                                       : nullptr;
}

}  // namespace

void IDStoryReader::threadTextFrame(VKPageItem *item, IDMarkerPacket *columnObject,
                                    int32_t columnCount, int32_t textPathId) {
  VKPageItemRec &record = item->record;
  const VKBinaryDict *stories = context_.dataRec()->stories;
  IDPacket *children = InDesignFileMgr::packetOfObject(columnObject, tag::kChildren);
  if (stories == nullptr || !objects_.hasPacketData(children) || children->data->length() < 16)
    return;
  children->data->seek(12);
  // The frame's first parcel, whose object names the story's text chain.
  const auto firstParcel = static_cast<int32_t>(children->data->readUInt32());
  auto frameList = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(firstParcel));
  IDPacket *chainPacket = InDesignFileMgr::packetOfObject(frameList.get(), tag::kParcelChain);
  if (!objects_.hasPacketData(chainPacket)) return;
  chainPacket->data->seek(0);
  const auto chainId = static_cast<int32_t>(chainPacket->data->readUInt32());

  // The frame's own text fills storyLink; the text on its path fills
  // secondTextLink, and its parcels and chain entry then carry the TextPath.
  VKTextLinkRec &link = textPathId != 0 ? static_cast<VKTextLinkRec &>(record.secondTextLink.get())
                                        : record.storyLink.get();
  VKStory *story = link.story != nullptr
                       ? dynamic_cast<VKStory *>(stories->objectForKey(link.story->Self))
                       : storyOfTextChain(chainId);
  if (story == nullptr) return;
  IDStoryExtras &extras = storyExtras_[story->record.Self];
  IDPacket *list = InDesignFileMgr::packetOfObject(extras.chainObject.get(), tag::kParcelList);
  if (!objects_.hasPacketData(list)) return;
  VKData *ids = list->data.get();
  ids->seek(0);
  // The parcel list's first value and the first parcel, kept with the thread.
  link.values[0] = static_cast<int32_t>(ids->readUInt32());
  VKMarkObjectIDUsed(context_.dataRec(), link.values[0]);
  link.values[1] = firstParcel;
  const int64_t count = std::min<int64_t>(ids->readUInt32(), remaining(ids) / 4);
  int64_t index = 0;
  int32_t listFirst = 0;
  for (; index < count; ++index) {
    const auto id = static_cast<int32_t>(ids->readUInt32());
    if (index == 0) listFirst = id;
    if (id == firstParcel) break;
  }
  if (index == count) return;  // the frame stays without a story

  if (!story->record.parcelChain)
    story->record.parcelChain =
        VKRef<VKBinaryDict>::adopt(new VKBinaryDict(std::max<int64_t>(count, 1), 64));
  VKBinaryDict *parcels = story->record.parcelChain.get();
  VKTextChain *first = parcelOf(parcels, firstParcel);
  if (first == nullptr) {
    auto made = VKRef<VKTextChain>::adopt(new VKTextChain());
    made->record.ParentStory = story->record.Self;
    made->record.position = static_cast<int32_t>(index);
    made->record.parcelId = firstParcel;
    parcels->setObjectForKey(made.get(), firstParcel, 0, 0);
    first = made.get();
  }
  const int32_t owner = textPathId != 0 ? textPathId : record.Self;
  // A parcel shown by another frame already is not taken again: a damaged
  // file naming it from two frames would show its text twice and break the
  // thread the writers walk.
  const auto takes = [owner](const VKTextChainRec &parcel) {
    return parcelOwner(parcel) == 0 || parcelOwner(parcel) == owner;
  };
  if (!takes(first->record)) return;
  const auto claim = [&](VKTextChainRec &parcel) {
    parcel.Self = record.Self;
    parcel.pageItem = VKRef<VKPageItem>::retain(item);
    parcel.textPathId = textPathId;
  };
  claim(first->record);
  link.story = &story->record;
  link.ParentStory = story->record.Self;
  link.textStart = first->record.textStart;
  link.textLength = first->record.textLength;
  // The story's first frame: its entry of frameChain is keyed by the
  // TextPath when the text starts on a path.
  if (firstParcel == listFirst) {
    story->record.firstFrame = item;
    story->record.firstChainID = owner;
  }
  // The frame's further columns: consecutive parcels of the thread. The
  // first keeps its column (0).
  VKTextChain *last = first;
  for (int32_t taken = 1; taken < columnCount && index + taken < count; ++taken) {
    const auto id = static_cast<int32_t>(ids->readUInt32());
    VKTextChain *parcel = parcelOf(parcels, id);
    if (id != last->record.nextParcel || parcel == nullptr ||
        parcel->record.position != last->record.position + 1 || !takes(parcel->record))
      break;
    claim(parcel->record);
    parcel->record.column = taken;
    link.textLength += parcel->record.textLength;
    last = parcel;
  }

  // The frame's entry of frameChain, which the writers and views walk:
  // its neighbours are the frames of the parcels either side.
  if (const VKTextChain *before = parcelOf(parcels, first->record.previousParcel))
    link.PreviousTextFrame = parcelOwner(before->record);
  if (const VKTextChain *after = parcelOf(parcels, last->record.nextParcel))
    link.NextTextFrame = parcelOwner(after->record);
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
  entry->record.textLength = link.textLength;
  chain->setObjectForKey(entry.get(), owner, 0, 0);
  // Frames read before this one learn it as their neighbour.
  for (int64_t at = 0; at < chain->count(); ++at) {
    auto *other = static_cast<VKTextChain *>(chain->objectAtIndex(at));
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
}

}  // namespace vkReader
