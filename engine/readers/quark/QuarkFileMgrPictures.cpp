// The picture records of projects from format 1536: the link table (2560
// on), the image slots, the picture list with each picture's record,
// description, path and preview, and the 'ShMg' item-tag stream (1792 on).
// Every length a record states is checked against the bytes it has.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/model/VKDocumentError.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/VKQuarkLinkPath.h"
#include "engine/readers/quark/VKQuarkPicBoxData.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

// Fills imageBlockList, pictureDataList and itemTagList from a project's streams. readPictureData
// takes the link table first, because its slots decide which slots become image blocks and which
// entries of the picture list are passed over; each remaining picture then leads by slot number to
// its description and its preview. All file reads share the manager's one block chain position, so
// records of a chain must be taken in stored order with no other chain started in between. Once in
// memory, most records are walked with a QuarkRecordCursor. readPictureData and readItemTagList
// each set a readerFlags bit, so their work is done once.
constexpr uint8_t kLinkMarker[4] = {0x9E, 0xB4, 0x17, 0x25};
constexpr int64_t kMaxPathBytes = 0x10000000;
constexpr int64_t kPictureRecordSize = 108;
// The 56 bytes beyond the older size hold, among others, the extra data size at 160. A 2560 record
// shorter than this is kept at 108 bytes.
constexpr int64_t kPictureRecordSize2560 = 164;

// Matches either byte order, since a tag may have been loaded in the file's order: 'ShNB' is
// accepted as 0x53684E42 and as 0x424E6853.
bool isCode(uint32_t value, const char *code) {
  const uint32_t wanted = VKFileTypeCodeAt(code);
  return value == wanted || value == VKReverseBytes32(wanted);
}

// count UTF-16 units at the cursor (little-endian or not), at most what the
// record holds; the path record keeps 1,024 of them.
void readUnits(QuarkRecordCursor *cursor, int64_t count, bool little, VKUniStr1024 *path) {
  // A negative count becomes 0 and an odd last byte is left unread: with 7 bytes remaining, a
  // count of 5 becomes 3.
  count = std::max<int64_t>(0, std::min(count, cursor->remaining() / 2));
  std::u16string units;
  units.reserve(static_cast<size_t>(std::min<int64_t>(count, kVKUniStrMaxLength)));
  for (int64_t index = 0; index < count; ++index) {
    const uint16_t unit = VKLoad16(cursor->current(), VKByteOrderLittleIf(little));
    cursor->skip(2);
    // Units past the limit are dropped but still consumed, so the cursor ends behind the whole
    // text and not behind the part that was kept.
    if (static_cast<int64_t>(units.size()) < kVKUniStrMaxLength) units.push_back(unit);
  }
  VKUniStrSetChars(path, units.data(), static_cast<int64_t>(units.size()));
}

bool samePath(const VKUniStr1024 &a, const VKUniStr1024 &b) { return VKUniStrCompare(&a, &b) == 0; }

}  // namespace

// Compares the exact value with no reversed match, unlike isCode, so the caller must load the code
// with its first stored byte highest. Code 0 is not in the table; readPictureData lets it through
// by a test of its own.
int32_t VKQuarkIsImageTypeCode(uint32_t code) {
  static const char *const kCodes[] = {
      "..CT", "8BIM",  "8BPS",  "BINA",  "BMP\0", "BMP ", "BMPf",  "CT  ", "CTSC", "EPS\0", "EPS ",
      "EPSF", "EPSP",  "FDP\0", "FDP ",  "FDP%",  "FDPf", "GIF\0", "GIFf", "ILBM", "IMG ",  "JPEG",
      "JPX ", "LINE",  "PCX\0", "PCX ",  "PDF\0", "PDF ", "PDF%",  "PDFf", "PICT", "PNG\0", "PNGf",
      "PNTG", "RAW ",  "RIFF",  "SPE\0", "SPE ",  "SPEF", "SPEP",  "SPEf", "SVG ", "TEXT",  "TIF\0",
      "TIFF", "TP1\0", "TP1 ",  "TPIC",  "WMF\0", "WMF ", "WMFf",  "XETT", "bina"};
  for (const char *candidate : kCodes) {
    if (code == VKFileTypeCodeAt(candidate)) return 1;
  }
  return 0;
}

