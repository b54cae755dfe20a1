// Stories of format 1536 and later: the story index names two record chains
// (the information chain with the text header and its raw block list, and
// the run chain with the character and paragraph runs); the text itself lies
// in raw 1024-byte blocks the object index tables name. The block reader's
// place is left as it was found, so the item reader goes on undisturbed.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStoryConverter.h"
#include "engine/readers/quark/QuarkStoryInserts.h"
#include "engine/readers/quark/QuarkStoryTextDecoder.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"

namespace vkReader {

namespace {

// The limit applies to bytes after wide text has been doubled: exactly 104857600 bytes still pass,
// one more gives status -108.
constexpr int64_t kMaxStoryBytes = 100 * 1024 * 1024;
constexpr int64_t kRawBlockSize = 1024;
constexpr uint64_t kStoryFlagBit = 1ull << 41;

// Takes ownership of the record the manager hands out. The reference stays empty when the manager
// sets none, so callers test it before use.
VKRef<VKData> readRecord(QuarkFileMgr *manager) {
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  return VKRef<VKData>::adopt(raw);
}

// The raw block a header pair's reference names, as a 1-based block number,
// or 0 when the reference, its slot or the block fails the index checks.
int64_t rawBlockFor(const QuarkFileMgr *manager, int32_t reference) {
  if (reference < 0 || reference >= manager->indexHeader[1]) return 0;
  // The lookup takes two steps, reference to slot and slot to block: a reference whose slot is 2,
  // with extraTable[2] equal to 40, gives block 40.
  const auto slot = manager->secondarySlots.find(reference);
  if (slot == manager->secondarySlots.end()) return 0;
  const int32_t index = slot->second;
  // The slot is held against both the count in the index header and the real table size, since the
  // header's count alone does not prove that the table holds that many entries.
  if (index < 0 || index >= manager->indexHeader[3] ||
      index >= static_cast<int64_t>(manager->extraTable.size()))
    return 0;
  const int32_t block = manager->extraTable[static_cast<size_t>(index)];
  return block >= 1 ? block : 0;
}

}  // namespace

// Works in three stages, header, runs and text, each entered only while status is 0, so a failure
// in one falls through to the cleanup at the end. The run tables and text are parked in the item's
// state because convertStory receives nothing but the item. Returns -1 without an index, format
// lists or index entry, -3 for a short header and -108 for sizes that do not add up; a seek or
// read error is returned as it came.
int32_t QuarkStoryConverter::readTextStory(VKPageItem *item) {
  VKDocument &document = context_.document;
  QuarkFileMgr *manager = context_.fileManager();
  QuarkItemState *state = VKQuarkItemState(item);
  // Only the first box of a chain reads the story; a box with a predecessor returns 0, so a story
  // flowing through several boxes is not converted once for each.
  if (manager == nullptr || state == nullptr || state->chainPrevious != 0) return 0;
  if (manager->storyIndex.empty() || !styleLists_.characterFormats || !styleLists_.paragraphFormats)
    return -1;
  const auto entry =
      std::find_if(manager->storyIndex.begin(), manager->storyIndex.end(),
                   [&](const QuarkStoryIndexEntry &e) { return e.storyValue == state->contentId; });
  // Errors 4 and 17 are shown by their own texts ("Corrupt Stories List",
  // "Corrupt Data"): they carry no parameters.
  if (entry == manager->storyIndex.end()) {
    VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorCritical, 4, nullptr);
    return -1;
  }
  const QuarkStoryIndexEntry story = *entry;
  const int32_t version = manager->formatVersion;
  // From 1792 on a character takes two bytes and goes straight to conversion; below that it takes
  // one and must pass the decoder first.
  const bool wide = version >= 1792;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // The block reader's whole place, so that a chain just started (whose
  // first link lives only in the block buffer) goes on as well.
  const QuarkFileMgr::Place saved = manager->place(true);
  VKInputStream *stream = manager->inputStream();

