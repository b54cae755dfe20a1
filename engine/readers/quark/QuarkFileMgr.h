#pragma once

// The file manager of a QuarkXPress project: the input stream, the decoded
// 512-byte header, the object index of newer files, the block reader and the
// record cipher. Every object of a project is a chain of block runs whose
// last bytes link to the next run; readBytes reads a chain as if it were
// contiguous, following links and bridging damaged ones.
//
// Read problems go to the document's error list once per document (READ,
// WARN, id 17, the problem's text) and reading goes on: past the end the
// destination is zero-filled, a bad link is bridged by a scan for the next
// plausible run.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/readers/quark/QuarkByteSwapper.h"
#include "engine/readers/quark/QuarkFileRecords.h"
#include "engine/readers/quark/QuarkHeaderDecoder.h"
#include "engine/readers/quark/VKQuarkCipher.h"
#include "engine/readers/quark/VKQuarkHeader.h"

class VKData;
class VKInputStream;
class VKString;

namespace vkReader {

class VKDocument;

class QuarkFileMgr : public VKObject {
 public:
  static constexpr int32_t kHeaderSize = QuarkHeaderDecoder::kHeaderSize;
  static constexpr int32_t kMaxBlockSize = 1024;
  static constexpr int32_t kDirectorySize = 203;  // stream ids 0 .. 202
  static constexpr int64_t kMaxRecordSize = 0x10000000;

  // Reads and decodes the header of stream (retained); document (not
  // retained, may be null) receives the error reports and gives the settings.
  QuarkFileMgr(VKDocument *document, VKInputStream *stream);

  // Block chains.
  void readBytes(void *destination, int64_t count);
  void startBlockChain(int32_t first);
  // Starts the chain of the record kind the stream directory names; false,
  // with nothing started, when the directory names none.
  bool startStream(int32_t stream);
  // startBlockChain (block - 1) for a 1-based block number as the tables
  // hold them.
  void startChainAtBlock(int64_t block);
  void readBlock();
  int32_t blockSize() const { return formatVersion >= 1536 ? 1024 : 256; }
  // A link of linkWidth bytes as stored: a 2-byte link is unsigned when that
  // names a block of the file, else signed (a negative link starts a
  // multi-block run).
  int32_t linkValue(const uint8_t *bytes) const;

  // The next 16 or 32 bits of the chain in host order.
  int16_t read16();
  int32_t read32();

  // New strings (count 1, the caller's).
  VKString *readString();
  VKString *readCountedString();
  void readVersionInfo(bool downgradeCheck);
  int32_t versionCode() const { return versionCode_; }
  int32_t revision() const { return revision_; }

  // Records.
  int32_t readRecordLength();
  // Reads one record; *out receives a new VKData (the caller's) with its
  // plain bytes, or the record is skipped when out is null.
  void readDataRecord(VKData **out);
  void readRawDataRecord(VKData **out);
  // A record that may carry a run length in front (format 1792 and later):
  // a compressed record is then read straight from its block runs. No
  // reader calls it at present: the picture-box previews read their
  // record's head through readPreviewRecord.
  void readCompressedRunRecord(VKData **out);
  // A record with a 6- or 8-byte head (format 1792 and later).
  void readPreviewRecord(VKData **out);

  // Header: 0 to read on, else the open status (the index tables' read
  // status or -3).
  int32_t checkHeader();
  int16_t header16(int32_t offset) const;
  int32_t header32(int32_t offset) const;
  uint8_t header8(int32_t offset) const {
    return offset >= 0 && offset < kHeaderSize ? header[offset] : 0;
  }
  bool isLibrary() const { return headerFields.kind == kVKQuarkKindLB; }

  // Object index and stream directory (format 1536 and later).
  int32_t readIndexTables();
  void readStreamDirectory();
  void readKeyFromBlocks();
  const VKQuarkCipherTables *cipherTables();
  const std::string &cipherProblem() const { return cipherProblem_; }

  // Layouts and the story index.
  int32_t readLayouts();
  int32_t readStoryIndex();
  void skipSpecialSlots();
  // Picture records, once per file: the image slots, one VKQuarkPicBoxData
  // per listed picture. 0, or -3 when the link table cannot be read.
  int32_t readPictureData();
  // True when the image slots readPictureData found start at the block
  // (never for block 0 or without a list).
  bool isImageBlock(int32_t block) const;
  // The 'ZOCQ' entries of the item-tag stream, once per file (1792 on).
  void readItemTagList();
  // A slot between firstContentSlot and slotCount with a block.
  bool isValidSlot(int64_t slot) const;
  // The data record of the object that starts at a slot's block; null when
  // it is empty.
  VKData *readSlotRecord(int64_t slot);
  int32_t blockForSlot(int64_t slot) const;

  // The block reader's place (its block, offsets and failure flag, and the
  // input stream's position where asked), to look ahead and come back.
  struct Place {
    int64_t filePosition = 0;
    int64_t linkPosition = 0;
    int32_t blockOffset = 0;
    int32_t readFailed = 0;
    std::optional<int64_t> streamPosition;
    uint8_t block[kMaxBlockSize] = {};
  };
  Place place(bool withStream = false) const;
  // Back to the place; without restoreFailure the failure flag stays as the
  // look-ahead left it.
  void returnTo(const Place &place, bool restoreFailure = true);

  // Reports text once per document.
  void reportProblem(const char *text);
  VKInputStream *inputStream() const { return stream_.get(); }
  VKDocument *document() const { return document_; }

