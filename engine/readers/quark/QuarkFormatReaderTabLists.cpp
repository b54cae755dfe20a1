// Tab lists of projects from version 4: the document's table of tab lists
// and the single lists paragraph style sheets carry.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/fonts_colours/colours/VKUnicodeCharacterClasses.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFontReader.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// Turns stored tab stops into arrays of VKTabStopRec. readTabList takes one whole data record as a
// list, in 8-byte stops before format version 2048 and 16-byte stops from there on. readTabLists
// fills styleLists_.tabLists, either from an index record followed by one data record per list or,
// from version 2560, from a counted run read straight off the stream. Stops in the other byte
// order are swapped in place first, because the fill helpers load little-endian values. The reads
// advance the manager's input, so their order has to follow the file.
constexpr int64_t kStopSizeBefore2048 = 8;
constexpr int64_t kStopSize2048 = 16;
// Only the number of index entries matters here: 24 bytes announce three lists, and the entries'
// contents are not looked at.
constexpr int64_t kIndexEntrySize = 8;

// The align-on character of a stored code: 0 and 1 align on the full stop,
// 2 on the comma.
int32_t alignOnCharacter(uint32_t code) {
  if (code <= 1) return '.';
  if (code == 2) return ',';
  // Higher codes are the character itself, so 0x3A aligns on the colon.
  return static_cast<int32_t>(code);
}

// A stop of 16 bytes (host order) into stop.
void fillStop2048(VKTabStopRec *stop, const uint8_t *bytes) {
  *stop = VKTabStopRec();
  const uint16_t alignment = VKLoadLE16(bytes);
  // Codes 4 to 6 pass the filter in readTabLists for version 2560 and become 0 here.
  stop->alignment = alignment <= 3 ? alignment : 0;
  stop->alignmentCharacter = alignOnCharacter(VKLoadLE32(bytes + 4));
  for (int at : {8, 10}) {
    const uint16_t leader = VKLoadLE16(bytes + at);
    // A zero leader takes no slot, so a stop with only its second leader set has it in leader[0]
    // and a count of 1.
    if (leader != 0) stop->leader[stop->leaderCount++] = leader;
  }
  // The cast to a signed value comes first so that a negative position keeps its sign.
  stop->position = VKQuarkFixedToDouble(static_cast<int32_t>(VKLoadLE32(bytes + 12)));
}

// A stop of 8 bytes (host order) into stop.
void fillStopBefore2048(VKTabStopRec *stop, const uint8_t *bytes) {
  *stop = VKTabStopRec();
  stop->alignment = bytes[0] <= 3 ? bytes[0] : 0;
  stop->alignmentCharacter = alignOnCharacter(bytes[1]);
  const uint16_t leader = VKLoadLE16(bytes + 2);
  // Only pairs of two different characters out of space, full stop and comma are split: 0x2E20
  // gives a space, then a full stop. Any other non-zero word stays one leader.
  switch (leader) {
    case 0x202E:
    case 0x2E20:
    case 0x202C:
    case 0x2C20:
    case 0x2C2E:
    case 0x2E2C:
      // A pair of leader characters: the low byte first.
      stop->leader[0] = leader & 0xFF;
      stop->leader[1] = leader >> 8;
      stop->leaderCount = 2;
      break;
    default:
      stop->leader[0] = leader;
      stop->leaderCount = leader != 0 ? 1 : 0;
      break;
  }
  stop->position = VKQuarkFixedToDouble(static_cast<int32_t>(VKLoadLE32(bytes + 4)));
}

}  // namespace

// Clears *out before anything can fail, so null means that no list was made; otherwise the caller
// owns the list and must adopt or release it.
void QuarkFormatReader::readTabList(VKData **out, bool convert) {
  *out = nullptr;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->bytes() == nullptr) return;
  const bool wide = manager->formatVersion >= 2048;
  const int64_t size = wide ? kStopSize2048 : kStopSizeBefore2048;
  // The division drops an incomplete last stop, so a record of 3 bytes has a count of 0.
  const int64_t count = record.get()->length() / size;
  if (count <= 0) return;
  auto list = VKRef<VKData>::adopt(new VKData(sizeof(VKTabStopRec), count, 0, 0, true));
  auto *stops = reinterpret_cast<VKTabStopRec *>(list.get()->bytes());
  if (stops == nullptr) return;
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * size;
    if (wide) {
      if (convert) {
        manager->swaps.swap16(entry);
        manager->swaps.swap32(entry + 4);
        manager->swaps.swap16(entry + 8);
        manager->swaps.swap16(entry + 10);
        manager->swaps.swap32(entry + 12);
      }
      fillStop2048(&stops[index], entry);
    } else {
      if (convert) {
        manager->swaps.swap16(entry + 2);
        manager->swaps.swap32(entry + 4);
      }
      fillStopBefore2048(&stops[index], entry);
    }
  }
  *out = list.detach();
}

