// Interactive page items: button behaviours, the states and appearance
// nodes of multi-state objects, and the media, media content, poster and
// QR code a graphic carries.

#include <algorithm>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKQRCode.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDGraphicReader.h"
#include "engine/readers/indesign/IDInteractiveReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;
namespace property = vkInDesignProperty;

using parts::fittingCount;
using parts::readLong;
using parts::readShort;

namespace {

// The four bytes are the ASCII codes of the letters E, P, S and F, first letter in the high byte.
// readQRCode stores the value as the image type of a picture that carries a QR code.
constexpr uint32_t kFileTypeEPSF = 0x45505346;  // 'EPSF'
// Bounds the stored count of navigation points in readMedia. A count beyond it drops the list
// instead of shortening it: 19 points are read, while a count of 20 leaves the media without any.
constexpr int32_t kMaxNavigationPoints = 19;

// Tells readBehavior which kinds end with one more long, the zoom setting. A wrong answer here
// either leaves that long unread or takes four bytes that do not belong to the behaviour.
bool hasZoomSetting(int32_t kind) {
  switch (kind) {
    case kVKBehaviorGotoFirstPage:
    case kVKBehaviorGotoLastPage:
    case kVKBehaviorGotoNextPage:
    case kVKBehaviorGotoPreviousPage:
    case kVKBehaviorGotoState:
    case kVKBehaviorGotoNextState:
    case kVKBehaviorGotoPreviousState:
    case kVKBehaviorGotoPage:
    case kVKBehaviorGotoAnchor:
    case kVKBehaviorGotoPreviousView:
    case kVKBehaviorGotoNextView:
    case kVKBehaviorViewZoom:
      return true;
    default:
      return false;
  }
}

// Filters the packets of a behaviour object, since the packet tag doubles as the behaviour kind. A
// new kind has to be listed here before readBehaviors passes it on, even if readBehavior already
// has a case for it.
bool isBehaviorKind(int32_t kind) {
  switch (kind) {
    case kVKBehaviorGotoFirstPage:
    case kVKBehaviorGotoLastPage:
    case kVKBehaviorGotoNextPage:
    case kVKBehaviorGotoPreviousPage:
    case kVKBehaviorGotoURL:
    case kVKBehaviorMovie:
    case kVKBehaviorShowHideFields:
    case kVKBehaviorClearForm:
    case kVKBehaviorSubmitForm:
    case kVKBehaviorOpenFile:
    case kVKBehaviorAnimation:
    case kVKBehaviorGotoState:
    case kVKBehaviorGotoNextState:
    case kVKBehaviorGotoPreviousState:
    case kVKBehaviorGotoPage:
    case kVKBehaviorGotoAnchor:
    case kVKBehaviorGotoPreviousView:
    case kVKBehaviorGotoNextView:
    case kVKBehaviorViewZoom:
    case kVKBehaviorSound:
    case kVKBehaviorPrintForm:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Reads one behaviour packet from its start: two longs, the name and the enabled word, then the
// fields of the kind, then the zoom where the kind has one. The data carries no field markers, so
// the order and width of the reads are the format. The caller takes ownership of the returned
// object.
IDBehavior *IDInteractiveReader::readBehavior(int32_t objectId, int32_t kind, VKData *data) {
  auto *behavior = new IDBehavior();
  behavior->objectId = objectId;
  behavior->kind = kind;
  behavior->values[0] = readLong(data);
  behavior->values[1] = readLong(data);
  behavior->name = VKRef<VKString>::adopt(objects_.readString(data));
  behavior->enabled = readShort(data);
  switch (kind) {
    case kVKBehaviorGotoURL:
    case kVKBehaviorOpenFile:
      behavior->url = VKRef<VKString>::adopt(objects_.readString(data));
      break;
    case kVKBehaviorMovie:
      behavior->targetItem = readLong(data);
      behavior->operation = readLong(data);
      behavior->navigationPoint = readLong(data);
      break;
    case kVKBehaviorShowHideFields:
      behavior->targetItem = readLong(data);  // the field count
      // A count of 0 is not followed by a field id or a show flag, so reading them would run past
      // the fields. For a larger count one id and one flag are taken: with a count of 3, the first
      // pair is what is kept.
      if (behavior->targetItem != 0) {
        behavior->fieldId = readLong(data);
        behavior->showFields = readLong(data);
      }
      break;
    case kVKBehaviorSubmitForm:
      behavior->targetItem = readLong(data);
      behavior->url = VKRef<VKString>::adopt(objects_.readString(data));
      break;
    case kVKBehaviorAnimation:
      behavior->targetItem = readLong(data);
      behavior->operation = readLong(data);
      behavior->rollOff = readShort(data);
      break;
    case kVKBehaviorGotoState:
    case kVKBehaviorGotoNextState:
    case kVKBehaviorGotoPreviousState:
      behavior->stateObject = readLong(data);
      behavior->targetItem = readLong(data);
      behavior->rollOff = readShort(data);
      behavior->stateValue = readShort(data);
      break;
    case kVKBehaviorGotoPage:
      behavior->targetItem = readLong(data);
      // The stored number is raised by one, so a stored 0 gives page 1.
      behavior->pageNumber = readLong(data) + 1;
      break;
    case kVKBehaviorGotoAnchor:
      behavior->url = VKRef<VKString>::adopt(objects_.readString(data));
      behavior->anchor = readLong(data);
      break;
    case kVKBehaviorSound:
      behavior->targetItem = readLong(data);
      // Steps over 12 bytes that are not kept, so that the next long is the operation.
      data->skip(12);
      behavior->operation = readLong(data);
      break;
    // These kinds have no fields of their own and need this case, because the default would read a
    // target from them. The view zoom kind still gets its zoom after the switch.
    case kVKBehaviorClearForm:
    case kVKBehaviorViewZoom:
    case kVKBehaviorPrintForm:
      break;
    // Reached by the first, last, next and previous page kinds and by the previous and next view
    // kinds. They store a single target long, followed by the zoom.
    default:
      behavior->targetItem = readLong(data);
      break;
  }
  // The zoom comes after the fields of the kind, so this test has to stay below the switch.
  if (hasZoomSetting(kind)) behavior->zoom = readLong(data);
  return behavior;
}

// Builds one list per event code. The packet holds ids, not behaviours: each id names an object of
// its own, which is loaded and searched for packets whose tag is a behaviour kind. The finished
// array goes to the record's extras.
void IDInteractiveReader::readBehaviors(VKData *data, VKPageItemRec *record) {
  // A list takes at least its event code and count.
  const int64_t lists = fittingCount(data, data->readUInt32(), 8);
  // With no lists the record's extras stay as they were, and no empty array is stored.
  if (lists == 0) return;
  auto all = VKRef<VKArray>::adopt(new VKArray(lists, 2));
  for (int64_t index = 0; index < lists && !data->isAtEnd(); ++index) {
    auto list = VKRef<IDBehaviorList>::adopt(new IDBehaviorList());
    list->eventCode = readLong(data);
    const int64_t count = fittingCount(data, data->readUInt32(), 4);
    // This counts the ids read, not the behaviours found. An id whose object does not load adds
    // nothing, and an object with two behaviour packets adds two, so the array's own count can
    // differ from it.
    list->count = static_cast<int32_t>(count);
    list->behaviors = VKRef<VKArray>::adopt(new VKArray(count, 2));
    for (int64_t entry = 0; entry < count; ++entry) {
      const int32_t id = readLong(data);
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
      // The test of the object in the loop condition covers a failed load: the loop body is then
      // skipped and reading goes on with the next id.
      for (int64_t at = 0; object && at < object->count(); ++at) {
        IDPacket *packet = object->packetAt(at);
        if (!objects_.hasPacketData(packet) || !isBehaviorKind(packet->tag)) continue;
        auto behavior = VKRef<IDBehavior>::adopt(readBehavior(id, packet->tag, packet->data.get()));
        list->behaviors->addObject(behavior.get());
      }
    }
    all->addObject(list.get());
  }
  record->extras->lastMembers[0] = VKRef<VKObject>::retain(all.get());
}

// Fills the state table of a multi-state object. The entries are read field by field because the
// file packs them into 10 bytes, which need not match the layout of the entry in memory.
void IDInteractiveReader::readStates(VKData *data, VKPageItemRec *record) {
  record->rare->activeStateIndex = readLong(data);  // the active state's id
  // A state takes its id, enabled word and type: 10 bytes. The file keeps
  // the id where the table's state index stands and the type where its
  // state id stands, so the active state's id picks its entry and the type
  // names the appearance node shown.
  const int64_t count = fittingCount(data, data->readUInt32(), 10);
  auto states = VKRef<VKData>::adopt(new VKData(sizeof(VKObjectStateEntry), 0, count, 2, true));
  for (int64_t index = 0; index < count; ++index) {
    VKObjectStateEntry entry;
    entry.stateIndex = readLong(data);
    entry.enabled = readShort(data);
    entry.stateID = readLong(data);
    if (void *slot = states->appendElements(1, false)) std::memcpy(slot, &entry, sizeof entry);
  }
  record->rare->stateEntries = states;
  // Takes the count that fittingCount returned rather than the raw number in the file, so it
  // agrees with the number of entries the loop read.
  record->native->bufferValues[0] = static_cast<int32_t>(count);
}

// Reads the header of three longs, the last of which is the number of nodes, and then one node per
// state appearance with the page items it holds. The header values are kept on the native record
// even when there are no nodes to read.
void IDInteractiveReader::readAppearanceNodes(VKData *data, VKPageItemRec *record,
                                              int32_t spreadKind) {
  record->native->listValues[0] = readLong(data);
  record->native->listValues[1] = readLong(data);
  const int32_t stored = readLong(data);
  record->native->listValues[2] = stored;
  // The header takes 12 bytes and a single node another 12, so fewer than 24 bytes cannot hold a
  // node. In that case objectStates is left untouched.
  if (data->length() <= 23 || stored == 0) return;
  // A node takes its three values: 12 bytes.
  const int64_t count = fittingCount(data, stored, 12);
  record->objectStates = VKRef<VKArray>::adopt(new VKArray(count, 2));
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto node = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
    VKAppearanceHierarchyNodeDataRec &entry = node->record;
    entry.Self = readLong(data);
    entry.Active = readLong(data);   // the number of its items
    entry.Enabled = readLong(data);  // its first item
    // Goes back over the last two of the three longs just read. The position is then right after
    // the node's own id, and readPageItemList starts with the item count and first item that were
    // also copied into the entry.
    data->skip(-8);
    VKArray *items = items_.readPageItemList(spreadKind, data);
    if (items != nullptr) {
      VKSetItemNestingDepth(items, 1);
      // The rectangle comes from the node's first item: the content bounds for a group, the path's
      // bounding box for other kinds. Each node with items overwrites it, so the last such node
      // decides.
      if (items->count() > 0) {
        const auto *first = static_cast<const VKPageItem *>(items->objectAtIndex(0));
        record->extras->thirdRectangle = first->record.itemKind == kVKPageItemGroup
                                             ? first->record.contentBounds
                                             : first->record.PathBoundingBox;
      }
      entry.member = VKRef<VKObject>::adopt(items);
    }
    // A node without an item list is added as well, so the array has one entry for each node read
    // and positions in it follow the file.
    record->objectStates->addObject(node.get());
  }
}

// Reads the media settings in stored order: key and value pairs, the kind word with its optional
// longs, the position, the texts and last the navigation points. Setting the media flag here is
// what lets readMediaPathAndPoster do its work later.
void IDInteractiveReader::readMedia(VKData *data, VKPicBoxRec *picture) {
  picture->flags |= kPictureMedia;
  picture->media = VKRef<VKMedia>::adopt(new VKMedia());
  VKMediaRec &media = picture->media->record;
  const int64_t pairs = fittingCount(data, data->readUInt32(), 6);
  // The pair that announces navigation points comes early, but the points follow the texts at the
  // end of the packet, so the answer is held until then.
  int32_t hasNavigationPoints = 0;
  for (int64_t index = 0; index < pairs; ++index) {
    const int32_t key = readLong(data);
    const int32_t value = readShort(data);
    switch (key) {
      case property::kMediaCustomPoster:
        media.CustomPoster = value != 0;
        break;
      case property::kMediaPlayOnPageTurn:
        media.PlayOnPageTurn = value != 0;
        break;
      case property::kMediaShowController:
        media.ShowController = value != 0;
        break;
      case property::kMediaPlayMode:
        // Any value other than 0 is stored as 1 here, whereas the floating window size below keeps
        // its number.
        media.playMode = value != 0;
        break;
      case property::kMediaNavigationPoints:
        hasNavigationPoints = value != 0;
        break;
      case property::kMediaFloatingWindow:
        media.FloatingWindow = value != 0;
        break;
      case property::kMediaFloatingWindowSize:
        media.floatingWindowSize = value;
        break;
      // The value of an unknown key has already been read, so ignoring it leaves the position at
      // the next pair.
      default:
        break;
    }
  }
  const int32_t kindWord = readLong(data);
  media.values[0] = kindWord;
  // A kind word of 1 is followed directly by the four longs. Any other value has two longs in
  // between, of which the first is kept.
  if (kindWord != 1) {
    media.values[1] = readLong(data);
    readLong(data);
  }
  int32_t four[4];
  for (int32_t &value : four) value = readLong(data);
  // The fourth long tells whether a position follows. If it is not 0, a long and two doubles come
  // next, 20 bytes in all; if it is 0, the next long already belongs to moreValues.
  if (four[3] != 0) {
    media.hasPosition = readLong(data);
    media.floatingWindowPosition[0] = data->readDouble();
    media.floatingWindowPosition[1] = data->readDouble();
  }
  media.moreValues[0] = readLong(data);
  media.moreValues[1] = readLong(data);
  const int64_t texts = fittingCount(data, data->readUInt32(), 6);
  for (int64_t index = 0; index < texts; ++index) {
    const int32_t kind = readLong(data);
    // The string is read before its kind is tested, so a text of an unknown kind is passed over in
    // full.
    auto text = VKRef<VKString>::adopt(objects_.readString(data));
    if (kind == property::kMediaName)
      media.Name = text;
    else if (kind == property::kMediaDescription)
      media.Description = text;
    else if (kind == property::kMediaControllerSkin)
      media.ControllerSkin = text;
  }
  if (!hasNavigationPoints) return;
  // Two longs that are not kept stand before the number of points.
  readLong(data);
  readLong(data);
  const int32_t n = readLong(data);
  if (n < 1 || n > kMaxNavigationPoints) return;
  auto points = VKRef<VKArray>::adopt(new VKArray(n, 2));
  for (int32_t index = 0; index < n && !data->isAtEnd(); ++index) {
    auto point = VKRef<VKNavigationPoint>::adopt(new VKNavigationPoint());
    point->record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    point->record.Time = readLong(data);
    // The id is the point's place in the list, counted from 0, and is not taken from the file.
    point->record.Id = index;
    points->addObject(point.get());
  }
  media.attachment = VKRef<VKObject>::retain(points.get());
}

// The counterpart of readMedia for the media content packet, setting the same picture flag.
// Several blocks are present only when an earlier value says so, so each condition below also
// decides where the following reads begin.
void IDInteractiveReader::readMediaContent(VKData *data, VKPicBoxRec *picture) {
  picture->flags |= kPictureMedia;
  picture->mediaContent = VKRef<VKMediaContent>::adopt(new VKMediaContent());
  VKMediaContentRec &content = picture->mediaContent->record;
  const int64_t pairs = fittingCount(data, data->readUInt32(), 6);
  // The pairs are not kept, but they have to be read to reach the values behind them.
  for (int64_t index = 0; index < pairs; ++index) {
    readLong(data);
    readShort(data);
  }
  for (int32_t &value : content.values) value = readLong(data);
  content.contentKind = content.values[3];
  // These two content kinds carry 8 more bytes, or 16 when the first value is 3. Just the first
  // long of them is kept, as kindValue.
  if (content.contentKind == 81927 || content.contentKind == 85760) {
    content.kindValue = readLong(data);
    readLong(data);
    if (content.values[0] == 3) {
      readLong(data);
      readLong(data);
    }
  }
  for (int32_t &value : content.values2) value = readLong(data);
  // As with the values above, the fourth one is a switch: when it is not 0, a long and a double
  // follow.
  if (content.values2[3] != 0) {
    content.value2 = readLong(data);
    content.double2 = data->readDouble();
  }
  content.flag = readLong(data);
  if (content.flag != 0) {
    content.flagValue = readLong(data);
    VKRect bounds;
    objects_.readBounds(data, &bounds);
    // The bounds are kept in the order top, left, bottom, right.
    content.bounds[0] = bounds.top;
    content.bounds[1] = bounds.left;
    content.bounds[2] = bounds.bottom;
    content.bounds[3] = bounds.right;
  }
  content.textKind = readLong(data);
  content.textValues[0] = readLong(data);
  content.members[0] = VKRef<VKObject>::adopt(objects_.readString(data));
  // A text kind of 2 stores a second pair of long and string; for other kinds the second member
  // stays unset.
  if (content.textKind == 2) {
    content.textValues[1] = readLong(data);
    content.members[1] = VKRef<VKObject>::adopt(objects_.readString(data));
  }
}

// Adds the path and the poster to a picture that readMedia or readMediaContent has already marked
// as media; for other pictures it returns at once. The record's graphicContent has to exist, since
// it is used without a test.
void IDInteractiveReader::readMediaPathAndPoster(IDMarkerPacket *object, VKPageItemRec *record) {
  VKPicBoxRec &picture = record->graphicContent->record;
  if ((picture.flags & kPictureMedia) == 0) return;
  picture.mediaMembers[0] =
      VKRef<VKObject>::adopt(paths_.readGraphicPath(object, &record->setup->pageTransform));
  IDPacket *children = InDesignFileMgr::packetOfObject(object, tag::kChildren);
  // The four child longs below take 16 bytes. With fewer, the picture keeps its path and gets no
  // poster.
  if (!objects_.hasPacketData(children) || children->data->length() <= 15) return;
  VKData *data = children->data.get();
  // The poster is read through a temporary page item: it receives the child words and the poster
  // flag, and readFrameContent then fills it as it would a frame.
  auto poster = VKRef<VKPageItem>::adopt(new VKPageItem(context_.dataRec()));
  VKPageItemRec &temporary = poster->record;
  temporary.native->nativeValues[kItemChildWord1] = readLong(data);
  temporary.native->nativeValues[kItemChildWord2] = readLong(data);
  temporary.native->nativeValues[kItemChildCount] = readLong(data);
  temporary.native->nativeValues[kItemFirstChild] = readLong(data);
  temporary.itemFlags |= kItemPosterItem;
  // The context's item flags belong to the item being read. They are put back after the poster so
  // that reading it cannot change how the rest of that item is handled.
  const uint64_t saved = context_.currentItemFlags;
  graphics_.readFrameContent(&temporary);
  context_.currentItemFlags = saved;
  // The temporary item goes away at the end of this method, so the picture takes its own reference
  // to the graphic content.
  if (temporary.graphicContent)
    picture.mediaMembers[1] = VKRef<VKObject>::retain(temporary.graphicContent.get());
}

// Loads the QR code object and copies its swatch and its content to the picture. If the object
// does not load, the picture is left as it was, without the QR code flag or the image type.
void IDInteractiveReader::readQRCode(int32_t qrObjectId, VKPicBoxRec *picture) {
  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(qrObjectId));
  if (!object) return;
  picture->lastFlags |= kPictureQRCode;
  picture->imageType = kFileTypeEPSF;
  picture->qrCode = VKRef<VKQRCode>::adopt(new VKQRCode());
  VKQRCodeRec &code = picture->qrCode->record;
  code.Self = qrObjectId;
  auto packet = [&](int32_t tag) {
    return parts::packetData(InDesignFileMgr::packetOfObject(object.get(), tag));
  };
  auto text = [&](VKData *data) { return VKRef<VKString>::adopt(objects_.readString(data)); };
  if (VKData *data = packet(tag::kQRCodeSwatch)) {
    // The swatch id is the second long of its packet.
    data->skip(4);
    code.QrCodeSwatch = readLong(data);
  }
  // The content packets are tested one after another, and each one found sets the type. Should an
  // object hold several, the last tested decides: a vCard packet prevails over a hyperlink packet.
  if (VKData *data = packet(kVKQRCodeTextMessage)) {
    code.type = kVKQRCodeTextMessage;
    code.CellNumber = text(data);
    code.TextMessage = text(data);
  }
  if (VKData *data = packet(kVKQRCodeEmail)) {
    code.type = kVKQRCodeEmail;
    code.EmailAddress = text(data);
    code.Subject = text(data);
    code.Body = text(data);
  }
  if (VKData *data = packet(kVKQRCodePlainText)) {
    code.type = kVKQRCodePlainText;
    code.PlainText = text(data);
  }
  if (VKData *data = packet(kVKQRCodeHyperlink)) {
    code.type = kVKQRCodeHyperlink;
    code.UrlLink = text(data);
  }
  if (VKData *data = packet(kVKQRCodeVCard)) {
    code.type = kVKQRCodeVCard;
    // The twelve strings have no markers, so the order of this list is the order in the file.
    // Moving an entry would put the texts into the wrong fields.
    for (VKRef<VKString> *field :
         {&code.FirstName, &code.LastName, &code.JobTitle, &code.Phone, &code.CellPhone,
          &code.Email, &code.Website, &code.Organisation, &code.StreetAddress, &code.City,
          &code.PostalCode, &code.Country}) {
      *field = text(data);
    }
    // The state is not among the twelve strings but in a packet of its own, whose first long has
    // to be other than 0 for the two strings to be read.
    if (VKData *more = packet(tag::kQRCodeAddressMore)) {
      if (readLong(more) != 0) {
        code.extraText = text(more);
        code.AdrState = text(more);
      }
    }
  }
}

}  // namespace vkReader
