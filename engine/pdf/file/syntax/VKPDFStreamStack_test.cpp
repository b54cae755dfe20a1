/*
 * Checks stream opening and closing, dictionary reading and the keeping of decoded bytes against
 * small PDF files built in memory. Most tests make a MemoryPDF, place its lexer with moveTo or
 * moveAfter, set up a VKPDFStream and compare the tokens read with the plain text. The stream
 * record is set up first, with its filters, limits and keep flags, then opened, read and closed,
 * since the open already acts on those settings. The window, the file position and the kept bytes
 * live in the one context, so a test that opens several streams also checks what each close leaves
 * behind. The last two tests use the keeping classes without a file.
 */
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFOpenFile.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"

namespace {

// A PDF file made of the given object bodies (object n is bodies[n - 1]),
// with a classic cross-reference table, opened from memory.
struct MemoryPDF {
  // Each object's offset is noted just before its text is appended, so the table can only be
  // written after all bodies. The first object is at 9, the length of the header line. The text
  // must be finished before the context gets its address and size, because appending may move the
  // string's storage.
  explicit MemoryPDF(const std::vector<std::string> &bodies) {
    bytes = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t index = 0; index < bodies.size(); ++index) {
      offsets.push_back(bytes.size());
      bytes += std::to_string(index + 1) + " 0 obj\n" + bodies[index] + "\nendobj\n";
    }
    size_t xref = bytes.size();
    // The count includes the free entry 0, so two bodies give "0 3"; /Size below uses the same
    // number.
    bytes += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
      std::string number = std::to_string(offset);
      // A classic table entry is exactly 20 bytes, which lets a reader find entry n by arithmetic.
      // Offset 9 becomes "0000000009 00000 n " and a newline.
      bytes += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    bytes += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    VKPDFContextInit(&context, nullptr, reinterpret_cast<const uint8_t *>(bytes.data()),
                     static_cast<int64_t>(bytes.size()));
    // Kept rather than asserted, because a gtest ASSERT returns from its function and cannot be
    // used in a constructor. Tests that depend on the cross-reference table check it themselves.
    openResult = VKPDFOpenFile(&context);
  }
  ~MemoryPDF() { VKPDFContextRelease(&context); }

  // The seek must come first, as the fill loads the window from the current file position.
  void moveTo(int64_t offset) {
    VKPDFFileSeek(&context, offset);
    VKPDFFillWindow(&context);
  }
  // Moves the lexer to the first byte after the first occurrence of text.
  void moveAfter(const std::string &text) { moveTo(offsetAfter(text)); }
  // The text must occur in the file: for a missing one find gives npos, and adding the size wraps
  // to a small, wrong offset. With repeated text the first occurrence counts, so "stream\n" means
  // the data of the first stream object.
  int64_t offsetAfter(const std::string &text) const {
    return static_cast<int64_t>(bytes.find(text) + text.size());
  }
  // Units are narrowed to char, which suits the one-byte text used here. An empty result means
  // that there was no token, and the reading loops take it as the end of the input.
  std::string token() const {
    std::string text;
    for (uint32_t index = 0; index < context.token.count; ++index) {
      text.push_back(static_cast<char>(context.token.units[index]));
    }
    return text;
  }
  std::string nextToken() {
    VKPDFNextToken(&context);
    return token();
  }

  // The context is given a pointer into this string, so the string must not change after
  // construction. The destructor body releases the context before the members are destroyed.
  std::string bytes;
  VKPDFContext context;
  int32_t openResult = 0;
};

// Reads the dictionary that starts with the given text into a stream record
// the way a stream reader does: /Filter and /DecodeParms, and decode parameters
// written in the dictionary itself.
VKPDFStream ReadStreamDictionary(MemoryPDF &pdf, const std::string &dictionary) {
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  // After the dictionary's "<<".
  pdf.moveTo(static_cast<int64_t>(pdf.bytes.find(dictionary)) + 2);
  while (VKPDFAtEnd(&pdf.context) == 0) {
    std::string token = pdf.nextToken();
    // The empty token ends the loop for a dictionary that is cut off before its ">>".
    if (token == ">>" || token.empty()) break;
    if (token == "/Filter") {
      VKPDFReadFilterNames(&pdf.context, &stream);
    } else if (token == "/DecodeParms") {
      VKPDFReadDecodeParms(&pdf.context, &stream);
    } else {
      VKPDFReadDecodeParm(&pdf.context, &stream);
    }
  }
  return stream;
}

