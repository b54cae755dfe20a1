/*
 * Opens a QuarkXPress project and reads its linked blocks as one run of bytes. The constructor
 * loads the header, lets checkHeader bring in the index tables and cipher key where needed, then
 * decodes the header and settles formatVersion and linkWidth, on which block size and link parsing
 * depend. Starting a chain plants a link in blockBuffer; the next readBytes follows it through
 * enterRun, and the integer, string and version readers build on that. They share one place in the
 * file, so starting another chain loses the current one unless place and returnTo keep it.
 */
#include "engine/readers/quark/QuarkFileMgr.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"

namespace vkReader {

QuarkFileMgr::QuarkFileMgr(VKDocument *document, VKInputStream *stream) : document_(document) {
  stream_ = VKRef<VKInputStream>::retain(stream);
  fileLength = stream != nullptr ? stream->length() : 0;
  if (fileLength < 0) fileLength = 0;
  // Counts 256-byte blocks, rounding a partial one up: 257 bytes give 2. readIndexTables recounts
  // in 1024-byte blocks for the files that reach it.
  blockCount = static_cast<int32_t>(std::min<int64_t>((fileLength + 255) / 256, INT32_MAX));
  recordsEnciphered = 0;

  if (stream != nullptr && stream->seek(0) == 0) {
    int64_t count = 0;
    stream->read(header, kHeaderSize, &count);
  }
  if (VKQuarkNormalizeHeader(header, &headerFields) != 0) {
    documentSettings.readerFlags |= kQuarkHeaderRepaired;
  }
  byteOrder = headerFields.byteOrder;
  secondByteOrder = static_cast<int16_t>(headerFields.byteOrder);
  if (headerFields.marker == kVKQuarkMarkerXPRa) documentSettings.readerFlags |= kQuarkMarkerXPRa;
  if (headerFields.kind == kVKQuarkKindLB) documentSettings.readerFlags |= kQuarkLibrary;

  // readIndexTables may store key words at header bytes 388 to 403 here, ahead of the
  // unscrambling. On a nonzero status the header stays undecoded and versionCode_ stays 0.
  openStatus = checkHeader();
  if (openStatus != 0) return;
  headerDecoder.unscrambleHeader();
  headerDecoder.convertHeader();
  formatVersion = versionCode_ = VKQuarkVersionFromHeader(headerFields);
  headerValue272 = header32(272);
  headerValue272High = static_cast<int16_t>(static_cast<uint32_t>(headerValue272) >> 16);
  // Set last because readIndexTables switches linkWidth to 4 for its own reading. Bit 0 of
  // header16(26) can select 4-byte links for formats below 1536 too.
  linkWidth = (formatVersion >= 1536 || (header16(26) & 1) != 0) ? 4 : 2;
}

// Lets files through early when they need no index tables: without the newest version words, those
// with either letter outside 67 to 84; with them, the five kinds listed. DC and TP pass in both
// cases, and what is left must be a document kind or a library.
int32_t QuarkFileMgr::checkHeader() {
  const uint16_t kind = headerFields.kind;
  const uint8_t a = headerFields.letterA();
  const uint8_t b = headerFields.letterB();
  if (!VKQuarkHasNewestVersionWords(headerFields)) {
    if (a < 67 || b < 67 || a > 84 || b > 84) return 0;
  } else if (kind == kVKQuarkKindDC || kind == kVKQuarkKindTP || kind == kVKQuarkKindLB ||
             kind == kVKQuarkKindWD || kind == kVKQuarkKindWT) {
    return 0;
  }
  if (kind == kVKQuarkKindDC || kind == kVKQuarkKindTP) return 0;
  if (!VKQuarkIsDocumentKind(kind) && kind != kVKQuarkKindLB) return -3;
  const int32_t status = readIndexTables();
  if (status != 0) return status;
  // Without cipher tables the header stays decoded and read reports it.
  if (kind == kVKQuarkKindLB || keyStatus == 0 || keyStatus == -9) return 0;
  return -3;
}

QuarkFileMgr::~QuarkFileMgr() = default;

// The flag is set even without a document, and later problems are dropped whatever their text, so
// the list shows the first one.
void QuarkFileMgr::reportProblem(const char *text) {
  if (problemReported_) return;
  problemReported_ = true;
  if (document_ != nullptr)
    VKAddDocumentError(document_, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17, text);
}

// Copies the bytes in the order the header holds them, without swapping. memcpy allows odd
// offsets, and a range that leaves the header gives 0.
int16_t QuarkFileMgr::header16(int32_t offset) const {
  if (offset < 0 || offset + 2 > kHeaderSize) return 0;
  int16_t value = 0;
  std::memcpy(&value, header + offset, 2);
  return value;
}

int32_t QuarkFileMgr::header32(int32_t offset) const {
  if (offset < 0 || offset + 4 > kHeaderSize) return 0;
  int32_t value = 0;
  std::memcpy(&value, header + offset, 4);
  return value;
}

// A read that stops early yields zeros, so a 0 may be stored data or a failure; readFailed tells
// them apart, except in recovery mode, where readBytes does not set it.
int16_t QuarkFileMgr::read16() {
  int16_t value = 0;
  readBytes(&value, 2);
  swaps.swap16(&value);
  return value;
}

int32_t QuarkFileMgr::read32() {
  int32_t value = 0;
  readBytes(&value, 4);
  swaps.swap32(&value);
  return value;
}

// Block chains.

bool QuarkFileMgr::seekStream(int64_t offset) {
  return stream_ && offset >= 0 && offset <= fileLength && stream_->seek(offset) == 0;
}

// Loads from wherever the stream stands, so the caller seeks first and keeps filePosition in step.
// Clearing the buffer beforehand turns whatever a short last block lacks into zeros.
void QuarkFileMgr::readBlock() {
  const int32_t size = blockSize();
  std::memset(blockBuffer, 0, static_cast<size_t>(size));
  if (stream_) {
    int64_t count = 0;
    stream_->read(blockBuffer, size, &count);
  }
  blockOffset = 0;
}

int32_t QuarkFileMgr::linkValue(const uint8_t *bytes) const {
  if (linkWidth == 4) {
    int32_t link = 0;
    std::memcpy(&link, bytes, 4);
    swaps.swap32(&link);
    return link;
  }
  uint16_t link = 0;
  std::memcpy(&link, bytes, 2);
  swaps.swap16(&link);
  // With 100 blocks in the file, a stored 5 is block 5, while 65531 names no block and is read as
  // -5, the multi-block run at block 5.
  if (link < blockCount) return link;
  return static_cast<int16_t>(link);
}

// Meaningful once filePosition has reached linkPosition, where blockOffset points at the link's
// bytes. An offset outside the buffer gives 0, which readBytes treats as a bad link.
int32_t QuarkFileMgr::readLink() const {
  if (blockOffset < 0 || blockOffset + linkWidth > kMaxBlockSize) return 0;
  return linkValue(blockBuffer + blockOffset);
}

// Peeks at the last linkWidth bytes of a single block without touching blockBuffer. It moves the
// stream, which works because enterRun and readBytes seek before they load a block.
int32_t QuarkFileMgr::readLinkAt(int64_t blockStart) {
  const int32_t size = blockSize();
  uint8_t bytes[4] = {};
  if (!seekStream(blockStart + size - linkWidth)) return 0;
  int64_t count = 0;
  stream_->read(bytes, linkWidth, &count);
  return linkValue(bytes);
}

// Accepts links that lead forward to a single block within the file. Negative links fail the index
// test, so the scan passes over a block whose link starts a multi-block run.
bool QuarkFileMgr::linkNamesLaterBlock(int32_t link, int32_t block) {
  const int64_t size = blockSize();
  const int64_t index = static_cast<int64_t>(link) - 1;
  return index > 0 && index < blockCount && link > block && index * size < fileLength;
}

int32_t QuarkFileMgr::resynchronise(bool *resynchronised) {
  const int64_t size = blockSize();
  // The first block after the bad link, counted from 1: with 256-byte blocks and a 2-byte link at
  // 254, (254 + 2) / 256 + 1 is 2, which starts at byte 256.
  const int64_t first = (filePosition + linkWidth) / size + 1;
  for (int64_t candidate = first;; ++candidate) {
    const int64_t start = (candidate - 1) * size;
    if (start >= fileLength || candidate > INT32_MAX || !seekStream(start)) {
      if (!recovery) readFailed = 1;
      reportProblem("Data Offset");
      *resynchronised = true;
      return static_cast<int32_t>(std::min<int64_t>(first, INT32_MAX));
    }
    const auto block = static_cast<int32_t>(candidate);
    const int32_t next = readLinkAt(start);
    // One forward link may be chance data, so the block it names must also link to a block after
    // the candidate before the candidate is accepted.
    if (linkNamesLaterBlock(next, block)) {
      const int32_t after = readLinkAt(static_cast<int64_t>(next - 1) * size);
      if (linkNamesLaterBlock(after, block)) {
        *resynchronised = false;
        return block;
      }
    }
  }
}

// Link -5 with 256-byte blocks starts at 4 * 256 = 1024. If the first two bytes there hold 3, data
// begins at 1026 and the next 2-byte link sits at 1024 + 3 * 256 - 2 = 1790.
bool QuarkFileMgr::enterRun(int32_t link) {
  const int64_t size = blockSize();
  const bool multiBlock = link < 0;
  const int64_t block = multiBlock ? -static_cast<int64_t>(link) : link;
  const int64_t start = (block - 1) * size;
  linkPosition = start;
  if (!seekStream(start)) {
    if (!recovery) readFailed = -1;
    reportProblem("File Error");
    return false;
  }
  filePosition = start;
  readBlock();
  int64_t blocks = 1;
  if (multiBlock) {
    uint16_t width = 0;
    std::memcpy(&width, blockBuffer, 2);
    swaps.swap16(&width);
    blocks = static_cast<int16_t>(width) < 1 ? 1 : static_cast<int16_t>(width);
    filePosition += 2;
    blockOffset = 2;
  }
  linkPosition = start + blocks * size - linkWidth;
  return true;
}

bool QuarkFileMgr::bridgeBadLink(int32_t *link) {
  reportProblem("Data Offset");
  // This stop leaves readFailed alone, so kQuarkStoppedAtBadLink is what shows a caller that it
  // happened.
  if ((documentSettings.readerFlags & kQuarkStopAtBadLink) != 0) {
    documentSettings.readerFlags |= kQuarkStoppedAtBadLink;
    return false;
  }
  // The block the scan reaches is read as a single block whether or not
  // its link was confirmed: taking it for the head of a longer run would
  // read its first bytes as a block count that nothing vouches for, while a
  // single block keeps the read within the file's blocks.
  bool resynchronised = false;
  *link = resynchronise(&resynchronised);
  return true;
}

// Goes byte by byte, testing first for the file's end, then for a link to follow, then for a
// used-up block. A null destination advances without storing, which is how callers skip fields.
void QuarkFileMgr::readBytes(void *destination, int64_t count) {
  auto *dest = static_cast<uint8_t *>(destination);
  // Whatever a stopped read leaves unread reads as zeros.
  struct ZeroRest {
    // References, so that the destructor sees the pointer and count as they stand at whichever
    // return ends the read.
    uint8_t *&dest;
    int64_t &count;
    ~ZeroRest() {
      if (dest != nullptr && count > 0) std::memset(dest, 0, static_cast<size_t>(count));
    }
  } zeroRest{dest, count};
  const int32_t size = blockSize();
  while (count > 0) {
    // The file's last byte sits at fileLength - 1: a read that reaches
    // fileLength is already past the end, and is reported there rather
    // than one byte later with a zero from the cleared block buffer.
    if (filePosition >= fileLength) {
      reportProblem("End of File");
      if (!recovery) readFailed = 1;
      return;
    }
    // The link fills the run's last bytes and must not be handed out as data. A freshly started
    // chain comes here at once, because both positions are 0.
    if (filePosition == linkPosition) {
      int32_t link = readLink();
      if (link == 0 && !bridgeBadLink(&link)) return;
      const int64_t block = link < 0 ? -static_cast<int64_t>(link) : link;
      if ((block - 1) * size >= fileLength &&
          (documentSettings.readerFlags & kQuarkRetryLinkPastEnd) != 0 && !retriedLinkPastEnd_) {
        retriedLinkPastEnd_ = true;
        if (!bridgeBadLink(&link)) return;
      }
      if (!enterRun(link)) return;
      continue;
    }
    // Reached inside a multi-block run, whose inner blocks carry no link: the next block in the
    // file continues the data.
    if (blockOffset >= size) {
      if (!seekStream(filePosition)) {
        if (!recovery) readFailed = -1;
        reportProblem("File Error");
        return;
      }
      readBlock();
      if (readFailed != 0) return;
      continue;
    }
    const uint8_t byte = blockBuffer[blockOffset];
    if (dest != nullptr) *dest++ = byte;
    ++blockOffset;
    ++filePosition;
    --count;
  }
}

// Block 5 becomes first 4 and then link 5 again, while block 0 becomes link 0, which the next read
// reports as bad. The clamp keeps the narrowing to 32 bits from wrapping.
void QuarkFileMgr::startChainAtBlock(int64_t block) {
  const int64_t first = block - 1;
  startBlockChain(static_cast<int32_t>(std::clamp<int64_t>(first, INT32_MIN + 1, INT32_MAX - 1)));
}

// Directory values count blocks from 0, unlike links: value 9 is planted as link 10, whose block
// starts at 9 * blockSize().
bool QuarkFileMgr::startStream(int32_t stream) {
  if (stream < 0 || stream >= kDirectorySize) return false;
  const int32_t block = streamDirectory[stream];
  if (block != 0) startBlockChain(block);
  return block != 0;
}

void QuarkFileMgr::startBlockChain(int32_t first) {
  // A start no link of the file's width holds is stored as link 0, which
  // the next read takes for a bad link, instead of as a cut-down link that
  // names some other block. Two-byte links hold block numbers up to 65535
  // and the runs of several blocks as negative 16-bit values.
  const int64_t link = static_cast<int64_t>(first) + 1;
  if (linkWidth == 4) {
    int32_t value = VKNarrow<int32_t>(link).value_or(0);
    // Kept in the file's byte order because linkValue swaps it on the way out.
    swaps.swap32(&value);
    std::memcpy(blockBuffer, &value, 4);
  } else {
    std::optional<uint16_t> block = VKNarrow<uint16_t>(link);
    // A first of -6 gives link -5, stored as 0xFFFB; a first of 65535 gives 65536, which fits
    // neither type and ends as 0.
    if (!block) {
      if (const std::optional<int16_t> run = VKNarrow<int16_t>(link))
        block = static_cast<uint16_t>(*run);
    }
    uint16_t value = block.value_or(0);
    swaps.swap16(&value);
    std::memcpy(blockBuffer, &value, 2);
  }
  linkPosition = filePosition = 0;
  blockOffset = 0;
}

// Strings.

VKString *QuarkFileMgr::readString() {
  if (formatVersion <= 1536) return readCountedString();
  const int32_t count = read32();
  // A count of more units than the file holds can only be damage: the
  // string is empty and nothing more is read, so the chain is not walked
  // to the file's end (and zero-filled) for a string that cannot be there.
  if (count <= 0 || static_cast<int64_t>(count) * 2 > fileLength) return new VKString("");
  const int32_t kept = std::min(count, 1024);
  std::vector<char16_t> units(static_cast<size_t>(kept));
  readBytes(units.data(), static_cast<int64_t>(kept) * 2);
  for (char16_t &unit : units) {
    uint16_t value = unit;
    swaps.swap16(&value);
    unit = value;
  }
  // Consumes the units that are not kept so that the next field lines up: a count of 1500 keeps
  // 1024 and skips 476 * 2 = 952 bytes.
  if (count > kept) readBytes(nullptr, static_cast<int64_t>(count - kept) * 2);
  return new VKString(units.data(), kept);
}

// The count is in bytes here, not 16-bit units. A refused count consumes just its own four bytes.
VKString *QuarkFileMgr::readCountedString() {
  const int32_t count = read32();
  if (count <= 0 || count > fileLength) return new VKString("");
  std::vector<char> bytes(static_cast<size_t>(count));
  readBytes(bytes.data(), count);
  return new VKString(bytes.data(), count);
}

void QuarkFileMgr::readVersionInfo(bool downgradeCheck) {
  VKData *record = nullptr;
  readDataRecord(&record);
  formatVersion = 0;
  firstVersionWord = 0;
  minVersionWord = 2147483647;
  maxVersionWord = -2147483647;
  const uint8_t *bytes = record != nullptr ? record->bytes() : nullptr;
  const int64_t length = record != nullptr ? record->length() : 0;
  for (int64_t offset = 0; bytes != nullptr && offset + 4 <= length; offset += 4) {
    auto version = VKLoadBE16(bytes + offset);
    const auto flags = VKLoadBE16(bytes + offset + 2);
    // Small versions carry their low half in the next byte: 5 followed by 0x20 gives 5 * 256 + 32
    // = 1312.
    if (version < 768) version = static_cast<uint16_t>(version * 256 + bytes[offset + 2]);
    formatVersion = std::max<int32_t>(formatVersion, version);
    if (firstVersionWord == 0) firstVersionWord = formatVersion;
    minVersionWord = std::min(minVersionWord, formatVersion);
    maxVersionWord = std::max(maxVersionWord, formatVersion);
    if ((flags & 0xA000) == 0xA000)
      formatVersion = std::max<int32_t>(formatVersion, VKReverseBytes16(version));
  }
  const uint8_t a = headerFields.letterA();
  const uint8_t b = headerFields.letterB();
  if (!VKQuarkHasNewestVersionWords(headerFields)) {
    // The header's letters overrule a high version from the record: letters 65 and 65 turn 1536
    // into 1280, which the downgrade check below lowers further to 1024.
    if (formatVersion >= 1536) {
      if (a <= 66 && b <= 66) {
        formatVersion = 1280;
      } else if (a >= 67 && b >= 67 && a <= 84 && b <= 84) {
        formatVersion = VKQuarkVersionForLetters(a, b);
      } else {
        formatVersion = 5120;
      }
    }
    if (downgradeCheck && formatVersion >= 1280) {
      if ((a < 66 && b < 66) ||
          (cipherKeyWords[0] == 0 && cipherKeyWords[1] == 0 && !isLibrary())) {
        formatVersion = 1024;
      }
    } else if (formatVersion < 1280) {
      formatVersion = (a >= 64 || b >= 64) ? 1024 : 816;
    }
    if (formatVersion < 784) readFailed = -3;
  }
  if ((headerFields.w1 >> 8) == 0x80 || (headerFields.w1 >> 8) == 0x90 ||
      (headerFields.w2 >> 8) == 0x80 || (headerFields.w2 >> 8) == 0x90) {
    documentSettings.readerFlags |= kQuarkVersionFlagged;
  }
  if (record != nullptr) record->release();
}

// Cipher.

const VKQuarkCipherTables *QuarkFileMgr::cipherTables() {
  if (cipherTablesTried_) return cipherTables_.get();
  // Set before loading, so a failed load is not repeated and later calls return null even if the
  // setting has changed since.
  cipherTablesTried_ = true;
  const VKAppPreferences *preferences = document_ != nullptr ? document_->preferences : nullptr;
  const char *path = preferences != nullptr && preferences->quarkCipherTables
                         ? preferences->quarkCipherTables->cString()
                         : nullptr;
  if (path == nullptr || path[0] == '\0') return nullptr;
  auto tables = std::make_unique<VKQuarkCipherTables>();
  if (VKQuarkLoadCipherTables(path, tables.get(), &cipherProblem_))
    cipherTables_ = std::move(tables);
  return cipherTables_.get();
}

// Once keyed, a further call changes nothing and answers what the first
// one did (0, or -3 for an invalid key index) rather than a bare 0, so that
// a caller that asks again still learns the key is unusable. -9 means the
// cipher's constant tables (a setting's file, not built in) are missing.
int32_t VKQuarkSetUpCipher(QuarkFileMgr *manager) {
  QuarkFileMgr &m = *manager;
  // Also guards the in-place swap below, which a second pass would undo. A caller with a new key
  // writes fresh words at header byte 388 and clears cipherKeyed first, as readKeyFromBlocks does.
  if (m.cipherKeyed != 0) return m.keyStatus;
  const VKQuarkCipherTables *tables = m.cipherTables();
  if (tables == nullptr) {
    m.keyStatus = -9;
    return m.keyStatus;
  }
  m.cipherKeyed = 1;
  for (int word = 0; word < 4; ++word) {
    uint32_t value = 0;
    std::memcpy(&value, m.header + 388 + 4 * word, 4);
    m.swaps.swap32(&value);
    std::memcpy(m.header + 388 + 4 * word, &value, 4);
    m.cipherKeyWords[word] = value;
  }
  VKQuarkMixKeyWords(*tables, m.cipherKeyWords);
  VKQuarkKeyText(m.cipherKeyWords[0], m.keyText1);
  VKQuarkKeyText(m.cipherKeyWords[1], m.keyText2);
  const auto index = static_cast<int32_t>(m.cipherKeyWords[2]);
  // The cast turns words above 2147483647 negative, so they are refused along with 25 and up.
  if (index < 0 || index > 24) {
    m.keyStatus = -3;
    return m.keyStatus;
  }
  VKQuarkCipherKeySchedule(*tables, m.keyText1, m.keyText2, index, &m.cipherState);
  m.keyStatus = 0;
  return 0;
}

// Copies the whole block so that a look-ahead may load others. Byte order, link width and format
// version are not saved and must not change before returnTo.
QuarkFileMgr::Place QuarkFileMgr::place(bool withStream) const {
  Place saved;
  saved.filePosition = filePosition;
  saved.linkPosition = linkPosition;
  saved.blockOffset = blockOffset;
  saved.readFailed = readFailed;
  std::memcpy(saved.block, blockBuffer, sizeof saved.block);
  if (withStream && stream_) saved.streamPosition = stream_->position();
  return saved;
}

void QuarkFileMgr::returnTo(const Place &saved, bool restoreFailure) {
  filePosition = saved.filePosition;
  linkPosition = saved.linkPosition;
  blockOffset = saved.blockOffset;
  if (restoreFailure) readFailed = saved.readFailed;
  std::memcpy(blockBuffer, saved.block, sizeof blockBuffer);
  if (saved.streamPosition && stream_) stream_->seek(*saved.streamPosition);
}

}  // namespace vkReader
