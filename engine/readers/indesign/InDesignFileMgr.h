#pragma once

// The container of an InDesign document, library or book: a database file of
// 4096-byte pages. The manager reads the two header pages, the page map
// (logical page index to physical page) and the record pages, which list for
// every object its class (tag records) and where its data lie (data
// records), and assembles an object's data from its pieces into packets.
//
// Container numbers are little-endian; object data are in the byte order the
// header names. Page offsets are 64-bit, and nothing is read past the file:
// a root or map page beyond it is a container error, not a read.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/readers/indesign/IDPacket.h"

class VKInputStream;

namespace vkReader {

class IDObjectReader;
class VKDocument;

constexpr int64_t kIDPageSize = 4096;
// 32-bit page numbers of a root or map page, from byte 128 of the page.
constexpr int32_t kIDMapEntriesPerPage = 989;
constexpr int32_t kIDMaxRecordsPerPage = 254;

// The file kinds, as four-character codes.
constexpr uint32_t kIDKindDocument = 0x494E4444;  // 'INDD'
constexpr uint32_t kIDKindLibrary = 0x494E444C;   // 'INDL'
constexpr uint32_t kIDKindBook = 0x494E4442;      // 'INDB'

// The six class counters, in the order the document data takes them.
enum IDClassCounter : int {
  kIDCountMasterSpreads = 0,
  kIDCountSpreads = 1,
  kIDCountPages = 2,
  kIDCountStories = 3,
  kIDCountFirstItems = 4,
  kIDCountSecondItems = 5,
  kIDClassCounterCount = 6,
};

// A tag record: the object's id and class. The tag entries are these
// records themselves, held in a vector in filing order with an index by id,
// rather than reference-counted IDTagEntry objects in a dictionary: the
// entries never leave the manager, and findTag by class walks the filing
// order the dictionary's storage order gave.
struct IDTagRecord {
  int32_t firstWord = 0;
  int32_t objectId = 0;
  int32_t classCode = 0;
  int32_t lastWord = 0;
};

// A data record: one piece of an object's data.
struct IDDataRecord {
  int32_t sequence = 0;
  int32_t objectId = 0;
  int16_t length = 0;    // bytes from the page start, when blockId is 0
  int16_t blockId = 0;   // 0: the piece starts at byte 0 of its page
  int32_t location = 0;  // physical page (blockId 0), else a logical page index
};

// One page-map slot.
struct IDPageSlot {
  int32_t page = 0;
  int32_t confirmed = 0;
};

// A structural problem of the container met while opening it.
struct IDContainerError {
  int64_t page = 0;
  std::string text;
};

class InDesignFileMgr : public VKObject {
 public:
  // Reads the header pages and the page map of the stream (retained). Never
  // fails as a whole: a wrong signature leaves the manager empty.
  InDesignFileMgr(VKDocument *document, VKInputStream *stream);

  bool signatureMatched() const { return signatureMatched_; }
  uint32_t fileKind() const { return fileKind_; }
  // True for the kind "DOCUMEN*", which is read as a document. Nothing in
  // the reader or the writer treats such a file differently, so the mark
  // stays on the manager, where the structure description reports it,
  // instead of taking a bit of the shared document flags.
  bool starredDocumentKind() const { return starredKind_; }
  int32_t versionCode() const { return versionCode_; }
  int32_t minorCode() const { return minorCode_; }
  uint16_t byteOrder() const { return byteOrder_; }
  // The current metadata page number.
  int32_t filePageCount() const { return metadataPage_; }
  uint64_t sequenceNumber() const { return sequence_; }
  int32_t firstRoot() const { return firstRoot_; }
  int32_t currentRoot() const { return root_; }
  bool recovering() const { return recovering_; }
  int32_t classCounter(int index) const { return counters_[index]; }
  const std::vector<IDPageSlot> &pageMap() const { return pageMap_; }
  const std::vector<IDTagRecord> &tagRecords() const { return tags_; }
  const std::vector<IDContainerError> &containerErrors() const { return errors_; }
  int64_t fileLength() const { return fileLength_; }
  VKInputStream *stream() const { return stream_.get(); }

