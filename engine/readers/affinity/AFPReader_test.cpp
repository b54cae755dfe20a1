/*
 * Opens whole containers built in memory and checks what the reader reports about them: version,
 * sections, entry layout, defaults, units and status codes. Most tests write tags into an AFPData,
 * wrap its bytes with AFPContainer and hand them to AFPOpenBytes, then compare the status and the
 * public state of the reader. A status of 0 means the read succeeded, while the negative codes
 * tell the kinds of failure apart. The cancel test drives the steps by hand, because its progress
 * portal has to be in place before reading starts.
 */
#include "engine/readers/affinity/AFPReader.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/readers/affinity/testing/AFPTestDocuments.h"

using namespace ardix::testing;

namespace {

// A document with one master and the given spreads, each with a rectangle.
Bytes simpleDocument(int spreads = 2, bool facing = false, double dpi = 300) {
  AFPData data = AFPDocumentStart(1, spreads, facing);
  // Only a value other than 300 is written here, and 0 counts as one, which lets a test store an
  // explicit zero resolution.
  if (dpi != 300) data.real("DPI ", dpi);
  AFPSection(data);
  for (int i = 0; i < spreads; ++i) {
    AFPSection(data);
    // Each rectangle gets its own number, 0x100, 0x200 and so on, so no two spreads share one.
    AFPRectangle(data, {0, 0, 1000, 500}, 0x100 + static_cast<uint32_t>(i) * 0x100);
  }
  return AFPContainer(data.bytes());
}

TEST(AffinityReader, ReadsIdentityEntriesAndSections) {
  const AFPOpened opened = AFPOpenBytes(simpleDocument());
  ASSERT_EQ(opened.open, 0);
  ASSERT_EQ(opened.status, 0);
  const vkReader::AFPReader &reader = *opened.reader;
  EXPECT_EQ(reader.major(), 2);
  EXPECT_EQ(reader.minor(), 1);
  EXPECT_STREQ(reader.productName()->cString(), "Affinity Publisher 2.1.0");
  EXPECT_EQ(reader.masterCount(), 1);
  EXPECT_EQ(reader.spreadCount(), 2);
  // The document section, the master and two spreads, then two closing
  // sections; every entry tiles the data.
  ASSERT_EQ(reader.sections().size(), 6u);
  // 177 is 0xB1, the third byte that the hand-written "CLiT" values in these tests carry as well.
  EXPECT_EQ(reader.sections()[0].marker[2], 177);
  const auto &entries = reader.entries();
  // An entry is a four byte tag followed by its payload, so one at 100 with size 8 must be
  // followed by one at 112. The bound leaves the last entry, whose tag is 0, out of the
  // comparison.
  for (size_t i = 0; i + 2 < entries.size(); ++i)
    EXPECT_EQ(entries[i].start + 4 + entries[i].size, entries[i + 1].start);
  EXPECT_EQ(entries.back().tag, 0u);
  EXPECT_EQ(reader.masterList().size(), 1u);
  EXPECT_EQ(reader.spreadList().size(), 2u);
  EXPECT_EQ(reader.dataRec->masterSpreadCount, 1);
  EXPECT_EQ(reader.dataRec->spreadCount, 2);
  // This number is separate from the version reported above: its high byte is 1, although major()
  // gives 2.
  EXPECT_EQ(reader.fileVersion, 266);
  EXPECT_TRUE(reader.loaded);
}

TEST(AffinityReader, ResolutionProfileAndVersionDefaults) {
  const AFPOpened zero = AFPOpenBytes(simpleDocument(1, false, 0));
  ASSERT_EQ(zero.status, 0);
  // A stored zero falls back to 300, and the scale is 72 divided by the resolution: 72 / 300 =
  // 0.24, and 72 / 72 = 1 below.
  EXPECT_EQ(zero.reader->resolution(), 300);
  EXPECT_DOUBLE_EQ(zero.reader->pointScale(), 0.24);
  ASSERT_NE(zero.reader->dataRec->CMYKProfile, nullptr);
  EXPECT_STREQ(zero.reader->dataRec->CMYKProfile->cString(), "U.S. Web Coated (SWOP) v2");

  const AFPOpened dpi72 = AFPOpenBytes(simpleDocument(1, false, 72));
  EXPECT_DOUBLE_EQ(dpi72.reader->pointScale(), 1);

  // Formats 6 to 9 map to 257 plus the format, so 6 gives 263. The neighbours 5 and 10 and the
  // negative value all give 512.
  struct Case {
    int16_t format;
    int32_t code;
  } cases[] = {{6, 263}, {7, 264}, {8, 265}, {9, 266}, {5, 512}, {10, 512}, {-1, 512}};
  for (const Case &c : cases) {
    AFPData data(c.format);
    data.int32("MpCh", 1);
    const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes()));
    EXPECT_EQ(opened.status, 0) << c.format;
    EXPECT_EQ(opened.reader->fileVersion, c.code) << c.format;
    // Without the usual document start the major version is the high byte of the code: 263 gives 1
    // and 512 gives 2.
    EXPECT_EQ(opened.reader->major(), c.code >> 8);
  }
}

TEST(AffinityReader, AProfileEntryBeforeAnythingButDataSetsNoName) {
  AFPData data = AFPDocumentStart();
  // "Wght" stands between "ICCP" and "Data", so the data is not taken for the profile and the
  // default name remains.
  data.tag("ICCP").i32(0).int32("Wght", 1).tag("Data").i32(0).raw(Bytes(8, 0x20));
  const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes()));
  ASSERT_EQ(opened.status, 0);
  EXPECT_STREQ(opened.reader->dataRec->CMYKProfile->cString(), "U.S. Web Coated (SWOP) v2");
}