// Empty slots hold 0 and are skipped, so a gap between two filters would not show in the result.
// The kinds are widened to int so that a failed comparison prints numbers, not characters.
std::vector<int> Kinds(const VKPDFStream &stream) {
  std::vector<int> kinds;
  for (uint8_t kind : stream.parameters.filterKinds) {
    if (kind != 0) kinds.push_back(kind);
  }
  return kinds;
}

// Short and long names give the same kinds, and an unknown name such as /Foo adds none, alone or
// in an array. The last case has sixteen names: the fifteen /Fl are stored and the /AHx after them
// is dropped.
TEST(VKPDFStreamDictionary, ReadsFilterNames) {
  struct Case {
    const char *dictionary;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {"<< /Filter [/AHx /Fl] >>", {4, 1}},
      {"<< /Filter /Foo >>", {}},
      {"<< /Filter [/Foo /LZWDecode /RL] >>", {5, 7}},
      {"<< /Filter /Zip >>", {10}},
      {"<< /Filter [/JBIG2Decode /JPXDecode /DCT /CCF /A85] >>", {12, 13, 8, 9, 3}},
      {"<< /Filter [/Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /Fl /AHx] >>",
       std::vector<int>(15, 1)},
  };
  for (const Case &test : cases) {
    MemoryPDF pdf({test.dictionary});
    VKPDFStream stream = ReadStreamDictionary(pdf, test.dictionary);
    EXPECT_EQ(Kinds(stream), test.kinds) << test.dictionary;
  }
}

// The null array entry must not keep the dictionary after it from being read. The keys after the
// array are read from the stream dictionary itself, and the array value of /HSamples must not
// disturb /Blend behind it.
TEST(VKPDFStreamDictionary, ReadsDecodeParameters) {
  const char *dictionary =
      "<< /DecodeParms [null << /K -1 /Columns 2550 /BlackIs1 true /EarlyChange 0 >>] "
      "/Predictor 12 /Colors 3 /HSamples [1 2] /Blend 2.7 >>";
  MemoryPDF pdf({dictionary});
  VKPDFStream stream = ReadStreamDictionary(pdf, dictionary);
  EXPECT_EQ(stream.parameters.k, -1);
  EXPECT_EQ(stream.parameters.columns, 2550);
  EXPECT_TRUE(stream.parameters.blackIs1);
  EXPECT_EQ(stream.parameters.earlyChange, 0);
  EXPECT_EQ(stream.parameters.predictor, 12);
  EXPECT_EQ(stream.parameters.colors, 3);
  // The fraction of 2.7 is cut off; rounding would give 3.
  EXPECT_EQ(stream.parameters.blend, 2);
  // A null value is the whole value.
  MemoryPDF nullParameters({"<< /DecodeParms null /Rows 7 >>"});
  VKPDFStream rows = ReadStreamDictionary(nullParameters, "<< /DecodeParms null /Rows 7 >>");
  EXPECT_EQ(rows.parameters.rows, 7);
  // Nothing set /Columns here, so it still has 1728, the default of the CCITT fax filter.
  EXPECT_EQ(rows.parameters.columns, 1728);
}

// /Columns is reached through two references: object 1 names object 3, whose value is object 5,
// the number 17.
TEST(VKPDFStreamDictionary, FollowsReferencesAndEndsCycles) {
  MemoryPDF pdf({"<< /Filter 2 0 R /DecodeParms [3 0 R] >>", "[/AHx 4 0 R]", "<< /Columns 5 0 R >>",
                 "/RL", "17", "<< /Filter 6 0 R >> /Rows 9", "<< /DecodeParms 8 0 R >>", "7 0 R"});
  ASSERT_EQ(pdf.openResult, 0);
  VKPDFStream stream = ReadStreamDictionary(pdf, "<< /Filter 2 0 R");
  // An array entry given by reference is no name.
  EXPECT_EQ(Kinds(stream), std::vector<int>({4}));
  EXPECT_EQ(stream.parameters.columns, 17);
  // The lexer has come back from every reference to object 1 and stands behind the dictionary's
  // ">>".
  EXPECT_EQ(pdf.nextToken(), "endobj");
  // Object 6 names itself as /Filter; objects 7 and 8 refer to each other.
  for (const char *cycle : {"<< /Filter 6 0 R >>", "<< /DecodeParms 8 0 R >>"}) {
    VKPDFStream looped = ReadStreamDictionary(pdf, cycle);
    EXPECT_EQ(Kinds(looped), std::vector<int>());
    // A cycle must also unwind: each reference entered on the way has been left again.
    EXPECT_EQ(pdf.context.referenceStack, nullptr);
  }
}

