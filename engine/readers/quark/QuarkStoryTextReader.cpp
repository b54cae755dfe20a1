// Stories of version-3 projects (and of the version-4 layout some of them
// use): the text header with its block map and run records, the text bytes
// scattered over blocks, and their decoding into UTF-16 by each run's
// language.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKMacRoman.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStoryTextReader.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

constexpr int32_t kStoryBlockSize = 256;
constexpr int32_t kMaxTextLength = 104857600;
constexpr char16_t kShortTextFiller = 0xEF11;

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
  const int32_t words = paragraph ? 3 : 2;
  const int64_t count = record->length() / entrySize;
  auto runs = VKRef<VKData>::adopt(new VKData(4 * words, count, 0, 16, true));
  auto *out = reinterpret_cast<int32_t *>(runs.get()->bytes());
  const uint8_t *in = record->bytes();
  for (int64_t index = 0; out != nullptr && index < count; ++index) {
    const uint8_t *entry = in + index * entrySize;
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

int32_t QuarkStoryTextReader::readStoryBefore1024(VKPageItem *item) {
  QuarkDocument &document = context_.document;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return 0;
  uint32_t &flags = manager->documentSettings.readerFlags;
  const auto asVersion1024 = [&]() {
    const int32_t version = manager->formatVersion;
    manager->formatVersion = 1024;
    const int32_t status = readStory1024(item);
    manager->formatVersion = version;
    return status;
  };
  if ((flags & kQuarkNewerTextLayout) != 0) return asVersion1024();
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || state->chainPrevious != 0 || state->dataBlock < 1) return 0;

  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const QuarkFileMgr::Place place = manager->place(true);
  int32_t status = 0;
  bool fallback = false;
  StoryRecords records;
  int32_t textLength = 0;
  const int64_t start = (static_cast<int64_t>(state->dataBlock) - 1) * kStoryBlockSize;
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
      manager->returnTo(place);
      if (failed % 8 != 0) return -108;
      // The story is in the version-4 layout, and so is every later one.
      flags |= kQuarkNewerTextLayout;
      return asVersion1024();
    }
  }
  if (status == 0) {
    const int64_t characterFormatsCount = document.styleLists.characterFormats
                                              ? document.styleLists.characterFormats.get()->count()
                                              : 0;
    const int64_t paragraphFormatsCount = document.styleLists.paragraphFormats
                                              ? document.styleLists.paragraphFormats.get()->count()
                                              : 0;
    state->charRunTable =
        buildRuns(records.characterRuns.get(), 6, false, false, characterFormatsCount, little);
    state->paraRunTable =
        buildRuns(records.paragraphRuns.get(), 6, false, true, paragraphFormatsCount, little);
  }
  if (status == 0) {
    status = readStoryText(item, records.blockMap.get(), textLength, false);
  }
  state->textData = VKRef<VKData>();
  state->charRunTable = VKRef<VKData>();
  state->paraRunTable = VKRef<VKData>();
  manager->returnTo(place);
  return status;
}

