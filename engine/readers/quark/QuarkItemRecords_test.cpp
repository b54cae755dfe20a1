// Item records of newer projects read from bytes made in the test: the header
// in every stored layout and both byte orders, its unmasking, the
// type-specific records, the extension entries and the mapping into the page
// item; and damaged records, which end with a status.

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"

namespace {

using quarktest::Bytes;
using quarktest::HeaderFields;
using quarktest::ItemProject;
using vkReader::QuarkItemRecord;
using namespace vkReader;

struct Form {
  int32_t version;
  bool big;
};

// The same item in the 4.x, 5.0, 7.0, 8.0, 10.0, 13.0, 14.0 and 15.0 forms and
// both byte orders reads into the same header.
TEST(QuarkItemHeader, EveryLayoutAndByteOrderReadsTheSameItem) {
  // The versions are picked to go through each branch of storedHeader: a bare 148-byte header, the
  // same as a record, the 202-byte record, an empty record before it, and the 10.0 pieces with one
  // stroke, with four strokes and 2 bytes more, and with 3 bytes more.
  const Form forms[] = {{1024, false}, {1024, true}, {1280, false}, {1280, true},
                        {1792, false}, {1792, true}, {2048, true},  {2560, false},
                        {2560, true},  {3328, true}, {3584, false}, {3840, true}};
  HeaderFields f;
  f.bounds[0] = 10 << 16;
  for (const Form &form : forms) {
    SCOPED_TRACE(testing::Message() << form.version << (form.big ? " MM" : " II"));
    ItemProject p(quarktest::storedHeader(f, form.big, form.version), form.version, form.big);
    QuarkItemRecord record;
    auto item = p.newItem();
    ASSERT_EQ(p.document->itemRecords.readItemHeader(&record, item.get()), 0);
    // Shows that the reader took exactly the stored header. The check itself reads four bytes, so
    // it can be made once per project.
    EXPECT_TRUE(p.atSentinel());
    // Older files convert the rest of the header with the type record.
    if (form.version < 1792)
      p.document->itemRecords.swapItemTypeRecord(&record, item->record.itemKind);
    EXPECT_EQ(record.h32(kQLinkId), f.linkId);
    EXPECT_EQ(record.h32(kQContentId), f.contentId);
    EXPECT_EQ(record.h16(kQFillColorId), f.fillColor);
    EXPECT_EQ(record.h32(kQFillShade), f.fillShade);
    EXPECT_EQ(record.h32(kQFrameWidth), f.frameWidth);
    EXPECT_EQ(record.h16(kQFrameColorId), f.frameColor);
    EXPECT_EQ(record.run8(kQRunType), f.runaroundType);
    // The four edges lie one after another as 32-bit values, so one offset step of 4 reaches the
    // next. Their values all differ, which would expose swapped edges.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(record.h32(kQTop + 4 * k), f.bounds[k]) << k;
    EXPECT_EQ(item->record.itemKind, kVKPageItemTextFrame);
    EXPECT_EQ(item->record.shapeCode, 5);
    EXPECT_EQ(item->record.ContentType, 2);
  }
}

// Box kind and shape code as unmasked: the item kind and fix-ups.
TEST(QuarkItemHeader, UnmaskingDerivesTheItemKind) {
  // The test masks the box kind and shape code itself, so the expected values can be given in
  // plain form. The last three fields are the expected item kind, shape code and status.
  struct Case {
    int32_t version;
    int16_t mask;
    uint8_t boxKind;  // unmasked
    uint8_t shapeCode;
    int32_t kind;
    int32_t shape;
    int32_t status;
  };
  const Case cases[] = {
      {1280, 0x0103, 2, 9, kVKPageItemGroup, 9, 0},  // a group whatever the shape
      {1280, 0x0103, 2, 0, kVKPageItemGroup, 0, 0},
      {1792, 0x0000, 3, 0, 3, 5, 0},  // a text box of shape 0 keeps its kind, shape 5
      {1792, 0x0000, 3, 13, 3, 5, 0},
      {1792, 0x0000, 0, 13, 0, 1, 0},
      {1792, 0x0000, 4, 1, 12, 5, 0},
      {1792, 0x0000, 4, 6, 13, 6, 0},
      {1792, 0x0000, 5, 2, 4, 2, 0},
      {1792, 0x0000, 6, 5, -1, 5, -3},  // refused
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.boxKind) << "/" << int(c.shapeCode));
    ItemProject p({}, c.version, false);
    p.manager->itemMask = c.mask;
    QuarkItemRecord record;
    const auto mask = static_cast<uint16_t>(c.mask);
    // XOR with the same byte restores the value, so masking here is the reverse of what the reader
    // does. With mask 0x0103, box kind 2 is stored as 1.
    record.setH8(kQBoxKind, static_cast<uint8_t>(c.boxKind ^ (mask & 0xFF)));
    // The shape code is unmasked with the mask after its advance.
    const int r = (c.boxKind & 0x0E) + 1;
    // A 16-bit rotation to the right, by a count taken from the plain box kind. Kind 2 rotates by
    // 3, so 0x0103 becomes 0x6020 and shape 9 is stored as 9 ^ 0x20 = 0x29. With a mask of 0 both
    // bytes stay as they are.
    const auto advanced = static_cast<uint16_t>((mask >> r) | (mask << (16 - r)));
    record.setH8(kQShapeCode, static_cast<uint8_t>(c.shapeCode ^ (advanced & 0xFF)));
    auto item = p.newItem();
    // Starts from a kind that no accepted row expects, so a match must come from the unmasking and
    // not from the item's initial values.
    item->record.itemKind = -1;
    EXPECT_EQ(p.document->itemRecords.unmaskItemHeader(&record, item.get()), c.status);
    // The kind and shape of a refused row are not compared, so the values in that row only fill
    // the table.
    if (c.status != 0) continue;
    EXPECT_EQ(item->record.itemKind, c.kind);
    EXPECT_EQ(item->record.shapeCode, c.shape);
  }
}

