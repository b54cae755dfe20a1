// The Photoshop data of PDF files saved by Photoshop: PDFs built here whose
// piece information names an image XObject, an image-resources stream and a
// layer-data stream (little-endian Photoshop data), read through the PDF
// reader into a Photoshop reader.

#include "engine/readers/photoshop/PhotoshopPDFPieceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/readers/photoshop/PhotoshopReader.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;
using Bytes = std::string;

// Writes the lowest byte first, so le(1005, 2), which is 0x03ED, gives ED 03. A negative number
// passed in is widened to 64 bits, and the mask then keeps its low two's-complement bytes.
Bytes le(uint64_t value, int size) {
  Bytes bytes;
  for (int index = 0; index < size; ++index)
    bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
  return bytes;
}
Bytes le16(uint32_t value) { return le(value, 2); }
Bytes le32(uint32_t value) { return le(value, 4); }

// A four-character code as a little-endian file holds it ("8BIM" as "MIB8").
Bytes code(const char (&text)[5]) { return Bytes{text[3], text[2], text[1], text[0]}; }

// A resolution block (1005) at the given pixels per inch, 16.16 fixed.
Bytes resolutionResource(uint32_t dpi, int64_t declaredSize = -1) {
  // Sixteen bytes in all, the least the reader accepts for this block. At 300 the first number is
  // 300 x 65,536 = 19,660,800, and the reader divides by 65,536 to get 300 back.
  const Bytes data = le32(dpi << 16) + le16(1) + le16(1) + le32(dpi << 16) + le16(1) + le16(1);
  // A declared size of 0 or more goes into the size field in place of the real one while the data
  // stay at 16 bytes, which lets a test claim more than the stream holds.
  const uint32_t size =
      declaredSize >= 0 ? static_cast<uint32_t>(declaredSize) : static_cast<uint32_t>(data.size());
  // The two zero bytes are an empty name with its padding. The data therefore start 12 bytes into
  // the block.
  return code("8BIM") + le16(1005) + Bytes(2, '\0') + le32(size) + data;
}

// A layer's rectangle and name. Bottom and right are exclusive, so {1, 1, 3, 5} is 2 rows of 4
// pixels. The record and the channel data both take their sizes from here and so agree.
struct TestLayer {
  int32_t top, left, bottom, right;
  std::string name;
};

// One record with three raw channels of the layer's pixels.
Bytes layerRecord(const TestLayer &layer) {
  const uint32_t pixels =
      static_cast<uint32_t>((layer.bottom - layer.top) * (layer.right - layer.left));
  // The three channels announced at the end of this line must match the number of passes in the
  // loop below and in channelData.
  Bytes bytes =
      le32(layer.top) + le32(layer.left) + le32(layer.bottom) + le32(layer.right) + le16(3);
  // A channel's length counts its 2-byte compression code as well as one byte per pixel: 8 for the
  // 2 by 3 "Background".
  for (int16_t channel = 0; channel < 3; ++channel) bytes += le16(channel) + le32(2 + pixels);
  // The name is a length byte and its text, padded to a multiple of four: "Background" takes 11
  // bytes and becomes 12.
  Bytes name = Bytes(1, static_cast<char>(layer.name.size())) + layer.name;
  while (name.size() % 4 != 0) name.push_back('\0');
  // Two empty length fields stand before the name, so a 12-byte name makes 20 bytes of extra data.
  const Bytes extra = le32(0) + le32(0) + name;
  // The byte 0xFF is the opacity, read back as 255.
  bytes += code("8BIM") + code("norm") + Bytes{'\xFF', 0, 0, 0} +
           le32(static_cast<uint32_t>(extra.size())) + extra;
  return bytes;
}

// The pixels in the order of the records: for each channel a code of 0 for raw data, then one fill
// byte per pixel. The fill is 0x00, 0x40 or 0x80, so the channels differ.
Bytes channelData(const TestLayer &layer) {
  const int32_t pixels = (layer.bottom - layer.top) * (layer.right - layer.left);
  Bytes bytes;
  for (int channel = 0; channel < 3; ++channel)
    bytes += le16(0) + Bytes(pixels, static_cast<char>(0x40 * channel));
  return bytes;
}

