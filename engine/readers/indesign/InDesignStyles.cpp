// The style lists of an InDesign document: character, paragraph, table, cell
// and object styles. Each list is an array of style object ids in a packet
// of the document object; each style object holds a header packet (name,
// parent, shortcut), attribute lists and, for object styles, the enabled
// attribute categories. Nested lists name further styles of the same kind.
//
// The group's ids carry the model's names, shared with the IDML reader: the
// id of the style that holds the family's root group (packets 279, 10434
// and the list packets, or a new id in old documents) is rootGroupID; the
// root-named style ("[No paragraph style]" ...) is noStyleID; the first
// basic-named style is normalStyleID; the id after the list, the style new
// text and frames take, is defaultStyleID, and for object styles the text
// frame and grid ids after it are defaultTextFrameStyleID and
// defaultGridStyleID.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDStyleReader.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

namespace {

// One number serves all five style families; listErrorText supplies the text that tells them apart
// in the error list.
constexpr int32_t kCorruptStylesList = 13;
// Deeper nesting than this is taken as damage.
constexpr size_t kMaxStyleNesting = 64;

// readStyleHeader compares a style's name with this text exactly, case and brackets included. Cell
// and object styles share "[None]", which is also the answer for a kind without a case of its own.
const char *rootName(int32_t kind) {
  switch (kind) {
    case kVKStyleCharacter:
      return "[No character style]";
    case kVKStyleParagraph:
      return "[No paragraph style]";
    case kVKStyleTable:
      return "[No table style]";
    default:
      return "[None]";
  }
}

// The names that make a style a candidate for normalStyleID. Character and cell styles have none,
// so readStyleHeader leaves normalStyleID alone for those two families.
bool isBasicName(int32_t kind, const char *name) {
  static const char *const kParagraph[] = {"NormalParagraphStyle", "TOC title", "TOC body text",
                                           "DefaultTOCStyleName"};
  static const char *const kTable[] = {"[Basic Table]"};
  static const char *const kObject[] = {"[Normal Graphics Frame]", "[Normal Text Frame]",
                                        "[Normal Grid]"};
  // The count is passed by hand at each call and must equal the length of its array: 4, 1 and 3. A
  // larger one would make any_of read beyond the table.
  auto among = [name](const char *const *names, size_t count) {
    return std::any_of(names, names + count,
                       [name](const char *each) { return std::strcmp(each, name) == 0; });
  };
  switch (kind) {
    case kVKStyleParagraph:
      return among(kParagraph, 4);
    case kVKStyleTable:
      return among(kTable, 1);
    case kVKStyleObject:
      return among(kObject, 3);
    default:
      return false;
  }
}

// The text is part of what the tests compare, so a changed word changes the expected errors.
// Object styles take the default branch.
const char *listErrorText(int32_t kind) {
  switch (kind) {
    case kVKStyleCharacter:
      return "Corrupt Character Styles List";
    case kVKStyleParagraph:
      return "Corrupt Paragraph Styles List";
    case kVKStyleTable:
      return "Corrupt Table Styles List";
    case kVKStyleCell:
      return "Corrupt Cell Styles List";
    default:
      return "Corrupt Object Styles List";
  }
}

// The enabled-category flag of a category id: bits 0-63 the 64-bit word,
// 64 + n bit n of the 16-bit word; -1 for an unlisted id.
int32_t categoryBit(uint32_t category) {
  struct Row {
    uint32_t id;
    int32_t bit;
  };
  // The search goes row by row, so the order of rows has no meaning and a new row may go anywhere.
  // Bits from 64 on belong to the 16-bit word: the last row gives 64 + 13 = 77.
  static constexpr Row kRows[] = {
      {112992, 0},  {112959, 1},  {112951, 2},      {112952, 10}, {112953, 6},  {112963, 14},
      {112964, 22}, {112965, 18}, {112966, 26},     {112967, 30}, {112997, 34}, {113001, 38},
      {112968, 4},  {112969, 12}, {113002, 40},     {112971, 16}, {112972, 24}, {112973, 20},
      {112974, 28}, {112975, 32}, {112998, 36},     {112976, 3},  {112977, 11}, {113003, 39},
      {112979, 15}, {112980, 23}, {112981, 19},     {112982, 27}, {112983, 31}, {112999, 35},
      {112984, 5},  {112985, 13}, {113004, 41},     {112987, 17}, {112988, 25}, {112989, 21},
      {112990, 29}, {112991, 33}, {113000, 37},     {112970, 8},  {112978, 7},  {112986, 9},
      {112958, 42}, {44488, 43},  {44489, 44},      {112947, 45}, {112948, 46}, {112949, 47},
      {112950, 48}, {112954, 49}, {112946, 50},     {112955, 51}, {112956, 52}, {112957, 53},
      {112960, 54}, {51759, 55},  {14280, 56},      {14281, 57},  {112962, 58}, {113005, 59},
      {113006, 60}, {113007, 61}, {113008, 62},     {113018, 63}, {113020, 64}, {113021, 65},
      {113022, 66}, {44490, 67},  {44491, 64 + 13},
  };
  for (const Row &row : kRows) {
    if (row.id == category) return row.bit;
  }
  // Seven consecutive ids take bits 69 to 75 without rows of their own: 28323 gives 64 + 5 + 2 =
  // 71. readEnabledCategories tests for exactly this span, so both must change together.
  if (category >= 28321 && category <= 28327)
    return 64 + 5 + static_cast<int32_t>(category - 28321);
  // The caller must test for this before using the bit as an index, since a cast to size_t would
  // turn it into a huge number.
  return -1;
}

// A nested style list: first and second number, a count and the ids, as
// many as the data holds.
void readNestedList(VKData *data, VKStyleIDList *list) {
  list->ownerID = static_cast<int32_t>(data->readUInt32());
  list->value = static_cast<int32_t>(data->readUInt32());
  // The count stays unsigned and is compared as a 64-bit number, so a damaged value such as
  // 0xFFFFFFFF is a large count cut down below, not a negative one.
  const uint32_t declared = data->readUInt32();
  // Whole four-byte words left after the three leading numbers. A 28-byte packet stands at
  // position 12 here and leaves 16 / 4 = 4 ids. The lower bound of 0 keeps a short packet from
  // giving a negative size.
  const int64_t available = std::max<int64_t>(0, (data->length() - data->position()) / 4);
  const int64_t count = std::min<int64_t>(declared, available);
  // The cut count is stored, not the declared one, so code that walks the ids by this count stays
  // inside the buffer allocated next.
  list->count = static_cast<int32_t>(count);
  list->ids = VKRef<VKData>::adopt(new VKData(4, count, 0, 0, true));
  auto *ids = reinterpret_cast<int32_t *>(list->ids->bytes());
  for (int64_t index = 0; index < count; ++index)
    ids[index] = static_cast<int32_t>(data->readUInt32());
}

// An export tag of four texts, kept on the style's tag list.
void appendExportTag(VKStyleRec *record, VKString *const (&members)[4]) {
  // The array is made with the first tag, so a style without export tags keeps a null list. Both
  // the text-style tags and the object export tag map end up here.
  if (!record->list) record->list = VKRef<VKArray>::adopt(new VKArray(2, 2));
  auto tag = VKRef<VKExportTag>::adopt(new VKExportTag());
  for (int index = 0; index < 4; ++index) {
    // The texts are retained rather than adopted because the caller's own references still release
    // theirs when they go out of scope.
    tag->record.members[index] = VKRef<VKString>::retain(members[index]);
  }
  record->list->addObject(tag.get());
}

}  // namespace