TEST(QuarkItemHeader, ContentIdAndMaskAdvance) {
  {
    // A content id that unmasks to a negative number becomes 0.
    ItemProject p({}, 1792, false);
    // The box kind is masked with this value's low byte, 0x10, so that it still unmasks to 3 and
    // the call succeeds. Only the content id is out of the ordinary.
    p.manager->itemMask = 0x0010;
    QuarkItemRecord record;
    record.setH8(kQBoxKind, 3 ^ 0x10);
    record.setH32(kQContentId, static_cast<int32_t>(0x80000000u));
    auto item = p.newItem();
    ASSERT_EQ(p.document->itemRecords.unmaskItemHeader(&record, item.get()), 0);
    EXPECT_EQ(record.h32(kQContentId), 0);
  }
  {
    // Below 5.0 a box kind of 5 shifts the mask five times, keeping its sign.
    ItemProject p({}, 1024, false);
    // The sign bit is set on purpose. Shifting 0x8001 right by 5 with the sign kept gives 0xFC00,
    // while an unsigned shift would give 0x0400.
    p.manager->itemMask = static_cast<int16_t>(0x8001);
    QuarkItemRecord record;
    record.setH8(kQBoxKind, 5 ^ 0x01);
    auto item = p.newItem();
    ASSERT_EQ(p.document->itemRecords.unmaskItemHeader(&record, item.get()), 0);
    EXPECT_EQ(item->record.itemKind, 4);
    EXPECT_EQ(static_cast<uint16_t>(p.manager->itemMask), 0xFC00);
    EXPECT_LT(p.manager->itemMask, 0);
  }
  {
    // The increment D advances by the content id and joins the key's high half.
    ItemProject p({}, 1792, false);
    // The mask is left at 0 here, so box kind and content id are stored plain. After the call the
    // high half of the key is still 1, and the low half has gone from 0x0001 to 0x2000.
    p.manager->itemKey = 0x00010001;
    QuarkItemRecord record;
    record.setH8(kQBoxKind, 3);
    record.setH32(kQContentId, 2);
    auto item = p.newItem();
    ASSERT_EQ(p.document->itemRecords.unmaskItemHeader(&record, item.get()), 0);
    // The mask has taken the increment as it was before the rotation, 1 and not 0x2000.
    EXPECT_EQ(p.manager->itemMask, 1);  // 0 + D
    // D = 1 rotated right by 3 = 0x2000.
    EXPECT_EQ(p.manager->itemKey, 0x00012000);
  }
}

TEST(QuarkItemHeader, TenPointZeroRunaroundPathFlag) {
  // The 10.0 runaround block is stored without its path flag, so the reader has to derive it from
  // the runaround type. Types 4 and 9 give -1, types 1 and 10 give 0.
  for (const auto &[type, flag] : {std::pair<uint8_t, int32_t>{1, 0}, {4, -1}, {9, -1}, {10, 0}}) {
    HeaderFields f;
    f.runaroundType = type;
    ItemProject p(quarktest::storedHeader(f, true, 2560), 2560, true);
    QuarkItemRecord record;
    auto item = p.newItem();
    ASSERT_EQ(p.document->itemRecords.readItemHeader(&record, item.get()), 0);
    EXPECT_EQ(record.run32(kQRunPathFlag), flag) << int(type);
  }
}