  int32_t status = 0;
  VKRef<VKData> header;
  int64_t textBytes = 0;
  int64_t pairs = 0;
  manager->startBlockChain(story.storyBlock - 1);
  header = readRecord(manager);
  const int64_t headerLength = header ? header.get()->length() : 0;
  // The pairs start at byte 12, after the character count, the pair count and four bytes not read
  // here; a shorter record has no complete head.
  if (headerLength < 12) {
    VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorCritical, 4, nullptr);
    status = -3;
  } else {
    const uint8_t *bytes = header.get()->bytes();
    // The count goes through int32_t so that a negative value stays negative for the range check
    // below, and is doubled in 64 bits, where it cannot overflow.
    textBytes = static_cast<int32_t>(VKLoad32(bytes, VKByteOrderLittleIf(little)));
    if (wide) textBytes *= 2;
    pairs = static_cast<int32_t>(VKLoad32(bytes + 4, VKByteOrderLittleIf(little)));
    // Only the pairs the header record holds are read.
    pairs = std::clamp<int64_t>(pairs, 0, (headerLength - 12) / 8);
    // Read even if it turns out empty, because the record with the flag word comes after it in the
    // chain.
    VKRef<VKData> extra = readRecord(manager);
    state->storyExtraData = extra && extra.get()->length() != 0 ? extra : VKRef<VKData>();
    if (wide) {
      VKRef<VKData> third = readRecord(manager);
      if (third && third.get()->length() >= 4) {
        int32_t word = 0;
        std::memcpy(&word, third.get()->bytes(), 4);
        // The word is only compared with zero, so its byte order does not matter. A missing or
        // short record leaves the flag as it was.
        if (word != 0) {
          state->secondFlags |= kStoryFlagBit;
        } else {
          state->secondFlags &= ~kStoryFlagBit;
        }
      }
    }
    // The text cannot hold more bytes than the file.
    if (textBytes < 0 || textBytes > kMaxStoryBytes || textBytes > manager->fileLength) {
      VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorCritical, 17, nullptr);
      status = -108;
    }
  }

  if (status == 0) {
    manager->startBlockChain(story.recordBlock - 1);
    // Steps over the chain's first record; without this the next read would take it for the
    // character runs.
    manager->readDataRecord(nullptr);
    VKRef<VKData> characterRuns = readRecord(manager);
    const int64_t c = characterRuns ? characterRuns.get()->length() : 0;
    if (c == 0 || c % 8 != 0) status = -108;
    const int64_t characterCount = styleLists_.characterFormats.get()->count();
    if (status == 0) {
      const int64_t count = c / 8;
      auto runs = VKRef<VKData>::adopt(new VKData(8, count, 0, 16, true));
      auto *out = reinterpret_cast<int32_t *>(runs.get()->bytes());
      for (int64_t index = 0; out != nullptr && index < count; ++index) {
        const uint8_t *in = characterRuns.get()->bytes() + index * 8;
        auto format = static_cast<int32_t>(VKLoad32(in, VKByteOrderLittleIf(little)));
        auto length = static_cast<int32_t>(VKLoad32(in + 4, VKByteOrderLittleIf(little)));
        // A format outside the list falls back to entry 0 rather than dropping the run: with 20
        // formats, both -1 and 20 become 0. The run keeps its length, so later runs keep their
        // place in the text.
        out[index * 2] = format < 0 || format >= characterCount ? 0 : format;
        out[index * 2 + 1] = std::max(length, 0);
      }
      state->charRunTable = runs;
    }
    if (status == 0) {
      // Versions 2304 to 4095 store a third word per paragraph run, so 24 bytes hold two runs
      // there and three elsewhere. The table built below has three words in either case, the third
      // being 0 where the file has none.
      const bool threeWords = version >= 2304 && version < 4096;
      const int64_t width = threeWords ? 12 : 8;
      VKRef<VKData> paragraphRuns = readRecord(manager);
      const int64_t p = paragraphRuns ? paragraphRuns.get()->length() : 0;
      if (p == 0 || p % width != 0) status = -108;
      const int64_t paragraphCount = styleLists_.paragraphFormats.get()->count();
      if (status == 0) {
        const int64_t count = p / width;
        auto runs = VKRef<VKData>::adopt(new VKData(12, count, 0, 16, true));
        auto *out = reinterpret_cast<int32_t *>(runs.get()->bytes());
        for (int64_t index = 0; out != nullptr && index < count; ++index) {
          const uint8_t *in = paragraphRuns.get()->bytes() + index * width;
          auto format = static_cast<int32_t>(VKLoad32(in, VKByteOrderLittleIf(little)));
          auto length = static_cast<int32_t>(VKLoad32(in + 4, VKByteOrderLittleIf(little)));
          out[index * 3] = format < 0 || format >= paragraphCount ? 0 : format;
          out[index * 3 + 1] = std::max(length, 0);
          out[index * 3 + 2] =
              threeWords ? static_cast<int32_t>(VKLoad32(in + 8, VKByteOrderLittleIf(little))) : 0;
        }
        state->paraRunTable = runs;
      }
    }
  }

  if (status == 0 && stream != nullptr && !manager->secondarySlots.empty() &&
      !manager->extraTable.empty()) {
    const int64_t unitSize = wide ? 2 : 1;
    // One unit more than the text, for a closing carriage return: 20 bytes of wide text need 11
    // units. The whole buffer is filled with 13 beforehand, so the closing unit is already there
    // even if reading stops early.
    const int64_t units = textBytes / unitSize + 1;
    auto text = VKRef<VKData>::adopt(new VKData(unitSize, units, 0, 64, false));
    if (!text || text.get()->bytes() == nullptr) {
      status = -108;
    } else {
      uint8_t *buffer = text.get()->bytes();
      if (wide) {
        auto *unitsOut = reinterpret_cast<char16_t *>(buffer);
        std::fill(unitsOut, unitsOut + units, static_cast<char16_t>(13));
      } else {
        std::memset(buffer, 13, static_cast<size_t>(units));
      }
      const uint8_t *pairBytes = header.get()->bytes() + 12;
      int64_t remaining = textBytes;
      int64_t total = 0;
      for (int64_t index = 0; index < pairs && remaining > 0; ++index) {
        const auto reference =
            static_cast<int32_t>(VKLoad32(pairBytes + index * 8, VKByteOrderLittleIf(little)));
        int64_t count =
            static_cast<int32_t>(VKLoad32(pairBytes + index * 8 + 4, VKByteOrderLittleIf(little)));
        const int64_t block = rawBlockFor(manager, reference);
        // A bad reference ends the text but leaves status at 0, so what was read up to here is
        // still converted.
        if (block == 0) break;
        // Block numbers start at 1, so block 3 begins at byte 2048.
        const int32_t seekStatus = stream->seek((block - 1) * kRawBlockSize);
        if (seekStatus != 0) {
          status = seekStatus;
          break;
        }
        if (count > kRawBlockSize) break;
        // A negative count names no bytes.
        if (count < 0) count = 0;
        remaining -= count;
        // Trims the last block to the declared size: with 100 bytes remaining and a count of 1024,
        // remaining becomes -924 and count 100. This keeps the read inside the buffer.
        if (remaining < 0) count += remaining;
        int64_t got = 0;
        const int32_t readStatus = count > 0 ? stream->read(buffer + total, count, &got) : 0;
        total += std::clamp<int64_t>(got, 0, count);
        // A short read ends the text quietly, while a read error also becomes the return value;
        // the text gathered so far is converted in both cases.
        if (readStatus != 0 || got != count) {
          if (readStatus != 0) status = readStatus;
          break;
        }
      }
      if (total < textBytes) text.get()->setCount(total / unitSize + 1);
      if (wide && manager->byteOrder != kVKQuarkLittleEndian) {
        auto *unitsOut = reinterpret_cast<uint16_t *>(text.get()->bytes());
        // Leaves out the closing unit, which was written in memory order and not read from the
        // file: 20 bytes in 11 units swap only the first 10.
        const int64_t swapped = std::min<int64_t>(textBytes / 2, text.get()->count() - 1);
        for (int64_t k = 0; k < swapped; ++k) unitsOut[k] = VKReverseBytes16(unitsOut[k]);
      }
      state->textData = text;
      if (wide) {
        convertStory(item);
      } else if (decoder_.decodeStoryText(item) == 0) {
        convertStory(item);
      }
    }
  }

  // The text and run tables serve only this conversion and are dropped whether it succeeded or
  // not; storyExtraData stays with the item.
  header = VKRef<VKData>();
  state->textData = VKRef<VKData>();
  state->paraRunTable = VKRef<VKData>();
  state->charRunTable = VKRef<VKData>();
  manager->returnTo(saved);
  return status;
}

}  // namespace vkReader
