// The INDD container, object lookups and the read order on files made by
// the test container writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/InDesignStructureDump.h"
#include "engine/readers/indesign/VKRecognizeInDesign.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDErrorEntry;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::openInDesign;
using vkReader::InDesignFileMgr;

// Builds INDD files in memory with the container writer, opens them and checks what the file
// manager, the object access and the document report. The early tests cover recognition, header
// pages, tag and data records, block chains and the order of recovery roots; the later ones cover
// packets, strings, error lists and the structure dump. A typical test adds objects or raw
// records, calls build, opens the bytes and then queries the manager, so whatever is damaged has
// to be written before build or patched into the finished bytes. Objects handed out by readObject
// are adopted by the caller.
std::vector<uint8_t> bytesOf(const std::string &text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A wanted code of 0 accepts whichever supported version the file has; another value must equal
// the file's own code, otherwise the result is -1. The stream starts as little-endian even for
// big-endian files, so recognition has to find the byte order from the header itself.
int32_t recognize(const std::vector<uint8_t> &bytes, int32_t wanted) {
  auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(
      bytes.data(), static_cast<int64_t>(bytes.size()), kVKByteOrderLittleEndian));
  return VKRecognizeInDesign(stream.get(), wanted);
}

TEST(InDesignRecognition, VersionCodesAndRefusals) {
  struct Case {
    bool little;
    uint32_t major;
    uint32_t minor;
    bool reversed;
    const char *kind;
    int32_t wanted;
    int32_t expected;
  };
  // The code is the major version times 256, and 7.5 adds 5 * 16: 7 * 256 + 80 = 1872. For 16.4
  // the minor part is dropped and the code stays 4096. Versions 1 and 21 are refused, as are the
  // library and book kinds. The last two rows ask for 3072, which is 12 * 256, so version 12
  // passes and 13 does not.
  const Case cases[] = {
      {true, 16, 0, false, "DOCUMENT", 0, 4096},  {false, 16, 4, false, "DOCUMENT", 0, 4096},
      {true, 7, 5, false, "DOCUMENT", 0, 1872},   {true, 7, 0, false, "DOCUMENT", 0, 1792},
      {true, 8, 0, true, "DOCUMENT", 0, 2048},    {true, 1, 0, false, "DOCUMENT", 0, -1},
      {true, 21, 0, false, "DOCUMENT", 0, -1},    {true, 8, 0, false, "LIBRARY", 0, -1},
      {true, 8, 0, false, "BOOKBOOK", 0, -1},     {true, 12, 0, false, "DOCUMENT", 3072, 3072},
      {true, 13, 0, false, "DOCUMENT", 3072, -1},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.major) + "." + std::to_string(test.minor) + " " + test.kind);
    IDContainerWriter writer(test.little, test.major, test.minor);
    writer.setReversedSignature(test.reversed);
    // The kind field is eight bytes wide, so shorter names are filled up with zero bytes:
    // "LIBRARY" gets one and "DOCUMENT" none. A name longer than eight would make the unsigned
    // count wrap around.
    writer.setKind(std::string(test.kind) + std::string(8 - std::strlen(test.kind), '\0'));
    EXPECT_EQ(recognize(writer.build(), test.wanted), test.expected);
  }
  // These bytes begin like the signature but stop long before a whole header, so the length has to
  // be checked as well as the start.
  EXPECT_EQ(recognize(bytesOf("\x06\x06\xED\xF5 too short"), 0), -1);
  EXPECT_EQ(recognize({}, 0), -1);
}