int32_t QuarkStoryTextReader::readStory1024(VKPageItem *item) {
  QuarkDocument &document = context_.document;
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
    if (status == 0 && manager->formatVersion >= 1280 && textLength != 0 && textLength % 32 == 0)
      manager->readBytes(nullptr, 1);
  }
  if (status == 0) {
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
    const int64_t characterFormatsCount = document.styleLists.characterFormats
                                              ? document.styleLists.characterFormats.get()->count()
                                              : 0;
    const int64_t paragraphFormatsCount = document.styleLists.paragraphFormats
                                              ? document.styleLists.paragraphFormats.get()->count()
                                              : 0;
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

int32_t QuarkStoryTextReader::readStoryText(VKPageItem *item, const VKData *blockMap,
                                            int32_t textLength, bool wideMap) {
  QuarkDocument &document = context_.document;
  QuarkFileMgr *manager = context_.fileManager();
  QuarkItemState *state = VKQuarkItemState(item);
  VKInputStream *stream = manager->inputStream();
  if (stream == nullptr) return -108;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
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
    if (count > kStoryBlockSize) break;
    // A negative count names no bytes.
    if (count <= 0) continue;
    if (block < 1 || stream->seek((block - 1) * kStoryBlockSize) != 0) {
      status = -108;
      break;
    }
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
  if (total < textLength) {
    textLength = static_cast<int32_t>(total);
    text.resize(static_cast<size_t>(textLength) + 1);
    text[static_cast<size_t>(textLength)] = 13;
  }
  state->textData =
      VKRef<VKData>::adopt(new VKData(text.data(), static_cast<int64_t>(text.size())));
  if (decodeStoryText(item) == 0) document.storyConverter.convertStory(item);
  return status;
}

int32_t QuarkStoryTextReader::decodeStoryText(VKPageItem *item) {
  QuarkDocument &document = context_.document;
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || !state->textData) return -108;
  const VKData *bytes = state->textData.get();
  const int64_t n = bytes->length();
  const int64_t last = n - 1;  // T: the text without its closing return
  auto units = VKRef<VKData>::adopt(new VKData(2, n, 0, 64, true));
  if (!units || (n > 0 && units.get()->bytes() == nullptr)) return -108;
  auto *out = reinterpret_cast<char16_t *>(units.get()->bytes());
  const uint8_t *in = bytes->bytes();
  if (n > 0) out[last] = in[last];
  const VKData *runs = state->charRunTable.get();
  const int64_t runCount = runs != nullptr ? runs->length() / 8 : 0;
  const int64_t formatCount = document.styleLists.characterFormats
                                  ? document.styleLists.characterFormats.get()->count()
                                  : 0;
  document.styleLists.characterFormatExtras.resize(static_cast<size_t>(formatCount));
  const uint16_t byteOrder = context_.fileManager() != nullptr
                                 ? static_cast<uint16_t>(context_.fileManager()->byteOrder)
                                 : 0;
  bool warned = false;
  int64_t position = 0;
  for (int64_t index = 0; index < runCount && position < last; ++index) {
    const auto *entry = reinterpret_cast<const int32_t *>(runs->bytes()) + index * 2;
    int64_t formatIndex = entry[0];
    if (formatIndex < 0 || formatIndex >= formatCount) formatIndex = 0;
    auto *format = formatCount > 0
                       ? dynamic_cast<VKCharAttribsRun *>(
                             document.styleLists.characterFormats.get()->objectAtIndex(formatIndex))
                       : nullptr;
    if (format == nullptr && formatCount > 0) {
      formatIndex = 0;
      format = dynamic_cast<VKCharAttribsRun *>(
          document.styleLists.characterFormats.get()->objectAtIndex(0));
    }
    if (format == nullptr) break;
    QuarkCharacterExtras &extras =
        document.styleLists.characterFormatExtras[static_cast<size_t>(formatIndex)];
    int64_t count = std::max<int32_t>(entry[1], 0);
    int64_t end = position + count;
    if (end > last) {
      count = std::max<int64_t>(count - (end - last), 0);
      end = last;
    }
    if (count != 0) {
      if (extras.rawText != 0) {
        for (int64_t k = 0; k < count; ++k) out[position + k] = in[position + k];
      } else {
        VKCharAttribs &attributes = format->record.attributes;
        int32_t language = attributes.appliedLanguage;
        if (language == 0) {
          const int32_t paragraph = document.storyConverter.paraRecordAtPosition(
              state->paraRunTable.get(), static_cast<int32_t>(position));
          if (paragraph >= 0) {
            auto *run = dynamic_cast<VKParaAttribsRun *>(
                document.styleLists.paragraphFormats.get()->objectAtIndex(paragraph));
            if (run != nullptr) language = run->record.attributes.appliedLanguage;
          }
          attributes.appliedLanguage = language;
        }
        int32_t region = language;
        for (int row = 0; row < kVKLanguageCount && VKLanguageTable[row].selfName != nullptr &&
                          VKLanguageTable[row].selfName[0] != 0;
             ++row) {
          if (VKLanguageTable[row].number == language) {
            region = VKLanguageTable[row].regionCode;
            break;
          }
        }
        uint32_t encoding =
            extras.textEncoding != 0 && static_cast<int32_t>(extras.textEncoding) != region
                ? extras.textEncoding
                : VKTextEncodingForLanguageCode(byteOrder, region < 0 ? 0 : region);
        if (encoding == 0) encoding = document.textEncoding;
        uint32_t available = encoding;
        VKEnsureAvailableEncoding(&available);
        if (available != encoding) {
          // No table for the script: the bytes are read as Mac OS Roman.
          if (!warned) {
            warned = true;
            VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                               "Unsupported Text Encoding");
          }
          const bool windows = byteOrder == kVKQuarkLittleEndian;
          for (int64_t k = 0; k < count; ++k) {
            uint8_t byte = in[position + k];
            if (byte >= 0x80 && windows) byte = VKWinAnsiToMacRoman(byte);
            out[position + k] = VKMacRomanToUnicode(byte);
          }
        } else {
          auto decoded = VKRef<VKString>::adopt(
              VKQuarkTextToString(&document, in + position, count, encoding));
          const char16_t *text = decoded ? decoded.get()->uniChars() : nullptr;
          const int64_t length = text != nullptr ? decoded.get()->uniLength() : 0;
          for (int64_t k = 0; k < count; ++k)
            out[position + k] = k < length ? text[k] : kShortTextFiller;
        }
      }
    }
    if (end >= last) break;
    position = end;
  }
  state->textData = units;
  return 0;
}

}  // namespace vkReader