TEST(QuarkItemHeader, OverlongSevenPointZeroRecordIsRefused) {
  Bytes b;
  // The length word is true and all the bytes are present, so the refusal is about the size of the
  // record and not about data running out.
  b.record(std::vector<uint8_t>(543, 0));
  ItemProject p(b.v, 1792, false);
  QuarkItemRecord record;
  auto item = p.newItem();
  EXPECT_EQ(p.document->itemRecords.readItemHeader(&record, item.get()), -3);
}

// How many bytes each form of the type record takes.
TEST(QuarkItemTypeRecord, SizesByVersionAndBoxKind) {
  // Each row gives just the bytes that one form should take. The sentinel behind them shows a
  // reader that takes too few or too many.
  struct Case {
    const char *name;
    int32_t version;
    uint8_t boxKind;
    int32_t kind;
    std::vector<uint8_t> bytes;
    bool library;
  };
  const auto zeros = [](size_t n) { return std::vector<uint8_t>(n, 0); };
  Bytes countZero;
  // With a count of 0 the picture form is 9 bytes: 4, the count and 1 closing byte.
  countZero.zeros(4).u32(0).zeros(1);
  Bytes countOne;
  // One counted element adds 4 bytes, which makes 13.
  countOne.zeros(4).u32(1).zeros(4).zeros(1);
  Bytes listed;
  // Here the count comes first, and with a count of 2 the form takes 20 bytes in all.
  listed.u32(2).zeros(8).zeros(8);
  const Case cases[] = {
      {"9.x text, plain", 2304, 3, 3, zeros(68), true},
      {"13.0 text", 3328, 3, 3, zeros(115), false},
      {"10.0 text", 2560, 3, 3, zeros(68), false},
      {"10.0 picture, count 0", 2560, 5, 4, countZero.v, false},
      {"10.0 picture, count 1", 2560, 5, 4, countOne.v, false},
      {"10.0 graphic shape", 2560, 4, 12, zeros(16), false},
      {"10.0 group", 2560, 2, kVKPageItemGroup, zeros(8), false},
      {"10.0 kind 7 with a count", 2560, 7, 12, listed.v, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ItemProject p(c.bytes, c.version, false);
    // The flag has to be set before the read, because the row tests the form taken from a library.
    if (c.library) p.manager->documentSettings.readerFlags |= kQuarkLibrary;
    QuarkItemRecord record;
    // Box kind and item kind are set by hand, since no header is read. The graphic shape row and
    // the kind 7 row share version and item kind and differ in the box kind, so both values matter
    // to the setup.
    record.setH8(kQBoxKind, c.boxKind);
    auto item = p.newItem();
    item->record.itemKind = c.kind;
    ASSERT_EQ(p.document->itemRecords.readItemTypeRecord(&record, item.get()), 0);
    EXPECT_TRUE(p.atSentinel());
  }
  {
    // A graphic shape of 10.0 leaves the type part zero.
    std::vector<uint8_t> ones(16, 0xFF);
    // Bytes of 0xFF rather than 0 make it visible if one of the 16 were copied into the type part.
    ItemProject p(ones, 2560, false);
    QuarkItemRecord record;
    record.setH8(kQBoxKind, 4);
    auto item = p.newItem();
    item->record.itemKind = 12;
    p.document->itemRecords.readItemTypeRecord(&record, item.get());
    for (uint8_t byte : record.type) EXPECT_EQ(byte, 0);
  }
}

TEST(QuarkItemTypeRecord, RotationMarkTakesOneByteMore) {
  // One byte more than the 68 of the plain 10.0 text form. Rotation and skew hold the marks
  // together, and the sentinel is reached only if the reader takes the extra byte.
  ItemProject p(std::vector<uint8_t>(69, 0), 2560, false);
  QuarkItemRecord record;
  record.setH8(kQBoxKind, 3);
  record.setH32(kQRotation, 0x0000EB0F);
  record.setH32(kQSkew, 0x0000A4EA);
  auto item = p.newItem();
  item->record.itemKind = 3;
  ASSERT_EQ(p.document->itemRecords.readItemTypeRecord(&record, item.get()), 0);
  EXPECT_TRUE(p.atSentinel());
}

TEST(QuarkItemTypeRecord, SevenPointZeroShapeValuesFollowTheByteOrder) {
  for (const bool big : {false, true}) {
    Bytes shape{big};
    // The four words differ so that a moved or swapped one can be told apart. They are padded to a
    // record of 72 bytes, and the words stored at 8 and 10 are not the ones found there after
    // reading.
    shape.u16(0).u16(0).u16(0x1111).u16(0x2222).u16(0x3333).u16(0x4444).zeros(72 - 12);
    Bytes b{big};
    b.record(shape.v);
    ItemProject p(b.v, 1792, big);
    QuarkItemRecord record;
    record.setH8(kQBoxKind, 4);
    auto item = p.newItem();
    item->record.itemKind = 12;
    ASSERT_EQ(p.document->itemRecords.readItemTypeRecord(&record, item.get()), 0);
    // "MM": offsets 4 and 6 arrive at 8 and 10; "II": at 10 and 8.
    EXPECT_EQ(record.tu16(big ? 8 : 10), 0x1111) << big;
    EXPECT_EQ(record.tu16(big ? 10 : 8), 0x2222) << big;
  }
}

TEST(QuarkItemTypeRecord, OverlongRecordIsRefused) {
  Bytes b;
  // As with the header, the length is true and the data is complete, so what is refused is a
  // record of 161 bytes.
  b.record(std::vector<uint8_t>(161, 0));
  ItemProject p(b.v, 1280, false);
  QuarkItemRecord record;
  record.setH8(kQBoxKind, 3);
  auto item = p.newItem();
  item->record.itemKind = 3;
  EXPECT_EQ(p.document->itemRecords.readItemTypeRecord(&record, item.get()), -3);
}

// Extension data: the record read after an empty record (and, from 10.0, a
// byte b).
struct Extension {
  // Holds the entries in the byte order of the project. A test appends to it directly when it
  // needs a pad byte or a false length.
  Bytes entries;
  explicit Extension(bool big) : entries{big} {}
  // With b of 0 the entry record is still written behind it, so a test can see that the reader
  // leaves it alone.
  std::vector<uint8_t> stored(int32_t version, uint8_t b = 1) const {
    Bytes out{entries.big};
    out.record({});
    if (version >= 2560) out.u8(b);
    out.record(entries.v);
    return out.v;
  }
};

// Runs the read in its constructor, so a test only looks at the results. The project is declared
// before the item because the item is created from it.
struct ExtensionRead {
  ItemProject project;
  QuarkItemRecord record;
  VKRef<QuarkPageItem> item;
  ExtensionRead(const Extension &e, int32_t version, bool big, uint8_t b = 1)
      : project(e.stored(version, b), version, big), item(project.newItem()) {
    // Set by hand, as no header is read that could announce extension data.
    record.setH32(kQExtensionMarker, 1);
    project.document->itemRecords.readItemExtensionData(&record, item.get());
  }
  QuarkItemState &state() { return item->quark; }
};

TEST(QuarkItemExtension, TenPointZeroWithoutRecord) {
  Extension e(false);
  quarktest::entry(&e.entries, "XPT1", {7, 0, 0, 0});
  ExtensionRead read(e, 2560, false, 0);
  // The reader reports the absent record in the item flags. This is bit 2, which mapItemRecord
  // later carries into second flag 35.
  EXPECT_NE(read.record.hu16(kQItemFlags) & 4, 0);
  EXPECT_EQ(read.record.h32(kQExtensionMarker), 0);
  EXPECT_FALSE(read.state().xtensionData);
  // The XPT1 entry is present in the bytes, so a clear bit shows that it was not read.
  EXPECT_EQ(read.state().secondFlags & (1ull << 20), 0u);
}

TEST(QuarkItemExtension, TypeWordFiveStopsTheWalkAndGivesTheRestBack) {
  Extension e(false);
  quarktest::entry(&e.entries, "XPT1", {7, 0, 0, 0});
  // Type word 5 in place of the usual 3. The walk must stop in front of this entry, not after it,
  // so its head remains unread.
  quarktest::entry(&e.entries, "XPT2", {9, 0, 0, 0}, 5);
  quarktest::entry(&e.entries, "XPT3", {9, 0, 0, 0});
  ExtensionRead read(e, 2560, false);
  // Bits 20 to 22 are compared together, and only the bit set by XPT1 may be on.
  EXPECT_EQ(read.state().secondFlags & (7ull << 20), 1ull << 20);
  // The bytes after the first entry are read again: the second entry's head.
  uint8_t head[8] = {};
  read.project.manager->readBytes(head, 8);
  // The length word is little-endian, so its low byte, 4, comes first and the tag follows at
  // offset 4.
  EXPECT_EQ(head[0], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(head + 4), 4), "XPT2");
}