TEST(InDesignContainer, HeaderByteOrderAndNewerHeaderPage) {
  IDContainerWriter writer(false, 7, 5);
  writer.setReversedSignature(true);
  // The second header page has the higher sequence number, 9 against 5, and the page count
  // expected below is the second metadata value, 41.
  writer.setSequences(5, 9);
  writer.setMetadataPages(40, 41);
  constexpr int32_t kWrittenTag = 300;
  writer.addObjectInPages(100, 77, objectData(writer, {{kWrittenTag, {0, 0, 0, 7}}}), {});
  auto opened = openInDesign(writer.build());
  InDesignFileMgr *manager = opened.manager();
  EXPECT_TRUE(manager->signatureMatched());
  EXPECT_EQ(opened->objectByteOrder(), 0x4D4D);
  EXPECT_EQ(opened->versionCode(), 1872);
  EXPECT_EQ(manager->filePageCount(), 41);
  EXPECT_EQ(manager->currentRoot(), IDContainerWriter::kRootPage);
  auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(100, false));
  ASSERT_TRUE(object);
  IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), kWrittenTag);
  ASSERT_NE(packet, nullptr);
  // The payload 0, 0, 0, 7 gives 7 only when read as big-endian; the other order would give
  // 117440512. This shows that packet data takes over the byte order of the file.
  EXPECT_EQ(packet->data->readUInt32(), 7u);
}

TEST(InDesignContainer, RecordPagesSequencesAndTagReplacement) {
  IDContainerWriter writer;
  const std::vector<uint8_t> first = objectData(writer, {{10, {1, 1, 1, 1}}});
  const std::vector<uint8_t> second = objectData(writer, {{11, {2, 2}}});
  writer.addTag(50, 90);
  // The pieces are added out of order, and sequence 3 occurs twice. Reading has to sort them by
  // sequence and keep the first piece added for a repeated number, so tag 12 must not appear in
  // the object.
  writer.addPagePiece(50, 5, second);
  writer.addPagePiece(50, 3, first);
  writer.addPagePiece(50, 3, objectData(writer, {{12, {9}}}));
  // Later records for the same id replace earlier ones.
  std::vector<std::array<uint8_t, 16>> tags(254);
  // Each raw record is 16 bytes, with the object id from byte 4 and the class from byte 8, low
  // byte first. Index 0 gives id 0x1001 and index 253 gives 0x10FE, so the 254 ids are distinct
  // and none collides with object 50.
  for (size_t index = 0; index < tags.size(); ++index) {
    tags[index] = {};
    tags[index][4] = static_cast<uint8_t>(index + 1);
    tags[index][5] = 0x10;
    tags[index][8] = 0x01;
    tags[index][9] = 0x05;  // spreads
  }
  writer.addRawRecordPage(300, tags);
  std::vector<std::array<uint8_t, 16>> ignored(3);
  for (auto &record : ignored) {
    record = {};
    record[4] = 0x77;
    record[8] = 0x0F;
    record[9] = 0x05;  // pages
  }
  // The records on these two pages would count as pages of the document if they were read. With a
  // first argument of 0 or 70000 they are not, which the page counter of 0 confirms below.
  writer.addRawRecordPage(0, ignored);
  writer.addRawRecordPage(70000, ignored);
  std::vector<std::array<uint8_t, 16>> replacement(1);
  replacement[0] = {};
  replacement[0][4] = 50;
  // This record names object 50 again with class 91. It comes after the tag with class 90, so
  // findTag must return 91.
  replacement[0][8] = 91;
  writer.addRawRecordPage(1, replacement);

  auto opened = openInDesign(writer.build());
  InDesignFileMgr *manager = opened.manager();
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountSpreads), 254);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountPages), 0);
  // The total of progress steps is twice the number of spreads plus two, here 510.
  EXPECT_EQ(opened->prepareToRead(), 2 * 254 + 2);
  ASSERT_NE(manager->findTag(50, false), nullptr);
  EXPECT_EQ(manager->findTag(50, false)->classCode, 91);
  int unconfirmed = 0;
  for (size_t slot = 1; slot < manager->pageMap().size(); ++slot) {
    if (manager->pageMap()[slot].page > 0 && manager->pageMap()[slot].confirmed == 0) ++unconfirmed;
  }
  // Two used slots of the page map remain unconfirmed, as many as there are refused record pages.
  EXPECT_EQ(unconfirmed, 2);

  const std::vector<vkReader::IDDataRecord> *pieces = manager->piecesOf(50);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->size(), 2u);
  EXPECT_EQ((*pieces)[0].sequence, 3);
  EXPECT_EQ((*pieces)[1].sequence, 5);
  auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(50, false));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->readStatus(), 0);
  // Two packets, not three: the pieces are joined as 3, then 5, and the second piece numbered 3 is
  // dropped.
  ASSERT_EQ(object->count(), 2);
  EXPECT_EQ(object->packetAt(0)->tag, 10);
  EXPECT_EQ(object->packetAt(1)->tag, 11);
}