// A group that is already set ends the call, so calling again neither reads the list twice nor
// repeats its error. readStyleList returns a group even when the list is missing, which keeps that
// true for damaged documents.
void IDStyleReader::readCharacterStyles() {
  if (context_.dataRec()->characterStyleGroup != nullptr) return;
  VKStylesGroup *group = readStyleList(
      context_.versionCode < kVersion5 ? tag::kCharacterStyleListBefore5 : tag::kCharacterStyleList,
      context_.versionCode < kVersion5 ? vkInDesignClass::kCharacterStyleBefore5
                                       : vkInDesignClass::kCharacterStyle,
      kVKStyleCharacter);
  // This must follow readStyleList, because readStyle may already have set rootGroupID from a
  // packet; up to version 3 the fresh id replaces whatever was found.
  if (context_.versionCode <= kVersion3)
    group->record.rootGroupID = VKNextObjectID(context_.dataRec());
  context_.dataRec()->characterStyleGroup = group;
}

// Works as readCharacterStyles does, with the paragraph tags and classes. TOC styles refer to
// paragraph styles by id, so the tests read this list before the TOC list.
void IDStyleReader::readParagraphStyles() {
  if (context_.dataRec()->paragraphStyleGroup != nullptr) return;
  VKStylesGroup *group = readStyleList(
      context_.versionCode < kVersion5 ? tag::kParagraphStyleListBefore5 : tag::kParagraphStyleList,
      context_.versionCode < kVersion5 ? vkInDesignClass::kParagraphStyleBefore5
                                       : vkInDesignClass::kParagraphStyle,
      kVKStyleParagraph);
  // As for character styles, the new id is given after the list is read so that it has the last
  // word.
  if (context_.versionCode <= kVersion3)
    group->record.rootGroupID = VKNextObjectID(context_.dataRec());
  context_.dataRec()->paragraphStyleGroup = group;
}

