/*
 * Checks the EPS output at two levels. The EPSWriter tests feed raw RGBA samples to the writer
 * over an in-memory stream, with a fixed creation date so that the text can be compared exactly;
 * writeImage runs the writer, and linesOf and hasLine take the result apart. Two of them build the
 * writer themselves, to see how a failing stream and a bad row layout are reported. The
 * WriteImageAsEPS tests start from encoded image data and write real files into a folder that is
 * deleted afterwards, the last one having Ghostscript and ImageMagick judge the result.
 */
#include "engine/export/EPSWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/export/VKImageFileWriters.h"
#include "engine/export/VKWriteImageAsEPS.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace fs = std::filesystem;

namespace {

// An output stream into memory that can be told to fall short after a
// number of block writes.
class MemoryStream : public VKOutputStream {
 public:
  // Gives 0 when the block was taken and 1 when it was refused. A refused call is counted too but
  // adds nothing to text, so with failAfter at 1 the second call leaves writes at 2 and text as
  // the first call left it.
  int write(const void *bytes, int64_t n) override {
    ++writes;
    if (failAfter >= 0 && writes > failAfter) return 1;
    const auto *begin = static_cast<const char *>(bytes);
    text.append(begin, begin + n);
    return 0;
  }
  std::string text;
  int writes = 0;
  // A negative value means the stream does not refuse a write; 0 would refuse the very first.
  int failAfter = -1;
};

// Owns a fresh directory for one test and deletes it with its contents at the end of the scope,
// also when an ASSERT leaves the test early.
struct TemporaryFolder {
  TemporaryFolder() {
    // An array rather than a pointer to a literal, because mkdtemp replaces the X characters in
    // place.
    char name[] = "/tmp/ardix-eps-XXXXXX";
    path = mkdtemp(name);
  }
  ~TemporaryFolder() { fs::remove_all(path); }
  fs::path path;
};

// The 3 x 2 RGBA image of the examples: every sample its own value.
std::vector<uint8_t> threeByTwo() {
  std::vector<uint8_t> pixels(24);
  // Pixel k, counted from 0, holds 4k + 1 to 4k + 4, so a sample found in the output tells which
  // pixel and channel it came from.
  for (size_t index = 0; index < pixels.size(); ++index)
    pixels[index] = static_cast<uint8_t>(index + 1);
  return pixels;
}

// Runs the writer over tightly packed rows of four bytes a pixel and returns what reached the
// stream. The path only has to supply the title, since the output goes to memory. The description
// holds plain pointers, so the path and the pixels must outlive the writer.
std::string writeImage(int32_t width, int32_t height, const uint8_t *pixels, int32_t form,
                       const char *path = "/tmp/out/Logo.eps") {
  auto stream = VKRef<MemoryStream>::adopt(new MemoryStream());
  auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  EPSImageDescription description;
  description.path = file.get();
  description.pixels = pixels;
  description.width = width;
  description.height = height;
  description.rowBytes = width * 4;
  auto writer = VKRef<EPSWriter>::adopt(EPSWriter::create(stream.get(), description));
  std::tm time = {};
  // tm_year counts from 1900 and tm_mon from 0, so these values are March 7, 2026, printed as
  // 3/7/26.
  time.tm_year = 126;
  time.tm_mon = 2;
  time.tm_mday = 7;
  time.tm_hour = 21;
  time.tm_min = 5;
  writer->setCreationTime(time);
  // An ASSERT cannot be used in a function that returns a value, so after a failed write the
  // caller still gets the partial text.
  EXPECT_EQ(writer->write(form), 0);
  return stream->text;
}

// Splits at CR LF pairs only; a lone CR or LF stays inside its line. Text after the last pair
// becomes a line of its own, but text ending in a pair adds no empty one, so back() is the last
// real line.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Compares whole lines, wherever they stand; a line that merely contains the text does not count.
bool hasLine(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &candidate : lines) {
    if (candidate == line) return true;
  }
  return false;
}