TEST(QuarkItemExtension, EntriesSetTheirValues) {
  struct Case {
    const char *name;
    int32_t version;
    bool big;
    std::string tag;
    std::vector<uint8_t> data;
    uint64_t bits;  // the second flag bits the entry sets, no others
  };
  const std::string enhanced = "ARABIC_ENHANCED";
  const std::string arabic = "ARABIC";
  // The text is stored in two ways: with a length byte in front for the big-endian row and with a
  // closing zero for the little-endian rows. ARABIC is also the beginning of ARABIC_ENHANCED, so
  // the rows for bits 43 and 44 show that the whole text is compared.
  auto pascal = [](const std::string &text) {
    std::vector<uint8_t> out{static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
  };
  auto terminated = [](const std::string &text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
  };
  const Case cases[] = {
      {"ACOA enhanced, II", 1792, false, "ACOA", terminated(enhanced), 1ull << 43},
      {"ACOA plain, II", 1792, false, "ACOA", terminated(arabic), 1ull << 44},
      {"KCOA enhanced, MM", 1792, true, "KCOA", pascal(enhanced), 1ull << 43},
      {"XPT1 7", 1792, false, "XPT1", {7, 0, 0, 0}, 1ull << 20},
      {"XPT8 big-endian", 1792, true, "XPT8", {0, 0, 0, 3}, 1ull << 26},
      {"ZZZZ", 1280, false, "ZZZZ", std::vector<uint8_t>(20, 0), (1ull << 16) | (1ull << 13)},
      {"ZZZW 15.0", 3840, false, "ZZZW", {0, 0}, (1ull << 13) | (1ull << 17)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Extension e(c.big);
    quarktest::entry(&e.entries, c.tag, c.data);
    ExtensionRead read(e, c.version, c.big);
    // The whole word is compared, so an entry that sets a further bit fails too.
    EXPECT_EQ(read.state().secondFlags, c.bits);
  }
  Extension e(false);
  quarktest::entry(&e.entries, "XPT1", {7, 0, 0, 0});
  ExtensionRead read(e, 1792, false);
  // The 32-bit integer of the entry arrives as a floating-point value.
  EXPECT_EQ(read.state().xptValues[0], 7.0);
}

TEST(QuarkItemExtension, LayerNumberMatchesEitherByteOrder) {
  Extension e(false);
  quarktest::entry(&e.entries, "QLY\x01", {0x00, 0x01, 0, 0});  // 0x0100 in an "II" file
  // ExtensionRead can't be used here, because it reads in its constructor and the layer has to be
  // in the document before the read.
  ItemProject project(e.stored(1792), 1792, false);
  VKDocumentDataRec *data = project.document->dataRec;
  data->layers = new VKBinaryDict();
  auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
  // The entry bytes 00 01 are 256 in little-endian order and 1 when swapped. No layer has the
  // number 256, so the match comes from the swapped value.
  layer->record.nativeValues[0] = 1;
  data->layers->setObjectForKey(layer.get(), 1, kVKValueTypeObject, 0);
  QuarkItemRecord record;
  record.setH32(kQExtensionMarker, 1);
  auto item = project.newItem();
  project.document->itemRecords.readItemExtensionData(&record, item.get());
  // The expected index is the key under which the layer was added.
  EXPECT_EQ(item->quark.layerIndex, 1);
}

TEST(QuarkItemExtension, OddEntryBeforeTenPointZeroTakesAPadByte) {
  Extension e(false);
  quarktest::entry(&e.entries, "Xnam", {1, 2, 3});
  // Data of 3 bytes is filled up to an even length. If the pad were not skipped, the next length
  // would be read from 00 04 00 00, giving 1024 in place of 4.
  e.entries.u8(0);  // pad
  quarktest::entry(&e.entries, "XPT1", {5, 0, 0, 0});
  ExtensionRead read(e, 1792, false);
  // The second entry is understood only if the walk went on from the right byte.
  EXPECT_EQ(read.state().xptValues[0], 5.0);
  EXPECT_TRUE(read.project.atSentinel());
}

TEST(QuarkItemExtension, SpreadsheetLinkToAMissingFileKeepsTheStoredDate) {
  Extension e(false);
  Bytes data;
  // Five single bytes come before the strings. The first is set and the second clear, because the
  // reader takes one as it is and inverts the other.
  data.u8(1).u8(0).u8(0).u8(0).u8(0);
  for (const std::u16string &text : {std::u16string(u"Sheet1"), std::u16string(u"A1:B2"),
                                     std::u16string(u"/nowhere/ardix-missing/book.xlsx")}) {
    // The count is in UTF-16 units, not bytes, so each string takes 4 + 2 * count bytes.
    data.u32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) data.u16(unit);
  }
  // Seconds in the Mac epoch. The value is above 2147483647, so it would turn negative if it were
  // read as signed.
  data.u32(3000000000u);
  quarktest::entry(&e.entries, "QEXC", data.v);
  ExtensionRead read(e, 2560, false);
  QuarkItemState &state = read.state();
  ASSERT_TRUE(state.hasSpreadsheetImport);
  EXPECT_EQ(state.spreadsheetImport.values[1], 1);  // byte 0 set
  EXPECT_EQ(state.spreadsheetImport.values[4], 1);  // byte 1 clear
  EXPECT_STREQ(state.spreadsheetImport.sheet.get()->cString(), "Sheet1");
  ASSERT_TRUE(read.item->record.link);
  const VKLinkFileInfoRec &link = read.item->record.link.get()->record;
  EXPECT_STREQ(link.LinkResourceFormat.get()->cString(),
               "Microsoft Office Excel 2007 Import Filter");
  // 0 because the file can't be found. The link is still made, with its name and the stored date.
  EXPECT_EQ(link.flag, 0);
  EXPECT_EQ(link.times[kVKLinkCreationTime],
            static_cast<int64_t>(VKMacSecondsToFileTime(3000000000u)));
  // Without a file to ask, the single stored date serves for both times.
  EXPECT_EQ(link.times[kVKLinkModificationTime], link.times[kVKLinkCreationTime]);
  // A count beyond the entry reads nothing.
  Extension bad(false);
  Bytes short_;
  // Claims 0x40000000 units where the entry ends. In bytes that is 0x80000000, too large for a
  // signed 32-bit number, so a bounds check on a doubled count would be caught out as well.
  short_.u8(0).u8(0).u8(0).u8(0).u8(0).u32(0x40000000);
  quarktest::entry(&bad.entries, "QEXC", short_.v);
  ExtensionRead damaged(bad, 2560, false);
  EXPECT_FALSE(damaged.state().hasSpreadsheetImport);
}

TEST(QuarkItemExtension, SpreadsheetLinkToAnExistingFileTakesItsTimes) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ardix-quark-sheet-" + std::to_string(::getpid()));
  // The process id in the folder name keeps test runs at the same time from sharing a file.
  std::filesystem::create_directories(folder);
  const std::filesystem::path book = folder / "book.xlsx";
  // Ten bytes, the size expected at the end of the import stamp. The temporary stream closes at
  // the end of the statement, so the data is written before the time is set.
  std::ofstream(book) << "0123456789";
  // An old modification time: the status-change time moves to now with it,
  // so only the file's own creation time can be the creation time.
  const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  // Has to follow the write, which would otherwise move the modification time back to now.
  ASSERT_EQ(::utimes(book.c_str(), times), 0);
  Extension e(false);
  Bytes data;
  data.u8(0).u8(0).u8(0).u8(0).u8(0);
  const std::string path = book.string();
  for (const std::u16string &text : {std::u16string(u"Sheet1"), std::u16string(u"A1"),
                                     std::u16string(path.begin(), path.end())}) {
    data.u32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) data.u16(unit);
  }
  data.u32(3000000000u);
  quarktest::entry(&e.entries, "QEXC", data.v);
  ExtensionRead read(e, 2560, false);
  ASSERT_TRUE(read.item->record.link);
  const VKLinkFileInfoRec &link = read.item->record.link.get()->record;
  EXPECT_EQ(link.flag, 1);
  auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  // File times count 100-nanosecond steps from 1601, and 11644473600 seconds lie between 1601 and
  // 1970. The result is 126444736000000000.
  const uint64_t modified = (1000000000ull + 11644473600ull) * 10000000ull;
  EXPECT_EQ(static_cast<uint64_t>(link.times[kVKLinkModificationTime]), modified);
  // Compared with what the file itself reports, since the creation time depends on the machine and
  // can't be written as a constant.
  EXPECT_EQ(static_cast<uint64_t>(link.times[kVKLinkCreationTime]), file->creationFileTime());
  // The stamp is made of the word file, the modification time and the size in bytes.
  EXPECT_STREQ(link.LinkImportStamp.get()->cString(),
               ("file " + std::to_string(modified) + " 10").c_str());

  // An empty file has no size to stamp: the stored date gives both times.
  std::ofstream(book, std::ios::trunc).close();
  // Emptying the file changed its modification time, so the old one is set again. The result then
  // differs from the first read only because of the size.
  ASSERT_EQ(::utimes(book.c_str(), times), 0);
  ExtensionRead empty(e, 2560, false);
  ASSERT_TRUE(empty.item->record.link);
  const VKLinkFileInfoRec &emptyLink = empty.item->record.link.get()->record;
  // The flag says that the file exists, and it stays 1 although the times come from the stored
  // date.
  EXPECT_EQ(emptyLink.flag, 1);
  EXPECT_FALSE(emptyLink.LinkImportStamp);
  EXPECT_EQ(emptyLink.times[kVKLinkCreationTime],
            static_cast<int64_t>(VKMacSecondsToFileTime(3000000000u)));
  EXPECT_EQ(emptyLink.times[kVKLinkModificationTime], emptyLink.times[kVKLinkCreationTime]);
  std::filesystem::remove_all(folder);
}