// Up to version 3 the group comes from the default styles and no list is looked for, so its
// absence is not reported. From version 5 on the list has another tag, while the class used as a
// fallback stays the same.
void IDStyleReader::readTableStyles() {
  if (context_.dataRec()->tableStyleGroup != nullptr) return;
  if (context_.versionCode <= kVersion3) {
    VKCreateDefaultTableStyles(context_.dataRec(), 0);
    return;
  }
  context_.dataRec()->tableStyleGroup = readStyleList(
      context_.versionCode < kVersion5 ? tag::kTableStyleListBefore5 : tag::kTableStyleList,
      vkInDesignClass::kTableStyle, kVKStyleTable);
}

// One list tag serves all versions after 3. A missing list counts as an error only from version 5
// on, which readStyleList decides by the style kind.
void IDStyleReader::readCellStyles() {
  if (context_.dataRec()->cellStyleGroup != nullptr) return;
  if (context_.versionCode <= kVersion3) {
    VKCreateDefaultCellStyles(context_.dataRec(), 0);
    return;
  }
  context_.dataRec()->cellStyleGroup =
      readStyleList(tag::kCellStyleList, vkInDesignClass::kCellStyle, kVKStyleCell);
}

// Defaults are used up to version 3, as for tables and cells. In later lists this family differs
// by its two extra ids at the end, which readStyleList takes off the count when it sees
// kVKStyleObject.
void IDStyleReader::readObjectStyles() {
  if (context_.dataRec()->objectStyleGroup != nullptr) return;
  if (context_.versionCode <= kVersion3) {
    VKCreateDefaultObjectStyles(context_.dataRec(), 0);
    return;
  }
  context_.dataRec()->objectStyleGroup = readStyleList(
      context_.versionCode < kVersion5 ? tag::kObjectStyleListBefore5 : tag::kObjectStyleList,
      vkInDesignClass::kObjectStyle, kVKStyleObject);
}

