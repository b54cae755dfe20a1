// Font families with their styles, composite fonts with their entries, and
// the marking of the families composite fonts use.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/readers/indesign/IDFontReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::bytesLeft;
using parts::fittingCount;

namespace {

// kWebFont and kUsedByCompositeFont are separate bits in the flags of both families and styles, so
// a web font used by a composite font ends with 0x8 | 0x10 = 0x18. kWebFontStatus is a plain
// number for the first two values fields and must not be combined with the flags.
constexpr uint32_t kWebFont = 0x8;
constexpr uint32_t kUsedByCompositeFont = 0x10;
constexpr int32_t kWebFontStatus = 4;
constexpr int32_t kMaxStyles = 255;

bool isLetterOrDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
         (unit >= u'a' && unit <= u'z');
}

// Works with isLetterOrDigit, which lets every ASCII letter through, so this must return something
// for G to Z as well. Those fall to the last line: 'G' gives 71 - 48 = 23, more than one hex digit
// holds, and the excess carries into the digit before it.
uint32_t digitValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  return unit - 48u;
}

}  // namespace

// Replaces each six-unit escape, '<', four letters or digits, '>', by the single UTF-16 unit it
// spells in hexadecimal: "A<00E9>B" has eight units and comes back as three. Text shorter than six
// units cannot hold an escape and is returned as read. The caller owns the result in every case.
VKString *IDFontReader::readFontName(VKData *data) {
  auto text = VKRef<VKString>::adopt(objects_.readString(data));
  const int64_t count = text->uniLength();
  const char16_t *units = text->uniChars();
  if (units == nullptr || count < 6) return text.detach();
  std::u16string decoded;
  bool changed = false;
  for (int64_t index = 0; index < count;) {
    // The bounds test must come before the look at units[index + 5]. A '<' that opens no escape is
    // copied alone and the scan moves one unit, so "<<0041>" still gives "<A".
    if (units[index] == u'<' && index + 5 < count && units[index + 5] == u'>' &&
        std::all_of(units + index + 1, units + index + 5, isLetterOrDigit)) {
      uint32_t value = 0;
      for (int64_t digit = 1; digit <= 4; ++digit)
        value = value * 16 + digitValue(units[index + digit]);
      decoded.push_back(static_cast<char16_t>(value));
      index += 6;
      changed = true;
      continue;
    }
    decoded.push_back(units[index]);
    ++index;
  }
  if (!changed) return text.detach();
  return new VKString(decoded.data(), static_cast<int64_t>(decoded.size()));
}

// Expects the data just behind the kind word, which readFontFamilies has already consumed and
// stored in shortValues[0]. Fields have no offsets of their own, so each read or skip decides
// where the next one starts.
void IDFontReader::readFontFamilyPacket(VKData *data, VKFontFamily *family) {
  VKFontFamilyRec &record = family->record;
  const int16_t kind = record.shortValues[0];
  record.Name = VKRef<VKString>::adopt(readFontName(data));
  record.strings[0] = VKRef<VKString>::adopt(objects_.readString(data));
  record.shortValues[1] = data->readUInt16();
  record.shortValues[2] = data->readUInt16();
  // Kinds 0 and 3 store two words before the style count, other kinds three. Reading the wrong
  // number would take a neighbouring word for the count.
  const bool plainKind = kind == 0 || kind == 3;
  if (!plainKind) record.shortValues[3] = data->readUInt16();
  const int32_t styleCount = data->readUInt16();
  // A count of 0 or above 255 ends the reading here: the family keeps its names and words, but
  // gets no styles and no writing script.
  if (styleCount > kMaxStyles || styleCount <= 0) return;
  const bool allNames =
      context_.versionCode < kVersion4 || !plainKind || record.shortValues[3] != 0;
  for (int32_t index = 0; index < styleCount && !data->isAtEnd(); ++index) {
    const bool last = index == styleCount - 1;
    auto style = VKRef<VKFontStyle>::adopt(new VKFontStyle());
    VKFontStyleRec &fields = style->record;
    fields.FontFamily = record.Name;
    fields.FontStyleName = VKRef<VKString>::adopt(objects_.readString(data));
    fields.PostScriptName = VKRef<VKString>::adopt(objects_.readString(data));
    fields.FullName = VKRef<VKString>::adopt(objects_.readString(data));
    // Without native names, six bytes lie in their place in every style but the last. With three
    // styles they are skipped in the first two, and the third goes straight on to its font type.
    if (allNames) {
      fields.FontStyleNameNative = VKRef<VKString>::adopt(objects_.readString(data));
      fields.FullNameNative = VKRef<VKString>::adopt(objects_.readString(data));
    } else if (!last) {
      data->skip(6);
    }
    // The type lies in one of two words, the first non-zero one winning: 3, 0 and 0, 3 both give
    // 3. Both branches consume four bytes, which keeps the following fields aligned. Values
    // outside the known range become kVKFontTypeUnknown.
    int32_t fontType = data->readUInt16();
    if (fontType == 0) {
      fontType = data->readUInt16();
    } else {
      data->skip(2);
    }
    if (fontType < 0 || fontType > kVKFontTypeUnknown) fontType = kVKFontTypeUnknown;
    fields.FontType = fontType;
    if (context_.versionCode >= kVersion4) {
      // A version string is optional here and nothing announces it, so the next six bytes are
      // examined and the position put back. They count as a string when the first four are zero,
      // or when the following word has 0x40 as its high byte and repeats the first value in its
      // low byte: 5 must be followed by 0x4005. Otherwise nothing is consumed. The length test
      // runs after the seek, so it covers the same six bytes.
      const int64_t at = data->position();
      const uint32_t v = data->readUInt32();
      const auto w = static_cast<uint16_t>(data->readUInt16());
      data->seek(at);
      if (bytesLeft(data) >= 6 && (v == 0 || ((w >> 8) == 0x40 && (w & 0xFF) == v))) {
        fields.Version = VKRef<VKString>::adopt(objects_.readString(data));
      }
    }
    VKFontFamilyAddFont(family, style.get());
  }
  // Follows the last style, so it is right only if every style was consumed exactly.
  // markCompositeFontFamilies passes over families where this is 0.
  if (context_.versionCode >= kVersion4)
    record.writingScript = static_cast<int32_t>(data->readUInt32());
}

