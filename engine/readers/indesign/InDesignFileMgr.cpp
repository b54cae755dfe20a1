/*
 * Opens the page-based container of an InDesign file and hands out its objects. The constructor
 * checks the signature, takes version, root and metadata page from the header, and builds the page
 * map, filing record pages on the way into tags (object to class) and pieces (object to data).
 * Object reads look up the tag, put the pieces in order and let IDObjectReader follow them through
 * pages and continuation blocks. When a map proves unusable, tryNextRoot rebuilds these tables
 * from another root and scans the pages as well. All page reads move the position of one shared
 * stream.
 */
#include "engine/readers/indesign/InDesignFileMgr.h"
#include "engine/model/VKFormatCodes.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/readers/indesign/InDesignEPSImage.h"

namespace vkReader {

namespace {

// The same four bytes read in the two orders: 06 06 ED F5 gives the first value as a little-endian
// word. Either is accepted; the document's byte order comes from byte 24 of the header.
constexpr uint32_t kSignature = 0xF5ED0606;
constexpr uint32_t kSignatureReversed = 0x0606EDF5;
constexpr int32_t kRecordPage = 6;
constexpr int32_t kBlockPage = 9;
// The last 12 bytes of a page begin here: its type at 4084, then its own page-map slot at 4088.
constexpr int32_t kTrailerOffset = 4084;
constexpr int32_t kMapOffset = 128;
constexpr int64_t kRecordSize = 16;
// The first page recovery scans: the pages before hold the headers and the
// first map.
constexpr int64_t kFirstScannedPage = 9;
constexpr uint32_t kMaxRecordCount = uint32_t{1} << 16;
constexpr uint32_t kHighestPacketTag = 0x200000;
constexpr uint32_t kLongestPacket = 0x10000000;

}  // namespace

// Assembles one object's data from its pieces into packets. Every read stays
// inside the 4096-byte page buffer; a continuation chain that meets a (page,
// block) pair again is broken off, and the object's data never exceeds the
// file's size.
class IDObjectReader {
 public:
  // Keeps references, so the manager's records must not be rebuilt while the reader lives. The
  // pieces must not be empty, as both walks open piece 0 without asking. The object may be null
  // for readAll, which does not touch it, but not for run.
  IDObjectReader(InDesignFileMgr &manager, const std::vector<IDDataRecord> &pieces,
                 IDMarkerPacket *object)
      : manager_(manager), pieces_(pieces), object_(object) {}

  // Every byte of the object's pieces and continuation blocks, in order,
  // without splitting them into packets; 0 when the walk reached its end.
  int32_t readAll(std::vector<uint8_t> *out, const std::function<bool()> &cancelled) {
    int32_t status =
        openPiece(0, kIDPiecePageOutsideMap, kIDPiecePageUnreadable, kIDPieceBlockMissing);
    while (status == 0) {
      if (remaining_ > 0) {
        if (total_ + remaining_ > manager_.fileLength()) return kIDDataEndsInPacket;
        out->insert(out->end(), page_ + cursor_, page_ + cursor_ + remaining_);
        total_ += remaining_;
        cursor_ += remaining_;
        remaining_ = 0;
      }
      // Asked once per block or piece. A cancelled walk reports the same status as cut data, so
      // readObjectData drops the bytes.
      if (cancelled && cancelled()) return kIDDataEndsInPacket;
      if (isBlock_ && continued_) {
        status = openContinuation();
      } else if (pieceIndex_ + 1 < pieces_.size()) {
        status = openNextPiece();
      } else {
        return kIDObjectComplete;
      }
    }
    return status;
  }