// Returns a new group in every case, and the caller stores it. A missing list leaves styles null,
// a list naming no style gives an empty dictionary, and otherwise the dictionary holds the listed
// styles and those found through their nested lists. The applied ids are also copied to
// listExtras.
VKStylesGroup *IDStyleReader::readStyleList(int32_t listTag, int32_t fallbackClass,
                                            int32_t styleKind) {
  auto *group = new VKStylesGroup();
  group->record.kind = styleKind;
  // Old lists carry a 16-bit count after the first id and a position
  // after the ids; collected ids are plain.
  bool old = context_.versionCode <= kVersion4;
  // The lists sit in the resources object; older files may keep them in
  // the document object.
  IDPacket *packet = InDesignFileMgr::packetOfObject(objects_.resourcesObject(), listTag);
  if (!objects_.hasPacketData(packet))
    packet = InDesignFileMgr::packetOfObject(objects_.documentObject(), listTag);
  VKRef<VKData> list;
  int64_t count = 0;
  if (objects_.hasPacketData(packet)) {
    // The packet's data is shared, so the reads below move the packet's own read position.
    list = packet->data;
    if (context_.versionCode >= kVersion5) {
      // Every word is a style id except the applied ones at the end: one, or three for object
      // styles. A 40-byte object list gives 10 - 1 - 2 = 7 styles, and a 24-byte paragraph list
      // gives 6 - 1 = 5.
      count = list->length() / 4 - 1 - (styleKind == kVKStyleObject ? 2 : 0);
    } else {
      // This stands for the first id alone; the count stored after it covers the further ids and
      // is added once the first id has been read.
      count = 1;
    }
  } else if (context_.fileMgr) {
    // The ids collected by class are in memory order; they are read as
    // they are, with no applied ids after them.
    VKData *ids = context_.fileMgr->objectIdsOfClass(fallbackClass, nullptr);
    // The collected ids have neither a 16-bit count nor a position, so the steps for old lists
    // must be switched off whatever the version.
    old = false;
    if (ids != nullptr && ids->length() >= 4) {
      list = VKRef<VKData>::adopt(new VKData(ids->bytes(), ids->length()));
      count = ids->length() / 4;
    }
    // This is a plain pointer that no VKRef owns, so it is released by hand, also when it was too
    // short to be used.
    if (ids != nullptr) ids->release();
  }
  if (list && count <= 0) {
    // A list packet naming no style: an empty group.
    group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(1, 8));
    return group;
  }
  if (!list) {
    // A cell style list may be absent before version 5, so that case passes without an error; for
    // the other families an absent list is reported in any version that gets here.
    if (styleKind != kVKStyleCell || context_.versionCode >= kVersion5) {
      VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                         kCorruptStylesList, listErrorText(styleKind));
    }
    // styles stays null here, which lets callers tell a missing list from an empty one.
    return group;
  }
  // Kept so that an old list can be walked a second time, from its first id, when its closing
  // position is turned into an id.
  const int64_t listStart = list->position();
  int32_t id = static_cast<int32_t>(list->readUInt32());
  const int32_t firstId = id;
  // Old lists put the count between the first and the second id, so it can only be read here. For
  // 40, 2, 41, 42 the total becomes 1 + 2 = 3.
  if (old) count += list->readUInt16();
  // Never more entries than the list's bytes hold.
  count = std::min<int64_t>(count, std::max<int64_t>(1, list->length() / 4));
  // The count is cut before this point, so a damaged one cannot ask for a dictionary far larger
  // than the list.
  group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(count, 8));
  // The chain of style ids from the list entry down to the style being read. readStyle uses it to
  // stop at cycles and at too deep nesting.
  std::vector<int32_t> ancestors;
  for (int64_t index = 0; index < count; ++index) {
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    // An id without an object, or with an empty one, adds no style and no error; the loop still
    // moves on to the next id.
    if (object && object->count() > 0) {
      auto style = VKRef<VKStyle>::adopt(new VKStyle());
      style->record.kind = styleKind;
      style->record.Self = id;
      // Styles are keyed by id, so one that is met again through a nested list does not add a
      // second entry.
      group->record.styles->setObjectForKey(style.get(), id, 0, 0);
      ancestors.assign(1, id);
      readStyle(group, object.get(), style.get(), &ancestors);
    }
    // Reading the next id at the end of the pass leaves the word after the last style in id. For
    // the list 10, 11, 12, 13, 20, 11 five styles are read and the final 11 remains as the applied
    // id.
    id = static_cast<int32_t>(list->readUInt32());
  }
  int32_t applied = id;
  if (old) {
    // T counts from the first id: its position in the list names the
    // applied style; below 0 it is the first id.
    const int32_t position = applied;
    list->seek(listStart);
    if (position < 0) {
      applied = firstId;
    } else {
      // Steps over the first id to reach the 16-bit count, which bounds the position.
      list->skip(4);
      const int16_t listed = list->readUInt16();
      if (position < listed) {
        // Position 0 is the first id after the count. In the list 40, 2, 41, 42 position 1 skips
        // four bytes and gives 42.
        list->skip(4 * static_cast<int64_t>(position));
        applied = static_cast<int32_t>(list->readUInt32());
      } else {
        // A position beyond the listed ids names no style: with two further ids, position 5 ends
        // here.
        applied = 0;
      }
    }
  }
  // The applied style is the one new text and frames take.
  group->record.defaultStyleID = applied;
  context_.listExtras.appliedStyleIds[styleKind] = applied;
  if (styleKind == kVKStyleObject) {
    // In lists from version 5 on these are the two words that were left out of the count. They
    // must be read in this order, text frame before grid, directly after the applied id.
    context_.listExtras.appliedTextObjectStyle = static_cast<int32_t>(list->readUInt32());
    context_.listExtras.appliedGridObjectStyle = static_cast<int32_t>(list->readUInt32());
    group->record.defaultTextFrameStyleID = context_.listExtras.appliedTextObjectStyle;
    group->record.defaultGridStyleID = context_.listExtras.appliedGridObjectStyle;
  }
  return group;
}