// Builds the family dictionary once; a later call returns at once. With no ids the error is
// reported and the dictionary stays null, which also makes markCompositeFontFamilies do nothing.
void IDFontReader::readFontFamilies() {
  if (context_.dataRec()->fontFamilies != nullptr) return;
  auto ids = VKRef<VKData>::adopt(
      objects_.listedObjectIDs(tag::kFontFamilyList, vkInDesignClass::kFontFamily, nullptr));
  const int64_t count = ids ? ids->length() / 4 : 0;
  if (count == 0) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorDanger, 9,
                       nullptr);
    return;
  }
  context_.dataRec()->fontFamilies = new VKBinaryDict(count, 16);
  const auto *idList = reinterpret_cast<const int32_t *>(ids->bytes());
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = idList[index];
    auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
    family->record.Self = id;
    family->record.secondID = id;
    // Kind-2 packets name the object that holds the family instead. A chain
    // that comes back to an object already read ends the family's reading
    // with a corrupt-data error naming the font family, so that a damaged
    // file's report says why the family kept only its id.
    std::unordered_set<int32_t> visited;
    int32_t objectId = id;
    // Declared outside the loop because packet is not retained and points into this object, which
    // is also needed afterwards for the Typekit names.
    VKRef<IDMarkerPacket> object;
    IDPacket *packet = nullptr;
    while (objectId != 0) {
      if (!visited.insert(objectId).second) {
        VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical, 17,
                           "Font Family");
        packet = nullptr;
        break;
      }
      object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
      packet = InDesignFileMgr::packetOfObject(object.get(), tag::kFontFamily);
      if (!objects_.hasPacketData(packet)) {
        packet = nullptr;
        break;
      }
      const int16_t kind = packet->data->readUInt16();
      // Overwritten at every hop, so the record ends with the kind of the last object read. If
      // family 10 is of kind 2 and names object 20 of kind 0, the kind and the contents come from
      // 20 while Self stays 10.
      family->record.shortValues[0] = kind;
      if (kind != 2) break;
      objectId = static_cast<int32_t>(packet->data->readUInt32());
      // Cleared so that a chain ending in id 0 leaves no packet to read below.
      packet = nullptr;
    }
    if (packet != nullptr) {
      readFontFamilyPacket(packet->data.get(), family.get());
      IDPacket *typekit = InDesignFileMgr::packetOfObject(object.get(), tag::kTypekitNames);
      if (objects_.hasPacketData(typekit)) {
        VKData *data = typekit->data.get();
        const int64_t names = fittingCount(data, data->readUInt32(), 2);
        if (names != 0) {
          family->record.flags |= kWebFont;
          family->record.values[0] = family->record.values[1] = kWebFontStatus;
        }
        // Names are matched to styles by position, so this relies on the styles having been added
        // in stored order. With three names and two styles, the third name is read and dropped.
        for (int64_t style = 0; style < names && !data->isAtEnd(); ++style) {
          auto name = VKRef<VKString>::adopt(readFontName(data));
          VKArray *fonts = family->record.fonts.get();
          if (fonts == nullptr || style >= fonts->count()) continue;
          auto *font = static_cast<VKFontStyle *>(fonts->objectAtIndex(style));
          font->record.TypekitID = name;
          font->record.flags |= kWebFont;
          font->record.values[0] = font->record.values[1] = kWebFontStatus;
        }
      }
    }
    // Filed under the listed id even when no packet could be read, so references to that id still
    // find a family.
    context_.dataRec()->fontFamilies->setObjectForKey(family.get(), id, 0, 0);
  }
}