// The hex digits decode to "abc d", and the ">" ends the data. The open is given 14 bytes, the 13
// characters and the newline, whatever the dictionary's /Length says.
TEST(VKPDFStreamStack, SavedWindowReturnsToTheSameByte) {
  MemoryPDF pdf(
      {"<< /Length 11 /Filter /AHx >>\nstream\n616263 20 64>\nendstream", "(after) next"});
  ASSERT_EQ(pdf.openResult, 0);
  pdf.moveAfter("(after)");
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  VKPDFStreamAddFilter(&stream, kVKPDFFilterASCIIHex);
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &stream, 14, pdf.offsetAfter("stream\n"), 1), 0);
  EXPECT_EQ(pdf.nextToken(), "abc");
  EXPECT_EQ(pdf.nextToken(), "d");
  EXPECT_EQ(pdf.nextToken(), "");
  EXPECT_TRUE(VKPDFStreamEnded(&stream));
  VKPDFCloseStream(&pdf.context, &stream);
  EXPECT_EQ(pdf.context.currentStream, nullptr);
  // This token comes from object 2, where the lexer stood before the open, so both the window and
  // the position in it were restored.
  EXPECT_EQ(pdf.nextToken(), "next");
  // No stream is left open; an emptied stack stays for the next stream.
  EXPECT_TRUE(pdf.context.streamStack == nullptr || pdf.context.streamStack->count() == 0);
}

// The stream's decoded bytes as the image readers take them: in window
// runs, through VKPDFReadWindowBytes, until the input is exhausted.
std::string ReadAllBytes(VKPDFContext *context) {
  std::string bytes;
  uint8_t run[300];
  while (!VKPDFInputExhausted(context)) {
    const int64_t taken = VKPDFReadWindowBytes(context, run, sizeof run);
    // Ends the loop when a read gives nothing although the input was not reported as exhausted;
    // without it such a stream would loop forever.
    if (taken <= 0) break;
    bytes.append(reinterpret_cast<const char *>(run), static_cast<size_t>(taken));
  }
  return bytes;
}