TEST(EPSWriter, ThreeByTwoBinaryImageHasItsHeaderAndPlanes) {
  const std::vector<uint8_t> pixels = threeByTwo();
  const std::string text = writeImage(3, 2, pixels.data(), kEPSBinary);
  const std::vector<std::string> lines = linesOf(text);
  // Stops here if the output is too short for the fixed indexes below.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
  EXPECT_EQ(lines[1], "%%Creator: Norvane");
  EXPECT_EQ(lines[2], "%%Title: Logo.eps");
  EXPECT_EQ(lines[3], "%%CreationDate: 3/7/26 9:05 PM");
  EXPECT_EQ(lines[4], "%%BoundingBox: 0 0 3 2");
  EXPECT_EQ(lines[5], "%%HiResBoundingBox: 0 0 3 2");
  EXPECT_EQ(lines[13], "%ImageData: 3 2 8 3 1 3 1 \"beginimage\"");
  EXPECT_TRUE(hasLine(lines, "/rows 2 def"));
  EXPECT_TRUE(hasLine(lines, "/cols 3 def"));
  EXPECT_TRUE(hasLine(lines, "3 2 scale"));
  EXPECT_TRUE(hasLine(lines, "/rawreaddata {currentfile exch readstring pop} def"));
  // The count covers the 10 letters of "beginimage", its CR LF and the 24 samples: 12 + 24 = 36.
  EXPECT_TRUE(hasLine(lines, "%%BeginBinary: 36"));
  // The data: row 1 as red, green, blue and alpha planes, then row 2.
  const std::string marker = "beginimage\r\n";
  // The line end is part of the marker, so the quoted "beginimage" in the %ImageData line does not
  // match.
  const size_t start = text.rfind(marker) + marker.size();
  const std::string data = text.substr(start, 24);
  // Row 1 holds the pixels (1, 2, 3, 4), (5, 6, 7, 8) and (9, 10, 11, 12); taking the first sample
  // of each gives the red plane 1, 5, 9.
  const std::string expected = {1,  5,  9,  2,  6,  10, 3,  7,  11, 4,  8,  12,
                                13, 17, 21, 14, 18, 22, 15, 19, 23, 16, 20, 24};
  EXPECT_EQ(data, expected);
  // Comparing everything up to the end also proves that no extra data byte follows the 24.
  EXPECT_EQ(text.substr(start + 24),
            "\r\n%%EndBinary\r\ngrestore % Image Trailer grestore\r\nend\r\n"
            "grestore % EPS grestore\r\n");
}

TEST(EPSWriter, HexadecimalFormBreaksEveryThirtyTwoBytes) {
  std::vector<uint8_t> pixels(10 * 2 * 4, 0xAB);
  const std::string text = writeImage(10, 2, pixels.data(), kEPSHexadecimal);
  const std::vector<std::string> lines = linesOf(text);
  EXPECT_TRUE(hasLine(lines, "/rawreaddata {currentfile exch readhexstring pop} def"));
  // 80 bytes: 160 digits plus 2 x trunc(80 / 32 + 0.5) = 6, and the 12 of "beginimage".
  EXPECT_TRUE(hasLine(lines, "%%BeginBinary: 178"));
  size_t index = 0;
  while (lines[index] != "beginimage") ++index;
  std::string sixteen;
  // Sixteen bytes make 32 digits, so a full line of 32 bytes is this string twice.
  for (int count = 0; count < 16; ++count) sixteen += "AB";
  // A row is 40 bytes, so the first break falls inside row 1 and the second line joins its last 8
  // bytes to 24 of row 2: breaks follow the byte count, not the rows. The remaining 80 - 64 = 16
  // bytes make the short third line.
  EXPECT_EQ(lines[index + 1], sixteen + sixteen);
  EXPECT_EQ(lines[index + 2], sixteen + sixteen);
  EXPECT_EQ(lines[index + 3], sixteen);
  EXPECT_EQ(lines[index + 4], "%%EndBinary");
}

TEST(EPSWriter, CreationDateOnATwelveHourClock) {
  // The hours on both sides of the clock's turns: 0 and 12 both print as 12, with AM and PM, and
  // 13 becomes 1. Minutes are padded to two digits, hours are not.
  const struct {
    int hour, minute;
    const char *text;
  } cases[] = {{0, 7, "3/7/26 12:07 AM"},
               {12, 30, "3/7/26 12:30 PM"},
               {13, 5, "3/7/26 1:05 PM"},
               {11, 59, "3/7/26 11:59 AM"}};
  for (const auto &row : cases) {
    std::tm time = {};
    time.tm_year = 126;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = row.hour;
    time.tm_min = row.minute;
    EXPECT_EQ(EPSCreationDateText(time), row.text);
  }
}

// With no pixels a null pointer is accepted, and the header, the data section and the trailer are
// still written.
TEST(EPSWriter, EmptyImageStillMakesACompleteFile) {
  const std::string text = writeImage(0, 0, nullptr, kEPSBinary);
  const std::vector<std::string> lines = linesOf(text);
  EXPECT_EQ(lines[4], "%%BoundingBox: 0 0 0 0");
  // Only "beginimage" and its CR LF are left to count.
  EXPECT_TRUE(hasLine(lines, "%%BeginBinary: 12"));
  EXPECT_EQ(lines.back(), "grestore % EPS grestore");
  const size_t begin = text.find("beginimage\r\n\r\n%%EndBinary");
  EXPECT_NE(begin, std::string::npos);
}

TEST(EPSWriter, FirstShortWriteIsSticky) {
  std::vector<uint8_t> pixels(64 * 64 * 4, 0x11);
  auto stream = VKRef<MemoryStream>::adopt(new MemoryStream());
  // The first block is accepted and the second refused; the 16384 bytes of pixels make sure there
  // is a second.
  stream->failAfter = 1;
  EPSImageDescription description;
  description.pixels = pixels.data();
  description.width = 64;
  description.height = 64;
  description.rowBytes = 64 * 4;
  auto writer = VKRef<EPSWriter>::adopt(EPSWriter::create(stream.get(), description));
  EXPECT_EQ(writer->write(kEPSBinary), -3);
  // One accepted and one refused call: after the refusal the writer does not try the stream again.
  EXPECT_EQ(stream->writes, 2);
  // The single accepted block, which shows that the writer gathers its output into blocks of 1024
  // bytes.
  EXPECT_EQ(stream->text.size(), 1024u);
  // Even a single character reports the earlier failure.
  EXPECT_EQ(writer->writeChar('x'), -3);
}