TEST(AffinityReader, SpecialKinds) {
  // The language is shared by the whole process, so it is saved here and put back after the loop
  // for the tests that follow.
  const int32_t saved = VKLanguageType();
  for (int32_t language : {kVKLanguageGerman, kVKLanguageEnglish}) {
    VKSetLanguageType(language);
    AFPData data;
    data.int32("MpCh", 1).int32("fmt ", 0).int32("Nods", 1).int32("Wght", 1);
    AFPContainerOptions clip;
    // The file manager reads a "Clip" container as plain data whatever it begins with, so the
    // content must not be compressed.
    clip.kind = "Clip";
    clip.compressed = false;
    const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes(), clip));
    ASSERT_EQ(opened.open, 0);
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.reader->dataRec->spreads->count(), 1);
    EXPECT_EQ(opened.reader->dataRec->masterSpreads->count(), 1);
    EXPECT_EQ(opened.reader->dataRec->viewPreference.HorizontalMeasurementUnits,
              language == kVKLanguageGerman ? 4 : 0);
  }
  VKSetLanguageType(saved);
  for (const char *kind : {"AsAr", "PrfP", "AfBk"}) {
    AFPContainerOptions options;
    options.kind = kind;
    AFPData data = AFPDocumentStart();
    data.empty("Hist");
    const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes(), options));
    EXPECT_EQ(opened.status, -8) << kind;
  }
}

TEST(AffinityReader, UnitCodes) {
  const AFPOpened opened = AFPOpenBytes(simpleDocument(1));
  // Codes 5 and 7 share a unit, so the mapping cannot be reversed. One reader serves all cases, as
  // each call replaces the unit set before.
  struct Case {
    int32_t code;
    int32_t unit;
  } cases[] = {{5, 0}, {7, 0}, {6, 2}, {8, 4}, {9, 5}, {25, 1}};
  for (const Case &c : cases) {
    opened.reader->setMeasurementUnits(c.code);
    EXPECT_EQ(opened.reader->dataRec->viewPreference.VerticalMeasurementUnits, c.unit) << c.code;
  }
}

TEST(AffinityReader, StructureErrors) {
  // No data mark at the start of the data.
  AFPData noMark{AFPData::Empty{}};
  noMark.int32("MpCh", 1).int32("Chld", 1);
  EXPECT_EQ(AFPOpenBytes(AFPContainer(noMark.bytes())).status, -8);
  // A first section opened by "CLiT" whose value does not end with 0xB1.
  AFPData clit;
  clit.tag("CLiT").raw({1, 0, 0x22}).int32("Chld", 1);
  EXPECT_EQ(AFPOpenBytes(AFPContainer(clit.bytes())).status, -3);
  AFPData clitB1;
  // Only the third byte differs from the refused document above.
  clitB1.tag("CLiT").raw({1, 0, 0xB1}).int32("Chld", 1);
  EXPECT_EQ(AFPOpenBytes(AFPContainer(clitB1.bytes())).status, 0);
  // No section at all.
  AFPData none;
  none.int32("Chld", 1);
  EXPECT_EQ(AFPOpenBytes(AFPContainer(none.bytes())).status, -3);
}

TEST(AffinityReader, WithoutSpreadCountOneSpreadAndOneMaster) {
  AFPData data;
  data.int32("MpCh", 0);
  const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes()));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.reader->spreadCount(), 1);
  EXPECT_EQ(opened.reader->dataRec->spreads->count(), 1);
  EXPECT_EQ(opened.reader->dataRec->masterSpreads->count(), 1);
}

// Sections without bitmaps make every walk go on into all later sections;
// many of them stay within a bound of walked entries instead of taking
// time that grows with the square of their number.
TEST(AffinityReader, ManySectionsThatGoOnIntoEachOther) {
  // Far more spreads are announced than exist, so the count does not end the work early. If each
  // of the 100,000 walks ran to the end, they would pass about 5 billion sections in total.
  AFPData data = AFPDocumentStart(1, 1 << 30);
  for (int i = 0; i < 100 * 1000; ++i) data.tag("CLiT").raw({1, 0, 0xB1}).int32("Wght", 1);
  const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes()));
  ASSERT_EQ(opened.open, 0);
  EXPECT_EQ(opened.status, 0);
  // Reaching the bound is no failure: the status stays 0 and the document carries an error entry
  // instead.
  ASSERT_NE(opened.reader->dataRec->errors, nullptr);
  EXPECT_GE(opened.reader->dataRec->errors->count(), 1);
}

// Counts down in stepDone() and asks for cancellation once the count is below zero. With 1, the
// first step leaves 0 and goes on, and the second reaches -1 and cancels. cancelRequested() only
// looks at the count, so it can be called any number of times.
class CancelAfter : public VKProgressPortal {
 public:
  explicit CancelAfter(int steps) : steps_(steps) {}
  void announceSteps(int64_t, int64_t) override {}
  bool cancelRequested() override { return steps_ < 0; }
  bool stepDone() override { return --steps_ < 0; }
  void receiveData(void *) override {}

 private:
  int steps_;
};

TEST(AffinityReader, CancelBetweenSpreads) {
  const Bytes file = simpleDocument(3);
  // With false the document is opened but not yet read, which leaves room to set the portal first.
  AFPOpened opened = AFPOpenBytes(file, false);
  opened.reader->progressPortal = new CancelAfter(1);
  opened.reader->prepareToRead();
  EXPECT_EQ(opened.reader->read(), -2);
  // A cancelled read must not pass for a finished one, even though some spreads may have been
  // read.
  EXPECT_FALSE(opened.reader->loaded);
}

}  // namespace