TEST(InDesignContainer, BlockChains) {
  struct Case {
    const char *name;
    std::vector<uint8_t> page;
    int32_t blockId;
    int32_t found;
    int32_t offset;
  };
  std::vector<uint8_t> chain(4096, 0);
  // Three blocks, each starting with a 16-bit size and a 16-bit id. The first has size 8 and id 1.
  // The second starts at offset 8 with size 6 and the id 0x8002, which is id 2 with the continued
  // bit set. The third starts at 14, and its size 0xFFF0 is -16 as a signed number, so the search
  // ends there without finding id 5.
  const uint8_t blocks[] = {8, 0, 1, 0, 0, 0, 0, 0, 6, 0, 2, 0x80, 0, 0, 0xF0, 0xFF, 5, 0};
  std::memcpy(chain.data(), blocks, sizeof blocks);
  std::vector<uint8_t> empty(4096, 0);
  const Case cases[] = {
      {"first", chain, 1, 0, 0},
      {"continued bit ignored", chain, 2, 0, 8},
      {"after a negative size", chain, 5, -1, 0},
      {"size 0 holds no block", empty, 0x10, -1, 0},
      {"block id 0", empty, 0, 0, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // The result is 0 for a block that was found and -1 otherwise. The start value -7 is no
    // possible offset, so a found block at offset 0 proves that the call wrote the variable. The
    // offset is not checked when the search fails.
    int32_t offset = -7;
    EXPECT_EQ(InDesignFileMgr::findBlock(test.blockId, test.page.data(), &offset), test.found);
    if (test.found == 0) {
      EXPECT_EQ(offset, test.offset);
    }
  }
}

TEST(InDesignContainer, RecoveryRootOrder) {
  IDContainerWriter writer;
  // The header names root 7 while the writer puts the map at root 6. Recovery tries 6 first,
  // passes over 7, which is already the current root, then tries 8 and gives up with -1. The
  // recovering flag stays set after the last attempt.
  writer.setRootPage(7);
  writer.addObjectInPages(100, 77, objectData(writer, {{300, {1}}}), {});
  auto opened = openInDesign(writer.build());
  InDesignFileMgr *manager = opened.manager();
  EXPECT_EQ(manager->tryNextRoot(), 0);
  EXPECT_EQ(manager->currentRoot(), 6);
  // Root 6 holds the map: recovery finds the objects again.
  EXPECT_NE(manager->findTag(100, false), nullptr);
  EXPECT_EQ(manager->tryNextRoot(), 0);
  EXPECT_EQ(manager->currentRoot(), 8);
  EXPECT_EQ(manager->tryNextRoot(), -1);
  EXPECT_TRUE(manager->recovering());
}

TEST(InDesignObjects, LookupsAndPackets) {
  IDContainerWriter writer;
  IDBytes data = writer.bytesInOrder();
  // Tag 20 occurs twice, so the lookups below can show that the first packet with a tag wins: it
  // has length 3, the later one length 2.
  data.packet(20, {1, 2, 3}).packet(21, {4}).packet(20, {5, 6});
  const std::vector<uint8_t> bytes = data.bytes();
  // The first packet head is split 3 + 5 across two page pieces.
  writer.addObjectInPages(100, 600, bytes, {3});
  writer.addTag(101, 600);  // no data record
  writer.addObjectInPages(102, 21763, objectData(writer, {{1, {1}}}), {});
  writer.addObjectInPages(0x01020304, 28171, objectData(writer, {{1, {1}}}), {});
  writer.addObjectInPages(104, 7937, objectData(writer, {{1, {1}}}), {});
  writer.addTag(105, 9);
  writer.addPagePiece(105, 1, {});  // a piece without bytes
  auto opened = openInDesign(writer.build());
  InDesignFileMgr *manager = opened.manager();

  // Id 0, an id with a tag but no data record, and an unknown id all give null. Object 105
  // differs: it has a data record without bytes, so it exists and holds no packets.
  EXPECT_EQ(manager->readObject(0, false), nullptr);
  EXPECT_EQ(manager->readObject(101, false), nullptr);
  EXPECT_EQ(manager->readObject(999, false), nullptr);
  // With true, the number is a class code, not an object id: class 600 leads to object 100, the
  // first object tagged with it.
  auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(600, true));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->objectId(), 600);
  EXPECT_EQ(object->readStatus(), 0);
  ASSERT_EQ(object->count(), 3);
  IDPacket *first = InDesignFileMgr::packetOfObject(object.get(), 20);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->length, 3);
  EXPECT_EQ(first->data->readByte(), 1);
  EXPECT_EQ(first->index, 0);
  EXPECT_EQ(InDesignFileMgr::packetOfObject(object.get(), 21)->index, 1);
  // The index does not count packets of the same tag: the sole packet 21 has 1, while the second
  // packet 20, at position 2, has 0.
  EXPECT_EQ(object->packetAt(2)->index, 0);
  EXPECT_EQ(InDesignFileMgr::packetOfObject(object.get(), 99), nullptr);
  EXPECT_EQ(InDesignFileMgr::packetOfObject(nullptr, 20), nullptr);

  int64_t count = -1;
  // Asking for class 7937 also returns objects of classes 21763 and 28171. The ids keep the order
  // in which the tags were added, which is why 0x01020304 stands before 104.
  auto colours = VKRef<VKData>::adopt(manager->objectIdsOfClass(7937, &count));
  ASSERT_TRUE(colours);
  EXPECT_EQ(count, 3);
  const auto *ids = reinterpret_cast<const int32_t *>(colours->bytes());
  EXPECT_EQ(ids[0], 102);
  EXPECT_EQ(ids[1], 0x01020304);
  EXPECT_EQ(ids[2], 104);
  EXPECT_EQ(manager->objectIdsOfClass(12345, &count), nullptr);
  // A class without objects gives null and resets the count, which still held 3 from the call
  // before.
  EXPECT_EQ(count, 0);

  auto empty = VKRef<IDMarkerPacket>::adopt(manager->readObject(105, false));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->count(), 0);
  EXPECT_EQ(vkReader::IDObjectAccess::hasPacketData(nullptr), 0);
  auto *bare = new IDPacket();
  bare->data = VKRef<VKData>::adopt(new VKData(nullptr, 0));
  EXPECT_EQ(vkReader::IDObjectAccess::hasPacketData(bare), 0);
  bare->release();
}