  // (Re)reads the page map and the record pages; in recovery also scans the
  // pages.
  void readPageMap();
  // File one 16-byte record (little-endian).
  void addDataRecord(const uint8_t *record);
  void addTagRecord(const uint8_t *record);
  // Recovery: takes the next page-map root after the first and the current
  // ones and rebuilds everything; 0, or -1 when no root is left.
  int32_t tryNextRoot();
  // Recovery: files the record pages found anywhere from page 9 on; 0, or
  // -3 without a page map.
  int32_t scanPages();

  // The tag record of an object id (byClass false), or of the first object
  // of the class key (byClass true); null when there is none.
  const IDTagRecord *findTag(int32_t key, bool byClass) const;
  // The object's packets (count 1, the caller's); null for key 0, an unknown
  // object or one without data.
  IDMarkerPacket *readObject(int32_t key, bool byClass);
  // The first packet of the tag with its data at position 0 (the packet the
  // readers find by its class id: the findPacket lookup of the style and
  // preflight readers); null when object is null or has none. Not retained.
  static IDPacket *packetOfObject(IDMarkerPacket *object, int32_t tag);
  // Every byte of an object's data without its packet structure (the
  // caller's), or null for an unknown object, a broken piece chain or a
  // cancelled read.
  VKData *readObjectData(int32_t objectId);
  // The data of an image object, an "EPSImage" preview turned into TIFF;
  // null for id 0 or when it cannot be read.
  VKData *readEmbeddedImage(int32_t objectId);
  // Finds a block on a page held in page (4096 bytes): 0 with *offset at its
  // head, -1 when absent. Block id 0 is found at once at offset 0.
  static int32_t findBlock(int32_t blockId, const uint8_t *page, int32_t *offset);
  // The ids of every object of the class (class 7937 also takes 21763 and
  // 28171), 4-byte elements in memory order, so that readUInt32 and plain
  // reads both give the ids (the list the style, spread and story readers
  // collect when a document has no list packet, their collectObjectIDs);
  // null when there is none.
  // *count (when given) gets the count.
  VKData *objectIdsOfClass(int32_t classCode, int64_t *count) const;
  // The pieces of an object in sequence order, duplicates dropped; null when
  // the object has no data record.
  const std::vector<IDDataRecord> *piecesOf(int32_t objectId);

 protected:
  ~InDesignFileMgr() override = default;

 private:
  friend class IDObjectReader;

  // An object's data entry: its pieces, kept as plain records rather than
  // 24-byte entries linked by next indexes (see addDataRecord).
  struct IDDataEntry {
    std::vector<IDDataRecord> pieces;
    bool sorted = true;
  };

  void readHeader();
  void clearEntries();
  // Reads a whole page into buffer (zero-filled past the file's end); false
  // when the page does not begin inside the file.
  bool readPage(int64_t page, uint8_t *buffer);
  void fileRecordPage(const uint8_t *page, bool countClasses);
  void countClass(int32_t classCode);
  void addError(int64_t page, const char *text);

  VKDocument *document_ = nullptr;  // borrowed: the reader that owns the manager
  VKRef<VKInputStream> stream_;
  int64_t fileLength_ = 0;
  bool signatureMatched_ = false;
  uint32_t fileKind_ = kIDKindDocument;
  bool starredKind_ = false;
  uint16_t byteOrder_ = kVKByteOrderLittleEndian;
  int32_t versionCode_ = 0;
  int32_t minorCode_ = 0;
  uint64_t sequence_ = 0;
  int32_t metadataPage_ = 0;
  int32_t root_ = 0;
  uint64_t firstSequence_ = 0;
  int32_t firstMetadataPage_ = 0;
  int32_t firstRoot_ = 0;
  int32_t newerMetadataPage_ = 0;
  int32_t counters_[kIDClassCounterCount] = {};
  std::vector<IDPageSlot> pageMap_;
  std::unordered_map<int32_t, IDDataEntry> data_;
  // Tag records in the order their ids were first filed; a later record for
  // an id replaces the earlier one in its place.
  std::vector<IDTagRecord> tags_;
  std::unordered_map<int32_t, size_t> tagIndex_;
  std::vector<IDContainerError> errors_;
  bool recovering_ = false;
  bool scanOnNextBuild_ = false;
};

}  // namespace vkReader
