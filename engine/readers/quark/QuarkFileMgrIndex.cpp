// The object index of format 1536 and later (index header, block table, slot
// kinds and ids, the stream directory), the cipher key, the layout list and
// the story index.

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkFileMgr.h"

namespace vkReader {

namespace {

// INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow; it becomes
// INT32_MAX instead.
int32_t nonNegative(int32_t value) {
  if (value == INT32_MIN) return INT32_MAX;
  return value < 0 ? -value : value;
}

// Ids missing from this list are ignored by readStreamDirectory. An id added here must also stay
// below kDirectorySize, which bounds streamDirectory.
bool isKnownStreamID(int32_t id) {
  if (id >= 0 && id <= 11) return true;
  switch (id) {
    case 13:
    case 17:
    case 18:
    case 21:
    case 23:
    case 24:
    case 28:
    case 29:
    case 30:
    case 31:
    case 33:
    case 34:
    case 39:
    case 40:
    case 41:
    case 42:
    case 100:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
    case 107:
    case 108:
    case 110:
    case 201:
    case 202:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Reads the index chain from byte 1024, then the stream directory, then sets up the cipher key.
// The flag is raised before any work, so a second call returns 0 even if the first one failed; the
// first status is the one that counts.
int32_t QuarkFileMgr::readIndexTables() {
  if ((documentSettings.readerFlags & kQuarkIndexTablesRead) != 0) return 0;
  documentSettings.readerFlags |= kQuarkIndexTablesRead;
  readFailed = 0;
  // The link width, format version and byte order must be in place before the first readBytes,
  // since block size, link parsing and swapping depend on them.
  linkWidth = 4;
  formatVersion = VKQuarkVersionFromHeader(headerFields);
  recordsEnciphered = isLibrary() ? 0 : 1;
  blockCount = static_cast<int32_t>(std::min<int64_t>((fileLength + 1023) / 1024, INT32_MAX));
  byteOrder = secondByteOrder = static_cast<int16_t>(headerFields.byteOrder);
  const bool swapTables = byteOrder != kVKQuarkLittleEndian;

  if (!seekStream(1024)) return -3;
  readBlock();
  filePosition = 1024;
  // The place is set by hand because no link leads here: the block's 4-byte link sits at 1024 +
  // 1024 - 4 = 2044.
  linkPosition = 2044;

  readBytes(indexHeader, sizeof indexHeader);
  for (int32_t &value : indexHeader) {
    if (swapTables) {
      swaps.swap32(&value);
      // Swapped tables have negative values folded to positive, while in little-endian files a
      // negative header value fails the check below.
      value = nonNegative(value);
    }
    // Each table holds at most as many bytes as the file.
    if (value < 0 || value > fileLength) return -3;
  }
  // The slot and secondary id counts are in entries of four bytes, so they are tested again as
  // byte sizes before tables are allocated from them.
  const int32_t slots = indexHeader[2];
  if (static_cast<int64_t>(slots) * 4 > fileLength ||
      static_cast<int64_t>(indexHeader[3]) * 4 > fileLength) {
    return -3;
  }

  // Reads whole words and skips the remainder so that the following table starts at the right
  // byte: 10 bytes give 2 words and 2 skipped bytes.
  auto readWords = [&](std::vector<int32_t> *table, int64_t bytes, bool positive) {
    table->assign(static_cast<size_t>(bytes / 4), 0);
    readBytes(table->data(), static_cast<int64_t>(table->size()) * 4);
    if (bytes % 4 != 0) readBytes(nullptr, bytes % 4);
    for (int32_t &value : *table) {
      if (swapTables) {
        swaps.swap32(&value);
        value = nonNegative(value);
      }
      if (positive) value = nonNegative(value);
    }
  };
  // The tables follow one another in a single chain, so their order and exact lengths matter.
  // blockTable is sized by its own byte length and may differ in size from slotKinds, which is why
  // lookups check each table's bounds.
  readWords(&blockTable, indexHeader[5], false);
  slotKinds.assign(static_cast<size_t>(slots), 0);
  readBytes(slotKinds.data(), slots);
  if (indexHeader[6] > slots) readBytes(nullptr, indexHeader[6] - slots);
  readWords(&slotObjectIds, static_cast<int64_t>(slots) * 4, true);
  readWords(&secondaryIds, static_cast<int64_t>(indexHeader[3]) * 4, true);
  readWords(&extraTable, indexHeader[9], false);

  maxObjectId = 0;
  objectSlots.clear();
  for (size_t slot = 0; slot < slotObjectIds.size(); ++slot) {
    maxObjectId = std::max(maxObjectId, slotObjectIds[slot]);
    objectSlots[slotObjectIds[slot]] = static_cast<int32_t>(slot);
  }
  secondarySlots.clear();
  for (size_t index = 0; index < secondaryIds.size(); ++index) {
    secondarySlots[secondaryIds[index]] = static_cast<int32_t>(index);
  }

  readStreamDirectory();
  // Slot numbering for the layouts starts after as many slots as the directory declares; an unread
  // directory leaves this at 0.
  slotCursor = directoryCount;
  if (isLibrary()) return 0;

  if (formatVersion >= 1792) readKeyFromBlocks();
  // keyStatus starts at 0, so it proves nothing until cipherKeyed is also set.
  const bool keyValid = cipherKeyed != 0 && keyStatus == 0;
  if (keyStatus != -9 &&
      ((formatVersion >= 1792 && !keyValid && VKQuarkHasNewestVersionWords(headerFields)) ||
       (formatVersion >= 1536 && formatVersion < 1792))) {
    // Formats 1536 up to 1792 take the key from the first 16 bytes of stream 1. Later ones fall
    // back to it when the key blocks gave no valid key and the header has the newest version
    // words.
    startBlockChain(streamDirectory[1]);
    uint8_t words[16] = {};
    readBytes(words, 16);
    std::memcpy(header + 388, words, 16);
    // Without this, VKQuarkSetUpCipher would answer with the earlier status and ignore the new
    // words.
    cipherKeyed = 0;
    VKQuarkSetUpCipher(this);
  }
  // Without the cipher tables the header still checks out: the read then
  // refuses the project as using an encryption it cannot undo, which tells
  // the user more than a damaged header would.
  if (keyStatus == -9) return 0;
  return keyStatus == 0 && cipherKeyed != 0 ? 0 : -3;
}

// Fills streamDirectory from the block at byte 2048. An unknown name or a bad count returns early
// with directoryCount unchanged.
void QuarkFileMgr::readStreamDirectory() {
  if (formatVersion < 1536) return;
  if (!seekStream(2048)) return;
  readBlock();
  filePosition = 2048;
  linkPosition = 3068;
  blockOffset = 0;

  uint8_t mark[2] = {};
  readBytes(mark, 2);
  secondByteOrder = static_cast<int16_t>(VKLoadBE16(mark));
  uint8_t name[4] = {};
  readBytes(name, 4);
  const bool little = std::memcmp(name, "MLTS", 4) == 0;
  const bool big = std::memcmp(name, "STLM", 4) == 0;
  if (!little && !big) return;
  if ((documentSettings.readerFlags & kQuarkHeaderRepaired) != 0) {
    // Must come before read32, which decodes the count by this byte order.
    byteOrder = little ? kVKQuarkLittleEndian : kVKQuarkBigEndian;
  }
  const int32_t count = read32();
  if (count < 0 || count > 256) return;
  directoryCount = count;

  bool seen[kDirectorySize] = {};
  // A damaged chain may run in a circle: the entries are bounded by the file.
  const int64_t maxEntries = std::min<int64_t>(fileLength / 8 + 1, 65536);
  // The declared count does not end the loop; a pair of zeros, a failed read or the entry limit
  // does. At 8 bytes an entry, an 80000-byte file allows at most 10001.
  for (int64_t entry = 0; entry < maxEntries && readFailed == 0; ++entry) {
    const int32_t id = read32();
    const int32_t value = read32();
    if (readFailed != 0) break;
    if (id == 0 && value == 0) break;
    if (id < 0 || id >= kDirectorySize || !isKnownStreamID(id)) continue;
    // For ids 103 to 108 the first entry wins, for the others the last: values 40 then 60 leave 40
    // under id 105 but 60 under id 13.
    if (id >= 103 && id <= 108) {
      if (!seen[id]) streamDirectory[id] = value;
    } else {
      streamDirectory[id] = value;
    }
    seen[id] = true;
  }
  // A directory cut short keeps the entries found so far, and clearing the flag lets the reads
  // after it go on.
  readFailed = 0;
}

// Builds the four key words from two 1024-byte blocks at offsets given by the cipher tables, read
// straight from the stream and not through a chain. A block that cannot be reached counts as
// zeros.
void QuarkFileMgr::readKeyFromBlocks() {
  const VKQuarkCipherTables *tables = cipherTables();
  if (tables == nullptr) {
    keyStatus = -9;
    return;
  }
  uint8_t raw[2][1024] = {};
  uint32_t words[2][256] = {};
  for (int table = 0; table < 2; ++table) {
    if (seekStream(tables->keyBlockOffsets[table])) {
      int64_t count = 0;
      stream_->read(raw[table], sizeof raw[table], &count);
    }
    for (int word = 0; word < 256; ++word) {
      std::memcpy(&words[table][word], raw[table] + 4 * word, 4);
      swaps.swap32(&words[table][word]);
    }
  }
  int32_t index = raw[0][tables->keyIndexByte];
  if (index == tables->replacedKeyIndex) index = tables->keyIndexReplacement;
  if (index > 254) index = 254;
  const uint32_t selector = words[0][index];
  for (int j = 0; j < 4; ++j) {
    // Each byte of the selector, lowest first, picks a word of the second block: selector
    // 0x04030201 picks words 1, 2, 3 and 4, each then combined with the selector itself.
    uint32_t keyWord = words[1][selector >> (8 * j) & 0xFF] ^ selector;
    // Back to the file's order, because VKQuarkSetUpCipher swaps the header's words again.
    swaps.swap32(&keyWord);
    std::memcpy(header + 388 + 4 * j, &keyWord, 4);
  }
  cipherKeyed = 0;
  VKQuarkSetUpCipher(this);
}

// Moves slotCursor past slots of kind 1 and 16 and stops on the first other slot or at the table's
// end. It does not step over an ordinary slot; callers do that themselves after using it.
void QuarkFileMgr::skipSpecialSlots() {
  while (slotCursor >= 0 && slotCursor < slotCount() &&
         slotCursor < static_cast<int64_t>(slotKinds.size()) &&
         (slotKinds[static_cast<size_t>(slotCursor)] == 1 ||
          slotKinds[static_cast<size_t>(slotCursor)] == 16)) {
    ++slotCursor;
  }
}

int32_t QuarkFileMgr::blockForSlot(int64_t slot) const {
  if (slot < 0 || slot >= static_cast<int64_t>(blockTable.size())) return 0;
  return blockTable[static_cast<size_t>(slot)];
}

// Pairs the layout list of stream 103 with slots taken in order from slotCursor, so
// readIndexTables must have run. It also sets firstContentSlot, which readStoryIndex uses as its
// lower bound.
int32_t QuarkFileMgr::readLayouts() {
  if ((documentSettings.readerFlags & kQuarkLayoutsRead) != 0) return 0;
  documentSettings.readerFlags |= kQuarkLayoutsRead;
  layouts.clear();
  if (isLibrary()) {
    if (streamDirectory[201] == 0) return -3;
    layoutCount = 1;
    activeLayout = 0;
    QuarkLayout layout;
    layout.selected = 1;
    // A library has three chains in consecutive blocks: a start of 20 gives 20, 21 and 22.
    const int32_t start = streamDirectory[201];
    for (int j = 0; j < 3; ++j)
      layout.chainStarts[j] =
          static_cast<int32_t>(std::min<int64_t>(int64_t{start} + j, INT32_MAX));
    layout.unused[1] = 0;
    layouts.push_back(layout);
    return 0;
  }
  const bool haveIndex = !blockTable.empty() && !slotKinds.empty();
  if (haveIndex) {
    skipSpecialSlots();
    ++slotCursor;
  }
  layoutCount = 0;
  if (streamDirectory[103] != 0) {
    startBlockChain(streamDirectory[103]);
    layoutCount = read32();
    // Every layout takes at least eight bytes of the file.
    if (layoutCount < 0 || layoutCount > fileLength / 8) layoutCount = 0;
  }
  if (layoutCount > 0) {
    for (int32_t index = 0; index < layoutCount && readFailed == 0; ++index) {
      QuarkLayout layout;
      if (formatVersion >= 1792) {
        readBytes(nullptr, 4);
        readBytes(&layout.layoutFlags, 1);
      }
      layout.layoutId = read32();
      VKRef<VKString> name = VKRef<VKString>::adopt(readString());
      layout.name = name->cString();
      if (formatVersion >= 1792) readBytes(&layout.layoutByte, 1);
      if (haveIndex) {
        layout.oneBasedBlocks = true;
        // Each layout uses three ordinary slots, and a fourth is passed over from format 2320 on.
        // With no special slots and the cursor at 10, the first layout takes 10 to 12 and the
        // second starts at 14.
        for (int j = 0; j < 3; ++j) {
          skipSpecialSlots();
          layout.chainStarts[j] = blockForSlot(slotCursor);
          ++slotCursor;
        }
        if (formatVersion >= 2320) {
          skipSpecialSlots();
          ++slotCursor;
        }
      }
      layouts.push_back(layout);
    }
    // Counts the layouts actually read, which can be fewer than declared if reading failed midway.
    layoutCount = static_cast<int32_t>(layouts.size());
    defaultLayout = read32();
    if (formatVersion >= 1792 && layoutCount == 1) {
      VKRef<VKString> name = VKRef<VKString>::adopt(readString());
      if (name->length() > 0) layouts.front().name = name->cString();
    }
  }
  if (layouts.empty()) {
    layoutCount = 1;
    defaultLayout = 0;
    QuarkLayout layout;
    layout.layoutId = kQuarkImplicitLayoutID;
    if (haveIndex) {
      for (int j = 0; j < 3; ++j) {
        skipSpecialSlots();
        // Converted to a block number counted from 0, whereas the listed layouts keep the table's
        // value and set oneBasedBlocks.
        layout.chainStarts[j] = static_cast<int32_t>(
            std::max<int64_t>(int64_t{blockForSlot(slotCursor)} - 1, INT32_MIN));
        ++slotCursor;
      }
    }
    layouts.push_back(layout);
  }
  selectedLayout = activeLayout = defaultLayout;
  if (haveIndex) {
    if (slotCursor >= 0 && slotCursor < static_cast<int64_t>(slotKinds.size())) {
      const uint8_t kind = slotKinds[static_cast<size_t>(slotCursor)];
      if (kind != 1 && kind != 16) ++slotCursor;
    } else {
      ++slotCursor;
    }
    firstContentSlot = static_cast<int32_t>(std::min<int64_t>(slotCursor, INT32_MAX));
  }
  return 0;
}

// Resolves each listed slot to a story record, and that record's id through objectSlots to the
// story's own block. The list is held in memory because starting each record's chain gives up the
// reader's place.
int32_t QuarkFileMgr::readStoryIndex() {
  if ((documentSettings.readerFlags & kQuarkStoryIndexRead) != 0) return 0;
  documentSettings.readerFlags |= kQuarkStoryIndexRead;
  if (blockTable.empty() || objectSlots.empty() || streamDirectory[13] == 0) return 0;
  startBlockChain(streamDirectory[13]);
  VKData *list = nullptr;
  readDataRecord(&list);
  if (list == nullptr) return 0;
  const int64_t count = list->length() / 4;
  const int64_t tableSize = static_cast<int64_t>(blockTable.size());
  for (int64_t index = 0; index < count; ++index) {
    int32_t slot = 0;
    std::memcpy(&slot, list->bytes() + index * 4, 4);
    swaps.swap32(&slot);
    // A bad slot ends the whole list, while a bad record or story id further down costs just its
    // own entry.
    if (slot > slotCount() || slot < firstContentSlot || slot >= tableSize) {
      reportProblem("Block Lookup");
      break;
    }
    startChainAtBlock(blockTable[static_cast<size_t>(slot)]);
    VKData *record = nullptr;
    readDataRecord(&record);
    // Takes over the reference so that the record is released on the continue paths as well.
    VKRef<VKData> held = VKRef<VKData>::adopt(record);
    if (record == nullptr || record->length() < 8) {
      reportProblem("Block Data Size");
      continue;
    }
    QuarkStoryIndexEntry entry;
    std::memcpy(&entry.storyId, record->bytes(), 4);
    std::memcpy(&entry.storyValue, record->bytes() + 4, 4);
    swaps.swap32(&entry.storyId);
    swaps.swap32(&entry.storyValue);
    entry.recordBlock = blockTable[static_cast<size_t>(slot)];
    const auto found = objectSlots.find(entry.storyId);
    if (entry.storyId < firstContentSlot || entry.storyId > slotCount() ||
        found == objectSlots.end()) {
      reportProblem("Story ID");
      continue;
    }
    const int32_t target = found->second;
    if (target < firstContentSlot || target > slotCount() || target >= tableSize) {
      reportProblem("Story Block ID");
      continue;
    }
    entry.storyBlock = blockTable[static_cast<size_t>(target)];
    storyIndex.push_back(entry);
    ++documentCounts[3];
  }
  list->release();
  return 0;
}

}  // namespace vkReader