// The count is passed apart from the list because its sign is part of the format: -3 is stored as
// 0xFFFD. All the records come before any pixels. Two layers of 72-byte records make a body of 2 +
// 144 + 54 = 200 bytes.
Bytes layerBlock(const std::vector<TestLayer> &layers, int16_t count) {
  Bytes body = le16(static_cast<uint16_t>(count));
  for (const TestLayer &layer : layers) body += layerRecord(layer);
  for (const TestLayer &layer : layers) body += channelData(layer);
  return code("8BIM") + code("Layr") + le32(static_cast<uint32_t>(body.size())) + body;
}

// The rectangles differ in size and position, so a reader that mixed up edges or layers would fail
// the comparison.
const std::vector<TestLayer> kTwoLayers = {{0, 0, 2, 3, "Background"}, {1, 1, 3, 5, "Top layer"}};

// The parts of a test PDF that vary. The defaults make a good file, and a test replaces just the
// part it is about.
struct PieceFile {
  std::string application = "AdobePhotoshop";
  std::string imageDictionary = "/ColorSpace /DeviceRGB";
  Bytes resources = resolutionResource(300);
  Bytes layers = layerBlock(kTwoLayers, 2);
  // The object numbers must be those that pdfText gives the image and the two streams.
  std::string privateDictionary =
      "<< /CompositeImage 20 0 R /ImageResources 21 0 R /StandardImageFileData 22 0 R >>";
};

// The length is taken from the data, so they may hold any bytes. The line break before "endstream"
// is not counted in it.
std::string stream(const std::string &dictionary, const Bytes &data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// The chain the PDF reader follows: the catalog's piece information, keyed by the application,
// leads to object 8, its private dictionary 15, and from there to 20, 21 and 22. The image has
// only 16 bytes of data, since the tests check what its dictionary says.
std::string pdfText(const PieceFile &file) {
  PDFBuilder builder;
  builder.addObject(
      1, "<< /Type /Catalog /Pages 2 0 R /PieceInfo << /" + file.application + " 8 0 R >> >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] >>");
  builder.addObject(8, "<< /LastModified (D:20200101) /Private 15 0 R >>");
  builder.addObject(15, file.privateDictionary);
  builder.addObject(
      20, stream("/Type /XObject /Subtype /Image /Width 600 /Height 300 /BitsPerComponent 8 " +
                     file.imageDictionary,
                 Bytes(16, '\0')));
  builder.addObject(21, stream("", file.resources));
  builder.addObject(22, stream("", file.layers));
  builder.endRevision();
  return builder.text();
}

// Opens the PDF with the piece reader driving the test's Photoshop reader.
class PhotoshopPieceData : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new reader each time, so nothing from an earlier document is left in it.
    reader_ = VKRef<vkReader::PhotoshopReader>::adopt(
        vkReader::PhotoshopReader::create(nullptr, nullptr));
    ownRecord_ = reader_->dataRec;
    gReader = reader_.get();
    // The hook is a plain function pointer and its lambda can capture nothing, which is why the
    // reader and the status are static members.
    previous_ = VKPDFSetPhotoshopPieceReader(
        [](VKPDFContext *context) { gStatus = PhotoshopReadPDFPieceData(context, gReader); });
    // A value the piece reader does not return, so finding it later shows that the hook did not
    // run.
    gStatus = -100;
  }
  // Tests also call this by hand before another SetUp. Without it, SetUp would save the test's own
  // hook as the previous one and the original would be lost.
  void TearDown() override {
    VKPDFSetPhotoshopPieceReader(previous_);
    gReader = nullptr;
  }

  const PhotoshopDocInfo &info() const { return reader_->docInfo(); }
  std::vector<std::string> layerNames() const {
    std::vector<std::string> names;
    for (const auto &layer : info().layers) names.push_back(layer->name);
    return names;
  }

  static inline vkReader::PhotoshopReader *gReader = nullptr;
  static inline int32_t gStatus = -100;
  VKRef<vkReader::PhotoshopReader> reader_;
  VKDocumentDataRec *ownRecord_ = nullptr;
  VKPDFPhotoshopPieceReader previous_ = nullptr;
};