// Brings a big-endian file's record into little-endian form in place, so that readPictureData can
// load its fields with VKLoadLE16 and VKLoadLE32 for either kind of file. Calling it twice on one
// record would undo the swap. Bytes 24 to 35 and 46 to 71 stay as stored.
void VKQuarkSwapPictureRecord(const QuarkFileMgr *manager, uint8_t *record, int64_t length) {
  if (manager == nullptr || record == nullptr || manager->byteOrder == kVKQuarkLittleEndian) return;
  // A field that would run past length is left alone, so a short record is swapped as far as it
  // goes.
  auto swap32At = [&](int64_t at) {
    if (at + 4 <= length) manager->swaps.swap32(record + at);
  };
  auto swap16At = [&](int64_t at) {
    if (at + 2 <= length) manager->swaps.swap16(record + at);
  };
  for (int64_t at : {0, 4, 8, 12, 16}) swap32At(at);
  swap16At(20);
  swap16At(22);
  swap32At(36);
  swap32At(40);
  swap16At(44);
  for (int64_t at = 72; at <= 100; at += 4) swap32At(at);
  swap16At(104);
  if (length >= 108) {
    // Before 2560 these two bytes are converted through a field layout; later they are one plain
    // 16-bit value. Either way readPictureData loads them from offset 106 as pictureFlags.
    if (manager->formatVersion < 2560) {
      uint8_t converted[2] = {};
      VKConvertRecordLayout(record + 106, converted, kVKQuarkLayoutBigEndian,
                            kVKQuarkLayoutLittleEndian, "1B,1b,7b");
      std::memcpy(record + 106, converted, 2);
    } else {
      swap16At(106);
    }
  }
  // Both tests are needed: the caller passes a length of 108 for a short record of a new format,
  // and these offsets reach up to byte 163.
  if (manager->formatVersion >= 2560 && length >= kPictureRecordSize2560) {
    manager->swaps.swapDouble(record + 108);
    swap32At(116);
    for (int64_t at = 124; at <= 144; at += 4) swap32At(at);
    swap16At(148);
    swap16At(150);
    for (int64_t at : {152, 156, 160}) swap32At(at);
  }
}

// Takes no length: the description must have at least 48 bytes, as the last swap covers 46 and 47.
// Bytes 0 to 9 and 26 to 29 keep their stored order, and the caller copies them out raw.
void VKQuarkSwapImageInfo(const QuarkFileMgr *manager, uint8_t *description) {
  if (manager == nullptr || description == nullptr || manager->byteOrder == kVKQuarkLittleEndian)
    return;
  for (int64_t at : {10, 14, 18, 22, 30, 34, 40}) manager->swaps.swap32(description + at);
  for (int64_t at : {38, 44, 46}) manager->swaps.swap16(description + at);
}

// A slot in range whose slot-table entry names a block: a negative entry
// (kept by little-endian files) is a run of several blocks and as valid as a
// positive one; 0 names no block.
bool QuarkFileMgr::isValidSlot(int64_t slot) const {
  // slotCount() itself is accepted here, so the test against the table's size is the one that
  // keeps the index in range; it has to come before the table is read.
  return slot >= firstContentSlot && slot <= slotCount() && slot >= 0 &&
         slot < static_cast<int64_t>(blockTable.size()) &&
         blockTable[static_cast<size_t>(slot)] != 0;
}

// Answers false until readPictureData has built the list. Blocks are compared as stored, so a
// negative entry matches only the same negative number.
bool QuarkFileMgr::isImageBlock(int32_t block) const {
  if (block == 0 || !imageBlockList) return false;
  return std::any_of(imageBlockList->begin(), imageBlockList->end(),
                     [block](const QuarkImageBlock &image) { return image.block == block; });
}