TEST(QuarkItemExtension, PictureNameAndDropShadow) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    Extension e(big);
    Bytes name{big};
    // The name starts after 12 bytes with a 16-bit count of units, followed by the units. Both are
    // in the byte order of the project.
    name.zeros(12).u16(3).u16(u'P').u16(u'i').u16(u'c');
    quarktest::entry(&e.entries, "XQDP", name.v);
    Bytes shadow{big};
    // The values that are checked are the link id 0x99, the colour 4 and the distance 5 in 16.16
    // form. The others are non-zero where that helps to show a shifted read.
    shadow.u32(0).u32(0x99).u16(4).u16(0).u32(5 << 16).u32(45 << 16).u32(2 << 16).u32(0x8000);
    shadow.zeros(12).u8(1).u8(2).u8(3).u8(4).u8(0xFF).u8(0);
    // The entry closes with its own byte order mark, which has to agree with the order in which
    // the numbers were written.
    if (big) {
      shadow.text("MM");
    } else {
      shadow.text("II");
    }
    quarktest::entry(&e.entries, "SHDQ", shadow.v);
    ExtensionRead read(e, 2560, big);
    // The name entry has to create the picture box itself, as mapItemRecord has not run. That
    // function later keeps a box it finds.
    ASSERT_TRUE(read.item->record.graphicContent);
    EXPECT_STREQ(read.item->record.graphicContent.get()->record.Name.get()->cString(), "Pic");
    EXPECT_NE(read.state().flags & kQuarkItemShadowCarrier, 0u);
    ASSERT_TRUE(read.state().dropShadow);
    const auto *values = reinterpret_cast<const int32_t *>(read.state().dropShadow.get()->bytes());
    EXPECT_EQ(values[0], 0x99);  // target link id
    EXPECT_EQ(values[1], 4);     // effect colour
    double distance = 0;
    // The distance is a double at byte 8 of the block. It is copied out because reading it through
    // an int32_t pointer would break the aliasing rules.
    std::memcpy(&distance, values + 2, 8);
    EXPECT_EQ(distance, 5);
  }
}