void IDFontReader::readCompositeFonts() {
  if (context_.dataRec()->compositeFonts != nullptr) return;
  std::vector<int32_t> fontIDs;
  IDPacket *defaults =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kCompositeFontList);
  if (objects_.hasPacketData(defaults) && defaults->data->length() < 6) {
    VKData *data = defaults->data.get();
    fontIDs.push_back(static_cast<int32_t>(data->readUInt32()));
    const int64_t more = fittingCount(data, data->readUInt16(), 4);
    for (int64_t index = 0; index < more; ++index)
      fontIDs.push_back(static_cast<int32_t>(data->readUInt32()));
  } else if (context_.fileMgr) {
    auto ids = VKRef<VKData>::adopt(
        context_.fileMgr->objectIdsOfClass(vkInDesignClass::kCompositeFont, nullptr));
    for (int64_t index = 0; ids && index < ids->length() / 4; ++index) {
      fontIDs.push_back(reinterpret_cast<const int32_t *>(ids->bytes())[index]);
    }
  }
  if (fontIDs.empty()) return;
  auto entryIDs = VKRef<VKData>::adopt(objects_.listedObjectIDs(
      tag::kCompositeFontEntry, vkInDesignClass::kCompositeFontEntry, nullptr));
  // Without any listed entry no composite font is read at all, and the dictionary stays null.
  if (!entryIDs || entryIDs->length() == 0) return;
  std::unordered_set<int32_t> listedEntries;
  for (int64_t index = 0; index < entryIDs->length() / 4; ++index) {
    listedEntries.insert(reinterpret_cast<const int32_t *>(entryIDs->bytes())[index]);
  }
  auto fonts =
      VKRef<VKBinaryDict>::adopt(new VKBinaryDict(static_cast<int64_t>(fontIDs.size()), 4));
  for (const int32_t fontID : fontIDs) {
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(fontID));
    IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), tag::kCompositeFont);
    // Unlike a family, a composite font without packet data is left out altogether.
    if (!objects_.hasPacketData(packet)) continue;
    VKData *data = packet->data.get();
    auto font = VKRef<VKCompositeFont>::adopt(new VKCompositeFont());
    font->record.Self = fontID;
    // Up to kVersion3 the packet has four more bytes before the name and a fourth string after it.
    if (context_.versionCode <= kVersion3) data->skip(4);
    font->record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    const int further = context_.versionCode <= kVersion3 ? 4 : 3;
    for (int index = 0; index < further; ++index)
      font->record.members[index] = VKRef<VKObject>::adopt(objects_.readString(data));
    // Sign-extended: a stored 0xFFFF becomes -1. The class values of an entry are kept unsigned
    // instead, where it stays 65535.
    for (int32_t &value : font->record.values) value = static_cast<int16_t>(data->readUInt16());
    const int64_t entryCount = fittingCount(data, data->readUInt16(), 4);
    // The model keeps a composite font's entries as a list in their stored
    // order, the order the writer writes them in; each keeps its id as Self.
    font->record.entries = VKRef<VKArray>::adopt(new VKArray(entryCount > 0 ? entryCount : 1, 4));
    for (int64_t index = 0; index < entryCount; ++index) {
      const auto entryID = static_cast<int32_t>(data->readUInt32());
      auto entry = VKRef<VKCompositeFontEntry>::adopt(new VKCompositeFontEntry());
      entry->record.Self = entryID;
      // An entry that is not listed, or has no packet data, is still added with only its id, so
      // the list keeps its stored order and length.
      if (listedEntries.count(entryID) != 0) {
        auto entryObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(entryID));
        IDPacket *fields =
            InDesignFileMgr::packetOfObject(entryObject.get(), tag::kCompositeFontEntry);
        if (objects_.hasPacketData(fields)) readCompositeFontEntry(fields->data.get(), entry.get());
      }
      font->record.entries->addObject(entry.get());
    }
    fonts->setObjectForKey(font.get(), fontID, 0, 0);
  }
  context_.dataRec()->compositeFonts = fonts.detach();
}