// The caller owns the result, which is null for a bad slot or an empty record. The chain is left
// just behind the record, and readPictureData relies on that to read the records that follow a
// description.
VKData *QuarkFileMgr::readSlotRecord(int64_t slot) {
  if (!isValidSlot(slot)) return nullptr;
  startChainAtBlock(blockTable[static_cast<size_t>(slot)]);
  VKData *record = nullptr;
  readDataRecord(&record);
  if (record != nullptr && record->length() <= 0) VKReleaseAndNull(&record);
  return record;
}

namespace {

// The link table: 0, or -3 when it cannot be read.
int32_t readLinkTable(QuarkFileMgr *manager, std::vector<VKQuarkPictureLink> *links) {
  manager->startBlockChain(manager->streamDirectory[31]);
  const int32_t count = manager->read32();
  if (count < 0 || count > 0xFFFFFF) return -3;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  // Adopting the record releases it on every way out below. The links copy what they need, so
  // nothing points into it afterwards.
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->length() <= 0 || record.get()->length() > kMaxPathBytes) {
    manager->reportProblem("Image Data Size");
    return -3;
  }
  const uint8_t *bytes = record.get()->bytes();
  const int64_t length = record.get()->length();
  QuarkRecordCursor cursor(bytes, length, kVKQuarkLittleEndian);
  const int32_t version = manager->formatVersion;
  auto atMarker = [&](int64_t offset) {
    return cursor.has(offset + 4) && std::memcmp(cursor.current() + offset, kLinkMarker, 4) == 0;
  };
  for (int32_t entry = 0; entry < count; ++entry) {
    if (!atMarker(0)) {
      // An entry may have 16 bytes in front of its marker. With no marker at either place the
      // table ends here, and the links found so far still count as a success.
      if (!atMarker(16)) break;
      cursor.skip(16);
    }
    // Passes the 4 marker bytes and 16 more.
    cursor.skip(20);
    uint32_t nameLength = 0;
    // The name length counts 16-bit units. It is widened before doubling, as 0x80000000 doubled in
    // 32 bits would wrap to 0 and skip nothing.
    if (!cursor.read32(&nameLength) || !cursor.skip(2 * static_cast<int64_t>(nameLength))) break;
    uint32_t pathBytes = 0;
    if (!cursor.read32(&pathBytes)) break;
    // A length outside these bounds fails the whole table with -3, and readPictureData then stops
    // before any picture. A plausible length that merely exceeds the remaining bytes ends the
    // table but keeps the earlier links.
    if (pathBytes < 1 || pathBytes > kMaxPathBytes) {
      VKAddDocumentError(manager->document(), kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                         nullptr);
      return -3;
    }
    if (!cursor.has(pathBytes)) {
      manager->reportProblem("Image Data Size");
      break;
    }
    VKQuarkPictureLink link;
    // The path gets a cursor of its own, so that the outer one can move by exactly pathBytes even
    // when that is odd or the text was cut to the limit.
    QuarkRecordCursor pathCursor(cursor.current(), pathBytes, kVKQuarkLittleEndian);
    readUnits(&pathCursor, pathBytes / 2, true, &link.path);
    // Picture paths go through the same cleaning before samePath compares them; without it here
    // equal paths could fail to match.
    VKQuarkCleanLinkPath(&link.path);
    cursor.skip(pathBytes);
    uint32_t objectIndex = 0;
    uint32_t linkValue = 0;
    if (!cursor.skip(4) || !cursor.read32(&objectIndex) || !cursor.read32(&linkValue) ||
        !cursor.skip(4))
      break;
    link.objectIndex = static_cast<int32_t>(objectIndex);
    link.linkValue = static_cast<int32_t>(linkValue);
    links->push_back(link);
    // The link is already stored at this point, so a cut in these version-dependent fields costs
    // only the entries after it. A nonzero flag announces 16 more bytes.
    if (version >= 2592) {
      uint32_t flag = 0;
      if (!cursor.read32(&flag)) break;
      if (flag != 0 && !cursor.skip(16)) break;
    }
    if (version >= 2816 && !cursor.skip(1)) break;
  }
  return 0;
}