// Creates the shared table only once a positive count is known, so an empty source leaves the
// reference as it was.
void QuarkFormatReader::readTabLists() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const bool convert = manager->byteOrder != kVKQuarkLittleEndian;
  if (manager->formatVersion < 2560) {
    VKData *raw = nullptr;
    manager->readDataRecord(&raw);
    auto index = VKRef<VKData>::adopt(raw);
    if (!index) return;
    const int64_t count = index.get()->length() / kIndexEntrySize;
    if (count <= 0) return;
    if (!styles.tabLists) styles.tabLists = VKRef<VKArray>::adopt(new VKArray());
    // One data record per entry, in file order; the lists go before the
    // table's earlier ones, keeping that order.
    std::vector<VKRef<VKData>> lists;
    for (int64_t entry = 0; entry < count; ++entry) {
      VKData *list = nullptr;
      readTabList(&list, convert);
      // A null result still takes a place as an empty list, or the later lists would move down one
      // index.
      lists.push_back(list != nullptr
                          ? VKRef<VKData>::adopt(list)
                          : VKRef<VKData>::adopt(new VKData(sizeof(VKTabStopRec), 0, 0, 0, true)));
      VKInputStream *stream = manager->inputStream();
      if (stream != nullptr && stream->isAtEndFlagSet()) break;
    }
    VKArray *table = styles.tabLists.get();
    // Going backwards keeps the order: A and B put before X give B X, then A B X.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
      table->insertObjectAtIndex(it->get(), 0);
    return;
  }
  const int32_t count = manager->read32();
  if (count <= 0) return;
  if (!styles.tabLists) styles.tabLists = VKRef<VKArray>::adopt(new VKArray());
  VKInputStream *stream = manager->inputStream();
  for (int32_t list = 0; list < count; ++list) {
    // The count comes from the file and may be far too large, so the end of the data has to stop
    // both loops.
    if (stream == nullptr || stream->isAtEndFlagSet()) break;
    uint8_t header[8] = {};
    manager->readBytes(header, sizeof header);
    manager->swaps.swap16(header + 2);
    const uint16_t stopCount = VKLoadLE16(header + 2);
    std::vector<VKTabStopRec> kept;
    kept.reserve(stopCount);
    for (uint16_t index = 0; index < stopCount; ++index) {
      if (stream->isAtEndFlagSet()) break;
      uint8_t bytes[kStopSize2048] = {};
      manager->readBytes(bytes, sizeof bytes);
      if (convert) {
        manager->swaps.swap16(bytes);
        manager->swaps.swap32(bytes + 4);
        manager->swaps.swap16(bytes + 8);
        manager->swaps.swap16(bytes + 10);
        manager->swaps.swap32(bytes + 12);
      }
      const uint16_t alignment = VKLoadLE16(bytes);
      const uint32_t alignOn = VKLoadLE32(bytes + 4);
      const uint16_t leader1 = VKLoadLE16(bytes + 8);
      const uint16_t leader2 = VKLoadLE16(bytes + 10);
      const bool plain = alignOn < 255 && leader1 < 255 && leader2 < 255;
      // The range check comes before the cast, which would otherwise cut 0x10029 down to 0x29.
      const bool closing =
          alignOn <= 0xFFFF && VKIsClosingPunctuation(static_cast<uint16_t>(alignOn)) != 0;
      // The stop's 16 bytes are already consumed, so skipping it leaves the stream at the next
      // stop.
      if (alignment > 6 || !(plain || closing)) continue;
      VKTabStopRec stop;
      fillStop2048(&stop, bytes);
      kept.push_back(stop);
    }
    auto data = VKRef<VKData>::adopt(
        new VKData(sizeof(VKTabStopRec), static_cast<int64_t>(kept.size()), 0, 0, true));
    if (!kept.empty() && data.get()->bytes() != nullptr)
      std::memcpy(data.get()->bytes(), kept.data(), kept.size() * sizeof(VKTabStopRec));
    // A list that lost all its stops is added too, which keeps list indexes in step with the file.
    styles.tabLists.get()->addObject(data.get());
  }
}

}  // namespace vkReader