// Self must be set before the call, as it is the key under which the family id is kept. That id
// goes into compositeEntryFamilies_ rather than the entry, for markCompositeFontFamilies to look
// up later.
void IDFontReader::readCompositeFontEntry(VKData *data, VKCompositeFontEntry *entry) {
  VKCompositeFontEntryRec &record = entry->record;
  record.AppliedFont = VKRef<VKString>::adopt(objects_.readString(data));
  record.Name = record.AppliedFont;
  compositeEntryFamilies_[record.Self] = static_cast<int32_t>(data->readUInt32());
  record.FontStyle = VKRef<VKString>::adopt(objects_.readString(data));
  record.RelativeSize = data->readDouble();
  record.BaselineShift = data->readDouble();
  record.HorizontalScale = data->readDouble();
  record.VerticalScale = data->readDouble();
  record.Locked = data->readUInt16();
  const int64_t rangeCount = static_cast<uint16_t>(data->readUInt16());
  record.rangeCount = static_cast<int32_t>(rangeCount);
  auto ranges = VKRef<VKData>::adopt(new VKData(4, 0, 4, 16, false));
  bool noRangeList = false;
  for (int64_t index = 0; index < rangeCount && !data->isAtEnd(); ++index) {
    const auto first = static_cast<uint16_t>(data->readUInt16());
    const auto last = static_cast<uint16_t>(data->readUInt16());
    const auto value = static_cast<uint16_t>(data->readUInt16());
    // A fourth word is present only when the third differs from the first. A range therefore takes
    // six or eight bytes, and four more up to kVersion3.
    if (value != first) data->readUInt16();
    if (context_.versionCode <= kVersion3) data->skip(4);
    // A first range starting at 0 means no range list is attached. The ranges are still read
    // through, because the class values come after them.
    if (index == 0 && first == 0) noRangeList = true;
    if (auto *slot = static_cast<uint16_t *>(ranges->appendElements(1, false))) {
      slot[0] = first;
      slot[1] = last;
    }
  }
  for (int32_t &value : record.classValues) value = static_cast<uint16_t>(data->readUInt16());
  record.ScaleOption = std::any_of(std::begin(record.classValues), std::end(record.classValues),
                                   [](int32_t v) { return v != 0; });
  if (!noRangeList && ranges->count() > 0)
    record.attachment = VKRef<VKObject>::retain(ranges.get());
}

// Needs both dictionaries filled, so it must run after readFontFamilies and readCompositeFonts. It
// goes from an entry's id to the family id noted for it, then searches the families for that Self:
// entry 40 noted with 12 marks family 12 and all its styles.
void IDFontReader::markCompositeFontFamilies() {
  if (context_.dataRec()->compositeFonts == nullptr || context_.dataRec()->fontFamilies == nullptr)
    return;
  VKBinaryDict *families = context_.dataRec()->fontFamilies;
  for (int64_t index = 0; index < context_.dataRec()->compositeFonts->count(); ++index) {
    auto *font =
        static_cast<VKCompositeFont *>(context_.dataRec()->compositeFonts->objectAtIndex(index));
    if (font == nullptr || !font->record.Name || !font->record.entries) continue;
    for (int64_t at = 0; at < font->record.entries->count(); ++at) {
      auto *entry = static_cast<VKCompositeFontEntry *>(font->record.entries->objectAtIndex(at));
      const auto found = compositeEntryFamilies_.find(entry->record.Self);
      // Entries whose fields were never read have no family noted and mark nothing.
      if (found == compositeEntryFamilies_.end()) continue;
      for (int64_t familyIndex = 0; familyIndex < families->count(); ++familyIndex) {
        auto *family = static_cast<VKFontFamily *>(families->objectAtIndex(familyIndex));
        if (family == nullptr || family->record.Self != found->second ||
            family->record.writingScript == 0)
          continue;
        family->record.flags |= kUsedByCompositeFont;
        VKArray *styles = family->record.fonts.get();
        for (int64_t style = 0; styles != nullptr && style < styles->count(); ++style) {
          static_cast<VKFontStyle *>(styles->objectAtIndex(style))->record.flags |=
              kUsedByCompositeFont;
        }
        break;
      }
    }
  }
}

}  // namespace vkReader