// The path of a description record before format 2560, after its skipped
// bytes.
void readDescriptionPath(const QuarkFileMgr *manager, const VKData *description,
                         VKUniStr1024 *path) {
  const auto order = static_cast<uint16_t>(manager->byteOrder);
  QuarkRecordCursor cursor(description->bytes(), description->length(), order);
  uint32_t skipLength = 0;
  if (!cursor.skip(49) || !cursor.read32(&skipLength) || !cursor.skip(skipLength)) return;
  const int32_t version = manager->formatVersion;
  if (version < 2048) {
    const uint8_t *text = nullptr;
    int64_t count = 0;
    if (!cursor.readNameField(&text, &count)) return;
    // The field is a pointer and a count into the record, so it is copied to gain the terminating
    // NUL that the conversion needs.
    const std::string utf8(reinterpret_cast<const char *>(text), static_cast<size_t>(count));
    VKUTF8ToUniStr(utf8.c_str(), path);
    return;
  }
  uint32_t pathLength = 0;
  // From 2304 the length starts at an even position and the byte order mark at an odd one; before
  // that only the mark is aligned, to an even one. With skipLength 0 the cursor stands at 53:
  // version 2304 reads the length at 54 and the mark at 59, version 2048 the length at 53 and the
  // mark at 58.
  if (version >= 2304 && cursor.position() % 2 != 0) cursor.skip(1);
  if (!cursor.read32(&pathLength)) return;
  const bool padWhenOdd = version < 2304;
  if ((cursor.position() % 2 != 0) == padWhenOdd) cursor.skip(1);
  if (!cursor.has(2)) return;
  // The mark in front of the text decides the order of its units, not the byte order of the file.
  const bool little = cursor.current()[0] == 'I' && cursor.current()[1] == 'I';
  cursor.skip(2);
  // The stated length includes 6 bytes that are not units: 26 means 10 units. Below 6 the count
  // would be negative.
  if (pathLength < 6) return;
  readUnits(&cursor, (static_cast<int64_t>(pathLength) - 6) / 2, little, path);
}

// The page of the 'QPDF' chunk of a chunk list (the first or the last one);
// 0 when there is none.
int16_t readPdfPage(const QuarkFileMgr *manager, const VKData *chunks, bool lastWins) {
  if (chunks == nullptr) return 0;
  QuarkRecordCursor cursor(chunks->bytes(), chunks->length(),
                           static_cast<uint16_t>(manager->byteOrder));
  int16_t page = 0;
  // Each chunk is a 4-byte length, a 4-byte tag, 4 passed bytes and the data, padded to an even
  // position. A chunk of length 5 at position 0 ends at 17, and the next begins at 18.
  while (cursor.has(12)) {
    uint32_t length = 0;
    cursor.read32(&length);
    const uint32_t tag = VKLoadBE32(cursor.current());
    cursor.skip(8);
    if (!cursor.has(length)) break;
    if (isCode(tag, "QPDF") && length >= 5) {
      // The page is big-endian in every file and counts from 0, so a stored 0 becomes page 1 and 0
      // stays free to mean no page.
      const uint16_t stored = VKLoadBE16(cursor.current() + 3);
      if (page == 0 || lastWins) page = static_cast<int16_t>(stored + 1);
    }
    cursor.skip(length);
    if (cursor.position() % 2 != 0) cursor.skip(1);
  }
  return page;
}

// The path record of format 2560 and later.
void readPathRecord(const VKData *record, VKUniStr1024 *path) {
  // A first byte of 0 marks a record without a path; the path is then left as it was.
  if (record == nullptr || record->length() <= 1 || record->bytes()[0] == 0) return;
  QuarkRecordCursor cursor(record->bytes(), record->length(), kVKQuarkLittleEndian);
  uint32_t nameLength = 0;
  uint32_t pathBytes = 0;
  if (!cursor.skip(21) || !cursor.read32(&nameLength) ||
      !cursor.skip(2 * static_cast<int64_t>(nameLength)) || !cursor.read32(&pathBytes))
    return;
  readUnits(&cursor, pathBytes / 2, true, path);
}

}  // namespace