// Four planes of 3 samples need 12 bytes a row and these rows have 9. The refusal comes before any
// output, so not even the header reaches the stream.
TEST(EPSWriter, RowsTooShortForFourPlanesAreRefused) {
  std::vector<uint8_t> pixels(3 * 2 * 3);
  auto stream = VKRef<MemoryStream>::adopt(new MemoryStream());
  EPSImageDescription description;
  description.pixels = pixels.data();
  description.width = 3;
  description.height = 2;
  description.bytesPerPixel = 3;
  description.rowBytes = 9;
  auto writer = VKRef<EPSWriter>::adopt(EPSWriter::create(stream.get(), description));
  EXPECT_EQ(writer->write(kEPSBinary), -3);
  EXPECT_TRUE(stream->text.empty());
}

TEST(WriteImageAsEPS, UndecodableDataAndUnwritablePathsGiveMinusThree) {
  TemporaryFolder folder;
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  auto data = VKRef<VKData>::adopt(new VKData(text.data(), static_cast<int64_t>(text.size())));
  auto path =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder.path / "a.eps").string(), false, false));
  EXPECT_EQ(VKWriteImageAsEPS(path.get(), data.get()), -3);
  EXPECT_FALSE(fs::exists(folder.path / "a.eps"));

  // A valid PNG this time, so that the failure can only come from the path, whose parent folders
  // do not exist.
  ardix::platform::BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 2, 2));
  std::vector<uint8_t> png;
  ASSERT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &png));
  auto pngData = VKRef<VKData>::adopt(new VKData(png.data(), static_cast<int64_t>(png.size())));
  auto nowhere = VKRef<VKFilePath>::adopt(
      new VKFilePath((folder.path / "no/such/a.eps").string(), false, false));
  EXPECT_EQ(VKWriteImageAsEPS(nowhere.get(), pngData.get()), -3);
}

// Ghostscript renders the written EPS of each opaque sample to the source's
// pixels, and the bounding box is the pixel size. The samples are first set
// to 72 dpi (ImageMagick rewrites only the resolution), since the image is
// written at its size in points. ImageMagick's policy forbids reading EPS, so
// the bounding box is read from the file.
TEST(WriteImageAsEPS, CorpusImagesRenderToTheirPixels) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusDirectory());
  if (ardix::testing::toolOutput("command -v gs").empty()) GTEST_SKIP() << "gs is not installed";
  if (ardix::testing::toolOutput("command -v compare").empty())
    GTEST_SKIP() << "compare is not installed";
  TemporaryFolder folder;
  const struct {
    const char *file;
    bool lossless;
  } samples[] = {{"png/pillow-hopper.png", true},
                 {"bmp/bmpsuite-rgb24.bmp", true},
                 {"jpeg/pillow-hopper.jpg", false}};
  for (const auto &sample : samples) {
    SCOPED_TRACE(sample.file);
    const fs::path original = ardix::testing::corpusFile(sample.file);
    // The file name is kept because convert picks the output format from its extension.
    const fs::path source = folder.path / original.filename();
    ardix::testing::toolOutput("convert '" + original.string() +
                               "' -units PixelsPerInch -density 72 '" + source.string() + "'");
    ASSERT_TRUE(fs::exists(source));
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    const fs::path eps = folder.path / (source.stem().string() + ".eps");
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(eps.string(), false, false));
    ASSERT_EQ(VKWriteImageAsEPS(path.get(), data.get()), 0);
    // "[0]" limits identify to the first frame, and its format adds no line end; the sed command
    // below strips its own so that the two strings can be equal.
    const std::string size =
        ardix::testing::toolOutput("identify -format '%w %h' '" + source.string() + "[0]'");
    EXPECT_EQ(ardix::testing::toolOutput(
                  "sed -n 's/^%%BoundingBox: 0 0 \\([0-9]*\\) \\([0-9]*\\).*/\\1 \\2/p' '" +
                  eps.string() + "' | head -1 | tr -d '\\n'"),
              size);
    const fs::path rendered = folder.path / (source.stem().string() + "-rendered.png");
    // -dEPSCrop makes the page the bounding box and -r72 makes one point one pixel, so the
    // rendering has the source's dimensions and can be compared pixel by pixel.
    ardix::testing::toolOutput(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -dEPSCrop -r72 -sOutputFile='" +
        rendered.string() + "' '" + eps.string() + "'");
    ASSERT_TRUE(fs::exists(rendered));
    // AE counts the pixels that differ, and compare prints it on the error stream, hence 2>&1.
    // JPEG decoders may round differently, so that sample is checked for its size and for
    // rendering at all.
    if (sample.lossless) {
      const std::string difference = ardix::testing::toolOutput(
          "(compare -metric AE '" + source.string() + "' '" + rendered.string() + "' null: 2>&1)");
      EXPECT_EQ(difference, "0");
    }
  }
}

}  // namespace