TEST(InDesignObjects, BigEndianIdListsNameTheirObjects) {
  IDContainerWriter writer(false);
  writer.addObjectInPages(0x01020304, 21763, objectData(writer, {{1, {1}}}), {});
  auto opened = openInDesign(writer.build());
  auto colours = VKRef<VKData>::adopt(opened.manager()->objectIdsOfClass(7937, nullptr));
  ASSERT_TRUE(colours);
  const auto id = static_cast<int32_t>(colours->readUInt32());
  // All four bytes of this id differ, so a swapped read would give 0x04030201 and the lookup that
  // follows would fail. The id read from the list has to work as an argument of readObject without
  // conversion.
  EXPECT_EQ(id, 0x01020304);
  auto object = VKRef<IDMarkerPacket>::adopt(opened.manager()->readObject(id, false));
  EXPECT_TRUE(object);
}

TEST(InDesignObjects, StatusesOfBrokenData) {
  IDContainerWriter writer;
  IDBytes bad = writer.bytesInOrder();
  // A sound packet is followed by a head with the tag 0x200000, which is refused although its
  // length of 4 is plausible. The packet before it must survive.
  bad.packet(20, {1, 2}).u32(0x200000).u32(4).u32(0);
  writer.addObjectInPages(100, 600, bad.bytes(), {});
  // A head asking for almost 2 GiB from a 20-byte piece.
  IDBytes huge = writer.bytesInOrder();
  huge.u32(30).u32(0x7FFFFFF0).u32(1).u32(2).u32(3);
  writer.addObjectInPages(101, 600, huge.bytes(), {});
  // 256 MiB, which the head allows, that the file cannot supply.
  IDBytes large = writer.bytesInOrder();
  large.u32(30).u32(0x10000000).u32(1).u32(2).u32(3);
  writer.addObjectInPages(102, 600, large.bytes(), {});
  // Data ending inside a packet.
  IDBytes cut = writer.bytesInOrder();
  cut.packet(20, {1}).u32(21).u32(100).u32(7);
  writer.addObjectInPages(103, 600, cut.bytes(), {});
  // A piece whose page index is outside the page map, after a good piece.
  writer.addTag(104, 600);
  writer.addPagePiece(104, 1, objectData(writer, {{20, {1}}}));
  writer.addRawDataRecord(2, 104, 0, 3, 5000);
  auto opened = openInDesign(writer.build());
  InDesignFileMgr *manager = opened.manager();

  // A head that is refused and data that runs out have different statuses. The length 0x7FFFFFF0
  // is rejected as a head, while 0x10000000 passes that check and fails when the bytes run out.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {100, kIDInvalidPacketHead}, {101, kIDInvalidPacketHead},   {102, kIDDataEndsInPacket},
      {103, kIDDataEndsInPacket},  {104, kIDPiecePageOutsideMap},
  };
  for (const auto &[id, status] : expected) {
    SCOPED_TRACE(id);
    auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(id, false));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->readStatus(), status);
    // A failed read still returns an object, and it holds at least one packet. For 100, 103 and
    // 104 the first packet was read whole before the damage.
    ASSERT_GE(object->count(), 1);
    if (id == 100 || id == 103 || id == 104) {
      EXPECT_EQ(object->packetAt(0)->tag, 20);
      EXPECT_EQ(object->packetAt(0)->data->length(), object->packetAt(0)->length);
    }
    for (int64_t index = 0; index < object->count(); ++index) {
      const IDPacket *packet = object->packetAt(index);
      // The memory reserved for a packet must not follow the length in its head: even the one that
      // claims 256 MiB may hold no more than 4096 bytes here.
      EXPECT_LE(packet->data ? packet->data->allocatedLength() : 0, 4096);
    }
  }
}