TEST_F(PhotoshopPieceData, HeaderResourcesAndLayersReachTheReader) {
  const std::string text = pdfText(PieceFile());
  // An independent check of the file the test wrote.
  const auto path = std::filesystem::temp_directory_path() / "ardix-photoshop-piece.pdf";
  std::ofstream(path, std::ios::binary) << text;
  const std::string check = ardix::testing::toolOutput("qpdf --check '" + path.string() + "'");
  std::filesystem::remove(path);
  // With no output from the tool there is nothing to judge, and the test goes on without this
  // check.
  if (!check.empty()) {
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  }

  // Opening the document runs the hook, so the status and the reader are filled from here on.
  OpenedDocument opened(text);
  EXPECT_EQ(gStatus, 0);
  EXPECT_EQ(reader_->dataRec, ownRecord_);
  EXPECT_EQ(info().version, 1);
  EXPECT_EQ(info().byteOrder, 0x4D4D);
  EXPECT_EQ(info().dpi, 300);
  // 72 / 300 is 0.24 points per pixel, which makes 600 by 300 pixels 144 by 72 points.
  EXPECT_DOUBLE_EQ(info().pointsPerPixel, 72.0 / 300);
  EXPECT_EQ(info().width, 600u);
  EXPECT_EQ(info().height, 300u);
  EXPECT_DOUBLE_EQ(info().widthPoints, 144);
  EXPECT_DOUBLE_EQ(info().heightPoints, 72);
  EXPECT_EQ(info().depth, 8);
  EXPECT_EQ(info().colorMode, kPhotoshopModeRGB);
  EXPECT_EQ(info().channels, 3);
  // The length covers the whole block: 12 bytes of signature, key and size and the 200-byte body,
  // 212 in all.
  EXPECT_EQ(info().layerDataLength, static_cast<int64_t>(layerBlock(kTwoLayers, 2).size()));

  // The reader worked on the PDF document's record.
  const VKImageInfo &imageInfo = opened.document->dataRec->imageInfo;
  EXPECT_EQ(imageInfo.horizontalResolution, 300);
  EXPECT_EQ(imageInfo.verticalResolution, 300);
  EXPECT_EQ(imageInfo.pixelWidth, 600);
  EXPECT_EQ(imageInfo.pixelHeight, 300);
  EXPECT_EQ(imageInfo.channelCount, 3);
  // The reader's own record still has no width, so the values above went to the PDF's record
  // alone.
  EXPECT_EQ(ownRecord_->imageInfo.pixelWidth, 0);

  ASSERT_EQ(layerNames(), (std::vector<std::string>{"Background", "Top layer"}));
  for (size_t index = 0; index < kTwoLayers.size(); ++index) {
    const PhotoshopLayerRec &layer = *info().layers[index];
    const TestLayer &written = kTwoLayers[index];
    SCOPED_TRACE(written.name);
    EXPECT_EQ(layer.top, written.top);
    EXPECT_EQ(layer.left, written.left);
    EXPECT_EQ(layer.bottom, written.bottom);
    EXPECT_EQ(layer.right, written.right);
    ASSERT_EQ(layer.channels.size(), 3u);
    const int64_t pixels = (written.bottom - written.top) * (written.right - written.left);
    for (const PhotoshopChannelInfo &channel : layer.channels)
      EXPECT_EQ(channel.dataLength, 2 + pixels);
    EXPECT_EQ(layer.opacity, 255);
    EXPECT_TRUE(layer.image) << "the channel data make the layer's image";
  }
  const VKPDFPieceInformation &piece = opened.document->context()->pieceInformation;
  // Neither stream is still held by the piece information once the reader has used it.
  EXPECT_FALSE(piece.imageResourcesData);
  EXPECT_FALSE(piece.layerData);
}

