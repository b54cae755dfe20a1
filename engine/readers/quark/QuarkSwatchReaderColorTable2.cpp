// The colour table of format versions 1024 to 1791: one data record laid out
// as a small heap of blocks found through numbered handles. Colour entries
// form a chain, and each entry may lead to a chain of extra-data blocks (trap
// data and mixed-ink sources). Both chains are walked with a visited set, and
// every offset is checked against the record.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/readers/quark/QuarkColorTables.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkSwatchReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

bool bit(uint32_t word, int index) { return (word >> index & 1) != 0; }

constexpr uint16_t kColorEntryBlock = 2;
constexpr uint16_t kExtraDataBlock = 3;
constexpr uint16_t kExtraValuesBlock = 4;
constexpr uint16_t kAlternateValuesBlock = 5;
constexpr uint16_t kTextBlock = 0xF001;
constexpr int64_t kMaxText = 63;

// One block of the heap: its offset, where its data begins and where it ends
// (padding excluded), all within the record.
struct HeapBlock {
  int64_t start = 0;
  int64_t data = 0;
  int64_t end = 0;
  uint16_t type = 0;
};

class ColorHeap {
 public:
  ColorHeap(const uint8_t *bytes, int64_t length, bool little)
      : bytes_(bytes), length_(length), little_(little) {
    heapEnd_ = std::min<int64_t>(u32(24), length_);
  }

  uint16_t u16(int64_t at) const {
    return at >= 0 && at + 2 <= length_ ? VKLoad16(bytes_ + at, VKByteOrderLittleIf(little_)) : 0;
  }
  uint32_t u32(int64_t at) const {
    return at >= 0 && at + 4 <= length_ ? VKLoad32(bytes_ + at, VKByteOrderLittleIf(little_)) : 0;
  }
  uint32_t handle(int64_t number) const { return number >= 1 ? u32(32 + 4 * number) : 0; }

  // The block of a handle: false for a handle of 0, an odd offset, or an
  // offset outside the record.
  bool block(int64_t number, HeapBlock *out) const {
    const uint32_t value = handle(number);
    if (value == 0 || (value & 1) != 0) return false;
    const int64_t start = value & 0x0FFFFFFF;
    const int64_t padding = value >> 28 & 7;
    if (start + 4 > length_) return false;
    const int64_t next = handle(number + 1) & 0x0FFFFFFF;
    int64_t end = next > start ? next : heapEnd_;
    end = std::min(end, length_) - padding;
    out->start = start;
    out->type = u16(start + 2);
    out->data = start + u16(start);
    out->end = std::max(end, out->data);  // a length below 0 is taken as 0
    if (out->data > length_) out->data = out->end = length_;
    out->end = std::min(out->end, length_);
    return true;
  }
  uint16_t data16(const HeapBlock &b, int64_t at) const {
    return b.data + at + 2 <= b.end ? u16(b.data + at) : 0;
  }
  uint32_t data32(const HeapBlock &b, int64_t at) const {
    return b.data + at + 4 <= b.end ? u32(b.data + at) : 0;
  }
  // A four-character code of a block's data as stored, in reading order.
  uint32_t code(const HeapBlock &b, int64_t at) const {
    if (b.data + at + 4 > b.end) return 0;
    const uint8_t *p = bytes_ + b.data + at;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
  }
  // The bytes of a text block (at most 63, up to a NUL); false when the
  // handle does not lead to a text block.
  bool text(int64_t number, std::string *out) const {
    HeapBlock b;
    if (number <= 0 || !block(number, &b) || b.type != kTextBlock) return false;
    const int64_t count = std::min(b.end - b.data, kMaxText);
    const auto *begin = reinterpret_cast<const char *>(bytes_ + b.data);
    out->assign(begin, static_cast<size_t>(count));
    const size_t nul = out->find('\0');
    if (nul != std::string::npos) out->resize(nul);
    return true;
  }
  const uint8_t *bytes() const { return bytes_; }

 private:
  const uint8_t *bytes_;
  int64_t length_;
  int64_t heapEnd_ = 0;
  bool little_;
};