TEST(InDesignObjects, ContinuedBlocksAndLoopedChains) {
  IDContainerWriter writer;
  IDBytes data = writer.bytesInOrder();
  std::vector<uint8_t> payload(100);
  for (size_t index = 0; index < payload.size(); ++index)
    payload[index] = static_cast<uint8_t>(index);
  data.packet(40, payload).packet(41, {9, 8, 7});
  const std::vector<uint8_t> &bytes = data.bytes();
  // Split 5 / 60 / rest over three blocks of one chain.
  writer.addTag(100, 600);
  // The data has 8 + 100 + 8 + 3 = 119 bytes, so the blocks hold 5, 60 and 54. The first cut falls
  // inside a packet head and the second inside the payload, so both have to be joined across
  // blocks.
  writer.addBlockPiece(100, 1,
                       {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5),
                        std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 65),
                        std::vector<uint8_t>(bytes.begin() + 65, bytes.end())});
  // A chain of two blocks; the file is then patched so that the second one
  // continues in the first again.
  writer.addTag(101, 600);
  IDBytes looped = writer.bytesInOrder();
  looped.packet(40, std::vector<uint8_t>(3000, 1));
  writer.addBlockPiece(
      101, 1,
      {std::vector<uint8_t>(looped.bytes().begin(), looped.bytes().begin() + 100),
       std::vector<uint8_t>(looped.bytes().begin() + 100, looped.bytes().begin() + 200)});
  std::vector<uint8_t> file = writer.build();
  // Block pieces are counted from 0 over both chains: the first chain uses 0 to 2, so 3 and 4 are
  // the two blocks of object 101.
  const int32_t firstSlot = writer.blockPageSlot(3);
  const int64_t secondPage = writer.physicalPageOfSlot(writer.blockPageSlot(4));
  uint8_t *second = file.data() + secondPage * 4096 + 8;  // after the filler block
  // Gives the second block the longer head of a continued block. Bytes 2 and 3 become id 3 with
  // the continued bit.
  second[2] = 3;
  second[3] = 0x80;
  const uint16_t size = 100 + 12;
  // The data moves from offset 4 to 12 before bytes 4 to 11 are overwritten, since they still
  // belong to it. The two ranges overlap, which needs memmove. The new size is 100 + 12 = 112 and
  // fits in the low byte.
  std::memmove(second + 12, second + 4, 100);
  second[0] = static_cast<uint8_t>(size);
  second[1] = 0;
  second[4] = 0;
  second[5] = 0;
  // Bytes 6 and 7 name the next block, and bytes 8 to 11 the page slot that holds it, low byte
  // first. Both point back to the first block of the chain.
  second[6] = 3;
  second[7] = 0;
  for (int shift = 0; shift < 4; ++shift)
    second[8 + shift] = static_cast<uint8_t>(firstSlot >> (8 * shift));

  auto opened = openInDesign(file);
  InDesignFileMgr *manager = opened.manager();
  auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(100, false));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->readStatus(), 0);
  ASSERT_EQ(object->count(), 2);
  IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), 40);
  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(packet->data->length(), 100);
  EXPECT_EQ(std::vector<uint8_t>(packet->data->bytes(), packet->data->bytes() + 100), payload);
  EXPECT_EQ(InDesignFileMgr::packetOfObject(object.get(), 41)->data->readByte(), 9);

  auto loop = VKRef<IDMarkerPacket>::adopt(manager->readObject(101, false));
  ASSERT_TRUE(loop);
  // The packet asks for 3000 bytes and the chain never ends, so the reader has to notice the
  // repeat and stop with a status instead of going round forever.
  EXPECT_EQ(loop->readStatus(), kIDContinuationBlockMissing);
}