TEST(QuarkItemExtension, LengthsBeyondTheRecordEndTheWalk) {
  Extension e(false);
  // Written by hand, since the entry helper stores the true length.
  e.entries.u32(0x7FFFFFF0).text("XPT1").u32(3).zeros(4);
  ExtensionRead read(e, 1792, false);
  EXPECT_FALSE(read.state().xtensionData);  // beyond 0x10000000: dropped
  Extension f(false);
  // 400 is below the limit but far beyond the 4 bytes that follow. The data is therefore kept, but
  // the entry sets no flag.
  f.entries.u32(400).text("XPT1").u32(3).zeros(4);
  ExtensionRead overrun(f, 1792, false);
  EXPECT_TRUE(overrun.state().xtensionData);
  EXPECT_EQ(overrun.state().secondFlags, 0u);
}

// The mapping from a record in host order.
struct Mapped {
  ItemProject project{{}, 2560, false};
  VKRef<QuarkPageItem> item = project.newItem();
  QuarkItemRecord record;
  Mapped(int32_t kind, uint8_t shape, const std::function<void(QuarkItemRecord &)> &fill) {
    item->record.itemKind = kind;
    item->record.shapeCode = shape;
    record.setH8(kQShapeCode, shape);
    fill(record);
    project.document->itemRecords.mapItemRecord(&record, item.get());
  }
  VKPageItemRec &rec() { return item->record; }
};