// colorLibrary by the colour's library code.
int32_t libraryKindForCode(uint32_t code) {
  struct Row {
    std::initializer_list<const char *> codes;
    int32_t library;
  };
  static const Row kRows[] = {
      {{"QHSB"}, 0},
      {{"QWN1", "QWS1", "QRGB"}, 1},
      {{"PnAC", "PnMC", "PnCE", "PnPE", "PnHS", "PnAU", "PnPU", "PnCo", "PnMt", "PNGO"}, 3},
      {{"Toy0", "ToCF"}, 4},
      {{"Dic0"}, 5},
      {{"Tru0"}, 6},
      {{"Foc0"}, 7},
      {{"PnPr"}, 8},
      {{"PnPS", "PnUn"}, 10},
      {{"QLAB"}, 16},
      {{"PnHU"}, 21},
      {{"PnHC", "PnHx"}, 22},
  };
  for (const Row &row : kRows) {
    if (VKQuarkCodeIn(code, row.codes)) return row.library;
  }
  return 2;
}

// Space, component count, library id and marks by the code of the stored
// values; a code no row covers gives CMYK.
const QuarkColorCodeRow kValueCodeRows[] = {
    {{"Dic0"}, 1, -1, 31489, kVKQuarkColorSpot},
    {{"Foc0"}, 1, -1, 31490, kVKQuarkColorProcess},
    {{"Tru0"}, 1, -1, 31498, kVKQuarkColorProcess},
    {{"Toy0", "PnHS", "PnPU", "PnUn", "PnCo", "PnMt"}, 1, -1, 31499, kVKQuarkColorSpot},
    {{"QWN1"}, 0, -1, 7937, kVKQuarkColorProcess},
    {{"QWS1"}, 0, -1, 31488, kVKQuarkColorProcess},
    {{"QLAB"}, 2, -1, 0, 0},
    {{"QRGB"}, 0, -1, 0, 0},
    {{"QHSB"}, 0, -1, 0, 0},
    {{"PnBC", "PpSU"}, 1, -1, 31488, 0},
    {{"PpBC", "PpCU"}, 1, -1, 31522, kVKQuarkColorLibrary},
    {{"PpCC"}, 1, -1, 31520, kVKQuarkColorLibrary | kVKQuarkColorProcess},
    {{"PnPE", "PnAU", "PnPr"}, 1, -1, 31501, kVKQuarkColorLibrary},
    {{"PnAC", "PpNC", "PpBU"}, 2, -1, 31524, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PpPC", "PpNU"}, 2, -1, 31526, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PpSC"}, 2, -1, 31527, kVKQuarkColorLibrary},
    {{"PnMC", "PnPS", "PNCU"}, 2, -1, 31510, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PnCE", "PNGO", "PnGU"}, 2, -1, 31515, kVKQuarkColorLibrary | kVKQuarkColorProcess},
    {{"PnHC", "PnHU", "PnEc", "PnFd", "PnNo", "PnPo", "PnHx"}, 2, -1, 31516, kVKQuarkColorLibrary},
    {{"ToCF"}, 2, -1, 31518, kVKQuarkColorSpot},
    {{"PnMH", "PnMO", "PnMQ", "PnMZ", "PnSc", "PnMh", "PnMo", "PnMq", "PnSu", "PnMz"},
     2,
     -1,
     31528,
     kVKQuarkColorLibrary | kVKQuarkColorSpot},
};
const QuarkColorCodeTable kValueCodes = {
    kValueCodeRows, std::size(kValueCodeRows), {{}, 1, -1, 0, 0}, false};

void setCMYK(VKColorDataRec *rec, const uint16_t values[3]) {
  rec->Space = 1;
  rec->colorValueCount = 4;
  for (int index = 0; index < 3; ++index) rec->ColorValue[index] = values[index] / 65535.0 * 100;
  rec->ColorValue[3] = 0;
}

}  // namespace