int32_t QuarkFileMgr::readPictureData() {
  if ((documentSettings.readerFlags & kQuarkPictureDataRead) != 0) return 0;
  if (blockTable.empty() || slotKinds.empty() || streamDirectory[17] == 0) return 0;
  // Set before the work starts, so after a failed link table a second call returns 0 without
  // trying again. The exits above leave it clear, so a call made before the tables are loaded does
  // not use up the one reading.
  documentSettings.readerFlags |= kQuarkPictureDataRead;
  const int32_t version = formatVersion;

  std::vector<VKQuarkPictureLink> links;
  if (version >= 2560 && streamDirectory[31] != 0) {
    const int32_t status = readLinkTable(this, &links);
    if (status != 0) return status;
  }
  std::set<int64_t> linkedSlots;
  for (const VKQuarkPictureLink &link : links) linkedSlots.insert(link.objectIndex);

  // Image slots.
  const int64_t lastSlot = std::min<int64_t>(slotCount(), static_cast<int64_t>(slotKinds.size()));
  for (int64_t slot = std::max<int64_t>(slotCursor, 0); slot < lastSlot; ++slot) {
    const uint8_t kind = slotKinds[static_cast<size_t>(slot)];
    // A slot named by a link counts as an image slot whatever its kind.
    if (linkedSlots.count(slot) == 0 && kind != 1 && kind != 16) continue;
    if (!isValidSlot(slot)) {
      reportProblem("Block Header Index");
      continue;
    }
    // The list grows or the allocation throws, so the "Image Block Ptr"
    // problem of an element that cannot be appended has no case here.
    if (!imageBlockList) imageBlockList.emplace();
    imageBlockList->push_back({static_cast<int32_t>(slot), blockTable[static_cast<size_t>(slot)]});
    ++documentCounts[5];
  }

  // The picture list.
  startBlockChain(streamDirectory[17]);
  VKData *rawList = nullptr;
  readDataRecord(&rawList);
  auto list = VKRef<VKData>::adopt(rawList);
  // One to three bytes left over at the end of the list are ignored.
  const int64_t count = list ? list.get()->length() / 4 : 0;
  if (count < 1 || !imageBlockList) return 0;
  std::set<int64_t> imageSlots;
  for (const QuarkImageBlock &block : *imageBlockList) imageSlots.insert(block.slot);
  if (!pictureDataList) pictureDataList = VKRef<VKArray>::adopt(new VKArray(16, 16));
  const auto order = static_cast<uint16_t>(byteOrder);

  for (int64_t index = 0; index < count; ++index) {
    // The cast to 32 bits with sign keeps a stored 0xFFFFFFFF as -1, which isValidSlot refuses.
    const int64_t slot = static_cast<int32_t>(VKLoad32(
        list.get()->bytes() + 4 * index, VKByteOrderLittleIf(order == kVKQuarkLittleEndian)));
    if (!isValidSlot(slot)) {
      reportProblem("Block Header Index");
      continue;
    }
    if (imageSlots.count(slot) != 0 || (version >= 2560 && linkedSlots.count(slot) != 0)) continue;
    auto record = VKRef<VKData>::adopt(readSlotRecord(slot));
    if (!record || record.get()->length() < kPictureRecordSize) {
      reportProblem("Pic Data Size");
      continue;
    }
    auto picture = VKRef<VKQuarkPicBoxData>::adopt(new VKQuarkPicBoxData());
    // The picture joins the list before its other records are checked, so each later continue
    // leaves it there with the fields read so far.
    pictureDataList.get()->addObject(picture.get());
    VKQuarkPicBoxRec &rec = picture.get()->record;
    const int64_t recordLength = record.get()->length();
    const int64_t kept = version >= 2560 && recordLength >= kPictureRecordSize2560
                             ? kPictureRecordSize2560
                             : kPictureRecordSize;
    std::memcpy(rec.pictureRecord, record.get()->bytes(), static_cast<size_t>(kept));
    VKQuarkSwapPictureRecord(this, rec.pictureRecord, kept);
    auto host32 = [&](int at) { return static_cast<int32_t>(VKLoadLE32(rec.pictureRecord + at)); };
    rec.auxDataIndex = host32(0);
    rec.previewDataIndex = host32(4);
    rec.pictureID = host32(8);
    rec.pictureFlags = VKLoadLE16(rec.pictureRecord + 106);
    rec.extraDataSize = kept == kPictureRecordSize2560 ? host32(160) : 0;
    if (!isValidSlot(rec.auxDataIndex)) {
      reportProblem("Aux Data Index");
      continue;
    }
    if (rec.extraDataSize < 1) {
      // Example: a record of 200 bytes has 36 behind the fixed part, so a claim of 40 is reported
      // and dropped. A record kept at 108 bytes has size 0 and never gets this far.
      rec.extraDataSize = 0;
    } else if (rec.extraDataSize > recordLength - kPictureRecordSize2560) {
      // The extra data the record claims is not all there.
      reportProblem("Pic Data Size");
      rec.extraDataSize = 0;
    } else {
      rec.extraData = VKRef<VKData>::adopt(
          new VKData(record.get()->bytes() + kPictureRecordSize2560, rec.extraDataSize));
    }

    // The description, its path and the placed PDF page.
    auto description = VKRef<VKData>::adopt(readSlotRecord(rec.auxDataIndex));
    if (description && description.get()->length() >= 50) {
      uint8_t info[50];
      // The swap below works on this copy. The description itself stays in file order, which is
      // why the bounds at offset 50 are loaded with an explicit order.
      std::memcpy(info, description.get()->bytes(), 50);
      const uint32_t type = VKLoadBE32(info);
      if (type != 0 && VKQuarkIsImageTypeCode(type) == 0) {
        reportProblem("Image Type");
      } else {
        VKQuarkSwapImageInfo(this, info);
        VKQuarkImageInfo &image = rec.imageInfo;
        auto at32 = [&](int at) { return static_cast<int32_t>(VKLoadLE32(info + at)); };
        auto at16 = [&](int at) { return static_cast<int16_t>(VKLoadLE16(info + at)); };
        std::memcpy(image.imageType, info, 4);
        std::memcpy(&image.value4, info + 4, 4);
        std::memcpy(&image.flagWord, info + 8, 2);
        for (int k = 0; k < 4; ++k) image.imageBounds[k] = at32(10 + 4 * k);
        std::memcpy(&image.value26, info + 26, 4);
        image.linkInfo = at32(30);
        if (version < 2048) {
          image.value34 = at32(34);
          image.value38 = at16(38);
        }
        image.value40 = at32(40);
        image.pdfPage = at16(44);
        image.value46 = at16(46);
        image.bytes48[0] = info[48];
        image.bytes48[1] = info[49];
        // The four bounds take bytes 50 to 65, hence 66.
        if (version >= 2560 && description.get()->length() >= 66) {
          for (int k = 0; k < 4; ++k) {
            rec.pictureBounds[k] =
                static_cast<int32_t>(VKLoad32(description.get()->bytes() + 50 + 4 * k,
                                              VKByteOrderLittleIf(order == kVKQuarkLittleEndian)));
          }
        }
      }
      // The path is read even when the image type was refused above.
      if (version < 2560) readDescriptionPath(this, description.get(), &rec.picturePath);
    }
    const uint32_t type = VKLoadBE32(rec.imageInfo.imageType);
    const bool pdf = type == VKFileTypeCode("PDF\0") || type == VKFileTypeCode("PDF ") ||
                     type == VKFileTypeCode("PDFf");
    // Before 2560 the chunks matter just for the page of a PDF. From 2560 they are read for every
    // type, because the path record lies behind them in the same chain.
    if (version >= 2560 || pdf) {
      // The chunk list follows the description in its chain.
      VKData *rawChunks = nullptr;
      if (description) readDataRecord(&rawChunks);
      auto chunks = VKRef<VKData>::adopt(rawChunks);
      const int16_t page = readPdfPage(this, chunks.get(), version >= 2560);
      // Without a 'QPDF' page the one from the description stands.
      if (page != 0) rec.imageInfo.pdfPage = page;
      if (version >= 2560 && description) {
        // One record between the chunk list and the path record is passed over; leaving this out
        // would parse the wrong record as the path.
        readDataRecord(nullptr);
        VKData *rawPath = nullptr;
        readDataRecord(&rawPath);
        auto pathRecord = VKRef<VKData>::adopt(rawPath);
        readPathRecord(pathRecord.get(), &rec.picturePath);
      }
    }
    VKQuarkCleanLinkPath(&rec.picturePath);
    if (version >= 2560) {
      for (const VKQuarkPictureLink &link : links) {
        // The first link with the same path wins, and its value replaces the one read from the
        // description.
        if (samePath(link.path, rec.picturePath)) {
          rec.imageInfo.linkInfo = link.linkValue;
          break;
        }
      }
    } else if (rec.picturePath.count > 0 && rec.picturePath.units[0] != '/') {
      // An older path that does not start with '/' is turned into a file URL. The conversion edits
      // a VKString in place, hence the way through UTF-8 and back.
      char utf8[kVKCStringBufferSize];
      VKCStringFromUniStr(utf8, &rec.picturePath);
      auto text = VKRef<VKString>::adopt(new VKString(utf8));
      VKLinkPathToFileURL(text.get());
      VKUTF8ToUniStr(text.get()->cString(), &rec.picturePath);
    }

    // The preview.
    if (!isValidSlot(rec.previewDataIndex)) {
      reportProblem("Preview Data Index");
      break;
    }
    auto preview = VKRef<VKData>::adopt(readSlotRecord(rec.previewDataIndex));
    if (!preview) {
      reportProblem("Preview Data Size");
      continue;
    }
    rec.previewIndex = rec.previewDataIndex;
    // The object ID lies at bytes 1 to 4, so 5 bytes are needed; a shorter preview gives 0.
    rec.previewObjectID =
        preview.get()->length() >= 5
            ? static_cast<int32_t>(VKLoad32(preview.get()->bytes() + 1,
                                            VKByteOrderLittleIf(order == kVKQuarkLittleEndian)))
            : 0;
    // A preview without an ID borrows the one of the link with the same path. An empty path is
    // excluded, since it could match an unrelated link with no path.
    if (version >= 2560 && rec.previewObjectID == 0 && rec.picturePath.count > 0) {
      for (const VKQuarkPictureLink &link : links) {
        if (samePath(link.path, rec.picturePath)) {
          rec.previewObjectID = link.objectIndex;
          break;
        }
      }
    }
    // The ID is resolved in two steps, from object to slot and from slot to block. If either step
    // fails, previewBlock keeps its initial value.
    if (rec.previewObjectID >= firstContentSlot && rec.previewObjectID <= maxObjectId &&
        !objectSlots.empty()) {
      const auto found = objectSlots.find(rec.previewObjectID);
      if (found != objectSlots.end() && found->second >= 0 && found->second < slotCount() &&
          found->second < static_cast<int64_t>(blockTable.size()))
        rec.previewBlock = blockTable[static_cast<size_t>(found->second)];
    }
  }
  return 0;
}