TEST(QuarkItemMapping, StrokesFillsAndBounds) {
  const auto bounds = [](QuarkItemRecord &r) {
    r.setH32(kQLeft, 0);
    r.setH32(kQRight, 100 << 16);
  };
  // Shape 1 with a frame width of 0, so the hairline weight and the missing fill both come from
  // the line rule. The bounds lose 1 on each side.
  Mapped line(0, 1, bounds);
  EXPECT_EQ(line.rec().StrokeWeight, 0.125);
  EXPECT_NE(line.item->quark.flags & kQuarkItemNoFill, 0u);
  EXPECT_EQ(line.rec().geometricBounds.left, -1);
  EXPECT_EQ(line.rec().geometricBounds.right, 99);

  Mapped box(12, 5, [&](QuarkItemRecord &r) {
    bounds(r);
    r.setH16(kQTrapCodes, 1);  // trap code A 1: overprint only with a stroke
  });
  EXPECT_EQ(box.rec().StrokeWeight, 0);
  EXPECT_EQ(box.rec().StrokeType, kVKSolidStrokeType);
  EXPECT_EQ(box.rec().itemFlags & (kVKPageItemOverprintStroke | kVKPageItemOverprintGap), 0u);
  EXPECT_EQ(box.item->quark.flags & kQuarkItemNoFill, 0u);
  EXPECT_EQ(box.rec().geometricBounds.left, 0);
  // Only the far edge moves for a box: 100 - 2 = 98, while left stays at 0.
  EXPECT_EQ(box.rec().geometricBounds.right, 98);

  // The stored value is twice the radius, so 9.0 gives 4.5. Shape 6 is the first of the three
  // corner shapes.
  Mapped rounded(12, 6, [](QuarkItemRecord &r) { r.setH32(kQCornerRadius2, 9 << 16); });
  EXPECT_EQ(rounded.rec().strokeExtras->CornerRadius, 4.5);
  EXPECT_EQ(rounded.rec().strokeExtras->CornerOption, kVKCornerOptionFirst);

  // Graphic-shape items get their picture record; lines and text boxes none.
  for (int32_t kind : {7, 12, 15}) {
    Mapped shape(kind, 5, bounds);
    EXPECT_TRUE(shape.rec().graphicContent) << kind;
  }
  EXPECT_FALSE(line.rec().graphicContent);
}