// Each case is read twice from one context, first with the ordinary open and then with the
// unfilled one. Bytes, stop state and the position after the close must agree.
TEST(VKPDFStreamStack, UnfilledOpenDecodesNothingUntilRead) {
  // Decoded data of several windows, one short window, and none at all;
  // filtered and not.
  std::string decoded;
  // The values repeat only every 251 bytes, as 7 and 251 have no common factor. A lost or repeated
  // block whose size is a power of two therefore shifts the pattern and is noticed.
  for (int index = 0; index < 9000; ++index) decoded.push_back(static_cast<char>(index * 7 % 251));
  std::string hex;
  for (unsigned char byte : decoded) {
    static const char kDigits[] = "0123456789ABCDEF";
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  struct Case {
    std::string data;
    bool hexFiltered;
    std::string expected;
  };
  const Case cases[] = {
      {hex + ">", true, decoded},
      {"616263>", true, "abc"},
      {">", true, ""},
      {"plain bytes", false, "plain bytes"},
  };
  for (const Case &test : cases) {
    MemoryPDF pdf({"<< /Length " + std::to_string(test.data.size()) + " >>\nstream\n" + test.data +
                       "\nendstream",
                   "(after) next"});
    ASSERT_EQ(pdf.openResult, 0);
    const auto length = static_cast<int64_t>(test.data.size());
    const int64_t offset = pdf.offsetAfter("stream\n");
    std::string read[2];
    bool stopped[2] = {false, false};
    for (bool filled : {true, false}) {
      pdf.moveAfter("(after)");
      VKPDFStream stream;
      VKPDFStreamInit(&stream);
      if (test.hexFiltered) VKPDFStreamAddFilter(&stream, kVKPDFFilterASCIIHex);
      if (filled) {
        ASSERT_EQ(VKPDFOpenStream(&pdf.context, &stream, length, offset, 1), 0);
      } else {
        ASSERT_EQ(VKPDFOpenStreamUnfilled(&pdf.context, &stream, length, offset), 0);
        // Both counters are checked before the first read, which would fill the window. The size
        // is printed to tell the cases apart, since the data itself may be 9000 binary bytes.
        EXPECT_EQ(stream.delivered, 0) << test.expected.size();
        EXPECT_EQ(stream.decoded, 0) << test.expected.size();
      }
      read[filled ? 0 : 1] = ReadAllBytes(&pdf.context);
      // Must be asked before the close, while the stream is still the current input. No fixed
      // value is expected, only the same one for both ways of opening.
      stopped[filled ? 0 : 1] = VKPDFReadStopped(&pdf.context) != 0;
      VKPDFCloseStream(&pdf.context, &stream);
      EXPECT_EQ(pdf.context.currentStream, nullptr);
      EXPECT_EQ(pdf.nextToken(), "next") << test.expected.size();
    }
    EXPECT_EQ(read[0], test.expected);
    EXPECT_EQ(read[1], test.expected);
    EXPECT_EQ(stopped[0], stopped[1]) << test.expected.size();
  }
}

// Here the close has to find "endstream" itself. A length of 60 runs past the end of object 1 and
// through object 2 into the dictionary of object 3, so the search cannot simply go on from where
// the window ends.
TEST(VKPDFStreamStack, InPlaceStreamEndsAfterEndStream) {
  // /Length right, shorter than the data, 0, and longer than the data.
  MemoryPDF pdf({"<< /Length 11 >>\nstream\nabc def ghi\nendstream", "(x)",
                 "<< /Length 3 >>\nstream\nxyz\nendstream"});
  for (int64_t length : {11, 4, 0, 60}) {
    pdf.moveAfter("stream\n");
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    ASSERT_EQ(VKPDFOpenStream(&pdf.context, &stream, length, pdf.offsetAfter("stream\n"), 0), 0);
    EXPECT_EQ(pdf.nextToken(), length == 0 ? "" : "abc");
    VKPDFCloseStream(&pdf.context, &stream);
    EXPECT_EQ(pdf.nextToken(), "endobj") << length;
    // "endobj" also follows the "endstream" of object 3. Only the "2" of the next object's header
    // shows that the close found the right one.
    EXPECT_EQ(pdf.nextToken(), "2");
  }
}

// The content is about 4900 bytes, and the object is visited at index 7, 307, 607 and 907, at
// different places in the stream's data.
TEST(VKPDFStreamStack, ReferencesFromInsideAStreamLeaveItAsItWas) {
  std::string content = "/Im1 Do ";
  for (int index = 0; index < 1200; ++index) content += std::to_string(index) + " ";
  MemoryPDF pdf(
      {"<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Kind /Referenced >>"});
  ASSERT_EQ(pdf.openResult, 0);
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &stream, static_cast<int64_t>(content.size()),
                            pdf.offsetAfter("stream\n"), 1),
            0);
  EXPECT_EQ(pdf.nextToken(), "/Im1");
  for (int index = 0; index < 1200; ++index) {
    if (index % 300 == 7) {
      // Visit object 2 in the middle of the stream's blocks.
      VKPDFObjectRef ref;
      ref.number = 2;
      ASSERT_EQ(VKPDFPushReference(&pdf.context, &ref), 1);
      EXPECT_EQ(pdf.nextToken(), "<<");
      EXPECT_EQ(pdf.nextToken(), "/Kind");
      // The rest of object 2 is left unread; the return does not depend on having reached its end.
      VKPDFPopReference(&pdf.context, &ref);
      EXPECT_EQ(pdf.context.currentStream, &stream);
    }
    // Two names precede the numbers and one was read above, so the expected number is one behind:
    // after the visit at index 7 the next token is "6".
    EXPECT_EQ(pdf.nextToken(), index == 0 ? "Do" : std::to_string(index - 1));
  }
  VKPDFCloseStream(&pdf.context, &stream);
}