// Fills one style from its packets and calls itself for the styles in its nested lists. The caller
// sets kind and Self and puts the style in the group first; ancestors must already end with this
// style's id.
void IDStyleReader::readStyle(VKStylesGroup *group, IDMarkerPacket *object, VKStyle *style,
                              std::vector<int32_t> *ancestors) {
  VKStyleRec &record = style->record;
  VKInitStyleRecord(context_.dataRec(), &record);
  VKObjectStyleSettings &objectSettings = record.objectStyle;
  // Keeps the list on the record, then reads each named style into the same group. All levels land
  // in one flat dictionary; the hierarchy survives only in the id lists.
  auto readNested = [&](VKData *data, VKStyleIDList *list) {
    readNestedList(data, list);
    // The list's second number is also kept on the record. Export tags read later from the same
    // object replace it with the style's own id.
    record.listValue = list->value;
    // At the limit the ids are still kept on the record, but the styles they name are not read
    // from here.
    if (ancestors->size() >= kMaxStyleNesting) return;
    const auto *ids = reinterpret_cast<const int32_t *>(list->ids->bytes());
    for (int32_t index = 0; index < list->count; ++index) {
      const int32_t childId = ids[index];
      // A list naming a style being read above it would never end.
      if (std::find(ancestors->begin(), ancestors->end(), childId) != ancestors->end()) continue;
      auto child = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(childId));
      // An id without an object stays in the list and simply gets no entry in the group.
      if (!child || child->count() == 0) continue;
      auto nested = VKRef<VKStyle>::adopt(new VKStyle());
      nested->record.kind = group->record.kind;
      nested->record.Self = childId;
      group->record.styles->setObjectForKey(nested.get(), childId, 0, 0);
      ancestors->push_back(childId);
      readStyle(group, child.get(), nested.get(), ancestors);
      // Taking the id off again means only true ancestors are blocked: a style named by two
      // siblings is read under both.
      ancestors->pop_back();
    }
  };
  // The baseline grid inside the text-frame options, taken when the style
  // has no baseline-grid packet of its own.
  VKBaselineFrameGridRec frameOptionsGrid;
  // Packets are handled in stored order, so when two packets fill the same field the later one
  // counts.
  for (int64_t index = 0; index < object->count(); ++index) {
    IDPacket *packet = object->packetAt(index);
    // An object may carry a packet with no bytes; its fields keep their initial values.
    if (!objects_.hasPacketData(packet)) continue;
    VKData *data = packet->data.get();
    switch (packet->tag) {
      case tag::kBaseID:
      case tag::kStyleGroupValue:
        record.value = static_cast<int32_t>(data->readUInt32());
        group->record.rootGroupID = record.Self;
        break;
      case tag::kStyleHeader:
      case tag::kObjectStyleHeader:
        readStyleHeader(group, data, style);
        break;
      case tag::kTextAttributes:
        record.attributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKTextAttributeTypes(), false, true));
        break;
      case tag::kCellAttributes:
      case tag::kCellStyleAttributes:
        record.attributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKCellAttributeTypes(), false, true));
        break;
      case tag::kObjectStyleSecondAttributes:
        objectSettings.secondAttributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKGraphicAttributeTypes(), false, true));
        break;
      case tag::kObjectStyleGraphicAttributes:
        objectSettings.graphicAttributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKGraphicAttributeTypes(), false, true));
        // The transparency settings are derived from the dictionary just read, so this call has to
        // come after the assignment above.
        VKReadTransparencyAttributes(objectSettings.graphicAttributes.get(),
                                     &objectSettings.transparency, 1);
        break;
      case tag::kFrameFittingAttributes:
        objectSettings.frameFittingAttributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKGraphicAttributeTypes(), false, true));
        break;
      case tag::kAnchoredObjectSetting: {
        auto *setting = new VKAnchoredObjectSetting();
        options_.readAnchoredObjectOptions(data, &setting->record);
        objectSettings.anchoredObjectSetting = VKRef<VKObject>::adopt(setting);
        break;
      }
      case tag::kStyleStoryOptions: {
        auto *preference = new VKStoryPreference();
        options_.readStoryOptions(data, &preference->record, false);
        objectSettings.storyPreference = VKRef<VKObject>::adopt(preference);
        break;
      }
      case tag::kTextFrameOptions: {
        auto *options = new VKTextFrameOptions();
        // Starting from the document's own preference means that a field the packet does not set
        // keeps the document's value.
        options->record = context_.dataRec()->textFramePreference;
        // The grid goes to a separate record because the style's own baseline-grid packet may come
        // before or after this one; the choice is made after the loop.
        options_.readTextFrameOptions(data, &options->record, &frameOptionsGrid);
        objectSettings.textFrameOptions = VKRef<VKObject>::adopt(options);
        break;
      }
      case tag::kStyleThirdName:
        record.thirdName = VKRef<VKString>::adopt(objects_.readString(data));
        break;
      // Read like the member list below, but the holder of a second list does not become the root
      // group.
      case tag::kStyleSecondList:
      case tag::kTableStyleSecondList:
        readNested(data, &record.secondList);
        break;
      case tag::kStyleGroupMembers:
      case tag::kTableStyleGroupMembers:
      case tag::kObjectStyleGroupMembers:
      case tag::kCellStyleGroupMembers:
        // The holder of the member list is the family's root group.
        readNested(data, &record.childList);
        // Set after the nested styles are read, so the outer holder replaces any id that a nested
        // holder has set in the meantime.
        group->record.rootGroupID = record.Self;
        break;
      case tag::kStyleShortcut:
      case tag::kTableStyleShortcut:
      case tag::kObjectStyleShortcut:
      case tag::kCellStyleShortcut:
        for (int32_t &value : record.shortcutValues)
          value = static_cast<int32_t>(data->readUInt32());
        break;
      case tag::kStyleExportTags: {
        if (data->length() < 7) break;
        const uint32_t tags = data->readUInt32();
        // Each entry is an export tag of four texts (type, tag, class and
        // attributes); the style's own id names the tags it owns.
        if (tags != 0) record.listValue = record.Self;
        // The end test stops the loop when a damaged count promises more tags than the packet
        // holds.
        for (uint32_t entry = 0; entry < tags && !data->isAtEnd(); ++entry) {
          VKRef<VKString> texts[4];
          for (VKRef<VKString> &text : texts)
            text = VKRef<VKString>::adopt(objects_.readString(data));
          VKString *const members[4] = {texts[0].get(), texts[1].get(), texts[2].get(),
                                        texts[3].get()};
          appendExportTag(&record, members);
        }
        // Only the lowest bit of the word decides: 1 sets the flag, while 0 or 2 clears it.
        auto setBit = [&record](uint16_t bit, int16_t value) {
          record.exportFlags = (value & 1) ? static_cast<uint16_t>(record.exportFlags | bit)
                                           : static_cast<uint16_t>(record.exportFlags & ~bit);
        };
        setBit(kVKStyleSplitDocument, data->readUInt16());
        // The flag words follow each other without markers, so a word that the version does not
        // have must not be read. The second exists from version 9 on, the third from version 13
        // on.
        if (context_.versionCode >= kVersion9) setBit(kVKStyleEmitCss, data->readUInt16());
        if (context_.versionCode > kVersion13 - 1) setBit(kVKStyleIncludeClass, data->readUInt16());
        break;
      }
      case tag::kGridPair: {
        const int16_t present = data->readUInt16();
        const uint32_t value = data->readUInt32();
        // The value is read in either case and kept only when the word before it is not 0.
        if (present != 0) record.readerValue = static_cast<int32_t>(value);
        break;
      }
      case tag::kEnabledCategories:
        readEnabledCategories(data, style);
        break;
      case tag::kBaselineFrameGridOption: {
        VKBaselineFrameGridOption grid;
        options_.readBaselineFrameGridOption(data, &grid);
        objectSettings.baselineGrid = VKBaselineFrameGridOf(grid);
        // Marks the grid as given by the style itself; the check after the loop then leaves it
        // alone.
        objectSettings.baselineGrid.value = 1;
        break;
      }
      case tag::kObjectStyleTextWrap:
        options_.readTextWrapOptions(data, &objectSettings.textWrap, false);
        break;
      case tag::kObjectStyleContour:
        // The text wrap contour: the contour option group, whose one reader
        // serves page items and styles alike.
        options_.readContourOptions(data, &objectSettings.contour);
        break;
      case tag::kObjectExportOptions: {
        // This packet and the tag map packet may come in either order, so whichever is first makes
        // the object and the other one uses it.
        if (!objectSettings.exportOptions)
          objectSettings.exportOptions = VKRef<VKObject>::adopt(new VKObjectExportOptions());
        auto *options = static_cast<VKObjectExportOptions *>(objectSettings.exportOptions.get());
        options_.readObjectExportOptions(data, &options->record);
        break;
      }
      case tag::kObjectExportTagMap: {
        // The export options keep no tag map: like the export tags of a
        // text style, the map is kept on the style's tag list, where the
        // style writer finds it.
        if (!objectSettings.exportOptions)
          objectSettings.exportOptions = VKRef<VKObject>::adopt(new VKObjectExportOptions());
        VKObjectStyleExportTagMapRec map;
        options_.readObjectExportTagMap(data, &map);
        VKString *const members[4] = {map.ExportType.get(), map.ExportTag.get(),
                                      map.ExportClass.get(), map.ExportAttributes.get()};
        appendExportTag(&record, members);
        break;
      }
      case tag::kObjectStyleTransform: {
        VKTransformAttributeOption &option = objectSettings.transformOption;
        option.leftReference = static_cast<int32_t>(data->readUInt32());
        option.topReference = static_cast<int32_t>(data->readUInt32());
        option.xSet = static_cast<int16_t>(data->readUInt16());
        option.ySet = static_cast<int16_t>(data->readUInt16());
        // Height comes before width both in the flags and in the numbers below, unlike x and y;
        // swapping the reads would exchange the two sizes.
        option.heightSet = static_cast<int16_t>(data->readUInt16());
        option.widthSet = static_cast<int16_t>(data->readUInt16());
        option.x = data->readDouble();
        option.y = data->readDouble();
        option.height = data->readDouble();
        option.width = data->readDouble();
        option.anchorPoint = static_cast<int32_t>(data->readUInt32());
        break;
      }
      case tag::kObjectStyleValue:
        objectSettings.value = static_cast<int32_t>(data->readUInt32());
        break;
      case tag::kObjectStyleShortValue:
        record.values[1] = data->readUInt16();
        break;
      // Each packet has its own data, so an unknown tag can be passed over without reading its
      // bytes.
      default:
        break;
    }
  }
  // The style's own grid wins whatever the packet order. With an increment of 14 in its own packet
  // and 9 in the frame options the style keeps 14; without its own packet it takes 9.
  if (objectSettings.baselineGrid.value == 0 && frameOptionsGrid.value != 0)
    objectSettings.baselineGrid = frameOptionsGrid;
}

