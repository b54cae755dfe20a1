/*
 * Builds small Affinity documents in memory and checks which items, texts and flags the reader's
 * tree walk leaves in the first spread record. The helper walk() writes the start of the data and
 * the first two sections, lets the test's callback append tags to the second, wraps the bytes in a
 * container and opens it, expecting status 0. The record is reached through a pointer into the
 * list of the opened reader, so a test keeps the Walked value for as long as it looks at the
 * record.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/testing/AFPTestDocuments.h"

using namespace ardix::testing;

namespace {

// Reads a document of one master and one spread whose spread section holds
// what fill writes; the spread record after the read.
struct Walked {
  AFPOpened opened;
  const AFPSpreadRecord *spread = nullptr;
};

// The spreads argument is only the count announced in the document start. A callback that wants a
// second spread section writes it itself with AFPSection. With bitmaps false the spread section is
// opened by a bare "CLiT" tag.
Walked walk(const std::function<void(AFPData &)> &fill, int spreads = 1, bool bitmaps = true) {
  AFPData data = AFPDocumentStart(1, spreads);
  AFPSection(data);
  if (bitmaps) {
    AFPSection(data);
  } else {
    data.tag("CLiT").raw({1, 0, 0xB1});
  }
  fill(data);
  Walked walked;
  walked.opened = AFPOpenBytes(AFPContainer(data.bytes()));
  EXPECT_EQ(walked.opened.status, 0);
  // An empty spread list leaves the pointer null instead of indexing past the end.
  if (!walked.opened.reader->spreadList().empty())
    walked.spread = &walked.opened.reader->spreadList()[0];
  return walked;
}

uint32_t tag(const char *name) { return tagWord(name); }

TEST(AffinityWalk, ItemsCloseOnColoursOrFrameTags) {
  // A ShpN after an open ShpN without colours continues it.
  Walked merged = walk([](AFPData &d) {
    d.empty("PCrv").reals("ShpB", {0, 0, 10, 10}).empty("ShpN").reals("ShpB", {0, 0, 20, 20});
    AFPFill(d, 0x100, 0, 0, 1);
  });
  ASSERT_NE(merged.spread, nullptr);
  // The later tag and bounds replace those of the open PCrv, so index 2, the right edge, is 20 and
  // not 10.
  ASSERT_EQ(merged.spread->items.size(), 1u);
  EXPECT_EQ(merged.spread->items[0].tag, tag("ShpN"));
  EXPECT_EQ(merged.spread->items[0].shapeBounds[2], 20);

  // Colours close an item; a text frame tag closes one without colours.
  Walked two = walk([](AFPData &d) {
    AFPRectangle(d, {0, 0, 10, 10});
    d.empty("ShpN").reals("ShpB", {0, 0, 30, 30});
    AFPTextFrame(d, {0, 0, 100, 100}, "Hi");
  });
  // The three are the rectangle closed by its colours, the bare ShpN closed by the text frame tag,
  // and the frame itself.
  ASSERT_EQ(two.spread->items.size(), 3u);
  EXPECT_EQ(two.spread->items[2].tag, tag("TxtF"));
}

TEST(AffinityWalk, ItemOpenAtTheSectionEnd) {
  // Without colours and followed by "CLiT": dropped.
  Walked dropped = walk(
      [](AFPData &d) {
        d.empty("ShpN").reals("ShpB", {0, 0, 10, 10});
        AFPSection(d);
      },
      2);
  EXPECT_TRUE(dropped.spread->items.empty());
  // With a fill: kept.
  Walked kept = walk([](AFPData &d) { AFPRectangle(d, {0, 0, 10, 10}); });
  EXPECT_EQ(kept.spread->items.size(), 1u);
}

TEST(AffinityWalk, TextBlocksAndPlaceholders) {
  // "Blok" announces how many pieces belong to the story. With 2, "one " and "two" are joined as
  // they stand and "three" is left out.
  Walked blok = walk([](AFPData &d) {
    d.empty("TxtF").reals("FrmB", {0, 0, 10, 10}).int32("Blok", 2);
    d.text("Utf8", "one ").text("Utf8", "two").text("Utf8", "three");
    AFPNoFill(d);
  });
  ASSERT_EQ(blok.spread->items.size(), 1u);
  EXPECT_STREQ(blok.spread->items[0].text.text->cString(), "one two");

  // "Stry" without a "Blok" count keeps no text at all: the reference stays null rather than
  // holding an empty string.
  Walked story = walk([](AFPData &d) {
    d.empty("TxtF").reals("FrmB", {0, 0, 10, 10}).empty("Stry").text("Utf8", "lost");
    AFPNoFill(d);
  });
  EXPECT_FALSE(story.spread->items[0].text.text);

  // With "ScBg" ahead of the text, the fixed placeholder sentence takes the place of the stored
  // piece.
  Walked placeholder = walk([](AFPData &d) {
    d.empty("TxtF")
        .reals("FrmB", {0, 0, 10, 10})
        .int32("ScBg", 0)
        .int32("Blok", 1)
        .text("Utf8", "ignored");
    AFPNoFill(d);
  });
  EXPECT_STREQ(placeholder.spread->items[0].text.text->cString(), "Fill with Placeholder Text ");

  // "GStr" takes the next "Utf8" out of the story text.
  Walked glyphs = walk([](AFPData &d) {
    // The "x" does not count towards the two announced pieces; if it did, "b" would be missing
    // from the result.
    d.empty("TxtF").reals("FrmB", {0, 0, 10, 10}).int32("Blok", 2).empty("GStr").text("Utf8", "x");
    d.text("Utf8", "a").text("Utf8", "b");
    AFPNoFill(d);
  });
  EXPECT_STREQ(glyphs.spread->items[0].text.text->cString(), "ab");
}

TEST(AffinityWalk, AttributeBuffers) {
  Walked walked = walk([](AFPData &d) {
    d.empty("TxtF").reals("FrmB", {0, 0, 10, 10});
    // In "Doub" and "Ints" a 32-bit word stands before the values, so 50 is the size and, below, 2
    // is ints[0].
    d.int8("GAtt", 0).int32("Indx", 5).tag("Doub").i32(0).f64(50).raw(Bytes(24, 0)).f64(0);
    d.int32("PAtt", 0).int32("Indx", 9).tag("Ints").i32(0).i32(2);
    // This value follows the paragraph run and is expected in the second character record, not in
    // the one that ends at 5.
    d.tag("CAP\x01").byte(7);
    d.int8("GAtt", 0);
    AFPNoFill(d);
  });
  const AFPTextRecord &text = walked.spread->items[0].text;
  ASSERT_EQ(text.characterAttributes.size(), 2u);  // the one still open is added at the end
  EXPECT_EQ(text.characterAttributes[0].end, 5);
  EXPECT_EQ(text.characterAttributes[0].size, 50);
  EXPECT_EQ(text.characterAttributes[1].capitalization, 7);
  ASSERT_EQ(text.paragraphAttributes.size(), 1u);
  EXPECT_EQ(text.paragraphAttributes[0].end, 9);
  EXPECT_EQ(text.paragraphAttributes[0].ints[0], 2);
}

TEST(AffinityWalk, TextFrameTransformNeedsADescription) {
  Walked before = walk([](AFPData &d) {
    // The order decides: here the matrix comes before "Desc" and the flag stays clear, while in
    // the second walk "Scop" precedes it and the matrix is kept.
    d.reals("FTxS", {2, 0, 0, 2, 0, 0}).text("Desc", "spread");
    AFPRectangle(d, {0, 0, 10, 10});
  });
  EXPECT_EQ(before.spread->flags & AFPSpreadRecord::kTextFrameTransform, 0);
  Walked after = walk([](AFPData &d) {
    d.int8("Scop", 1).reals("FTxS", {2, 0, 0, 2, 0, 0});
    AFPRectangle(d, {0, 0, 10, 10});
  });
  EXPECT_NE(after.spread->flags & AFPSpreadRecord::kTextFrameTransform, 0);
  EXPECT_EQ(after.spread->textFrameTransform[0], 2);
}

TEST(AffinityWalk, HistoryEndsEveryLaterWalk) {
  // Two spreads are announced and a second section is written, yet both the 20 wide rectangle and
  // that section come after "Hist" and leave no trace.
  Walked walked = walk(
      [](AFPData &d) {
        AFPRectangle(d, {0, 0, 10, 10});
        d.empty("Hist");
        AFPRectangle(d, {0, 0, 20, 20});
        AFPSection(d);
        AFPRectangle(d, {0, 0, 30, 30});
      },
      2);
  ASSERT_EQ(walked.opened.reader->spreadList().size(), 1u);
  EXPECT_EQ(walked.spread->items.size(), 1u);
}

TEST(AffinityWalk, WithoutBitmapsTheWalkGoesOnIntoTheNextSection) {
  // The second "CLiT" does not end the walk here, so both rectangles land in the one announced
  // spread.
  Walked walked = walk(
      [](AFPData &d) {
        AFPRectangle(d, {0, 0, 10, 10});
        d.tag("CLiT").raw({1, 0, 0xB1});
        AFPRectangle(d, {0, 0, 20, 20});
      },
      1, false);
  EXPECT_EQ(walked.spread->items.size(), 2u);
}

TEST(AffinityWalk, FilePaths) {
  // The same 2000 characters are treated differently by tag: "Filn" is cut to 1024, while "Path"
  // is dropped and leaves no file path. The short "Path" shows that the tag itself is read.
  const std::string longPath(2000, 'p');
  Walked walked = walk([&](AFPData &d) {
    d.empty("ImgN")
        .reals("ShpB", {0, 0, 10, 10})
        .text("Filn", longPath)
        .tag("FTyN")
        .i32(0)
        .raw({'P', 'N', 'G', ' '});
    AFPFill(d, 0x100, 0, 0, 0);
    d.empty("ImgN").reals("ShpB", {0, 0, 10, 10}).text("Path", longPath);
    AFPFill(d, 0x200, 0, 0, 0);
    d.empty("ImgN").reals("ShpB", {0, 0, 10, 10}).text("Path", "/tmp/a.png");
    AFPFill(d, 0x300, 0, 0, 0);
  });
  ASSERT_EQ(walked.spread->items.size(), 3u);
  EXPECT_EQ(walked.spread->items[0].filePath->length(), 1024);
  EXPECT_EQ(walked.spread->items[0].fileType, tag("PNG "));
  EXPECT_FALSE(walked.spread->items[1].filePath);
  EXPECT_STREQ(walked.spread->items[2].filePath->cString(), "/tmp/a.png");
}

TEST(AffinityWalk, ShortPayloadsReadAsZeros) {
  Walked walked = walk([](AFPData &d) {
    // Only the first double is complete, so left is 1 while right and bottom read as 0. Index 1,
    // where the stray byte falls, is not checked.
    d.empty("ShpN").tag("ShpB").f64(1).raw({0x20});
    d.empty("BFCr").tag("_col").raw({0x20, 0x20});
    d.tag("Doub").raw({1});
  });
  ASSERT_EQ(walked.spread->items.size(), 1u);
  EXPECT_EQ(walked.spread->items[0].shapeBounds[0], 1);
  EXPECT_EQ(walked.spread->items[0].shapeBounds[2], 0);
  EXPECT_EQ(walked.spread->items[0].shapeBounds[3], 0);
}

}  // namespace