TEST_F(PhotoshopPieceData, Cases) {
  // The defaults are what PieceFile gives, so a case names only the values it changes.
  struct Case {
    const char *name;
    PieceFile file;
    std::vector<std::string> layers;
    uint16_t colorMode = kPhotoshopModeRGB;
    uint16_t channels = 3;
    double dpi = 300;
  };
  std::vector<Case> cases;
  {
    Case negative{
        "a count of -3 reads three records", PieceFile(), {"Background", "Top layer", "Third"}};
    std::vector<TestLayer> three = kTwoLayers;
    three.push_back({0, 0, 1, 1, "Third"});
    negative.file.layers = layerBlock(three, -3);
    cases.push_back(negative);
  }
  {
    Case noBlock{"layer data without 8BIM Layr", PieceFile(), {}};
    // Only the key differs: the first 8 bytes are replaced and the size and body stay. No layers
    // are expected, yet the status is still 0.
    noBlock.file.layers = code("8BIM") + code("Lr16") + layerBlock(kTwoLayers, 2).substr(8);
    cases.push_back(noBlock);
  }
  {
    // The channel count follows /Colors, although the layer records still have three channels
    // each.
    Case cmyk{"/Colors 4", PieceFile(), {"Background", "Top layer"}, kPhotoshopModeCMYK, 4};
    cmyk.file.imageDictionary =
        "/ColorSpace /DeviceCMYK /Filter /FlateDecode /DecodeParms << /Colors 4 >>";
    cases.push_back(cmyk);
  }
  {
    Case grey{"/Colors 1", PieceFile(), {"Background", "Top layer"}, kPhotoshopModeGray, 1};
    grey.file.imageDictionary =
        "/ColorSpace /DeviceGray /Filter /FlateDecode /DecodeParms << /Colors 1 >>";
    cases.push_back(grey);
  }
  {
    Case zero{"resolution 0", PieceFile(), {"Background", "Top layer"}};
    zero.file.resources = resolutionResource(0);
    // A resolution of 0 must come out as 72, so the image measures 600 by 300 points.
    zero.dpi = 72;
    cases.push_back(zero);
  }
  {
    // Resources written big-endian are still understood.
    Case big{"big-endian resources", PieceFile(), {"Background", "Top layer"}};
    // 0x03ED is 1005 and 0x96 is 150. The signature reads "8BIM" rather than "MIB8", and that
    // tells the reader the byte order. Brace lists are used because a string literal would end at
    // its first zero.
    big.file.resources = Bytes("8BIM") + Bytes{0x03, '\xED'} + Bytes(2, '\0') + Bytes{0, 0, 0, 16} +
                         Bytes{0, '\x96', 0, 0, 0, 1, 0, 1, 0, '\x96', 0, 0, 0, 1, 0, 1};
    big.dpi = 150;
    cases.push_back(big);
  }
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    TearDown();
    SetUp();
    OpenedDocument opened(pdfText(test.file));
    EXPECT_EQ(gStatus, 0);
    EXPECT_EQ(reader_->dataRec, ownRecord_);
    EXPECT_EQ(layerNames(), test.layers);
    EXPECT_EQ(info().colorMode, test.colorMode);
    EXPECT_EQ(info().channels, test.channels);
    EXPECT_EQ(info().dpi, test.dpi);
    // At 150 pixels per inch this is 600 x 72 / 150 = 288 points.
    EXPECT_DOUBLE_EQ(info().widthPoints, 600 * 72 / test.dpi);
    EXPECT_DOUBLE_EQ(info().heightPoints, 300 * 72 / test.dpi);
  }

  // Piece information of Illustrator is not Photoshop's: nothing runs.
  TearDown();
  SetUp();
  PieceFile illustrator;
  illustrator.application = "Illustrator";
  OpenedDocument opened(pdfText(illustrator));
  EXPECT_EQ(gStatus, -100);
  EXPECT_EQ(info().version, 0);
  EXPECT_EQ(PhotoshopReadPDFPieceData(opened.document->context(), reader_.get()), -1);
  EXPECT_TRUE(info().layers.empty());
}