TEST(QuarkItemMapping, TextFramesAndTextPaths) {
  Mapped frame(3, 5, [](QuarkItemRecord &r) {
    // A count of 0 must come out as one column.
    r.type[kQColumnCount] = 0;
    const int32_t inset = 3 << 16;
    // The third of the four insets is the right one. A reader that took them in rectangle order
    // would put this 3 at the bottom.
    std::memcpy(r.type.data() + kQInsets + 8, &inset, 4);  // right
  });
  EXPECT_EQ(frame.rec().textFramePreferences.read().TextColumnCount, 1);
  EXPECT_EQ(frame.rec().textFramePreferences.read().InsetSpacing.right, 3);
  // A box of shape 5 is not a path, so no second story is made for it.
  EXPECT_EQ(frame.item->quark.secondStoryId, 0);

  // The same item kind with shape 2, a line shape, turns the text into text on a path.
  Mapped path(3, 2, [](QuarkItemRecord &r) {
    const int32_t story = 77;
    std::memcpy(r.type.data() + kQStoryLinkValue, &story, 4);
  });
  EXPECT_EQ(path.rec().ContentType, 2);
  EXPECT_NE(path.item->quark.flags & kQuarkItemTextOnPath, 0u);
  EXPECT_GT(path.item->quark.secondStoryId, 0);
  // The story id has moved to the second link, and the next line checks that the first link no
  // longer holds it.
  EXPECT_EQ(path.rec().secondTextLink.read().values[2], 77);
  EXPECT_EQ(path.rec().storyLink->values[2], 0);
}

// Damaged records: truncated, flipped and random bytes in every form end
// with a status, never beyond their buffers.
TEST(QuarkItemRecords, DamagedRecordsEndWithAStatus) {
  // The seed is a constant, so a failing trial comes back in the next run.
  std::mt19937 random(85);
  HeaderFields f;
  // Lets the extension reader run on the damaged bytes too.
  f.extensionMarker = 1;
  for (const int32_t version : {1024, 1280, 1792, 2048, 2560, 3328, 3584, 3840}) {
    for (const bool big : {false, true}) {
      const std::vector<uint8_t> whole = quarktest::storedHeader(f, big, version);
      for (int trial = 0; trial < 24; ++trial) {
        std::vector<uint8_t> bytes = whole;
        // Every third trial is cut to a random length from 0 to the whole header. The others keep
        // their length and are damaged by bit flips alone.
        if (trial % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
        for (int flips = 0; flips < 8 && !bytes.empty(); ++flips)
          bytes[random() % bytes.size()] ^= 1u << (random() % 8);
        // Random bytes behind the header give the extension and type readers something to misread,
        // including random lengths and counts.
        for (int k = 0; k < 64; ++k) bytes.push_back(static_cast<uint8_t>(random()));
        ItemProject p(bytes, version, big);
        // A random mask and key make the unmasked box kind and shape vary, so more of the later
        // branches are reached.
        p.manager->itemMask = static_cast<int16_t>(random());
        p.manager->itemKey = static_cast<int32_t>(random());
        QuarkItemRecord record;
        auto item = p.newItem();
        const int32_t status = p.document->itemRecords.readItemHeader(&record, item.get());
        EXPECT_TRUE(status == 0 || status == -3);
        // After a refused header there is no item kind to go on with, so the trial ends here.
        if (status != 0) continue;
        p.document->itemRecords.readItemExtensionData(&record, item.get());
        const int32_t typeStatus = p.document->itemRecords.readItemTypeRecord(&record, item.get());
        EXPECT_TRUE(typeStatus == 0 || typeStatus == -3);
        // Runs even when the type record was refused, so the mapping has to cope with a type part
        // that is partly filled or empty.
        p.document->itemRecords.mapItemRecord(&record, item.get());
      }
    }
  }
}

}  // namespace