void QuarkSwatchReader::readColorTable2() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  VKBinaryDict *colors = replaceSwatches();
  if (!record || record.get()->length() < 36) return;
  const int32_t version = manager->formatVersion;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const ColorHeap heap(record.get()->bytes(), record.get()->length(), little);

  HeapBlock head;
  if (!heap.block(1, &head)) return;
  const uint32_t count = heap.u32(head.start + 4);
  int64_t number = heap.u16(head.start + 16);
  uint32_t counted = 0;
  std::set<int64_t> visited;
  while (number > 0 && counted < count) {
    if (!visited.insert(number).second) {
      manager->reportProblem("Color Chain");
      break;
    }
    HeapBlock entry;
    if (!heap.block(number, &entry) || entry.type != kColorEntryBlock) break;
    const int64_t current = number;
    number = heap.data16(entry, 2);
    if (number == current) number = 0;

    // Entries without a usable name or with a broken alternate block are
    // passed over.
    const int64_t nameHandle = heap.data16(entry, 8);
    std::string name;
    if (nameHandle == 0 || !heap.text(nameHandle, &name) || heap.handle(nameHandle + 1) == 0)
      continue;
    uint16_t stored[3] = {heap.data16(entry, 96), heap.data16(entry, 98), heap.data16(entry, 100)};
    const int64_t alternateHandle = heap.data16(entry, 102);
    if (alternateHandle != 0) {
      HeapBlock alternate;
      if (!heap.block(alternateHandle, &alternate) || alternate.type != kAlternateValuesBlock)
        continue;
      for (int index = 0; index < 3; ++index)
        stored[index] = heap.data16(alternate, 12 + 2 * index);
    }
    ++counted;

    // The flag word, its bytes in reading order.
    uint8_t flagBytes[4] = {};
    if (entry.data + 46 <= entry.end) std::memcpy(flagBytes, heap.bytes() + entry.data + 42, 4);
    if (little) std::reverse(flagBytes, flagBytes + 4);
    uint8_t converted[4] = {};
    VKConvertRecordLayout(flagBytes, converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                          "1W,5b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b");
    const uint32_t flags =
        static_cast<uint32_t>(converted[0]) | static_cast<uint32_t>(converted[1]) << 8 |
        static_cast<uint32_t>(converted[2]) << 16 | static_cast<uint32_t>(converted[3]) << 24;
    if (bit(flags, 25) || bit(flags, 24)) continue;

    auto color = VKRef<VKColorData>::adopt(new VKColorData());
    VKColorDataRec &rec = color.get()->record;
    rec.Name = VKRef<VKString>::adopt(VKQuarkTextToString(
        context_.fileManager(), &context_.document, reinterpret_cast<const uint8_t *>(name.data()),
        static_cast<int64_t>(name.size()), textEncoding_));
    rec.colorID = heap.data16(entry, 30);
    rec.angle = 45;
    rec.spotLibraryKind = 2;
    VKQuarkApplyColorFlags(&rec, flags, true);
    const uint32_t libraryCode = heap.code(entry, 18);
    rec.spotLibraryCode = static_cast<int32_t>(libraryCode);
    rec.SwatchCreatorID = kVKReaderSwatchCreatorID;
    rec.AlternateSpace = kVKReaderSwatchAlternateSpace;

    if (VKQuarkIsBuiltInColorNumber(rec.colorID)) {
      VKQuarkSetBuiltInColor(&rec, version);
      colors->setObjectForKey(color.get(), rec.colorID, 0, 0);
      continue;
    }

    if ((rec.flags & kVKColorRecordSpotInkAlias) != 0) {
      const uint16_t plate = heap.data16(entry, 48);
      if (plate >= 1 && plate <= 3) rec.angle = 4 + plate;
      if (plate == 0 || plate == 4) rec.angle = 1;
    }
    const uint16_t kindWord = heap.data16(entry, 32);
    rec.spotLibraryKind = kindWord >= 2 ? 17 : libraryKindForCode(libraryCode);
    if (VKQuarkCodeIn(libraryCode, {"QWN1", "QWS1", "QRGB"}) && rec.colorID >= 2 &&
        rec.colorID <= 4) {
      rec.Space = 0;
      rec.colorValueCount = 3;
      for (int index = 0; index < 3; ++index)
        rec.ColorValue[index] = index == rec.colorID - 2 ? 255 : 0;
    }

    // The three values as the colour has them (the entry stores their
    // complement to 65,535).
    uint16_t values[3];
    for (int index = 0; index < 3; ++index)
      values[index] = static_cast<uint16_t>(65535 - stored[index]);
    const int64_t libraryTextHandle = heap.data16(entry, 22);
    std::string libraryText;
    const bool haveLibraryText = heap.text(libraryTextHandle, &libraryText);
    const bool named =
        haveLibraryText && libraryText.size() > 4 && libraryText.compare(0, 4, "NAM=") == 0;
    if (named) {
      rec.spotColorKey = VKRef<VKString>::adopt(new VKString(libraryText.c_str()));
      setCMYK(&rec, values);
      if (VKNormalizeSpotColorName(&rec) == 0) rec.spotLibraryCode = 0;
    }
    const uint32_t valueCode = heap.code(entry, 24);
    const int64_t valueTextHandle = heap.data16(entry, 28);
    if (valueCode != 0 && valueTextHandle != 0) {
      rec.spotValues[0] = static_cast<int32_t>(valueCode);
      if (named && rec.spotLibraryCode == 0) rec.spotLibraryCode = static_cast<int32_t>(valueCode);
    }
    std::string valueText;
    bool haveValueText = heap.text(valueTextHandle, &valueText);
    if (!haveValueText && haveLibraryText && !named) {
      valueText = libraryText;
      haveValueText = true;
    }
    if (haveValueText) {
      double decodedValues[4] = {};
      const int decoded = VKQuarkDecodeColorValues(valueText, version, decodedValues);
      for (int index = 0; index < decoded; ++index) rec.ColorValue[index] = decodedValues[index];
      // An entry without a value code (QuarkXPress 4 keeps its RGB colours
      // so) is decoded by the code its value text begins with, which names
      // the space of the values that follow.
      uint32_t spaceCode = valueCode;
      if (spaceCode == 0 && valueText.size() >= 4)
        spaceCode = VKQuarkColorCode(valueText.substr(0, 4).c_str());
      VKQuarkApplyColorCode(&rec, spaceCode, kValueCodes);
      if (decoded == 4) {
        rec.Space = 1;
        rec.colorValueCount = 4;
      } else if (decoded > 0) {
        rec.colorValueCount = decoded;
      }
    } else {
      // No value text: the stored values; a library colour keeps those its
      // library text gave and is named from its library once more.
      if (!named) setCMYK(&rec, values);
      if (named && VKNormalizeSpotColorName(&rec) == 0)
        rec.spotLibraryCode = static_cast<int32_t>(valueCode);
    }

    // Extra data: trap data is passed over; mixed-ink sources become inks.
    std::set<int64_t> extraVisited;
    for (int64_t extra = heap.data16(entry, 10); extra != 0;) {
      if (!extraVisited.insert(extra).second) {
        manager->reportProblem("Color Chain");
        break;
      }
      HeapBlock block;
      if (!heap.block(extra, &block) || block.type != kExtraDataBlock) break;
      const uint32_t tag = heap.code(block, 4);
      const bool source = tag == VKQuarkColorCode("MSRC") || tag == VKQuarkColorCode("CRSM");
      if (!source && tag != VKQuarkColorCode("TRPD") && tag != VKQuarkColorCode("DPRT")) break;
      if (source) {
        HeapBlock inkBlock;
        if (heap.block(heap.data16(block, 14), &inkBlock) && inkBlock.type == kExtraValuesBlock) {
          auto info = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
          info.get()->record.mixedInkID = heap.data16(inkBlock, 0);
          info.get()->record.inkID = heap.data16(inkBlock, 2);
          info.get()->record.tint =
              VKQuarkFixedToDouble(static_cast<int32_t>(heap.data32(inkBlock, 4)));
          if (!rec.mixedInks) rec.mixedInks = VKRef<VKArray>::adopt(new VKArray(4, 2));
          rec.mixedInks.get()->addObject(info.get());
        }
      }
      int64_t next = heap.data16(block, 20);
      if (next == 0 || next == extra) next = heap.data16(block, 32);
      extra = next;
    }
    if (kindWord >= 2 && rec.mixedInks) {
      rec.Space = 3;
      rec.Model = 3;
    }
    colors->setObjectForKey(color.get(), rec.colorID, 0, 0);
  }
}

}  // namespace vkReader