  // Splits the pieces into packets and adds each to object_ until the last piece is used up or a
  // part fails. Packets found before a failure stay in the object.
  int32_t run() {
    int32_t status =
        openPiece(0, kIDPiecePageOutsideMap, kIDPiecePageUnreadable, kIDPieceBlockMissing);
    if (status != 0) return status;
    for (;;) {
      const bool uncontinued = !(isBlock_ && continued_);
      const bool lastPiece = pieceIndex_ + 1 >= pieces_.size();
      // Up to 9 bytes at the end of the last piece count as filler. Before another piece they do
      // not: with 5 bytes left, readPacket joins them with 3 from the next piece into one head. A
      // negative remainder, from a block shorter than its own head, leads to the next piece even
      // if the block is continued.
      if (remaining_ < 0 || (uncontinued && remaining_ < 10 && (remaining_ <= 0 || lastPiece))) {
        if (lastPiece) return kIDObjectComplete;
        ++pieceIndex_;
        status = openPiece(pieceIndex_, kIDPiecePageOutsideMap, kIDPiecePageUnreadable,
                           kIDPieceBlockMissing);
        if (status != 0) return status;
        continue;
      }
      status = readPacket();
      if (status != 0) return status;
    }
  }

 private:
  // Reads one head of tag and length, then the payload. The packet joins the object before
  // anything is checked, so the object still holds it after a failure; release gives up just the
  // local reference.
  int32_t readPacket() {
    auto *packet = new IDPacket();
    packet->ownerKey = object_->objectId();
    object_->addObject(packet);
    packet->release();

    uint32_t tag = 0;
    uint32_t length = 0;
    const bool collected = remaining_ < 8;
    if (collected) {
      std::vector<uint8_t> head;
      const int32_t status = copy(head, 8);
      if (status != 0) return status;
      tag = objectWord(head.data());
      length = objectWord(head.data() + 4);
    } else {
      tag = objectWord(page_ + cursor_);
      length = objectWord(page_ + cursor_ + 4);
      cursor_ += 8;
      remaining_ -= 8;
    }
    const bool valid =
        tag != 0 && tag < kHighestPacketTag && length >= 1 && length <= kLongestPacket;
    if (!valid) return collected ? kIDInvalidCollectedHead : kIDInvalidPacketHead;
    // Worked out only now because collecting the head may have entered another block. A block
    // without continuation must hold the whole payload: length 24 with 20 bytes left is a bad
    // head, not a packet that runs on into the next piece.
    const bool uncontinuedBlock = isBlock_ && !continued_;
    if (uncontinuedBlock && static_cast<int64_t>(length) > remaining_) return kIDInvalidPacketHead;
    packet->tag = static_cast<int32_t>(tag);
    packet->length = static_cast<int32_t>(length);

    if (uncontinuedBlock) {
      if (total_ + length > manager_.fileLength()) return kIDDataEndsInPacket;
      packet->data = VKRef<VKData>::adopt(new VKData(page_ + cursor_, length));
      if (!packet->data || packet->data->bytes() == nullptr) return kIDNoMemoryForPacket;
      packet->data->setByteOrder(manager_.byteOrder());
      cursor_ += static_cast<int32_t>(length);
      remaining_ -= static_cast<int32_t>(length);
      total_ += length;
      return 0;
    }
    // The payload crosses into later pieces or continuation blocks: the
    // buffer grows only with the bytes that actually arrive, instead of
    // being zero-filled to the head's length first, so a hostile head that
    // claims 256 MiB costs nothing. A cut packet's data is shorter than its
    // length; the VKData readers answer 0 past its end, which is what the
    // zero fill would have given.
    std::vector<uint8_t> bytes;
    const int32_t status = copy(bytes, length);
    packet->data =
        VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    packet->data->setByteOrder(manager_.byteOrder());
    return status;
  }

  // Packet heads follow the document's byte order, while block heads, records and page maps are
  // read as little-endian in every document.
  uint32_t objectWord(const uint8_t *bytes) const {
    return VKLoad32(bytes, VKByteOrderFromMark(manager_.byteOrder()));
  }

  // Copies need bytes from the cursor on, going on in the continuation
  // block or the next piece when the current part ends.
  int32_t copy(std::vector<uint8_t> &out, int64_t need) {
    while (need > 0) {
      if (remaining_ > 0) {
        const int64_t count = std::min<int64_t>(need, remaining_);
        if (total_ + count > manager_.fileLength()) return kIDDataEndsInPacket;
        out.insert(out.end(), page_ + cursor_, page_ + cursor_ + count);
        cursor_ += static_cast<int32_t>(count);
        remaining_ -= static_cast<int32_t>(count);
        total_ += count;
        need -= count;
        // Leaves before the next part is opened, which would replace page_ and lose the unread
        // rest of this one.
        if (need == 0) break;
      }
      const int32_t status = isBlock_ && continued_ ? openContinuation() : openNextPiece();
      if (status != 0) return status;
    }
    return 0;
  }