TEST_F(PhotoshopPieceData, HostilePieceDataEndsCleanly) {
  {
    SCOPED_TRACE("a layer count of 32,767 with 20 bytes of data");
    PieceFile file;
    // Only 10 bytes follow the count, fewer than the 16 of one record's rectangle, so not even a
    // first layer can be read.
    file.layers = code("8BIM") + code("Layr") + le32(32767) + le16(32767) + Bytes(10, '\x01');
    OpenedDocument opened(pdfText(file));
    EXPECT_EQ(gStatus, 0);
    EXPECT_TRUE(info().layers.empty());
    EXPECT_EQ(reader_->dataRec, ownRecord_);
  }
  {
    SCOPED_TRACE("references back to the piece dictionary");
    TearDown();
    SetUp();
    PieceFile file;
    // Object 15 is the private dictionary itself and 8 the one that points to it. Neither is an
    // image or a stream, so the values expected below are those of a document without them.
    file.privateDictionary =
        "<< /CompositeImage 15 0 R /ImageResources 15 0 R /StandardImageFileData 8 0 R >>";
    OpenedDocument opened(pdfText(file));
    EXPECT_EQ(gStatus, 0);
    EXPECT_TRUE(info().layers.empty());
    EXPECT_EQ(info().dpi, 72);
    EXPECT_EQ(info().width, 0u);
    EXPECT_EQ(reader_->dataRec, ownRecord_);
  }
  {
    SCOPED_TRACE("a resource block longer than its stream");
    TearDown();
    SetUp();
    PieceFile file;
    // The block claims about 2 GB but has 16 bytes. It is not used, so the resolution is 72, while
    // the layers, in a stream of their own, are still read.
    file.resources = resolutionResource(300, 0x7FFFFFF0);
    OpenedDocument opened(pdfText(file));
    EXPECT_EQ(gStatus, 0);
    EXPECT_EQ(info().dpi, 72);
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"Background", "Top layer"}));
    EXPECT_EQ(reader_->dataRec, ownRecord_);
  }
  {
    SCOPED_TRACE("a layer record cut short");
    TearDown();
    SetUp();
    PieceFile file;
    // The first record ends at 12 + 2 + 72 = 86 and the cut is at 10 + 72 + 20 = 102, which leaves
    // the second record its 16-byte rectangle and no more.
    const Bytes whole = layerBlock(kTwoLayers, 2);
    // The second record loses its end.
    file.layers = whole.substr(0, 10 + layerRecord(kTwoLayers[0]).size() + 20);
    OpenedDocument opened(pdfText(file));
    EXPECT_EQ(gStatus, 0);
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"Background"}));
  }
}

// The reader the PDF layer runs makes its own Photoshop reader and leaves
// the document's record in place.
TEST(PhotoshopPieceDataEntry, RunsThroughThePDFReader) {
  // This hook's reader is out of the test's reach, so the results are checked through the
  // document's record.
  const VKPDFPhotoshopPieceReader previous =
      VKPDFSetPhotoshopPieceReader(&VKPDFReadPhotoshopPieceData);
  {
    OpenedDocument opened(pdfText(PieceFile()));
    const VKImageInfo &imageInfo = opened.document->dataRec->imageInfo;
    EXPECT_EQ(imageInfo.horizontalResolution, 300);
    EXPECT_EQ(imageInfo.pixelWidth, 600);
    EXPECT_EQ(opened.document->context()->pageCount, 1);
  }
  VKPDFSetPhotoshopPieceReader(previous);
}

}  // namespace