// In run-length data the byte 0x81, 129, repeats the next byte 257 - 129 = 128 times, and 0x80
// ends the data. Whole, this would be 256 bytes; the limit cuts it inside the second run, after
// 128 "x" and 72 "y". Without white space they form one token.
TEST(VKPDFStreamStack, DecodingStopsAtTheLimitWithAWarningMark) {
  MemoryPDF pdf({"<< /Length 5 >>\nstream\n\x81x\x81y\x80\nendstream"});
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  VKPDFStreamAddFilter(&stream, kVKPDFFilterRunLength);
  // Set before the open, because the open already decodes the first block.
  stream.decodedLimit = 200;
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &stream, 5, pdf.offsetAfter("stream\n"), 1), 0);
  EXPECT_EQ(pdf.nextToken().size(), 200u);
  EXPECT_TRUE(VKPDFStreamEnded(&stream));
  EXPECT_NE(stream.flags & kVKPDFStreamLimitReported, 0);
  VKPDFCloseStream(&pdf.context, &stream);
}

// The tokens of the current stream up to its end.
std::vector<std::string> TokensToEnd(MemoryPDF &pdf) {
  std::vector<std::string> tokens;
  for (std::string token = pdf.nextToken(); !token.empty(); token = pdf.nextToken())
    tokens.push_back(token);
  return tokens;
}

// A hex-encoded content stream of several window blocks.
struct HexContent {
  // The plain text has 6390 bytes, the hex text twice as many and the closing ">", 12781 in all.
  // It starts with "3020", the digits for "0" and a space, which a later test uses to recognize
  // undecoded data.
  HexContent() {
    for (int index = 0; index < 1500; ++index) plain += std::to_string(index) + " ";
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char byte : plain) {
      hex.push_back(kDigits[byte >> 4]);
      hex.push_back(kDigits[byte & 15]);
    }
    hex += ">";
  }
  std::string plain;
  std::string hex;
};

TEST(VKPDFStreamStack, KeptContentIsServedAgainWithoutDecoding) {
  const HexContent content;
  const auto length = static_cast<int64_t>(content.hex.size());
  MemoryPDF pdf({"<< /Length " + std::to_string(length) + " /Filter /AHx >>\nstream\n" +
                 content.hex + "\nendstream"});
  ASSERT_EQ(pdf.openResult, 0);
  const int64_t offset = pdf.offsetAfter("stream\n");
  // Offset, length and filter are the same for every opening, so only the three flags decide
  // whether bytes are kept, served or dropped.
  const auto open = [&](VKPDFStream *stream, bool keep, bool reuse, bool drop) {
    VKPDFStreamInit(stream);
    VKPDFStreamAddFilter(stream, kVKPDFFilterASCIIHex);
    stream->keepDecoded = keep;
    stream->reuseKept = reuse;
    stream->dropKeptAfterUse = drop;
    return VKPDFOpenStream(&pdf.context, stream, length, offset, 1);
  };

  VKPDFStream first;
  // Reuse is asked for while nothing is kept, and the open falls back to decoding.
  ASSERT_EQ(open(&first, true, true, false), 0);
  EXPECT_FALSE(first.filters.empty());
  // Reading to the end matters, as a stream closed earlier is not kept.
  const std::vector<std::string> decoded = TokensToEnd(pdf);
  ASSERT_EQ(decoded.size(), 1500u);
  EXPECT_EQ(decoded.back(), "1499");
  VKPDFCloseStream(&pdf.context, &first);
  ASSERT_NE(pdf.context.keptStreams, nullptr);
  // The decoded size counts, 6390 bytes, not that of the hex text.
  EXPECT_EQ(pdf.context.keptStreams->keptBytes(), static_cast<int64_t>(content.plain.size()));

  // Served from the kept bytes: no decoder, the same tokens across the same
  // block boundaries; the bytes go once served.
  VKPDFStream second;
  ASSERT_EQ(open(&second, false, true, true), 0);
  EXPECT_TRUE(second.filters.empty());
  // The store is already empty after the open, before any token is read, yet the whole stream is
  // still served below.
  EXPECT_EQ(pdf.context.keptStreams->keptBytes(), 0);
  EXPECT_EQ(TokensToEnd(pdf), decoded);
  EXPECT_TRUE(VKPDFStreamEnded(&second));
  VKPDFCloseStream(&pdf.context, &second);

  // Nothing is kept any more: the stream decodes again.
  VKPDFStream third;
  ASSERT_EQ(open(&third, false, true, false), 0);
  EXPECT_FALSE(third.filters.empty());
  EXPECT_EQ(TokensToEnd(pdf), decoded);
  VKPDFCloseStream(&pdf.context, &third);
}