  int32_t openNextPiece() {
    if (pieceIndex_ + 1 >= pieces_.size()) return kIDDataEndsInPacket;
    ++pieceIndex_;
    return openPiece(pieceIndex_, kIDNextPiecePageOutsideMap, kIDNextPiecePageUnreadable,
                     kIDNextPieceBlockMissing);
  }

  // A continuation page of 0 means the page of the current piece, even after the chain has moved
  // to other pages. The number is a page-map slot, not a physical page.
  int32_t openContinuation() {
    const int64_t pageIndex =
        continuationPage_ != 0 ? continuationPage_ : pieces_[pieceIndex_].location;
    const std::vector<IDPageSlot> &map = manager_.pageMap();
    if (pageIndex < 0 || pageIndex >= static_cast<int64_t>(map.size()))
      return kIDContinuationOutsideMap;
    const int64_t physical = map[static_cast<size_t>(pageIndex)].page;
    if (!manager_.readPage(physical, page_)) return kIDContinuationUnreadable;
    const int32_t blockId = continuationBlock_;
    // A repeated page and block would make the chain endless. The set covers the whole object, not
    // just the current chain.
    if (!visited_.insert(blockKey(physical, blockId)).second) return kIDContinuationBlockMissing;
    int32_t offset = 0;
    if (InDesignFileMgr::findBlock(blockId, page_, &offset) != 0)
      return kIDContinuationBlockMissing;
    enterBlock(offset);
    return 0;
  }

  // Pieces come in two kinds. With a block id, location is a page-map slot and the data is that
  // block. With block id 0, location is a physical page whose bytes are data from the start,
  // without a block head.
  int32_t openPiece(size_t index, int32_t outsideMap, int32_t unreadable, int32_t blockMissing) {
    const IDDataRecord &piece = pieces_[index];
    int64_t physical = piece.location;
    if (piece.blockId != 0) {
      const std::vector<IDPageSlot> &map = manager_.pageMap();
      if (piece.location < 0 || piece.location >= static_cast<int64_t>(map.size()))
        return outsideMap;
      physical = map[static_cast<size_t>(piece.location)].page;
    }
    if (!manager_.readPage(physical, page_)) return unreadable;
    continued_ = false;
    continuationBlock_ = 0;
    continuationPage_ = 0;
    if (piece.blockId == 0) {
      isBlock_ = false;
      cursor_ = 0;
      // A stored length of 5000 is cut to 4096; a negative one stays negative and makes the walk
      // pass on.
      remaining_ = std::min<int32_t>(piece.length, static_cast<int32_t>(kIDPageSize));
      return 0;
    }
    int32_t offset = 0;
    if (InDesignFileMgr::findBlock(piece.blockId, page_, &offset) != 0) return blockMissing;
    // Noted without a test: a piece may open any block, but no later continuation may return to
    // it.
    visited_.insert(blockKey(physical, piece.blockId));
    enterBlock(offset);
    return 0;
  }

  // Reads the block head at offset; the payload is cut at the page end.
  void enterBlock(int32_t offset) {
    // The size counts the head. A size of 100 leaves 96 bytes after the 4-byte head, or 88 after
    // the 12-byte head of a continued block, which the top bit of the id word marks.
    isBlock_ = true;
    const auto size = static_cast<int16_t>(VKLoadLE16(page_ + offset));
    const uint16_t idWord = VKLoadLE16(page_ + offset + 2);
    continued_ = (idWord & 0x8000) != 0;
    int32_t head = 4;
    remaining_ = size - 4;
    if (continued_) {
      head = 12;
      remaining_ -= 8;
      // Near the page end part of the extension is missing and stays 0: at offset 4090 just 2 of
      // its 8 bytes exist. The cursor is then held at 4096 and nothing remains to read.
      uint8_t extension[8] = {};
      const int32_t available = std::max<int32_t>(
          0, std::min<int32_t>(8, static_cast<int32_t>(kIDPageSize) - offset - 4));
      std::memcpy(extension, page_ + offset + 4, static_cast<size_t>(available));
      continuationBlock_ = VKLoadLE16(extension + 2);
      continuationPage_ = static_cast<int32_t>(VKLoadLE32(extension + 4));
    }
    cursor_ = std::min<int32_t>(offset + head, static_cast<int32_t>(kIDPageSize));
    remaining_ = std::min<int32_t>(remaining_, static_cast<int32_t>(kIDPageSize) - cursor_);
  }