  // The file record: these members, from formatVersion on, are what the
  // document's file record (fileRecord) means; the document reaches them
  // through quarkFileManager().
  int32_t formatVersion = 0;
  int32_t firstVersionWord = 0;
  int32_t minVersionWord = 0;
  int32_t maxVersionWord = 0;
  int32_t byteOrder = kVKQuarkLittleEndian;
  int32_t defaultScriptCode = 0;
  int16_t scriptCodeResolved = 0;
  int16_t secondByteOrder = kVKQuarkLittleEndian;
  int64_t fileLength = 0;
  int32_t blockCount = 0;
  int32_t recordsEnciphered = 0;
  int32_t compressedRunBlocks = 0;
  int32_t readFailed = 0;
  uint8_t blockBuffer[kMaxBlockSize] = {};
  int32_t blockOffset = 0;
  int64_t filePosition = 0;
  int64_t linkPosition = 0;
  int32_t linkWidth = 2;
  // Not stored in the file: set while the passes recover a damaged file.
  bool recovery = false;
  // Swaps values by the file's byte order marks and format version.
  QuarkByteSwapper swaps{byteOrder, secondByteOrder, formatVersion};

  int32_t cipherKeyed = 0;
  uint32_t cipherKeyWords[4] = {};
  VKQuarkCipherState cipherState;
  char keyText1[9] = {};
  char keyText2[9] = {};
  // 0, or how the key stage failed: -9 no usable tables, -3 a bad key index.
  int32_t keyStatus = 0;

  int16_t headerValue272High = 0;
  int32_t headerValue272 = 0;
  VKQuarkHeaderFields headerFields;
  uint8_t header[kHeaderSize] = {};
  // The header's unscrambling and conversion into the internal layout.
  QuarkHeaderDecoder headerDecoder{header, headerFields, byteOrder, documentSettings};
  int32_t openStatus = 0;

  int32_t indexHeader[10] = {};
  int32_t directoryCount = 0;
  int32_t streamDirectory[kDirectorySize] = {};
  int32_t firstContentSlot = 0;
  int64_t slotCursor = 0;
  std::vector<int32_t> blockTable;
  std::vector<uint8_t> slotKinds;
  std::vector<int32_t> slotObjectIds;
  std::vector<int32_t> secondaryIds;
  std::map<int32_t, int32_t> objectSlots;     // object id -> slot (the last slot wins)
  std::map<int32_t, int32_t> secondarySlots;  // secondary id -> index
  std::vector<int32_t> extraTable;
  int32_t maxObjectId = 0;
  int32_t slotCount() const { return indexHeader[2]; }

  std::vector<QuarkStoryIndexEntry> storyIndex;
  // Made by readPictureData (absent when the file lists no pictures).
  std::optional<std::vector<QuarkImageBlock>> imageBlockList;
  VKRef<VKArray> pictureDataList;  // VKQuarkPicBoxData
  std::vector<VKQuarkItemTagEntry> itemTagList;
  std::vector<QuarkLayout> layouts;
  int32_t layoutCount = 0;
  int32_t selectedLayout = 0;
  int32_t defaultLayout = 0;
  int32_t activeLayout = 0;

  QuarkDocumentSettings documentSettings;
  int32_t documentCounts[6] = {};
  // Unmasking of item headers: the item mask M, the item key word K (its low
  // 16 bits the mask increment) and the key-block mode (2, 1, then 0).
  int16_t itemMask = 0;
  int32_t itemKey = 0;
  int32_t keyBlockMode = 0;

 protected:
  ~QuarkFileMgr() override;

 private:
  int32_t readLink() const;
  // Positions the reader at the run link names; false when it cannot.
  bool enterRun(int32_t link);
  // Reports a bad link and finds the link to follow instead; false when the
  // reader is to stop there.
  bool bridgeBadLink(int32_t *link);
  // Scans for the next plausible run after a bad link; the link to follow.
  int32_t resynchronise(bool *resynchronised);
  bool linkNamesLaterBlock(int32_t link, int32_t block);
  int32_t readLinkAt(int64_t blockStart);
  bool seekStream(int64_t offset);
  void readRecordBytesDirect(uint8_t *buffer, int64_t count);

  VKDocument *document_ = nullptr;
  VKRef<VKInputStream> stream_;
  int32_t versionCode_ = 0;
  int32_t revision_ = 0;
  bool problemReported_ = false;
  bool retriedLinkPastEnd_ = false;
  bool cipherTablesTried_ = false;
  std::unique_ptr<VKQuarkCipherTables> cipherTables_;
  std::string cipherProblem_;
};

// Sets the manager's cipher up from the key words of its header: 0, -3 for a
// key index outside 0 .. 24, -9 without usable tables (they come from the
// file named by the cipher-table setting, not built in). Once keyed, a call
// answers the status of that setup rather than 0, so that a file refused for
// its key stays refused until the caller clears cipherKeyed.
int32_t VKQuarkSetUpCipher(QuarkFileMgr *manager);
// The next record length of an enciphered file: an 8-byte block, deciphered
// unless both halves are 0; its first word as stored (the caller swaps).
int32_t VKQuarkReadEncipheredLength(QuarkFileMgr *manager);

// The compressed bytes of one record and where their inflated bytes go.
struct VKQuarkInflateSource {
  int64_t length = 0;              // compressed length
  const uint8_t *bytes = nullptr;  // the compressed bytes
  int64_t expected = 0;            // the uncompressed size the trailer gives
  VKData *output = nullptr;        // receives the inflated bytes
  int64_t position = 0;            // bytes inflated so far
};
int32_t VKQuarkInflate(VKQuarkInflateSource *source);

}  // namespace vkReader