TEST(InDesignStrings, Layouts) {
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    std::string text;
    int64_t end;
  };
  std::vector<uint8_t> hello = {5, 0, 0, 0, 5, 0x40, 'H', 'e', 'l', 'l', 'o'};
  // A count of 32784 is unsigned: the run of 16 characters is read.
  std::vector<uint8_t> largeCount = {0, 0, 0x10, 0x80, 0x10, 0x40};
  largeCount.insert(largeCount.end(), 16, 'a');
  std::vector<uint8_t> longText = {0, 0, 0xB0, 0x04, 0xB0, 0x44};
  longText.insert(longText.end(), 1200, 'x');
  longText.push_back('!');
  // In the run heads the top bits give the width and the low bits the number of characters: 0x4005
  // is five 8-bit characters, 0x8002 two 16-bit ones. The last value of each row is the position
  // after the string, which matters because further data is read from there. In the third row
  // reading stops just behind the zero, at 8, although the run announces four characters.
  const Case cases[] = {
      {"count then one 8-bit run", hello, "Hello", 11},
      {"three 8-bit characters", {3, 0, 'a', 'b', 'c'}, "abc", 5},
      {"zero ends the string", {0, 0, 4, 0, 4, 0x40, 'a', 0, 'b', 'c'}, "a", 8},
      {"a 16-bit run", {0, 0, 2, 0, 2, 0x80, 'h', 0, 'i', 0}, "hi", 10},
      {"empty", {0, 0, 0, 0}, "", 4},
      {"a count with its top bit set", largeCount, std::string(16, 'a'), 22},
  };
  auto document = VKRef<vkReader::InDesignDocument>::adopt(
      vkReader::InDesignDocument::create(nullptr, nullptr));
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    auto data = VKRef<VKData>::adopt(
        new VKData(test.bytes.data(), static_cast<int64_t>(test.bytes.size())));
    auto text = VKRef<VKString>::adopt(document->objects().readString(data.get()));
    EXPECT_STREQ(text->cString(), test.text.c_str());
    EXPECT_EQ(data->position(), test.end);
  }
  auto data =
      VKRef<VKData>::adopt(new VKData(longText.data(), static_cast<int64_t>(longText.size())));
  auto text = VKRef<VKString>::adopt(document->objects().readString(data.get()));
  // The text is cut at 1024 characters, but the position still moves past all 1200, so the byte
  // after the string is the next one read.
  EXPECT_EQ(text->length(), 1024);
  EXPECT_EQ(data->position(), 6 + 1200);
  EXPECT_EQ(data->readByte(), '!');
  auto none = VKRef<VKString>::adopt(document->objects().readString(nullptr));
  // Without data the result is an empty string and not null, so callers can use it directly.
  EXPECT_EQ(none->length(), 0);
}