// A stream neither filtered nor encrypted is read from the file again
// rather than kept.
TEST(VKPDFStreamStack, UnfilteredContentIsNotKept) {
  const HexContent content;
  const auto length = static_cast<int64_t>(content.plain.size());
  MemoryPDF pdf(
      {"<< /Length " + std::to_string(length) + " >>\nstream\n" + content.plain + "\nendstream"});
  ASSERT_EQ(pdf.openResult, 0);
  const int64_t offset = pdf.offsetAfter("stream\n");
  std::vector<std::string> readings[2];
  for (std::vector<std::string> &tokens : readings) {
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    stream.keepDecoded = true;
    stream.reuseKept = true;
    ASSERT_EQ(VKPDFOpenStream(&pdf.context, &stream, length, offset, 1), 0);
    tokens = TokensToEnd(pdf);
    VKPDFCloseStream(&pdf.context, &stream);
    // There may be no store at all or an empty one; both mean that nothing was kept.
    EXPECT_TRUE(pdf.context.keptStreams == nullptr || pdf.context.keptStreams->keptBytes() == 0);
  }
  ASSERT_EQ(readings[0].size(), 1500u);
  EXPECT_EQ(readings[1], readings[0]);
}

// One context serves all cases in turn. The first three must leave the store empty, or the later
// checks for 0 would fail.
TEST(VKPDFStreamStack, OnlyWholeStreamsWithinTheLimitsAreKept) {
  const HexContent content;
  const auto length = static_cast<int64_t>(content.hex.size());
  MemoryPDF pdf({"<< /Length " + std::to_string(length) + " /Filter /AHx >>\nstream\n" +
                 content.hex + "\nendstream"});
  ASSERT_EQ(pdf.openResult, 0);
  const int64_t offset = pdf.offsetAfter("stream\n");
  const auto kept = [&pdf] {
    return pdf.context.keptStreams != nullptr ? pdf.context.keptStreams->keptBytes() : 0;
  };

  // Closed before its end.
  VKPDFStream partly;
  VKPDFStreamInit(&partly);
  VKPDFStreamAddFilter(&partly, kVKPDFFilterASCIIHex);
  partly.keepDecoded = true;
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &partly, length, offset, 1), 0);
  EXPECT_EQ(pdf.nextToken(), "0");
  VKPDFCloseStream(&pdf.context, &partly);
  EXPECT_EQ(kept(), 0);

  // Cut at the decoded-size limit.
  VKPDFStream cut;
  VKPDFStreamInit(&cut);
  VKPDFStreamAddFilter(&cut, kVKPDFFilterASCIIHex);
  cut.keepDecoded = true;
  cut.decodedLimit = 100;
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &cut, length, offset, 1), 0);
  TokensToEnd(pdf);
  // The tokens ran out, but at the limit and not at the end of the data, so this reading does not
  // count as whole.
  EXPECT_NE(cut.flags & kVKPDFStreamLimitReached, 0);
  VKPDFCloseStream(&pdf.context, &cut);
  EXPECT_EQ(kept(), 0);

  // Larger than the reading's budget for kept content.
  pdf.context.limits.keptContentBytes = 100;
  VKPDFStream large;
  VKPDFStreamInit(&large);
  VKPDFStreamAddFilter(&large, kVKPDFFilterASCIIHex);
  large.keepDecoded = true;
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &large, length, offset, 1), 0);
  // The content exceeds the budget of 100 bytes, but giving up on keeping it must not disturb the
  // reading itself.
  EXPECT_EQ(TokensToEnd(pdf).size(), 1500u);
  VKPDFCloseStream(&pdf.context, &large);
  EXPECT_EQ(kept(), 0);
  // Without this the next stream would not be kept either.
  pdf.context.limits.keptContentBytes = kVKPDFMaxKeptContentBytes;

  // Read whole, but another opening (other filters) is not served its bytes.
  VKPDFStream whole;
  VKPDFStreamInit(&whole);
  VKPDFStreamAddFilter(&whole, kVKPDFFilterASCIIHex);
  whole.keepDecoded = true;
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &whole, length, offset, 1), 0);
  TokensToEnd(pdf);
  VKPDFCloseStream(&pdf.context, &whole);
  EXPECT_GT(kept(), 0);
  VKPDFStream raw;
  VKPDFStreamInit(&raw);
  raw.reuseKept = true;
  ASSERT_EQ(VKPDFOpenStream(&pdf.context, &raw, length, offset, 1), 0);
  // The same offset and length without the filter must give the raw hex digits. Had the kept bytes
  // been served, the first token would be "0".
  EXPECT_EQ(pdf.nextToken().substr(0, 4), "3020");
  VKPDFCloseStream(&pdf.context, &raw);
}

