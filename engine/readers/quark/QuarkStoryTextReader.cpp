/*
 * Reads a story's text out of a project file and passes it on for decoding and conversion. An
 * item's data block starts a chain that holds the text length, the block map, the character runs
 * and the paragraph runs, in that order; the text itself lies in the blocks the map names. The two
 * entry methods differ in the sizes of their entries, and the older layout can hand over to the
 * newer one. Both put the run tables in the item's state for readStoryText, which gathers, decodes
 * and converts the text.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKMacRoman.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStoryConverter.h"
#include "engine/readers/quark/QuarkStoryTextDecoder.h"
#include "engine/readers/quark/QuarkStoryTextReader.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Blocks count from 1 in the file, so block 3 begins at byte 512.
constexpr int32_t kStoryBlockSize = 256;
constexpr int32_t kMaxTextLength = 104857600;

struct StoryRecords {
  VKRef<VKData> blockMap;
  VKRef<VKData> characterRuns;
  VKRef<VKData> paragraphRuns;
};

VKRef<VKData> readRecord(QuarkFileMgr *manager) {
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  return VKRef<VKData>::adopt(raw);
}

int64_t lengthOf(const VKRef<VKData> &record) { return record ? record.get()->length() : 0; }

// Run entries of the file into int32 entries (index, count and, for
// paragraph runs, a third word 0). An index outside formats becomes 0 and a
// negative count 0.
VKRef<VKData> buildRuns(const VKData *record, int32_t entrySize, bool wideIndex, bool paragraph,
                        int64_t formats, bool little) {
  // The decoder steps through these tables by 8 bytes for characters and 12 for paragraphs, so the
  // word counts must match it.
  const int32_t words = paragraph ? 3 : 2;
  const int64_t count = record->length() / entrySize;
  auto runs = VKRef<VKData>::adopt(new VKData(4 * words, count, 0, 16, true));
  auto *out = reinterpret_cast<int32_t *>(runs.get()->bytes());
  const uint8_t *in = record->bytes();
  for (int64_t index = 0; out != nullptr && index < count; ++index) {
    const uint8_t *entry = in + index * entrySize;
    // The narrow index is widened as a signed value, so FF FF becomes -1 and then format 0. Its
    // count follows at byte 2, that of a wide index at byte 4.
    int32_t format = wideIndex ? static_cast<int32_t>(VKLoad32(entry, VKByteOrderLittleIf(little)))
                               : static_cast<int16_t>(VKLoad16(entry, VKByteOrderLittleIf(little)));
    auto length =
        static_cast<int32_t>(VKLoad32(entry + (wideIndex ? 4 : 2), VKByteOrderLittleIf(little)));
    if (format < 0 || format >= formats) format = 0;
    if (length < 0) length = 0;
    out[index * words] = format;
    out[index * words + 1] = length;
    if (paragraph) out[index * words + 2] = 0;
  }
  return runs;
}

}  // namespace

// Tries 6-byte run entries first and takes a record whose size does not fit as a sign of the
// 8-byte layout. The finding is kept in the manager's readerFlags, so it outlasts this call.
int32_t QuarkStoryTextReader::readStoryBefore1024(VKPageItem *item) {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return 0;
  uint32_t &flags = manager->documentSettings.readerFlags;
  // The format version reads 1024 for the whole call, conversion included, and is put back
  // afterwards.
  const auto asVersion1024 = [&]() {
    const int32_t version = manager->formatVersion;
    manager->formatVersion = 1024;
    const int32_t status = readStory1024(item);
    manager->formatVersion = version;
    return status;
  };
  if ((flags & kQuarkNewerTextLayout) != 0) return asVersion1024();
  QuarkItemState *state = VKQuarkItemState(item);
  // An item with chainPrevious set or without a data block has no text to read here, which counts
  // as success.
  if (state == nullptr || state->chainPrevious != 0 || state->dataBlock < 1) return 0;

  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const QuarkFileMgr::Place place = manager->place(true);
  int32_t status = 0;
  bool fallback = false;
  StoryRecords records;
  int32_t textLength = 0;
  const int64_t start = (static_cast<int64_t>(state->dataBlock) - 1) * kStoryBlockSize;
  // A data link past the file's end names no text: damaged text.
  if (start >= manager->fileLength) {
    status = -108;
  } else {
    manager->startBlockChain(state->dataBlock - 1);
    textLength = manager->read32();
    // The text cannot hold more bytes than the file.
    if (textLength < 0 || textLength > kMaxTextLength || textLength > manager->fileLength)
      status = -108;
  }
  if (status == 0) {
    const int32_t mapEntry = manager->linkWidth == 2 ? 4 : 6;
    int64_t failed = 0;
    records.blockMap = readRecord(manager);
    const int64_t b = lengthOf(records.blockMap);
    if (b == 0 || b % mapEntry != 0) {
      fallback = true;
      failed = b;
    }
    if (!fallback) {
      records.characterRuns = readRecord(manager);
      const int64_t c = lengthOf(records.characterRuns);
      if (c == 0 || c % 6 != 0) {
        fallback = true;
        failed = c;
      }
    }
    if (!fallback) {
      records.paragraphRuns = readRecord(manager);
      const int64_t d = lengthOf(records.paragraphRuns);
      if (d == 0 || d % 6 != 0) {
        fallback = true;
        failed = d;
      }
    }
    if (fallback) {
      // The place is restored first, because readStory1024 records its own place and returns there
      // at its end. A character record of 16 bytes does not divide by 6 but does by 8, so the
      // story is read again; one of 15 bytes fits neither and is damaged. An empty record also
      // leads to the second reading.
      manager->returnTo(place);
      if (failed % 8 != 0) return -108;
      // The story is in the version-4 layout, and so is every later one.
      flags |= kQuarkNewerTextLayout;
      return asVersion1024();
    }
  }
  if (status == 0) {
    const int64_t characterFormatsCount =
        styleLists_.characterFormats ? styleLists_.characterFormats.get()->count() : 0;
    const int64_t paragraphFormatsCount =
        styleLists_.paragraphFormats ? styleLists_.paragraphFormats.get()->count() : 0;
    // Decoding happens at the end of readStoryText, so both tables must be in the state before it
    // is called.
    state->charRunTable =
        buildRuns(records.characterRuns.get(), 6, false, false, characterFormatsCount, little);
    state->paraRunTable =
        buildRuns(records.paragraphRuns.get(), 6, false, true, paragraphFormatsCount, little);
  }
  if (status == 0) {
    status = readStoryText(item, records.blockMap.get(), textLength, false);
  }
  // The text and tables serve only this conversion; they are dropped on failure too.
  state->textData = VKRef<VKData>();
  state->charRunTable = VKRef<VKData>();
  state->paraRunTable = VKRef<VKData>();
  manager->returnTo(place);
  return status;
}

// Uses 8-byte run entries and has no other layout to turn to, so a record that is empty or of
// uneven size makes the story damaged (-108).
int32_t QuarkStoryTextReader::readStory1024(VKPageItem *item) {
  QuarkFileMgr *manager = context_.fileManager();
  QuarkItemState *state = VKQuarkItemState(item);
  if (manager == nullptr || state == nullptr || state->chainPrevious != 0 || state->dataBlock < 1)
    return 0;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const QuarkFileMgr::Place place = manager->place(true);
  int32_t status = 0;
  StoryRecords records;
  int32_t textLength = 0;
  const int64_t start = (static_cast<int64_t>(state->dataBlock) - 1) * kStoryBlockSize;
  if (start >= manager->fileLength) {
    status = -108;
  } else {
    manager->startBlockChain(state->dataBlock - 1);
    textLength = manager->read32();
    if (textLength < 0 || textLength > kMaxTextLength || textLength > manager->fileLength)
      status = -108;
    // From version 1280 one byte lies between the length and the block map when the length is a
    // nonzero multiple of 32: 64 has it, 65 does not.
    if (status == 0 && manager->formatVersion >= 1280 && textLength != 0 && textLength % 32 == 0)
      manager->readBytes(nullptr, 1);
  }
  if (status == 0) {
    // Must agree with the entry size readStoryText works out from wideMap, or the map would be
    // split at the wrong bytes.
    const int32_t mapEntry = manager->linkWidth == 2 ? 4 : 8;
    records.blockMap = readRecord(manager);
    const int64_t b = lengthOf(records.blockMap);
    if (b == 0 || b % mapEntry != 0) status = -108;
  }
  if (status == 0) {
    records.characterRuns = readRecord(manager);
    const int64_t c = lengthOf(records.characterRuns);
    if (c == 0 || c % 8 != 0) status = -108;
  }
  if (status == 0) {
    records.paragraphRuns = readRecord(manager);
    const int64_t d = lengthOf(records.paragraphRuns);
    if (d == 0 || d % 8 != 0) status = -108;
  }
  if (status == 0) {
    const int64_t characterFormatsCount =
        styleLists_.characterFormats ? styleLists_.characterFormats.get()->count() : 0;
    const int64_t paragraphFormatsCount =
        styleLists_.paragraphFormats ? styleLists_.paragraphFormats.get()->count() : 0;
    state->charRunTable =
        buildRuns(records.characterRuns.get(), 8, true, false, characterFormatsCount, little);
    state->paraRunTable =
        buildRuns(records.paragraphRuns.get(), 8, true, true, paragraphFormatsCount, little);
    status = readStoryText(item, records.blockMap.get(), textLength, true);
  }
  state->textData = VKRef<VKData>();
  state->charRunTable = VKRef<VKData>();
  state->paraRunTable = VKRef<VKData>();
  manager->returnTo(place);
  return status;
}

// Joins the pieces the block map names into one buffer. Callers have checked the manager, the
// state, the length and the map's size. A failed read does not discard what came before it: the
// shorter text is still converted, and -108 is returned beside it.
int32_t QuarkStoryTextReader::readStoryText(VKPageItem *item, const VKData *blockMap,
                                            int32_t textLength, bool wideMap) {
  QuarkFileMgr *manager = context_.fileManager();
  QuarkItemState *state = VKQuarkItemState(item);
  VKInputStream *stream = manager->inputStream();
  if (stream == nullptr) return -108;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // The extra byte is the closing return, which the decoder keeps outside all runs.
  std::vector<uint8_t> text(static_cast<size_t>(textLength) + 1, 13);
  int32_t status = 0;
  int64_t remaining = textLength;
  int64_t total = 0;
  const int32_t entrySize = manager->linkWidth == 2 ? 4 : wideMap ? 8 : 6;
  const int64_t entries = blockMap->length() / entrySize;
  for (int64_t index = 0; index < entries && remaining > 0; ++index) {
    const uint8_t *entry = blockMap->bytes() + index * entrySize;
    int64_t block = 0;
    int64_t count = 0;
    if (entrySize == 4) {
      block = VKLoad16(entry, VKByteOrderLittleIf(little));
      count = static_cast<int16_t>(VKLoad16(entry + 2, VKByteOrderLittleIf(little)));
    } else {
      block = static_cast<int32_t>(VKLoad32(entry, VKByteOrderLittleIf(little)));
      count = entrySize == 8
                  ? static_cast<int32_t>(VKLoad32(entry + 4, VKByteOrderLittleIf(little)))
                  : static_cast<int16_t>(VKLoad16(entry + 4, VKByteOrderLittleIf(little)));
    }
    // A count above one block ends the reading without an error; the text so far is kept.
    if (count > kStoryBlockSize) break;
    // A negative count names no bytes.
    if (count <= 0) continue;
    // A block before the first, a failed positioning or a short read ends
    // the text and is reported as damaged text (-108), whatever the stream
    // answered: it answers 0 for a read cut short by the file's end.
    if (block < 1 || stream->seek((block - 1) * kStoryBlockSize) != 0) {
      status = -108;
      break;
    }
    // The last piece is cut to the stated length: with 300 bytes in two pieces of 256, remaining
    // goes to 44 and then -212, and count becomes 44.
    remaining -= count;
    if (remaining < 0) count += remaining;
    int64_t got = 0;
    if (stream->read(text.data() + total, count, &got) != 0 || got != count) {
      total += std::max<int64_t>(got, 0);
      status = -108;
      break;
    }
    total += count;
  }
  // After an early end the closing return moves up to follow the last byte read.
  if (total < textLength) {
    textLength = static_cast<int32_t>(total);
    text.resize(static_cast<size_t>(textLength) + 1);
    text[static_cast<size_t>(textLength)] = 13;
  }
  state->textData =
      VKRef<VKData>::adopt(new VKData(text.data(), static_cast<int64_t>(text.size())));
  // Conversion runs only when the decoder has replaced the bytes by UTF-16 text.
  if (decoder_.decodeStoryText(item) == 0) stories_.convertStory(item);
  return status;
}

}  // namespace vkReader