TEST(InDesignRead, ProgressAndFailures) {
  IDContainerWriter spreads;
  ardix::testing::addRootObjects(spreads, {}, {});
  for (int32_t id = 10; id < 20; ++id) spreads.addTag(id, vkInDesignClass::kSpread);
  for (int32_t id = 30; id < 33; ++id) spreads.addTag(id, 5890);
  auto ten = openInDesign(spreads.build());
  EXPECT_EQ(ten->prepareToRead(), 22);
  // Preview mode -1 counts the second item counter instead of the spreads.
  ASSERT_NE(ten->preferences, nullptr);
  // The ten spreads give 2 * 10 + 2 = 22 steps. In mode -1 the three objects of class 5890 count
  // instead, once each, which gives 3 + 2 = 5.
  ten->preferences->previews = -1;
  EXPECT_EQ(ten->prepareToRead(), 3 + 2);
  ten->preferences->previews = 1;
  EXPECT_EQ(ten->prepareToRead(), 22);
  EXPECT_EQ(ten->read(), 0);
  // A document without sections, fonts, layers, swatches, inks, style
  // lists and stories says so, and reads.
  const std::vector<IDErrorEntry> emptyLists{{1, 14, ""},
                                             {2, 9, ""},
                                             {3, 15, ""},
                                             {2, 7, ""},
                                             {1, 8, ""},
                                             {3, 13, "Corrupt Character Styles List"},
                                             {3, 13, "Corrupt Paragraph Styles List"},
                                             {3, 13, "Corrupt Table Styles List"},
                                             {3, 13, "Corrupt Cell Styles List"},
                                             {3, 13, "Corrupt Object Styles List"},
                                             {3, 4, ""},
                                             {3, 16, "Master Spread #1"}};
  // The ten spreads have no data: each is missing, and none was found.
  std::vector<IDErrorEntry> tenErrors = emptyLists;
  // The number in the text stays at 1 because it follows the spreads found so far, and none is
  // found. The read still returns 0.
  tenErrors.insert(tenErrors.end(), 10, IDErrorEntry{3, 17, "Spread #1"});
  EXPECT_EQ(ardix::testing::errorsOf(ten.document.get()), tenErrors);
  EXPECT_TRUE(ten->loaded);

  std::vector<uint8_t> wrong = spreads.build();
  // One changed byte breaks the signature. Opening still yields a document, and the failure
  // appears when read returns -3.
  wrong[0] = 0x07;
  auto unsigned_ = openInDesign(wrong);
  EXPECT_EQ(unsigned_->read(), -3);
  EXPECT_EQ(ardix::testing::errorsOf(unsigned_.document.get()),
            (std::vector<IDErrorEntry>{{3, 1, ""}, {4, 1, ""}}));

  // No root objects and a root outside 6 ... 8: the last resort reads what
  // there is.
  IDContainerWriter rootless;
  rootless.setRootPage(5);
  rootless.addObjectInPages(100, 77, objectData(rootless, {{300, {1}}}), {});
  std::vector<uint8_t> bytes = rootless.build();
  // The writer puts the map on page 6, and the copy places it on page 5, the root named in the
  // header. That root then holds a usable map although it lies outside the recovery range.
  std::memcpy(bytes.data() + 5 * 4096, bytes.data() + 6 * 4096, 4096);
  auto lastResort = openInDesign(bytes);
  EXPECT_EQ(lastResort->read(), 0);
  std::vector<IDErrorEntry> lastResortErrors{{3, 1, ""}};
  lastResortErrors.insert(lastResortErrors.end(), emptyLists.begin(), emptyLists.end());
  lastResortErrors.push_back({3, 16, "Spread #1"});
  EXPECT_EQ(ardix::testing::errorsOf(lastResort.document.get()), lastResortErrors);
}