void QuarkFileMgr::readItemTagList() {
  if (formatVersion < 1792 || (documentSettings.readerFlags & kQuarkItemTagsRead) != 0) return;
  if (streamDirectory[102] == 0) return;
  documentSettings.readerFlags |= kQuarkItemTagsRead;
  startBlockChain(streamDirectory[102]);
  uint8_t mark[2] = {};
  readBytes(mark, 2);
  // This mark gives the byte order of the numbers inside the 'ZOCQ' data records; the fields of
  // the entries themselves go through read32.
  const bool markLittle = mark[0] == 'I' && mark[1] == 'I';
  if (read32() != 0x53684D67) return;  // 'ShMg'
  const int32_t count = read32();
  // Each entry takes at least 13 bytes of the file.
  if (count < 0 || static_cast<int64_t>(count) * 13 > fileLength) return;
  for (int32_t entry = 0; entry < count && readFailed == 0; ++entry) {
    const int32_t tag = read32();
    auto name = VKRef<VKString>::adopt(readString());
    const int32_t value = read32();
    readBytes(nullptr, 1);
    if (formatVersion >= 2048) {
      readDataRecord(nullptr);
      readBytes(nullptr, 5);
    }
    const auto code = static_cast<uint32_t>(tag);
    // Entries carry no length, so the tag alone tells how many bytes follow: 12 here, also for
    // unknown tags, 16 for 'ShTB', 8 for 'ShPi', 'ShPs' and 'ShSs', and a data record plus 4 for
    // 'ZOCQ'. A wrong count would misread every later entry.
    if (isCode(code, "ShNB") || isCode(code, "ShPB") ||
        (!isCode(code, "ShTB") && !isCode(code, "ShPi") && !isCode(code, "ShPs") &&
         !isCode(code, "ShSs") && !isCode(code, "ZOCQ"))) {
      readBytes(nullptr, 12);
      continue;
    }
    if (isCode(code, "ShTB")) {
      readBytes(nullptr, 16);
      continue;
    }
    if (!isCode(code, "ZOCQ")) {
      readBytes(nullptr, 8);
      continue;
    }
    VKData *raw = nullptr;
    readDataRecord(&raw);
    auto data = VKRef<VKData>::adopt(raw);
    // Read even when there is no data record, to keep the next entry aligned.
    readBytes(nullptr, 4);
    VKQuarkItemTagEntry item;
    item.tag = tag;
    if (name) VKUTF8ToUniStr(name.get()->cString(), &item.name);
    item.value = value;
    if (data) {
      QuarkRecordCursor cursor(data.get()->bytes(), data.get()->length(),
                               markLittle ? kVKQuarkLittleEndian : kVKQuarkBigEndian);
      uint32_t valueA = 0;
      uint32_t valueB = 0;
      uint32_t pathLength = 0;
      // These reads cover the first 22 bytes, with pathLength at 18. The path itself is taken from
      // fixed offsets further on.
      if (cursor.skip(6) && cursor.read32(&valueA) && cursor.read32(&valueB) && cursor.skip(4) &&
          cursor.read32(&pathLength)) {
        item.valueA = static_cast<int32_t>(valueA);
        item.valueB = static_cast<int32_t>(valueB);
        const uint8_t *bytes = data.get()->bytes();
        const int64_t length = data.get()->length();
        if (formatVersion < 2048) {
          // The stated length counts one byte more than the text, and the text starts at 27. With
          // pathLength 20, a record of 60 bytes gives 19 and one of 40 gives 13; a pathLength of 0
          // gives -1 and no path.
          const int64_t textLength =
              std::min<int64_t>(static_cast<int64_t>(pathLength) - 1, length - 27);
          if (textLength > 0) {
            std::string text(reinterpret_cast<const char *>(bytes + 27),
                             static_cast<size_t>(textLength));
            // Cuts the text at its first NUL, in case the stated length reaches past the end of
            // the string.
            text.resize(std::strlen(text.c_str()));
            VKUTF8ToUniStr(text.c_str(), &item.path);
          }
        } else if (length >= 25 && pathLength >= 6) {
          const bool unitsLittle = bytes[23] == 'I' && bytes[24] == 'I';
          QuarkRecordCursor units(bytes + 25, length - 25, kVKQuarkLittleEndian);
          // The same 6 bytes of overhead as in readDescriptionPath. readUnits limits the count to
          // what lies behind offset 25, so an excessive pathLength gives a shorter path.
          readUnits(&units, (static_cast<int64_t>(pathLength) - 6) / 2, unitsLittle, &item.path);
          VKQuarkCleanLinkPath(&item.path);
        }
      }
    }
    // An entry whose data is missing or too short is still listed, with its tag, name and value.
    itemTagList.push_back(item);
  }
}

}  // namespace vkReader
