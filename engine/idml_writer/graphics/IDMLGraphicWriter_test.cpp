/*
 * Tests how placed graphics, their links and their QR codes come out as IDML text. Most tests
 * build a small document with one spread in memory, change a few fields of a picture's record,
 * write it to a captured stream and look for elements and attributes in the result. Extraction
 * tests also look at the files made in a temporary folder. The link tests call the link writer
 * directly on a bare record, without a picture. Attribute lookups answer "?" for an attribute that
 * is not there, which sets it apart from one written empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/export/VKImageFileSession.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/io/VKSpillFile.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKQRCode.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/ScopedEnvironment.h"

namespace fs = std::filesystem;

namespace {

using ardix::testing::attributeAfter;
using ardix::testing::attributeOf;
using ardix::testing::countOf;
using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

constexpr uint32_t kTIFF = 0x54494646;
constexpr uint32_t kPNG = 0x504E4766;

// Makes a real, decodable PNG in which every sample is 200. Only the size tells two of these
// pictures apart, so tests that need distinct pictures ask for different widths and heights.
VKRef<VKData> PNGBytes(int32_t width, int32_t height) {
  ardix::platform::BitmapImage image;
  EXPECT_TRUE(ardix::platform::AllocateImage(&image, width, height));
  for (uint8_t &sample : image.pixels) sample = 200;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &bytes));
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// Stores a double under the id, creating the dictionary if the picture has none yet. The reference
// parameter is needed so that the new dictionary reaches the caller's record.
void setNumber(VKRef<VKBinaryDict> &attributes, int32_t id, double value) {
  if (!attributes) attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeDouble;
  attribute->attributeValue.value.real = value;
  attributes->setObjectForKey(attribute, id, 0, 0);
  // Gives up the reference made by new; from here the dictionary is what keeps the attribute
  // alive.
  attribute->release();
}

// A PDF document's writer with one spread whose frames hold pictures; the
// package folder is a fresh temporary folder.
struct PictureFixture {
  explicit PictureFixture(int32_t target = 0) : subject(target) {
    VKDocumentDataRec *record = subject.record();
    record->documentPreference.PageWidth = 612;
    record->documentPreference.PageHeight = 792;
    VKCreateDefaultObjectStyles(record, 0);
    spread = VKAddSpread(subject.document.get());
    // Extracted pictures go into a subfolder of this folder, which extracted() below also looks
    // in.
    subject.writer->context.outputFolder =
        VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string(), true, false));
  }

  // A frame holding a linked 150 ppi RGB picture drawn at half size.
  VKPageItem *addPicture(uint32_t type, VKRef<VKData> data = {}) {
    // Adds one frame to the spread's first layer and returns a borrowed pointer, which stays good
    // as long as the layer holds the item. Without data the picture has a type and a size but no
    // bytes.
    auto *item = new VKPageItem(subject.record());
    VKPageItemRec &record = item->record;
    VKInitPageItemRecord(subject.record(), &record);
    // Ids follow the number of items already there: the first frame gets 0x300, the next 0x301.
    // The count is read before this item is added, so ids stay unique while nothing is removed.
    record.Self = 0x300 + static_cast<int32_t>(layer()->record.items->count());
    record.classCode = kVKPageItemClassFrame;
    record.itemKind = kVKPageItemFrame;
    record.shapeCode = 5;
    record.geometricBounds = VKRect{0, 0, 72, 72};
    record.itemFlags |= kVKPageItemPictureContainer;
    auto picture = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKPicBoxRec &graphic = picture->record;
    VKInitPicBoxRecord(subject.record(), &graphic);
    // The offset keeps picture ids clear of frame ids: frame 0x300 holds picture 0x1300.
    graphic.Self = record.Self + 0x1000;
    graphic.imageType = type;
    graphic.imageData = data;
    // A 144 point picture scaled by 0.5 covers 72 points, just filling the frame. The same scale
    // turns the 150 ppi below into an effective 300.
    graphic.rectangle = VKRect{0, 0, 144, 144};
    graphic.ItemTransform = VKMatrix{0.5, 0, 0, 0.5, 0, 0};
    graphic.imageInfo.colorMode = 3;
    graphic.imageInfo.channelCount = 3;
    graphic.imageInfo.horizontalResolution = 150;
    graphic.imageInfo.verticalResolution = 150;
    // Every picture has the same name, so a second extraction in one folder has to find a free
    // file name, such as Image03-p02-2.tif.
    graphic.Name = VKRef<VKString>::adopt(new VKString("Image03-p02"));
    graphic.link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
    graphic.link->record.linkKind = kVKLinkKindPicture;
    // The link says TIFF whatever type the picture was given, so a test that expects another
    // format shows that the writer took it from the picture.
    graphic.link->record.fileType = kTIFF;
    // A link id that is not zero is kept by writeLink, so no new object id is drawn for these
    // links.
    graphic.link->record.Self = 0x77;
    record.graphicContent = picture;
    layer()->record.items->addObject(item);
    // The layer's array holds the item now, so the pointer returned below is not the caller's to
    // release.
    item->release();
    return item;
  }

  VKSpreadLayer *layer() {
    return static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
  }

  // Writes one picture alone, without its spread, and returns only the text of this call. The same
  // frame can be written again after a change to its record.
  std::string write(VKPageItem *item) {
    // Set on each call so that the element starts with two tabs, which the element tests compare
    // literally.
    subject.writer->depth = 2;
    subject.writer->graphicWriter->writeGraphicClipAndProfile(&item->record);
    std::string part = subject.output();
    // Without this the next call would return the earlier pictures too, and a search could match
    // one of them.
    subject.stream->captured.clear();
    return part;
  }

  fs::path extracted(const char *name) const { return folder.path() / "Extracted Images" / name; }

  // Members are destroyed in reverse order, so the folder has to stand before the writer that puts
  // files in it; it is then removed last.
  ardix::testing::TemporaryDirectory folder;
  WriterWithStream subject;
  VKSpread *spread;
};

// Goes through the spread writer and not write(), so that the part is a whole spread that can be
// parsed and checked against the schema.
TEST(GraphicElementTest, APDFPictureIsExtractedBesideThePackageAndLinkedToThatFile) {
  PictureFixture fixture;
  VKPageItem *frame = fixture.addPicture(kPNG, PNGBytes(6, 4));
  fixture.subject.writer->spreadWriter->writeSpread(fixture.spread);
  const std::string part = fixture.subject.output();

  // The extracted file is a TIFF although the source bytes are PNG, while LinkResourceFormat below
  // still names the PNG format.
  const fs::path file = fixture.extracted("Image03-p02.tif");
  ASSERT_TRUE(fs::exists(file)) << part;
  EXPECT_EQ(attributeOf(part, "LinkResourceURI"),
            "file:" + std::string(fixture.folder.path().string()) +
                "/Extracted%20Images/Image03-p02.tif");
  EXPECT_EQ(attributeAfter(part, "<Link ", "LinkResourceFormat"),
            "$ID/Portable Network Graphics (PNG)");
  EXPECT_EQ(attributeAfter(part, "<Link ", "StoredState"), "Normal");
  EXPECT_EQ(part.find("<Contents>"), std::string::npos);
  EXPECT_EQ(attributeAfter(part, "<Image ", "Space"), "$ID/#Links_RGB");
  EXPECT_EQ(attributeAfter(part, "<Image ", "ActualPpi"), "150 150");
  // The picture is drawn at half size, so its pixels lie twice as dense: 150 / 0.5 = 300.
  EXPECT_EQ(attributeAfter(part, "<Image ", "EffectivePpi"), "300 300");
  // The bounds are in the picture's own space, before ItemTransform: 144 and not the 72 seen on
  // the page.
  EXPECT_EQ(attributeAfter(part, "<GraphicBounds", "Right"), "144");
  EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "ClippingType"), "None");
  EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "UseHighResolutionImage"), "true");
  EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "Threshold"), "25");
  EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "Tolerance"), "2");
  EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "Index"), "-1");
  xmlDocPtr parsed = parseXML(part);
  ASSERT_NE(parsed, nullptr) << part;
  xmlFreeDoc(parsed);
  // The schema check runs only where the tools for it are present; elsewhere the parse above is
  // the only check of the whole part.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Spreads/Spread.rnc"), "");
  }

  // The graphic keeps its relinked state but not the written URI; a second
  // package gets a file of its own.
  const VKLinkFileInfoRec &link = frame->record.graphicContent->record.link->record;
  // 4 is the state that the writer names Normal. The written URI must not stay in the record, or a
  // later package would point at this package's file.
  EXPECT_EQ(link.StoredState, 4);
  EXPECT_FALSE(link.LinkResourceURI);
  fixture.write(frame);
  EXPECT_TRUE(fs::exists(fixture.extracted("Image03-p02-2.tif")));
}

TEST(GraphicElementTest, APictureThatCannotBeExtractedIsEmbedded) {
  PictureFixture fixture;
  // The bytes begin like a PNG signature and then go wrong, so the type looks right but decoding
  // fails.
  const std::vector<uint8_t> undecodable = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6};
  VKPageItem *frame =
      fixture.addPicture(kPNG, VKRef<VKData>::adopt(new VKData(
                                   undecodable.data(), static_cast<int64_t>(undecodable.size()))));
  const std::string part = fixture.write(frame);
  // The ten source bytes appear in Base64 exactly as they were, which shows that a picture that
  // fails to decode is embedded untouched.
  EXPECT_NE(part.find("<Contents><![CDATA[iVBORwECAwQFBg==]]></Contents>"), std::string::npos)
      << part;
  EXPECT_FALSE(fs::exists(fixture.extracted("Image03-p02.tif")));
  EXPECT_EQ(attributeOf(part, "LinkResourceURI"), "?");

  // A picture whose own file exists is linked to it and not extracted.
  VKPageItem *own = fixture.addPicture(kPNG, PNGBytes(2, 2));
  own->record.graphicContent->record.flags |= 1u << 0;
  // The stored URI has a plain space; the written one has "%20", since writeLink percent-encodes
  // whichever URI it picks.
  own->record.graphicContent->record.link->record.LinkResourceURI =
      VKRef<VKString>::adopt(new VKString("file:/pics/own picture.png"));
  const std::string linked = fixture.write(own);
  EXPECT_EQ(attributeOf(linked, "LinkResourceURI"), "file:/pics/own%20picture.png");
  // fs::is_empty throws if the folder is not there, so this line also relies on a write above
  // having created it, though no file was left inside.
  EXPECT_TRUE(fs::is_empty(fixture.folder.path() / "Extracted Images"));
}

// Writes the same picture three times while the settings add up: first with nothing held back,
// then without profile data, then also without embedded pictures.
TEST(GraphicElementTest, ADamagedSourcesEmbeddedPicturesAreExtractedAndProfilesLeftOut) {
  PictureFixture fixture;
  VKPageItem *frame = fixture.addPicture(kPNG, PNGBytes(2, 2));
  VKPicBoxRec &graphic = frame->record.graphicContent->record;
  graphic.values[4] = 1;  // embedded in the source
  graphic.profile->profileName = VKRef<VKString>::adopt(new VKString("sRGB IEC61966-2.1"));
  const uint8_t profileBytes[] = {1, 2, 3, 4};
  graphic.profile->profileData =
      VKRef<VKData>::adopt(new VKData(profileBytes, sizeof profileBytes));
  // An embedded picture stays in the package, with its profile.
  const std::string kept = fixture.write(frame);
  // Two Contents elements are expected, one for the image bytes and one for the profile bytes.
  EXPECT_EQ(countOf(kept, "<Contents>"), 2u) << kept;

  fixture.subject.record()->suppressProfileEmbedding = 1;
  const std::string withoutProfile = fixture.write(frame);
  // Only the image bytes are left. The profile's name must stay, so that the colour space can
  // still be identified.
  EXPECT_EQ(countOf(withoutProfile, "<Contents>"), 1u) << withoutProfile;
  EXPECT_NE(withoutProfile.find("<Profile type=\"string\">sRGB IEC61966-2.1</Profile>"),
            std::string::npos);

  // Both settings are now on. The decodable picture moves out to a file and the link points there,
  // so no Contents element remains.
  fixture.subject.record()->suppressPictureEmbedding = 1;
  const std::string extracted = fixture.write(frame);
  EXPECT_EQ(countOf(extracted, "<Contents>"), 0u) << extracted;
  const std::string uri = attributeOf(extracted, "LinkResourceURI");
  EXPECT_NE(uri.find("Extracted%20Images/"), std::string::npos) << uri;
}

// The spread part (its folder masked) and the extracted files, by name
// with their bytes, of a spread of pictures: repeated ones, one whose bytes
// wait in a scratch file, one that does not decode. Written with no image
// file session (threads 0) or with a session of that many threads given the
// writer's plan; ahead counts the files its workers made.
struct SpreadOfPictures {
  std::string part;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  int64_t ahead = 0;
};

// Builds the same spread on every call and masks whatever may differ between runs, so that two
// results can be compared with ==. It has seven pictures, of which one cannot be decoded, so six
// files come out.
SpreadOfPictures WriteSpreadOfPictures(int32_t threads) {
  PictureFixture fixture;
  VKRef<VKData> wide = PNGBytes(6, 4);
  VKRef<VKData> tall = PNGBytes(3, 5);
  const std::vector<uint8_t> undecodable = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6};
  fixture.addPicture(kPNG, wide);
  fixture.addPicture(kPNG, tall);
  // The repeats come in two forms: here the very same data object, and next a separate object with
  // equal bytes. Both need a file of their own.
  fixture.addPicture(kPNG, wide);
  fixture.addPicture(kPNG, VKRef<VKData>::adopt(new VKData(wide->bytes(), wide->length())));
  fixture.addPicture(kPNG, VKRef<VKData>::adopt(new VKData(
                               undecodable.data(), static_cast<int64_t>(undecodable.size()))));
  VKRef<VKSpillFile> spill;
  // The third form of repeat has the same bytes as the second picture, but they are readable only
  // through the scratch file.
  VKPageItem *spilled = fixture.addPicture(kPNG, tall);
  // Its bytes wait in the scratch file, as the reader leaves a large picture's.
  VKPicBoxRec &spilledPicture = spilled->record.graphicContent->record;
  EXPECT_TRUE(VKReserveSpilledBytes(&spill, tall->length(), &spilledPicture.spilledImageData));
  EXPECT_TRUE(spill->fill(spilledPicture.spilledImageData.offset, tall->bytes(), tall->length()));
  // Dropping the bytes in memory is what forces the writer to fetch them from the scratch file;
  // otherwise this case would repeat the one above.
  spilledPicture.imageData = VKRef<VKData>();
  fixture.addPicture(kPNG, PNGBytes(2, 2));

  IDMLWriter *writer = fixture.subject.writer.get();
  if (threads > 0) {
    // The order matters: the session must be in the context before planning, and the wait before
    // writing makes the number of files made ahead the same on every run.
    writer->context.imageFiles = std::make_unique<VKImageFileSession>(threads);
    writer->spreadWriter->planImageFiles();
    writer->context.imageFiles->waitForPlannedFiles();
  }
  writer->spreadWriter->writeSpread(fixture.spread);
  SpreadOfPictures written;
  written.part = fixture.subject.output();
  const std::string folder = fixture.folder.path().string();
  // The folder is different for each fixture. The search goes on from the replaced spot, and it
  // ends because an absolute path cannot match inside the mask word.
  for (size_t at = written.part.find(folder); at != std::string::npos;
       at = written.part.find(folder, at)) {
    written.part.replace(at, folder.size(), "FOLDER");
  }
  // The links carry the time they were written, which two writes may not
  // share.
  written.part = std::regex_replace(
      written.part, std::regex("(LinkImport(Modification)?Time)=\"[^\"]*\""), "$1=\"TIME\"");
  // A copy of an earlier file is whole once the session finishes its files.
  if (writer->context.imageFiles) EXPECT_EQ(writer->context.imageFiles->finishFiles(), 0);
  for (const auto &entry : fs::directory_iterator(fixture.folder.path() / "Extracted Images")) {
    std::ifstream stream(entry.path(), std::ios::binary);
    written.files.emplace_back(entry.path().filename().string(),
                               std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), {}));
  }
  // A directory is listed in no set order, so without sorting two equal sets of files could
  // compare as different.
  std::sort(written.files.begin(), written.files.end());
  // The count has to be read while the session is alive; the next line destroys it.
  if (writer->context.imageFiles) written.ahead = writer->context.imageFiles->encodedAheadCount();
  writer->context.imageFiles.reset();
  return written;
}

// Compares the part and the files byte by byte with a plain run, so that using worker threads
// cannot change the output unnoticed.
TEST(GraphicElementTest, ImageFilesMadeAheadAreThoseThePlainWriterMakes) {
  const SpreadOfPictures plain = WriteSpreadOfPictures(0);
  ASSERT_EQ(plain.files.size(), 6u);
  // "-" sorts before ".", so the numbered Image03-p02-2.tif comes ahead of Image03-p02.tif.
  EXPECT_EQ(plain.files[0].first, "Image03-p02-2.tif");
  // The undecodable picture is still embedded; the comparisons below then require the same of the
  // runs with a session.
  EXPECT_NE(plain.part.find("<Contents>"), std::string::npos);
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const SpreadOfPictures written = WriteSpreadOfPictures(threads);
    EXPECT_EQ(written.part, plain.part);
    EXPECT_TRUE(written.files == plain.files);
    // Three distinct pictures decode; with workers all three were made ahead.
    EXPECT_EQ(written.ahead, threads > 1 ? 3 : 0);
  }
}

// Writes one picture for each file type and checks the element's name and the children that go
// with it.
TEST(GraphicElementTest, ChoosesTheElementByFileType) {
  PictureFixture fixture;
  // An empty element name means that nothing at all may be written. The last row repeats a type
  // that gives nothing, and only its flag turns it into an HtmlItem.
  const struct {
    const char *type;
    uint32_t flags;
    const char *element;
  } cases[] = {
      {"TIFF", 0, "Image"},
      {"JPEG", 0, "Image"},
      {"EPSF", 0, "EPS"},
      {"PDF ", 0, "PDF"},
      {"PICT", 0, "PICT"},
      {"WMF\0", 0, "WMF"},
      {"INDD", 0, "ImportedPage"},
      {"MOV\0", 0, "Movie"},
      {"WAV\0", 0, "Sound"},
      {"TGA ", 0, ""},
      {"WMV ", 0, ""},
      {"TGA ", 1u << 18, "HtmlItem"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.element);
    // Packs four characters with the first in the highest byte, so "TIFF" gives 0x54494646, the
    // value of kTIFF. The cast to uint8_t keeps a signed char from spreading its sign into the
    // higher bytes.
    const uint32_t type = (static_cast<uint32_t>(static_cast<uint8_t>(test.type[0])) << 24) |
                          (static_cast<uint32_t>(static_cast<uint8_t>(test.type[1])) << 16) |
                          (static_cast<uint32_t>(static_cast<uint8_t>(test.type[2])) << 8) |
                          static_cast<uint8_t>(test.type[3]);
    VKPageItem *frame = fixture.addPicture(type);
    frame->record.graphicContent->record.flags |= test.flags;
    const std::string part = fixture.write(frame);
    if (test.element[0] == '\0') {
      EXPECT_EQ(part, "");
      continue;
    }
    // The text up to the first space or ">" is the indent and the tag name, so "Image" cannot pass
    // for a longer name that begins the same way.
    EXPECT_EQ(part.substr(0, part.find_first_of(" >")), std::string("\t\t<") + test.element);
    EXPECT_NE(part.find(std::string("\t\t</") + test.element + ">\n"), std::string::npos);
    const bool metafile = std::string(test.element) == "PICT" || std::string(test.element) == "WMF";
    const bool importedPage = std::string(test.element) == "ImportedPage";
    // Both sides are compared as truth values, so the test fails on a missing Profile as well as
    // on an unwanted one. Movies and sounds are expected to have it, like images.
    EXPECT_EQ(part.find("Profile") == std::string::npos,
              metafile || importedPage || test.flags != 0);
    EXPECT_EQ(part.find("<ImageIOPreference") == std::string::npos,
              metafile || importedPage || test.flags != 0);
    const bool pdfAttribute =
        std::string(test.element) == "ImportedPage" || std::string(test.element) == "PDF";
    // The page number is 1 though no page was set on the picture.
    EXPECT_EQ(part.find("<PDFAttribute PageNumber=\"1\"") != std::string::npos, pdfAttribute);
    xmlDocPtr parsed = parseXML(part);
    EXPECT_NE(parsed, nullptr) << part;
    xmlFreeDoc(parsed);
  }
  VKPageItem *empty = fixture.addPicture(kTIFF);
  // A rectangle without width or height leaves nothing to show, so no element is written even
  // though the type is one that would give an Image.
  empty->record.graphicContent->record.rectangle = VKRect{5, 5, 5, 5};
  EXPECT_EQ(fixture.write(empty), "");
}

// Tests two element types, since the attribute must appear both on a plain image and on an
// imported page.
TEST(GraphicElementTest, OverriddenPropertiesAreTheGraphicsOwn) {
  PictureFixture fixture;
  const int32_t codes[] = {5, 1920492};
  for (const uint32_t type : {kTIFF, static_cast<uint32_t>(0x494E4444)}) {  // 'INDD'
    SCOPED_TRACE(type);
    VKPageItem *frame = fixture.addPicture(type);
    const std::string element = type == kTIFF ? "<Image " : "<ImportedPage ";
    // Without data the attribute is still written, but empty; a missing attribute would read "?".
    EXPECT_EQ(attributeAfter(fixture.write(frame), element, "OverriddenPageItemProps"), "");
    // The data holds the raw 32-bit integers, eight bytes here, and the writer prints them as
    // decimal numbers with a space between.
    frame->record.graphicContent->record.OverriddenPageItemProps =
        VKRef<VKData>::adopt(new VKData(codes, static_cast<int64_t>(sizeof codes)));
    EXPECT_EQ(attributeAfter(fixture.write(frame), element, "OverriddenPageItemProps"),
              "5 1920492");
  }
}

// The position is named from fractions of the screen counted from the upper left: x 0.95 with y
// 0.05 gives UpperRight.
TEST(GraphicElementTest, AMoviesFloatingWindowFollowsItsMediaSettings) {
  PictureFixture fixture;
  const uint32_t mov = (uint32_t{'M'} << 24) | (uint32_t{'O'} << 16) | (uint32_t{'V'} << 8);
  // The rows also cover the fallbacks. Without media, or with a size code such as 20, the size is
  // Full; with hasPosition unset the position is Center even at 0.95, 0.95.
  const struct {
    bool media;
    bool hasPosition;
    double x, y;
    int32_t size;
    const char *position;
    const char *windowSize;
  } cases[] = {
      {false, false, 0, 0, 0, "Center", "Full"},
      {true, true, 0.95, 0.05, 9, "UpperRight", "OneFifth"},
      {true, true, 0.05, 0.95, 16, "LowerLeft", "Max"},
      {true, true, 0.5, 0.6, 20, "Center", "Full"},
      {true, false, 0.95, 0.95, 11, "Center", "OneHalf"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(std::string(test.position) + " " + test.windowSize);
    VKPageItem *frame = fixture.addPicture(mov);
    if (test.media) {
      auto media = VKRef<VKMedia>::adopt(new VKMedia());
      media->record.hasPosition = test.hasPosition ? 1 : 0;
      media->record.floatingWindowPosition[0] = test.x;
      media->record.floatingWindowPosition[1] = test.y;
      media->record.floatingWindowSize = test.size;
      frame->record.graphicContent->record.media = media;
    }
    const std::string part = fixture.write(frame);
    // Searching for both attributes as one string also fixes their order and that nothing stands
    // between them.
    EXPECT_NE(part.find(std::string(" FloatingWindowPosition=\"") + test.position +
                        "\" FloatingWindowSize=\"" + test.windowSize + "\""),
              std::string::npos)
        << part;
  }
}

// A stored name can carry its own id before "$$": "3$$Intro" is written with Id 3 and Name Intro,
// overriding the point's stored id of 0.
TEST(GraphicElementTest, AMoviesNavigationPointsFollowItsContents) {
  PictureFixture fixture;
  const uint32_t mov = (uint32_t{'M'} << 24) | (uint32_t{'O'} << 16) | (uint32_t{'V'} << 8);
  VKPageItem *frame = fixture.addPicture(mov);
  auto media = VKRef<VKMedia>::adopt(new VKMedia());
  auto points = VKRef<VKArray>::adopt(new VKArray(4, 1));
  const struct {
    // The numbers in the written Self count only the points that are written: the second entry is
    // dropped, so the third becomes NavigationPoint1.
    const char *name;
    double time;
    int32_t id;
  } stored[] = {{"3$$Intro", 150, 0}, {"Skipped", -1, 1}, {"Chapter$", 0, 7}, {"12$$A&B", 2, 3}};
  for (const auto &entry : stored) {
    auto point = VKRef<VKNavigationPoint>::adopt(new VKNavigationPoint());
    point->record.Name = VKRef<VKString>::adopt(new VKString(entry.name));
    // Times are stored in hundredths of a second, so 150 is written as 1.5 and 2 as 0.02.
    point->record.Time = entry.time;
    point->record.Id = entry.id;
    points->addObject(point.get());
  }
  // The attachment takes a reference of its own, since points still owns one and gives it up at
  // the end of the test.
  media->record.attachment = VKRef<VKObject>::retain(points.get());
  frame->record.graphicContent->record.media = media;
  const std::string part = fixture.write(frame);
  const std::string self = "u" + VKIDMLFormatHex(frame->record.graphicContent->record.Self);
  EXPECT_NE(part.find("<NavigationPoint Self=\"" + self +
                      "NavigationPoint0\" Id=\"3\" Name=\"Intro\" Time=\"1.5\" />"),
            std::string::npos)
      << part;
  // A name without a number before its only "$" keeps the point's own id and
  // its whole name; a point at time -1 is left out and not counted.
  EXPECT_NE(part.find("<NavigationPoint Self=\"" + self +
                      "NavigationPoint1\" Id=\"7\" Name=\"Chapter$\" Time=\"0\" />"),
            std::string::npos);
  EXPECT_NE(part.find("NavigationPoint2\" Id=\"12\" Name=\"A&amp;B\" Time=\"0.02\" />"),
            std::string::npos);
  EXPECT_EQ(part.find("Skipped"), std::string::npos);
  // The points have to be children of the movie, so they must come before its end tag.
  EXPECT_LT(part.find("<NavigationPoint "), part.find("</Movie>"));
  xmlDocPtr parsed = parseXML(part);
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
}

// Gives both pictures the same colour number. Only the grey one may write a fill; the other has
// three channels of its own and also loses its link.
TEST(GraphicElementTest, ColourAndLinkAttributesFollowTheImage) {
  PictureFixture fixture;
  VKPageItem *grey = fixture.addPicture(kTIFF);
  VKPicBoxRec &greyGraphic = grey->record.graphicContent->record;
  greyGraphic.imageInfo.colorMode = 2;
  greyGraphic.imageInfo.bitsPerChannel = 1;
  setNumber(greyGraphic.attributes, 28264, 0x99);
  const std::string greyPart = fixture.write(grey);
  // No tint was set, so a full 100 is expected beside the fill colour.
  EXPECT_EQ(attributeOf(greyPart, "FillTint"), "100");
  EXPECT_NE(attributeOf(greyPart, "FillColor"), "?");
  // A single bit per channel makes it black and white, although the colour mode is the one for
  // greyscale.
  EXPECT_EQ(attributeOf(greyPart, "Space"), "$ID/#Links_BlackandWhite");

  VKPageItem *colour = fixture.addPicture(kTIFF);
  VKPicBoxRec &colourGraphic = colour->record.graphicContent->record;
  setNumber(colourGraphic.attributes, 28264, 0x99);
  // Without a link the resolution and colour space go too, although imageInfo still holds them.
  colourGraphic.link = VKRef<VKLinkFileInfo>();
  const std::string colourPart = fixture.write(colour);
  for (const char *absent :
       {"FillColor", "FillTint", "Space", "ActualPpi", "EffectivePpi", "ImageTypeName"}) {
    EXPECT_EQ(attributeOf(colourPart, absent), "?") << absent;
  }
  EXPECT_EQ(colourPart.find("<Link "), std::string::npos);
}

// Gives the picture a clip outline as a shape and checks where it is written, then checks the
// placement options of a PDF page.
TEST(GraphicElementTest, ClipPathAndPlacementOptionsAreTheGraphicsOwn) {
  PictureFixture fixture;
  VKPageItem *image = fixture.addPicture(kTIFF);
  VKPicBoxRec &graphic = image->record.graphicContent->record;
  auto clip = VKRef<VKShape>::adopt(new VKShape());
  clip->record.paths = VKRef<VKArray>::adopt(new VKArray());
  auto *path = new VKPath();
  // The three coordinate pairs of a point are equal, so the curve handles lie on the anchor and
  // the outline has straight sides.
  const VKPathPoint points[] = {{0, 0, {0, 0}, {0, 0}, {0, 0}},
                                {0, 0, {50, 0}, {50, 0}, {50, 0}},
                                {0, 0, {50, 40}, {50, 40}, {50, 40}}};
  path->record.points = VKRef<VKData>::adopt(new VKData(points, sizeof points));
  clip->record.paths->addObject(path);
  path->release();
  // The clip is retained here because the local reference is released at the end of the test.
  graphic.secondMember = VKRef<VKObject>::retain(clip.get());
  graphic.layerValues[0] = 1;  // apply the Photoshop clipping path
  const std::string part = fixture.write(image);
  const size_t clipAt = part.find("<ClippingPathGeometry>");
  ASSERT_NE(clipAt, std::string::npos) << part;
  EXPECT_LT(clipAt, part.find("<GraphicBounds "));
  EXPECT_NE(part.find("Anchor=\"50 40\"", clipAt), std::string::npos);
  // The outline must appear under the clipping name only. The leading "<" keeps this search from
  // matching inside ClippingPathGeometry.
  EXPECT_EQ(part.find("<PathGeometry>"), std::string::npos);
  EXPECT_EQ(attributeOf(part, "ApplyPhotoshopClippingPath"), "true");

  VKPageItem *pdf = fixture.addPicture(0x50444620);  // 'PDF '
  VKPicBoxRec &page = pdf->record.graphicContent->record;
  page.layerValues[2] = 4;  // CropTrim
  page.layerValues[3] = 1;
  const std::string pdfPart = fixture.write(pdf);
  EXPECT_EQ(attributeOf(pdfPart, "PDFCrop"), "CropTrim");
  EXPECT_EQ(attributeOf(pdfPart, "TransparentBackground"), "true");
  xmlDocPtr parsed = parseXML(part);
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
}

// An InDesign source's clipping settings come across whole; the index is
// the alpha channel's for an alpha-channel clip, else the path's.
TEST(GraphicElementTest, AnInDesignPicturesClippingSettingsAreWritten) {
  PictureFixture fixture;
  // The document type is changed before any picture is added, since the settings below are
  // expected in full for this kind of source.
  fixture.subject.record()->documentType = kVKDocumentTypeInDesign;
  const struct {
    int32_t type;
    const char *name;
    const char *clippingType;
    const char *index;
    const char *pathName;
  } cases[] = {
      {3, "Path 1", "PhotoshopPath", "1", "Path 1"},
      {2, nullptr, "AlphaChannel", "4", ""},
      {3, nullptr, "PhotoshopPath", "1", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.clippingType);
    VKPageItem *image = fixture.addPicture(kTIFF);
    // The numbers differ from those the first test expects by default, 25 and 2, so a writer that
    // ignored this record would fail.
    VKPicBoxFittingRecord &clip = image->record.graphicContent->record.fitting.get();
    clip.values[0] = c.type;
    clip.values[1] = 1;
    clip.flags = 0x1 | 0x8;
    clip.code = 40;
    clip.factors[0] = 1.5;
    // The two ids differ on purpose: a result of 1 or 4 tells which of them was used for the
    // index.
    clip.ids[0] = 1;
    clip.ids[1] = 4;
    // The rows without a name expect an empty AppliedPathName and not a missing one.
    if (c.name) clip.name = VKRef<VKString>::adopt(new VKString(c.name));
    const std::string part = fixture.write(image);
    EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "ClippingType"), c.clippingType);
    EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "InvertPath"), "true");
    EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "Threshold"), "40");
    EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "Tolerance"), "1.5");
    EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "Index"), c.index);
    EXPECT_EQ(attributeAfter(part, "<ClippingPathSettings", "AppliedPathName"), c.pathName);
  }
}

// Each row sets the image facts alone and expects one colour space name, so the table shows which
// fact wins when several apply.
TEST(GraphicElementTest, LinkColourNamesFollowTheImagesColourMode) {
  // A depth of one bit beats the duotone flag, and the count of colour channels leaves out alpha:
  // 2 channels less 1 alpha is one, which in mode 3 reads as indexed.
  const struct {
    int32_t mode;
    int32_t bits;
    int32_t channels;
    int32_t extra;
    uint32_t flags;
    const char *space;
  } cases[] = {
      {2, 8, 1, 0, 0, "$ID/#Links_Grayscale"},
      {2, 8, 1, 0, kVKImageInfoDuotone, "$ID/kLinksPanelDuotone"},
      {2, 1, 1, 0, kVKImageInfoDuotone, "$ID/#Links_BlackandWhite"},
      {3, 8, 3, 0, 0, "$ID/#Links_RGB"},
      {3, 8, 2, 1, 0, "$ID/#Links_Indexed RGB"},    // one colour channel beside alpha
      {255, 8, 3, 0, 0, "$ID/#Links_Indexed RGB"},  // a palette
      {3, 8, 3, 0, kVKImageInfoSpotChannels, "$ID/kLinksPanelRGBWithSpot"},
      {311, 8, 3, 0, 0, "$ID/#Links_LAB"},
      {4, 8, 4, 0, 0, "$ID/#Links_CMYK"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.space);
    PictureFixture fixture;
    VKPageItem *frame = fixture.addPicture(kTIFF);
    VKImageInfo &info = frame->record.graphicContent->record.imageInfo;
    info.colorMode = test.mode;
    info.bitsPerChannel = test.bits;
    info.channelCount = test.channels;
    info.hasAlpha = test.extra;
    info.flags = test.flags;
    EXPECT_EQ(attributeOf(fixture.write(frame), "Space"), test.space);
  }
}

// Writes a bare link for three target versions and checks the defaults and the place of
// RenditionData.
TEST(LinkTest, WritesDefaultsSizesAndRenditionByVersion) {
  const struct {
    int32_t target;
    const char *before;  // the attribute RenditionData follows; "" when absent
  } cases[] = {{3072, ""}, {3328, "AssetID"}, {3344, "LinkResourceSize"}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.target);
    WriterWithStream subject(test.target);
    auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
    // A size is needed so that LinkResourceSize exists for the last row, where RenditionData must
    // follow it.
    link->record.LinkResourceSize = VKRef<VKString>::adopt(new VKString("1~0"));
    subject.writer->graphicWriter->writeLink(link.get(), nullptr, nullptr, nullptr);
    const std::string part = subject.output();
    // The record began without an id, so writing must have given it one and stored it.
    EXPECT_NE(link->record.Self, 0);
    EXPECT_EQ(attributeOf(part, "LinkClassID"), "35906");
    EXPECT_EQ(attributeOf(part, "LinkClientID"), "257");
    EXPECT_EQ(attributeOf(part, "LinkResourceSize"), "1~0");
    EXPECT_EQ(attributeOf(part, "LinkResourceFormat"), "$ID/TIFF");
    // With no replacement path, no stored URI and no picture there is nothing to point at, so the
    // attribute is missing.
    EXPECT_EQ(attributeOf(part, "LinkResourceURI"), "?");
    const size_t rendition = part.find(" RenditionData=\"Actual\"");
    if (test.before[0] == '\0') {
      EXPECT_EQ(rendition, std::string::npos);
    } else {
      const size_t before = part.find(std::string(" ") + test.before + "=\"");
      ASSERT_NE(rendition, std::string::npos);
      // The inner find gets the opening quote of the earlier attribute and the outer one its
      // closing quote. One place further must be the space that begins RenditionData, so nothing
      // can stand between the two.
      EXPECT_EQ(part.find('"', part.find('"', before) + 1) + 1, rendition) << part;
    }
  }
}

// A size known only as a number is written in the package form; a size
// text read from a package is written as it stands.
TEST(LinkTest, SizesWithoutTextTakeThePackageForm) {
  // The fourth row gives a number and a text that disagree, 0x6bfc against 0x2e915, to show that
  // the text wins.
  const struct {
    uint64_t size;
    const char *text;
    const char *written;  // "" for no attribute
  } cases[] = {{uint64_t{1} << 32, nullptr, "1~0"},
               {27644, nullptr, "0~6bfc"},
               {0x1234567890ull, nullptr, "12~34567890"},
               {27644, "0~2e915", "0~2e915"},
               {0, nullptr, ""}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.written);
    WriterWithStream subject;
    auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
    link->record.resourceSize = test.size;
    if (test.text != nullptr)
      link->record.LinkResourceSize = VKRef<VKString>::adopt(new VKString(test.text));
    subject.writer->graphicWriter->writeLink(link.get(), nullptr, nullptr, nullptr);
    const std::string part = subject.output();
    if (test.written[0] == '\0') {
      // The bare name is searched, so an attribute written with an empty value would fail as well.
      EXPECT_EQ(part.find("LinkResourceSize"), std::string::npos);
    } else {
      EXPECT_EQ(attributeOf(part, "LinkResourceSize"), test.written);
    }
  }
}

// Each link's dates are those of its own file time, whatever the links
// written before it: in the same second, a later one, an earlier one.
TEST(LinkTest, DatesFollowEachLinksFileTime) {
  WriterWithStream subject;
  const uint64_t second = kVKFileTimeTicksPerSecond;
  // File times count from 1601, so the Unix time is shifted by the seconds between the two
  // starting points and then turned into ticks.
  const uint64_t base = (uint64_t{1700000000} + kVKSecondsFrom1601To1970) * second;
  // The order exercises the kept text: half a second later shares its second, one tick earlier
  // falls into the second before, and the return to base at the end must not pick up the text of
  // the later day.
  for (const uint64_t fileTime : {base, base + second / 2, base + second, base + 3 * second / 2,
                                  base - 1, base + 86400 * second, base}) {
    SCOPED_TRACE(fileTime);
    auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
    link->record.times[kVKLinkModificationTime] = static_cast<int64_t>(fileTime);
    // The stream is not cleared between links in this test, so the length so far marks where the
    // next link begins.
    const size_t start = subject.output().size();
    subject.writer->graphicWriter->writeLink(link.get(), nullptr, nullptr, nullptr);
    const std::string part = subject.output().substr(start);
    VKRef<VKString> expected = VKRef<VKString>::adopt(VKFormatFileTime(fileTime, nullptr));
    ASSERT_TRUE(expected);
    EXPECT_EQ(attributeOf(part, "LinkImportModificationTime"), expected->cString());
    // The import time is not stored here and its value is not known to the test, so only the
    // length is compared, as a check that it has the same format.
    EXPECT_EQ(attributeOf(part, "LinkImportTime").size(), std::string(expected->cString()).size());
  }
}

// Writes the same picture first with an unknown kind of code and then with a vCard, so the first
// result cannot come from a missing code object.
TEST(QRCodeTest, WritesKnownKindsOnly) {
  PictureFixture fixture(2304);
  VKPageItem *frame = fixture.addPicture(kTIFF);
  VKPicBoxRec &graphic = frame->record.graphicContent->record;
  graphic.qrCode = VKRef<VKQRCode>::adopt(new VKQRCode());
  // A number that matches no known kind; the picture is still written, only without a QR code
  // element.
  graphic.qrCode->record.type = 26192;
  EXPECT_EQ(fixture.write(frame).find("QRCode"), std::string::npos);

  graphic.qrCode->record.type = kVKQRCodeVCard;
  graphic.qrCode->record.Self = 0x51;
  graphic.qrCode->record.City = VKRef<VKString>::adopt(new VKString("Ghent & Bruges"));
  const std::string part = fixture.write(frame);
  // An absent AdrState is left out, while an absent FirstName is written empty, as the next checks
  // show.
  EXPECT_EQ(attributeOf(part, "AdrState"), "?");
  EXPECT_EQ(attributeOf(part, "City"), "Ghent &amp; Bruges");
  EXPECT_EQ(attributeOf(part, "FirstName"), "");
  // No swatch was set on the code, yet the property must be there.
  EXPECT_NE(part.find("<QrCodeSwatch type=\"string\">"), std::string::npos);
  EXPECT_EQ(part.find("<ImageIOPreference"), std::string::npos);
  xmlDocPtr parsed = parseXML(part);
  EXPECT_NE(parsed, nullptr) << part;
  xmlFreeDoc(parsed);
}

}  // namespace