// With 6 of 10 bytes used, 5 more would make 11: the new entry is refused and the older one stays,
// nothing is evicted. After the drop an entry of exactly 10 bytes fits, so the budget is
// inclusive.
TEST(VKPDFKeptStreams, KeepsWithinTheBudgetOnly) {
  VKPDFKeptStreams kept(10);
  VKPDFKeptStreamKey first;
  first.offset = 100;
  VKPDFKeptStreamKey second = first;
  second.offset = 200;
  EXPECT_TRUE(kept.keep(first, std::vector<uint8_t>(6, 'a')));
  EXPECT_FALSE(kept.keep(second, std::vector<uint8_t>(5, 'b')));
  EXPECT_EQ(kept.find(second), nullptr);
  ASSERT_NE(kept.find(first), nullptr);
  EXPECT_EQ(kept.find(first)->size(), 6u);
  kept.drop(first);
  EXPECT_EQ(kept.keptBytes(), 0);
  EXPECT_TRUE(kept.keep(second, std::vector<uint8_t>(10, 'b')));
}

TEST(VKPDFKeptStreams, OpenRecordersShareOneBudget) {
  // A form inside a page records while the page does: together they stay
  // within the budget, and a recorder that gives up returns its bytes.
  const auto bytesOf = [](size_t count) {
    return std::make_shared<const std::vector<uint8_t>>(count, 'x');
  };
  VKPDFKeptBytesSource outerBytes(bytesOf(6));
  VKPDFKeptBytesSource innerBytes(bytesOf(6));
  // Bytes held by all open recorders together. They get its address, so it is declared outside the
  // blocks and outlives them.
  int64_t recording = 0;
  uint8_t buffer[16];
  {
    VKPDFRecordingSource outer(&outerBytes, 10, &recording);
    VKPDFRecordingSource inner(&innerBytes, 10, &recording);
    EXPECT_EQ(outer.read(buffer, sizeof buffer), 6);
    EXPECT_EQ(recording, 6);
    // 6 + 6 would exceed 10, so the inner recorder gives up, and the count stays at the outer
    // one's 6. Its reader still gets all the bytes.
    EXPECT_EQ(inner.read(buffer, sizeof buffer), 6);  // passed on, not recorded
    EXPECT_EQ(recording, 6);
    // A negative result marks the end of the source. A recorder that gave up stays incomplete even
    // after reaching it.
    EXPECT_LT(inner.read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(inner.complete());
    EXPECT_LT(outer.read(buffer, sizeof buffer), 0);
    ASSERT_TRUE(outer.complete());
    // Taking the bytes also returns their share of the budget.
    EXPECT_EQ(outer.takeBytes().size(), 6u);
    EXPECT_EQ(recording, 0);
  }
  VKPDFKeptBytesSource again(bytesOf(6));
  {
    VKPDFRecordingSource dropped(&again, 10, &recording);
    EXPECT_EQ(dropped.read(buffer, sizeof buffer), 6);
    EXPECT_EQ(recording, 6);
  }
  // This recorder was destroyed without its bytes being taken, and its 6 bytes were given back all
  // the same.
  EXPECT_EQ(recording, 0);
}

}  // namespace