TEST(InDesignRead, FileIdsAreMarkedUsed) {
  IDContainerWriter writer;
  ardix::testing::addRootObjects(writer, {}, {});
  for (int32_t id : {100, 5000, 0xF100}) writer.addTag(id, 77);
  auto opened = openInDesign(writer.build());
  ASSERT_EQ(opened->read(), 0);
  const VKData *used = opened->dataRec->usedObjectIDs;
  ASSERT_NE(used, nullptr);
  const auto *ids = reinterpret_cast<const int32_t *>(used->bytes());
  const std::vector<int32_t> marked(ids, ids + used->count());
  // Ids 5000 and 0xF100 end up in the list of used ids, while the low id 100 does not.
  for (int32_t id : {5000, 0xF100})
    EXPECT_NE(std::find(marked.begin(), marked.end(), id), marked.end()) << id;
  EXPECT_EQ(std::find(marked.begin(), marked.end(), 100), marked.end());
}

TEST(InDesignRead, StructureDescription) {
  IDContainerWriter writer;
  ardix::testing::addRootObjects(writer, {}, {});
  // Class 1295 counts as a page, hence "pages":1. The object has a tag but no data, so its status
  // is null, as opposed to the 0 of an object that was read.
  writer.addTag(7, 1295);
  auto opened = openInDesign(writer.build());
  const std::string json = vkReader::InDesignStructureJSON(opened.document.get());
  for (const char *part :
       {"\"byteOrder\":\"II\"", "\"versionCode\":2048", "\"pages\":1",
        "\"document\":{\"key\":3585,\"status\":0,\"packets\":1}",
        "{\"id\":7,\"class\":1295,\"status\":null,\"packets\":0}", "\"errors\":[]"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  }
}

TEST(InDesignContainer, StarredDocumentKindIsReadAsADocument) {
  IDContainerWriter writer;
  writer.setKind("DOCUMEN*");
  ardix::testing::addRootObjects(writer, {}, {});
  auto opened = openInDesign(writer.build());
  EXPECT_TRUE(opened.manager()->starredDocumentKind());
  EXPECT_EQ(opened.manager()->fileKind(), vkReader::kIDKindDocument);
  // The starred kind is opened like a normal document, but the difference is kept in a document
  // flag and in the dump.
  EXPECT_NE(opened.document->dataRec->documentFlags & kVKDocumentFlagStarredDocumentKind, 0u);
  const std::string json = vkReader::InDesignStructureJSON(opened.document.get());
  EXPECT_NE(json.find("\"starredKind\":true"), std::string::npos) << json;
}

}  // namespace