  // Page 5 and block 3 give 0x50003. The cast to 16 bits keeps a negative id from spreading its
  // sign into the page's bits.
  static uint64_t blockKey(int64_t page, int32_t blockId) {
    return static_cast<uint64_t>(page) << 16 ^ static_cast<uint16_t>(blockId);
  }

  InDesignFileMgr &manager_;
  const std::vector<IDDataRecord> &pieces_;
  IDMarkerPacket *object_;
  uint8_t page_[kIDPageSize] = {};
  size_t pieceIndex_ = 0;
  int32_t cursor_ = 0;
  int32_t remaining_ = 0;
  bool isBlock_ = false;
  bool continued_ = false;
  int32_t continuationBlock_ = 0;
  int32_t continuationPage_ = 0;
  int64_t total_ = 0;
  std::unordered_set<uint64_t> visited_;
};

// readHeader has to come first: it supplies the root page and the signature match that readPageMap
// asks for. Without a stream or a matching signature the tables stay empty and lookups find
// nothing.
InDesignFileMgr::InDesignFileMgr(VKDocument *document, VKInputStream *stream)
    : document_(document), stream_(VKRef<VKInputStream>::retain(stream)) {
  if (!stream_) return;
  fileLength_ = stream_->length();
  readHeader();
  if (signatureMatched_) readPageMap();
}

void InDesignFileMgr::readHeader() {
  // Both header pages are read at once into zeroed memory, so fields beyond the end of a short
  // file read as 0.
  uint8_t header[2 * kIDPageSize] = {};
  if (stream_->seek(0) != 0) return;
  int64_t count = 0;
  stream_->read(header, sizeof header, &count);
  if (count < 4) return;
  const uint32_t signature = VKLoadLE32(header);
  if (signature != kSignature && signature != kSignatureReversed) return;
  signatureMatched_ = true;
  byteOrder_ = header[24] == 1 ? kVKByteOrderLittleEndian : 0x4D4D;
  const bool little = byteOrder_ == kVKByteOrderLittleEndian;
  const uint32_t major = VKLoad32(header + 29, VKByteOrderLittleIf(little));
  const uint32_t minor = VKLoad32(header + 33, VKByteOrderLittleIf(little));
  versionCode_ = static_cast<int32_t>(major << 8);
  minorCode_ = static_cast<int32_t>(minor << 4);
  if (count >= 24) {
    const char *kind = reinterpret_cast<const char *>(header + 16);
    // The eighth byte compared is the literal's closing zero, so a longer word that begins like
    // this does not match.
    if (std::memcmp(kind, "LIBRARY", 8) == 0) {
      fileKind_ = kIDKindLibrary;
    } else if (std::memcmp(kind, "BOOKBOOK", 8) == 0) {
      fileKind_ = kIDKindBook;
    } else if (std::memcmp(kind, "DOCUMEN*", 8) == 0) {
      starredKind_ = true;
      if (document_ != nullptr && document_->dataRec != nullptr)
        document_->dataRec->documentFlags |= kVKDocumentFlagStarredDocumentKind;
    }
  }
  firstSequence_ = sequence_ = VKLoadLE64(header + 264);
  firstMetadataPage_ = metadataPage_ = static_cast<int32_t>(VKLoadLE32(header + 280));
  firstRoot_ = root_ = static_cast<int32_t>(VKLoadLE32(header + 936));
  const uint64_t secondSequence = VKLoadLE64(header + kIDPageSize + 264);
  // The second header page counts only with a higher sequence number; on a tie the first stands.
  // Besides the sequence just the metadata page is taken over, while the root stays the first
  // page's.
  if (secondSequence > sequence_) {
    sequence_ = secondSequence;
    metadataPage_ = static_cast<int32_t>(VKLoadLE32(header + kIDPageSize + 280));
  }
  newerMetadataPage_ = metadataPage_;
}

// Fills buffer, which must have room for 4096 bytes, and zeroes what the file does not supply. In
// a file of 10000 bytes page 2 starts at 8192 and gives 1808 bytes and 2288 zeros, while page 3
// fails. The first test also bounds page before it is multiplied.
bool InDesignFileMgr::readPage(int64_t page, uint8_t *buffer) {
  if (page < 0 || page > fileLength_ / kIDPageSize) return false;
  const int64_t offset = page * kIDPageSize;
  if (offset >= fileLength_ || stream_->seek(offset) != 0) return false;
  int64_t count = 0;
  stream_->read(buffer, kIDPageSize, &count);
  if (count < 0) count = 0;
  if (count < kIDPageSize) std::memset(buffer + count, 0, static_cast<size_t>(kIDPageSize - count));
  return true;
}

// Pages that cannot be read are still skipped as before; the manager also
// notes them so that a damaged file's report can say which page was missing.
void InDesignFileMgr::addError(int64_t page, const char *text) { errors_.push_back({page, text}); }

// tagIndex_ holds positions in tags_, so the two must be emptied together. Pointers from findTag
// and piecesOf end here.
void InDesignFileMgr::clearEntries() {
  pageMap_.clear();
  data_.clear();
  tags_.clear();
  tagIndex_.clear();
}

// Works in two steps. The root page lists the map pages, whose entries give each slot its physical
// page; then the mapped pages are checked by their trailers and the record pages among them are
// filed.
void InDesignFileMgr::readPageMap() {
  pageMap_.clear();
  if (!signatureMatched_) return;
  std::vector<uint8_t> page(kIDPageSize);
  std::vector<uint8_t> mapPage(kIDPageSize);
  if (!readPage(root_, page.data())) {
    addError(root_, "page-map root beyond the file");
  } else {
    for (int32_t position = 0; position < kIDMapEntriesPerPage; ++position) {
      const uint32_t number = VKLoadLE32(page.data() + kMapOffset + 4 * position);
      if (number == 0) {
        if (position == 0) continue;
        break;
      }
      if (!readPage(number, mapPage.data())) {
        addError(number, "page-map page beyond the file");
        // Going on would shift all later entries, since a slot's number is simply its position in
        // the map.
        break;
      }
      for (int32_t entry = 0; entry < kIDMapEntriesPerPage; ++entry) {
        pageMap_.push_back(
            {static_cast<int32_t>(VKLoadLE32(mapPage.data() + kMapOffset + 4 * entry)), 0});
      }
    }
  }

  const auto slotCount = static_cast<int64_t>(pageMap_.size());
  for (int64_t slot = 0; slot < slotCount; ++slot) {
    const int32_t physical = pageMap_[static_cast<size_t>(slot)].page;
    if (physical <= 0 || !readPage(physical, page.data())) continue;
    const auto type = static_cast<int32_t>(VKLoadLE32(page.data() + kTrailerOffset));
    const auto own = static_cast<int32_t>(VKLoadLE32(page.data() + kTrailerOffset + 4));
    // The trailer must name the slot that led here: if slot 12 leads to a page that calls itself
    // 15, the slot stays unconfirmed.
    if ((type != kRecordPage && type != kBlockPage) || own != slot || own <= 0) continue;
    IDPageSlot &entry = pageMap_[static_cast<size_t>(slot)];
    entry.confirmed = 1;
    if (type != kRecordPage) continue;
    const uint32_t records = VKLoadLE32(page.data());
    if (records == 0 || records >= kMaxRecordCount) {
      // Opens the slot again, so that a recovery scan may fill it with another copy of the page.
      entry.confirmed = 0;
      continue;
    }
    fileRecordPage(page.data(), true);
  }
  if (scanOnNextBuild_) scanPages();
}

void InDesignFileMgr::fileRecordPage(const uint8_t *page, bool countClasses) {
  const int32_t count =
      static_cast<int32_t>(std::min<uint32_t>(VKLoadLE32(page), kIDMaxRecordsPerPage));
  // One test settles the kind of the whole page: the first word of its first record is a sequence
  // number on a data page and 0 on a tag page. Records start at byte 4 and follow every 16 bytes.
  const bool dataRecords = VKLoadLE32(page + 4) != 0;
  for (int32_t index = 0; index < count; ++index) {
    const uint8_t *record = page + 4 + kRecordSize * index;
    if (dataRecords) {
      addDataRecord(record);
      continue;
    }
    const auto classCode = static_cast<int32_t>(VKLoadLE32(record + 8));
    if (classCode <= 0) continue;
    addTagRecord(record);
    if (countClasses) countClass(classCode);
  }
}

void InDesignFileMgr::countClass(int32_t classCode) {
  switch (classCode) {
    case vkInDesignClass::kMasterSpread:
      ++counters_[kIDCountMasterSpreads];
      break;
    case vkInDesignClass::kSpread:
      ++counters_[kIDCountSpreads];
      break;
    case vkInDesignClass::kPage:
      ++counters_[kIDCountPages];
      break;
    case vkInDesignClass::kStory:
      ++counters_[kIDCountStories];
      break;
    case vkInDesignClass::kFirstItemCounter:
      ++counters_[kIDCountFirstItems];
      break;
    case 5890:
    case 9473:
    case 26113:
    case 26114:
    case 26115:
    case 26123:
    case 26169:
    case 37121:
      ++counters_[kIDCountSecondItems];
      break;
    default:
      break;
  }
}

// Pieces are kept in filing order and put in sequence order once, when the
// object is first read (piecesOf), instead of being linked in on every
// filing: the result is the same list, and a duplicate sequence number keeps
// the piece filed first in every case, also where a walk from the last stored
// piece would meet a smaller number first and keep both.
void InDesignFileMgr::addDataRecord(const uint8_t *bytes) {
  IDDataRecord record;
  record.sequence = static_cast<int32_t>(VKLoadLE32(bytes));
  record.objectId = static_cast<int32_t>(VKLoadLE32(bytes + 4));
  record.length = static_cast<int16_t>(VKLoadLE16(bytes + 8));
  record.blockId = static_cast<int16_t>(VKLoadLE16(bytes + 10));
  record.location = static_cast<int32_t>(VKLoadLE32(bytes + 12));
  IDDataEntry &entry = data_[record.objectId];
  // An equal number also clears the mark, because duplicates are removed in the sorting step.
  if (!entry.pieces.empty() && entry.pieces.back().sequence >= record.sequence)
    entry.sorted = false;
  entry.pieces.push_back(record);
}

// A later tag for the same object overwrites the earlier one in place, so tags_ keeps the order of
// first filing. Pieces follow the opposite rule: there the one filed first stays.
void InDesignFileMgr::addTagRecord(const uint8_t *bytes) {
  IDTagRecord record;
  record.firstWord = static_cast<int32_t>(VKLoadLE32(bytes));
  record.objectId = static_cast<int32_t>(VKLoadLE32(bytes + 4));
  record.classCode = static_cast<int32_t>(VKLoadLE32(bytes + 8));
  record.lastWord = static_cast<int32_t>(VKLoadLE32(bytes + 12));
  auto found = tagIndex_.find(record.objectId);
  if (found != tagIndex_.end()) {
    tags_[found->second] = record;
    return;
  }
  tagIndex_.emplace(record.objectId, tags_.size());
  tags_.push_back(record);
}

const std::vector<IDDataRecord> *InDesignFileMgr::piecesOf(int32_t objectId) {
  auto found = data_.find(objectId);
  if (found == data_.end()) return nullptr;
  IDDataEntry &entry = found->second;
  if (!entry.sorted) {
    // In sequence order; of pieces with one sequence number the one filed
    // first stays.
    std::stable_sort(
        entry.pieces.begin(), entry.pieces.end(),
        [](const IDDataRecord &a, const IDDataRecord &b) { return a.sequence < b.sequence; });
    // unique compares neighbours only, so it relies on the sort: 3, 1, 3 becomes 1, 3, 3 and then
    // 1, 3.
    entry.pieces.erase(std::unique(entry.pieces.begin(), entry.pieces.end(),
                                   [](const IDDataRecord &a, const IDDataRecord &b) {
                                     return a.sequence == b.sequence;
                                   }),
                       entry.pieces.end());
    entry.sorted = true;
  }
  return &entry.pieces;
}

// Takes the next of pages 6, 7 and 8 as root and rebuilds from it: 6, 7, 8 when the file began
// with 6; 7, 6, 8 with 7; 8, 6, 7 with 8. After the third, or with another first root, the answer
// is -1 and the entries stay. 0 says that a root was tried, not that it gave a usable map.
int32_t InDesignFileMgr::tryNextRoot() {
  recovering_ = true;
  scanOnNextBuild_ = true;
  int32_t next = -1;
  switch (firstRoot_) {
    case 6:
      next = root_ == 6 ? 7 : root_ == 7 ? 8 : -1;
      break;
    case 7:
      next = root_ == 7 ? 6 : root_ == 6 ? 8 : -1;
      break;
    case 8:
      next = root_ == 8 ? 6 : root_ == 6 ? 7 : -1;
      break;
    default:
      break;
  }
  if (next < 0) return -1;
  root_ = next;
  metadataPage_ = newerMetadataPage_;
  // Counters and entries of the old root have to go first, or the rebuild would add to them;
  // readPageMap itself clears just the map.
  for (int32_t &counter : counters_) counter = 0;
  clearEntries();
  readPageMap();
  return 0;
}

// Walks the physical pages until one cannot be read and gives each slot without a confirmed page
// the first page whose trailer names it. The map must exist, since slots are filled but not added.
int32_t InDesignFileMgr::scanPages() {
  if (pageMap_.empty()) return -3;
  std::vector<uint8_t> page(kIDPageSize);
  const auto slotCount = static_cast<int64_t>(pageMap_.size());
  for (int64_t physical = kFirstScannedPage; readPage(physical, page.data()); ++physical) {
    const auto type = static_cast<int32_t>(VKLoadLE32(page.data() + kTrailerOffset));
    const auto own = static_cast<int32_t>(VKLoadLE32(page.data() + kTrailerOffset + 4));
    if ((type != kRecordPage && type != kBlockPage) || own <= 0 || own >= slotCount) continue;
    IDPageSlot &slot = pageMap_[static_cast<size_t>(own)];
    if (slot.page != 0 && slot.confirmed != 0) continue;
    slot = {static_cast<int32_t>(physical), 1};
    if (type != kRecordPage) continue;
    const uint32_t records = VKLoadLE32(page.data());
    if (records == 0 || records >= kMaxRecordCount) continue;
    // Pages found by the scan do not add to the class counters, which reflect the mapped pages
    // alone.
    fileRecordPage(page.data(), false);
  }
  return 0;
}

const IDTagRecord *InDesignFileMgr::findTag(int32_t key, bool byClass) const {
  if (!byClass) {
    auto found = tagIndex_.find(key);
    return found == tagIndex_.end() ? nullptr : &tags_[found->second];
  }
  for (const IDTagRecord &record : tags_) {
    if (record.classCode == key) return &record;
  }
  return nullptr;
}

// The caller owns the object. Null means that the tag or the pieces are missing; a walk that
// breaks off still gives an object with the packets read so far, and finish receives the status.
IDMarkerPacket *InDesignFileMgr::readObject(int32_t key, bool byClass) {
  if (key == 0) return nullptr;
  const IDTagRecord *tag = findTag(key, byClass);
  if (tag == nullptr || tag->objectId == 0) return nullptr;
  const std::vector<IDDataRecord> *pieces = piecesOf(tag->objectId);
  if (pieces == nullptr || pieces->empty()) return nullptr;
  auto *object = new IDMarkerPacket(key);
  IDObjectReader reader(*this, *pieces, object);
  object->finish(reader.run());
  return object;
}

// Unlike readObject, this gives nothing for incomplete data: a broken chain, an unreadable page or
// a cancelled document ends in null. The caller owns the result.
VKData *InDesignFileMgr::readObjectData(int32_t objectId) {
  const IDTagRecord *tag = findTag(objectId, false);
  if (objectId == 0 || tag == nullptr) return nullptr;
  const std::vector<IDDataRecord> *pieces = piecesOf(tag->objectId);
  if (pieces == nullptr || pieces->empty()) return nullptr;
  std::vector<uint8_t> bytes;
  IDObjectReader reader(*this, *pieces, nullptr);
  VKDocument *document = document_;
  const int32_t status =
      reader.readAll(&bytes, [document] { return document != nullptr && document->isCancelled(); });
  if (status != kIDObjectComplete) return nullptr;
  auto *data = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
  data->setByteOrder(byteOrder_);
  return data;
}

VKData *InDesignFileMgr::readEmbeddedImage(int32_t objectId) {
  if (objectId == 0) return nullptr;
  VKData *data = readObjectData(objectId);
  if (data != nullptr && data->length() >= 8 &&
      strncasecmp(reinterpret_cast<const char *>(data->bytes()), "EPSImage", 8) == 0) {
    // May turn data into null, so an image that cannot be converted answers null, not its raw
    // bytes.
    VKConvertEPSImageToTIFF(&data);
  }
  return data;
}

IDPacket *InDesignFileMgr::packetOfObject(IDMarkerPacket *object, int32_t tag) {
  if (object == nullptr) return nullptr;
  IDPacket *packet = object->packetWithTag(tag);
  // Rewinds because the packet stays with the object and an earlier reader may have left the
  // position elsewhere.
  if (packet != nullptr && packet->data) packet->data->seek(0);
  return packet;
}

// Blocks lie back to back from the page start, each size leading to the next head: after sizes 100
// and 200 the third begins at 300. Block id 0 stands for the page start itself. The answer is -1
// when the id is not met.
int32_t InDesignFileMgr::findBlock(int32_t blockId, const uint8_t *page, int32_t *offset) {
  *offset = 0;
  if (blockId == 0) return 0;
  int64_t room = kIDPageSize;
  int32_t position = 0;
  while (position + 4 <= kIDPageSize) {
    const auto size = static_cast<int16_t>(VKLoadLE16(page + position));
    if (size <= 0) return -1;
    // The top bit marks a continued block and is not part of the id.
    if ((VKLoadLE16(page + position + 2) & 0x7FFF) == blockId) {
      *offset = position;
      return 0;
    }
    room -= size;
    if (room <= 0) return -1;
    position += size;
  }
  return -1;
}

// Answers the matching ids in filing order, or null with a count of 0 when there are none; the
// caller owns the list. For kColorList two further class codes match as well.
VKData *InDesignFileMgr::objectIdsOfClass(int32_t classCode, int64_t *count) const {
  std::vector<int32_t> ids;
  std::unordered_set<int32_t> seen;
  for (const IDTagRecord &record : tags_) {
    const bool matches =
        record.classCode == classCode || (classCode == vkInDesignClass::kColorList &&
                                          (record.classCode == 21763 || record.classCode == 28171));
    if (matches && seen.insert(record.objectId).second) ids.push_back(record.objectId);
  }
  if (count != nullptr) *count = static_cast<int64_t>(ids.size());
  if (ids.empty()) return nullptr;
  auto *list = new VKData(sizeof(int32_t), static_cast<int64_t>(ids.size()), 0, 32, false);
  // The ids are stored as they are in every document. Byte-swapping them
  // for "MM" documents, as the list's little-endian mark would suggest,
  // gave ids that name no object: each reader that falls back on the
  // objects of a class (swatches, layers, fonts, styles, spreads) then lost
  // all of them in a big-endian document without its list packet.
  auto *slots = reinterpret_cast<int32_t *>(list->bytes());
  std::copy(ids.begin(), ids.end(), slots);
  return list;
}

}  // namespace vkReader