// Object styles have one header layout and the four other kinds share another. Fields have no
// markers, so each one must be read or skipped in its exact place and version, or everything after
// it shifts.
void IDStyleReader::readStyleHeader(VKStylesGroup *group, VKData *data, VKStyle *style) {
  VKStyleRec &record = style->record;
  const int32_t version = context_.versionCode;
  if (record.kind == kVKStyleObject) {
    record.BasedOn = static_cast<int32_t>(data->readUInt32());
    record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    record.KeyboardShortcut[0] = data->readUInt16();
    record.KeyboardShortcut[1] = data->readUInt16();
    if (version >= kVersion9) record.Imported = data->readUInt16();
    record.readerWord = static_cast<uint64_t>(data->readInt64());
  } else {
    // The word is present for every kind in this layout, but only paragraph styles keep it as the
    // next style; the others must still step over it.
    if (record.kind == kVKStyleParagraph) {
      record.NextStyle = static_cast<int32_t>(data->readUInt32());
    } else {
      data->skip(4);
    }
    record.BasedOn = static_cast<int32_t>(data->readUInt32());
    data->skip(4);
    if (version >= kVersion6) record.previewColor = static_cast<int32_t>(data->readUInt32());
    record.KeyboardShortcut[0] = data->readUInt16();
    record.KeyboardShortcut[1] = data->readUInt16();
    // From version 9 on there are two more bytes here. Missing them would shift the imported flag
    // and the name.
    if (version >= kVersion9) data->skip(2);
    data->skip(2);
    record.Imported = data->readUInt16();
    record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    record.readerWord = static_cast<uint64_t>(data->readInt64());
    if (version >= kVersion11)
      record.StyleUniqueId = VKRef<VKString>::adopt(objects_.readString(data));
  }
  // A missing name is compared as empty text, which matches neither the root name nor a basic
  // name.
  const char *name = record.Name ? record.Name->cString() : "";
  record.isRoot = std::strcmp(name, rootName(record.kind)) == 0 ? 1 : 0;
  record.isNormal = isBasicName(record.kind, name) ? 1 : 0;
  if (record.isRoot) group->record.noStyleID = record.Self;
  // The first basic-named style read keeps the place, whereas noStyleID above takes the latest
  // match. With "NormalParagraphStyle" as 11 and "TOC title" as 14 read later, the id stays 11
  // although both have isNormal set.
  if (record.isNormal && group->record.normalStyleID == 0)
    group->record.normalStyleID = record.Self;
}

void IDStyleReader::readEnabledCategories(VKData *data, VKStyle *style) {
  auto &flags = style->record.objectStyle.enableFlags;
  // The packet replaces the whole set, so flags that were set before do not survive it.
  flags.reset();
  const uint32_t count = data->readUInt32();
  for (uint32_t index = 0; index < count && !data->isAtEnd(); ++index) {
    const int32_t bit = categoryBit(data->readUInt32());
    // An unknown category is left out without an error, and the ids after it still count.
    if (bit < 0) continue;
    flags.set(static_cast<size_t>(bit));
    // Each of the seven transform categories also switches on bit 68, which has no id in the
    // table. The ids 112947, 28323 and 5 give bits 45, 71 and 68: three flags, with 5 ignored.
    if (bit >= 64 + 5 && bit <= 64 + 11) flags.set(64 + 4);
  }
}

}  // namespace vkReader
