#include "engine/idml_writer/output/IDMLOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"

namespace {

using ardix::testing::CapturingOutputStream;

// An output open on a stream that keeps what it is given; the fixture holds
// the stream too, so it can be read after the output let it go.
struct OpenOutput {
  OpenOutput() { output.open(VKRef<VKOutputStream>::retain(stream)); }

  // Flushes and gives everything written so far.
  const std::string &written() {
    output.flush();
    return stream->captured;
  }

  VKRef<CapturingOutputStream> held =
      VKRef<CapturingOutputStream>::adopt(new CapturingOutputStream());
  CapturingOutputStream *stream = held.get();
  IDMLOutput output;
};

TEST(IDMLOutput, ControlBytesBecomeSpaces) {
  OpenOutput fixture;
  fixture.output.writeString(
      "a\x01"
      "b\x08"
      "c\x1f"
      "d\t\n\r\x7f\xC3\xA9");
  EXPECT_EQ(fixture.written(), "a b c d\t\n\r\x7f\xC3\xA9");
}

// Every byte value at every position of an eight-byte word, beside bytes
// with the high bit set: only those below 32 other than tab, line feed and
// carriage return change.
TEST(IDMLOutput, ControlBytesBecomeSpacesAtAnyPosition) {
  for (size_t lead = 0; lead < 8; ++lead) {
    OpenOutput fixture;
    std::string text(lead, '\xFF');
    std::string expected = text;
    for (int value = 1; value < 256; ++value) {
      const char byte = static_cast<char>(value);
      text += byte;
      text += '\x80';
      const bool kept = value >= 32 || value == '\t' || value == '\n' || value == '\r';
      expected += kept ? byte : ' ';
      expected += '\x80';
    }
    fixture.output.writeString(text);
    fixture.output.writeBlock(text.data(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(fixture.written(), expected + expected) << "lead " << lead;
  }
}

// Texts of every short length, cleaned in pieces that may overlap: a
// control byte at each position is replaced, tab, line feed and carriage
// return around it are kept.
TEST(IDMLOutput, ShortTextsAreCleanedAtEveryLength) {
  for (size_t length = 1; length <= 40; ++length) {
    for (size_t position = 0; position < length; ++position) {
      std::string text(length, 'a');
      text[(position + 1) % length] = '\t';
      text[(position + 2) % length] = '\n';
      std::string expected = text;
      text[position] = '\x1f';
      expected[position] = ' ';
      OpenOutput fixture;
      fixture.output.writeText(text.data(), text.size());
      EXPECT_EQ(fixture.written(), expected) << "length " << length << " at " << position;
    }
  }
}

TEST(IDMLOutput, HandsOverFullBlocks) {
  OpenOutput fixture;
  std::string block(kIDMLOutputBufferSize, 'x');
  EXPECT_EQ(fixture.output.writeString(block), 0);
  EXPECT_EQ(fixture.output.fill(), 0);
  EXPECT_EQ(fixture.stream->writeCount, 1);
  fixture.output.writeChar('y');
  EXPECT_EQ(fixture.output.fill(), 1);
  EXPECT_EQ(fixture.stream->writeCount, 1);
  EXPECT_EQ(fixture.written(), block + "y");
  EXPECT_EQ(fixture.stream->writeCount, 2);
}

TEST(IDMLOutput, CharactersSurviveBlockBoundaries) {
  OpenOutput fixture;
  std::string text(kIDMLOutputBufferSize - 2, 'x');
  text += "\xF0\x9F\x98\x80 \xE2\x82\xAC";
  fixture.output.writeString(text);
  EXPECT_EQ(fixture.written(), text);
}

TEST(IDMLOutput, WithoutStreamNothingIsWritten) {
  IDMLOutput output;
  EXPECT_FALSE(output.isOpen());
  EXPECT_EQ(output.writeChar('a'), kIDMLStatusCannotCreate);
  EXPECT_EQ(output.writeString("abc"), kIDMLStatusCannotCreate);
  EXPECT_EQ(output.writeBytes("abc", 3), kIDMLStatusCannotCreate);
  EXPECT_EQ(output.writeBlock("abc", 3), kIDMLStatusCannotCreate);
  EXPECT_EQ(output.writeNumber(1.5), kIDMLStatusCannotCreate);
  EXPECT_EQ(output.flush(), kIDMLStatusCannotCreate);
  EXPECT_EQ(output.fill(), 0);

  OpenOutput released;
  released.output.release();
  EXPECT_EQ(released.output.writeChar('a'), kIDMLStatusCannotCreate);
  EXPECT_EQ(released.stream->writeCount, 0);
}

TEST(IDMLOutput, TheFirstWriteFailureSticks) {
  OpenOutput fixture;
  fixture.stream->failingWrite = 1;
  std::string block(kIDMLOutputBufferSize, 'x');
  EXPECT_EQ(fixture.output.writeString(block), CapturingOutputStream::kFailure);
  EXPECT_EQ(fixture.output.status(), CapturingOutputStream::kFailure);
  // Later writes succeed, yet the entry still reports the lost block.
  fixture.output.writeString(block);
  fixture.output.writeString("tail");
  EXPECT_EQ(fixture.output.flush(), CapturingOutputStream::kFailure);
  EXPECT_EQ(fixture.stream->captured, block + "tail");
}

TEST(IDMLOutput, OpeningTheNextEntryStartsClean) {
  OpenOutput fixture;
  fixture.stream->failingWrite = 1;
  fixture.output.writeBlock("lost", 4);
  fixture.output.writeString("pending");
  ASSERT_NE(fixture.output.status(), 0);
  ASSERT_EQ(fixture.output.fill(), 7);

  auto *next = new CapturingOutputStream();
  fixture.output.open(VKRef<VKOutputStream>::adopt(next));
  EXPECT_EQ(fixture.output.status(), 0);
  EXPECT_EQ(fixture.output.fill(), 0);
  fixture.output.writeString("fresh");
  EXPECT_EQ(fixture.output.flush(), 0);
  EXPECT_EQ(next->captured, "fresh");
  EXPECT_EQ(fixture.stream->captured, "");
}

TEST(IDMLOutput, WriteBlockFlushesFirstAndCleansACopy) {
  OpenOutput fixture;
  char block[] = "a\x02z";
  fixture.output.writeString("<");
  EXPECT_EQ(fixture.output.writeBlock(block, 3), 0);
  EXPECT_EQ(fixture.stream->writeCount, 2);
  EXPECT_EQ(fixture.written(), "<a z");
  EXPECT_EQ(block[1], '\x02');
}

TEST(IDMLOutput, NumbersAndEscapedText) {
  OpenOutput fixture;
  fixture.output.writeNumber(-0.0);
  fixture.output.writeChar(' ');
  fixture.output.writeNumber(0.1);
  fixture.output.writeChar(' ');
  VKRef<VKString> text = VKRef<VKString>::adopt(new VKString("a<b&\"c\""));
  fixture.output.writeEscaped(text.get(), kVKEscapeSet11);
  EXPECT_EQ(fixture.output.writeEscaped(nullptr, kVKEscapeSet11), 0);
  EXPECT_EQ(fixture.written(), "0 0.1 " + VKEscapeIDMLString(text.get(), kVKEscapeSet11));
  EXPECT_EQ(fixture.stream->captured.find('<', 6), std::string::npos);
}

// Bytes reach the recording as they reach the entry, control bytes turned
// into spaces; an inner recording gives its bytes to the outer one when it
// ends, and later writes go to the outer one again.
TEST(IDMLOutput, RecordingsNest) {
  OpenOutput fixture;
  std::string outer;
  std::string inner;
  {
    IDMLOutput::Recording recordOuter(fixture.output, outer);
    fixture.output.writeString("a\x01");
    {
      IDMLOutput::Recording recordInner(fixture.output, inner);
      fixture.output.writeString("<b/>");
      recordInner.finish();
      fixture.output.writeChar('c');
    }
  }
  fixture.output.writeChar('d');
  EXPECT_EQ(inner, "<b/>");
  EXPECT_EQ(outer, "a <b/>c");
  EXPECT_EQ(fixture.written(), "a <b/>cd");
}

// A recording holds the bytes of the buffer it began in, of every buffer
// handed over while it lives (flushed, filled, or before a block), of the
// block and of the buffer dropped by release; bytes written after it ended,
// or before it began, are left out, whichever buffer they shared with it.
TEST(IDMLOutput, RecordingsHoldBytesAcrossBuffers) {
  OpenOutput fixture;
  const std::string full(kIDMLOutputBufferSize + 5, 'f');
  std::string outer;
  std::string inner;
  fixture.output.writeString("before");
  {
    IDMLOutput::Recording recordOuter(fixture.output, outer);
    fixture.output.writeString("a\x01");
    fixture.output.flush();
    fixture.output.writeChar('b');
    {
      IDMLOutput::Recording recordInner(fixture.output, inner);
      fixture.output.writeString(full);
      fixture.output.writeBlock("c\x02", 2);
      fixture.output.writeTabs(2);
    }
    fixture.output.writeMarkup("d");
    fixture.output.release();
    fixture.output.open(VKRef<VKOutputStream>::retain(fixture.stream));
  }
  fixture.output.writeString("after");
  EXPECT_EQ(inner, full + "c \t\t");
  EXPECT_EQ(outer, "a b" + inner + "d");
  EXPECT_EQ(fixture.written(), "beforea b" + full + "c after");
}

// A recording still set when the next entry opens takes none of its bytes.
TEST(IDMLOutput, OpeningTheNextEntryStopsRecording) {
  OpenOutput fixture;
  std::string recorded;
  IDMLOutput::Recording recording(fixture.output, recorded);
  fixture.output.writeString("first");
  fixture.output.open(VKRef<VKOutputStream>::adopt(new CapturingOutputStream()));
  fixture.output.writeString("second");
  EXPECT_EQ(recorded, "first");
}

// Attributes as one write each: cleaned names and values, numbers in IDML
// text, with or without a name, and a list longer than any buffer.
TEST(IDMLOutput, AttributeTexts) {
  OpenOutput fixture;
  fixture.output.writeAttributeText("Name",
                                    "a\x01"
                                    "b");
  fixture.output.writeAttributeText("Empty", "");
  const double numbers[] = {0.25, -3, 1e21};
  fixture.output.writeNumberListText(nullptr, numbers, 2);
  fixture.output.writeNumberListText("None", numbers, 0);
  fixture.output.writeNumberListText("Big\x05", numbers + 2, 1);
  std::string expected = " Name=\"a b\" Empty=\"\"0.25 -3\" None=\"\" Big =\"1e+21\"";
  EXPECT_EQ(fixture.written(), expected);

  std::vector<double> many(kIDMLOutputBufferSize, 0);
  expected += " Many=\"";
  for (size_t index = 0; index < many.size(); ++index) {
    many[index] = static_cast<double>(index) / 3;
    if (index > 0) expected += ' ';
    expected += VKFormatIDMLNumber(kVKIDMLNumberDigits, many[index]);
  }
  expected += '"';
  fixture.output.writeNumberListText("Many", many.data(), static_cast<int32_t>(many.size()));
  EXPECT_EQ(fixture.written(), expected);
}

// Tags, indentation, attributes of constant values and recorded bytes,
// from every place near the end of the buffer (their pieces then go in one
// copy or by the way of short writes): the same bytes either way, the
// element name cleaned as any text is, and a recording gets them all.
TEST(IDMLOutput, TagPiecesAcrossTheBufferEnd) {
  for (size_t before = kIDMLOutputBufferSize - 48; before <= kIDMLOutputBufferSize; ++before) {
    SCOPED_TRACE(before);
    OpenOutput fixture;
    const std::string lead(before, 'x');
    fixture.output.writeString(lead);
    std::string recorded;
    std::string expected;
    {
      IDMLOutput::Recording recording(fixture.output, recorded);
      for (int32_t tabs : {0, 1, 5, 16, 17, 40, -3}) {
        fixture.output.writeTabs(tabs);
        expected += std::string(static_cast<size_t>(std::max(tabs, 0)), '\t');
        fixture.output.writeNamed("<", "Na\x01me", {});
        fixture.output.writeAttributeMarkup("Kind", "true");
        fixture.output.writeMarkup(" />\n");
        fixture.output.writeNamed("</", "Na\x01me", ">\n");
        fixture.output.writeRecorded("<Kept/>\n");
        expected += "<Na me Kind=\"true\" />\n</Na me>\n<Kept/>\n";
      }
    }
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(fixture.written(), lead + expected);
  }
  IDMLOutput closed;
  EXPECT_EQ(closed.writeMarkup(">"), kIDMLStatusCannotCreate);
  EXPECT_EQ(closed.writeNamed("<", "A", {}), kIDMLStatusCannotCreate);
  EXPECT_EQ(closed.writeTabs(3), kIDMLStatusCannotCreate);
  EXPECT_EQ(closed.writeTabs(0), 0);
  EXPECT_EQ(closed.writeRecorded("<Kept/>"), kIDMLStatusCannotCreate);
  EXPECT_EQ(closed.writeRecorded({}), 0);
}

// A stream that lends room of roomSize bytes at the end of what it keeps,
// as a ZIP entry kept in memory does; it notes any write while room is lent.
class LendingOutputStream : public CapturingOutputStream {
 public:
  explicit LendingOutputStream(int64_t roomSize) : roomSize(roomSize) {}

  int write(const void *bytes, int64_t n) override {
    if (lent) writtenWhileLent = true;
    return CapturingOutputStream::write(bytes, n);
  }
  uint8_t *borrowRoom(int64_t *available) override {
    *available = 0;
    if (roomSize <= 0) return nullptr;
    lent = true;
    room.assign(static_cast<size_t>(roomSize), '\xEE');
    *available = roomSize;
    return reinterpret_cast<uint8_t *>(room.data());
  }
  int commitRoom(int64_t count) override {
    if (!lent || count > roomSize) return -1;
    lent = false;
    ++commitCount;
    if (failingCommit == commitCount) return kFailure;
    captured.append(room, 0, static_cast<size_t>(count));
    return 0;
  }

  int64_t roomSize;
  std::string room;
  bool lent = false;
  bool writtenWhileLent = false;
  int commitCount = 0;
  int failingCommit = 0;  // the number of the commit that fails; 0 for none

 protected:
  ~LendingOutputStream() override = default;
};

// Everything the writes below give, through a stream that lends room of
// that size (0: none).
std::string writeMixture(int64_t roomSize, int *commits) {
  VKRef<LendingOutputStream> stream =
      VKRef<LendingOutputStream>::adopt(new LendingOutputStream(roomSize));
  IDMLOutput output;
  output.open(VKRef<VKOutputStream>::retain(stream.get()));
  std::string recorded;
  std::string expectedRecording;
  for (int round = 0; round < 200; ++round) {
    output.writeString("<Item Self=\"u");
    output.writeNumber(round * 1.25);
    const std::string name =
        "\" Name=\"a\x01"
        "b\">";
    output.writeText(name.data(), name.size());
    output.writeChar('\x02');
    output.writeAttributeText("Name\x03", std::string(static_cast<size_t>(round % 7) * 13, 'v'));
    output.writeTabs(round % 19);
    output.writeNamed("</", "End\x04", ">\n");
    output.writeAttributeMarkup("Open", round % 3 != 0 ? "true" : "false");
    output.writeMarkup(" />\n");
    const double numbers[] = {round * 0.1, -1, 1e-7 * round, 12345.678, 0.5};
    output.writeNumberListText(round % 2 != 0 ? "Point" : nullptr, numbers, round % 6);
    if (round % 37 == 5) {
      const std::string block(static_cast<size_t>(round) * 97, 'b');
      output.writeBlock(block.data(), static_cast<int64_t>(block.size()));
    }
    if (round == 150) {
      IDMLOutput::Recording recording(output, recorded);
      output.writeString(std::string(kIDMLOutputBufferSize + 3, 'r'));
      output.writeAttributeText("A", "b\x01");
      const double point[] = {1.5, -2};
      output.writeNumberListText("P", point, 2);
      expectedRecording = std::string(kIDMLOutputBufferSize + 3, 'r') + " A=\"b \" P=\"1.5 -2\"";
    }
    output.writeString(std::string(static_cast<size_t>(round) * 31, 'x'));
    if (round % 50 == 49) output.flush();
  }
  EXPECT_EQ(output.flush(), 0);
  EXPECT_FALSE(stream->writtenWhileLent);
  EXPECT_FALSE(stream->lent);
  EXPECT_EQ(recorded, expectedRecording);
  *commits = stream->commitCount;
  return stream->captured;
}

// Writes that fill lent room in place give the bytes of writes through the
// output's own buffer, across room boundaries, flushes, blocks and
// recordings; no byte reaches the stream's write while room is lent.
TEST(IDMLOutput, FillsLentRoomInPlace) {
  int commits = 0;
  const std::string copied = writeMixture(0, &commits);
  EXPECT_EQ(commits, 0);
  ASSERT_GT(copied.size(), size_t{200} * 1000);
  for (const int64_t roomSize : {int64_t{1}, int64_t{7}, int64_t{kIDMLOutputBufferSize} + 1,
                                 int64_t{65536}, int64_t{kIDMLMostLentRoom} * 2}) {
    SCOPED_TRACE(roomSize);
    EXPECT_EQ(writeMixture(roomSize, &commits), copied);
    EXPECT_GT(commits, 0);
  }
}

// A failing hand-over of lent room sticks as a failing write does; later
// room is still filled.
TEST(IDMLOutput, AFailingCommitSticks) {
  VKRef<LendingOutputStream> stream =
      VKRef<LendingOutputStream>::adopt(new LendingOutputStream(kIDMLOutputBufferSize));
  stream->failingCommit = 1;
  IDMLOutput output;
  output.open(VKRef<VKOutputStream>::retain(stream.get()));
  const std::string block(kIDMLOutputBufferSize, 'x');
  EXPECT_EQ(output.writeString(block), CapturingOutputStream::kFailure);
  EXPECT_EQ(output.status(), CapturingOutputStream::kFailure);
  output.writeString(block);
  output.writeString("tail");
  EXPECT_EQ(output.flush(), CapturingOutputStream::kFailure);
  EXPECT_EQ(stream->captured, block + "tail");
  EXPECT_EQ(stream->commitCount, 3);
}

}  // namespace
