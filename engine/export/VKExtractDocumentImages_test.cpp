/*
 * Exercises image extraction end to end on small generated pictures: the input is made in memory,
 * written through the extraction calls into a scratch folder, then read back and compared by name,
 * bytes or header values. The fixture gives a test its own empty folder and restarts the running
 * number, so expected names such as "Image01.jpg" do not depend on the tests before it. Its helper
 * covers the plain call in named-folder mode; tests of sessions, of other folder flags or of the
 * direct writer make their calls themselves. The later parts put files and symbolic links in the
 * way, between two extractions or from a second thread during a write, and check that the foreign
 * item is left as it was.
 */
#include "engine/export/VKExtractDocumentImages.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/export/VKImageFileSession.h"
#include "engine/export/VKImageFileWriters.h"
#include "engine/export/VKImageHeaderInfo.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/EngineData.h"

namespace fs = std::filesystem;
using ardix::platform::BitmapImage;
using ardix::testing::DataOf;
using ardix::testing::FileBytes;

namespace {

// Makes an opaque picture with four bytes to a pixel, the first growing with x and the second with
// y. The values wrap at 256, so column 16 starts again at 0 and the 700-pixel picture repeats its
// pattern. Failures are reported with EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
BitmapImage GradientImage(int32_t width, int32_t height) {
  BitmapImage image;
  EXPECT_TRUE(ardix::platform::AllocateImage(&image, width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *pixel = image.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 16);
      pixel[1] = static_cast<uint8_t>(y * 16);
      pixel[2] = 128;
      pixel[3] = 255;
    }
  }
  return image;
}

// Pictures of different sizes encode to different bytes, which lets the tests tell by content
// alone which input a file came from.
VKRef<VKData> GradientPNG(int32_t width, int32_t height) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodePNG(GradientImage(width, height), std::nullopt, &bytes));
  return DataOf(bytes);
}

// The resolution of 150 is written into the file so that the TIFF conversion test can read the
// same value back afterwards.
VKRef<VKData> GradientTIFF(int32_t width, int32_t height) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodeTIFF(GradientImage(width, height), false,
                                          ardix::platform::ImageResolution{150, 150}, &bytes));
  return DataOf(bytes);
}

// JPEG loses detail, so tests using this compare the file's bytes with the encoded data and not
// with the gradient's pixels.
VKRef<VKData> GradientJPEG(int32_t width, int32_t height) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodeJPEG(GradientImage(width, height), 90, std::nullopt, &bytes));
  return DataOf(bytes);
}

// Copies the data into a vector so that it compares with == against what FileBytes reads from
// disk.
std::vector<uint8_t> BytesOf(const VKData *data) {
  return {data->bytes(), data->bytes() + data->length()};
}

// Holds the scratch folder and the status of the last extraction. A test that calls the library
// directly with its own destination still works below folder_, so that its files go when the test
// ends.
class ExtractDocumentImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name are both part of the folder name, so test processes
    // running side by side do not empty each other's folders.
    folder_ = fs::temp_directory_path() /
              ("ardix-extract-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that crashed skips TearDown, and its process number may come round again. Files left
    // from it would push new names on to "-2" and break the expected paths.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The running number belongs to the thread, not to the fixture, so without this a test would
    // go on counting from wherever an earlier one on the same thread stopped.
    VKResetExtractedImageCounter();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Extracts in named-folder mode into "Extracted Images"; the written path
  // or "" on failure, the status in status_.
  fs::path extract(const char *name, VKData *data, uint32_t target, VKLinkFileInfo *link = nullptr,
                   bool placeholder = false) {
    VKRef<VKFilePath> destination =
        VKRef<VKFilePath>::adopt(new VKFilePath(folder_.string(), true, false));
    VKRef<VKString> text;
    // A null name leaves text empty and reaches the library as a null pointer, while "" arrives as
    // a real but empty string. Both cases are tested.
    if (name != nullptr) text = VKRef<VKString>::adopt(new VKString(name));
    VKUniStr1024 reported;
    VKUniStrClear(&reported);
    // The fixed arguments are reserved 0, then named-folder mode and the extracted flag set, and
    // formatKept clear, so a non-zero target does convert unless the data or the link rules it
    // out.
    status_ = VKExtractDocumentImages(text.get(), link, data, destination.get(), &reported, target,
                                      0, true, true, false, placeholder);
    char utf8[kVKCStringBufferSize];
    VKUniStrToUTF8(&reported, utf8);
    // A failure gives an empty path, which cannot equal a path from extracted(), so a comparison
    // with an expected file also catches a bad status.
    return status_ == 0 ? fs::path(utf8) : fs::path();
  }

  // Only builds the path that is expected; whether the file is there has to be checked separately.
  fs::path extracted(const char *name) const { return folder_ / "Extracted Images" / name; }

  fs::path folder_;
  // Overwritten by each call of extract, so it has to be checked before the next one.
  int32_t status_ = 0;
};

TEST(RecognizeImageDataTest, FirstBytesGiveFormatAndExtension) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t type;
    const char *extension;
  };
  // The third row has the little-endian mark "II" with 42 stored in big-endian order, so it is not
  // a TIFF. The three-byte row begins like a JPEG but is one byte short of the four that
  // recognition needs.
  const Case cases[] = {
      {{'M', 'M', 0, 42}, kVKImageTypeTIFF, ".tif"},
      {{'I', 'I', 42, 0}, kVKImageTypeTIFF, ".tif"},
      {{'I', 'I', 0, 42}, 0, nullptr},
      {{0xFF, 0xD8, 0xFF, 0xE0}, kVKImageTypeJPEG, ".jpg"},
      {{0x89, 'P', 'N', 'G'}, kVKImageTypePNG, ".png"},
      {{'G', 'I', 'F', '8'}, kVKImageTypeGIF, ".gif"},
      {{'B', 'M', 0x36, 0x10}, kVKImageTypeBMP, ".bmp"},
      {{'%', 'P', 'D', 'F'}, kVKImageTypePDF, ".pdf"},
      {{'%', '!', 'P', 'S'}, kVKImageTypeEPS, ".eps"},
      {{0xC5, 0xD0, 0xD3, 0xC6}, kVKImageTypeEPS, ".eps"},
      {{'8', 'B', 'P', 'S'}, kVKImageTypePhotoshop, ".psd"},
      {{0, 0, 0, 0}, kVKImageTypePICT, ".pct"},
      {{0x0A, 0x05, 0x01, 0x08}, kVKImageTypePCX, ".pcx"},
      {{0xFF, 0xD8, 0xFF}, 0, nullptr},
      // Windows metafiles: placeable, bare (disk, 9 words, version 3) and
      // enhanced (" EMF" at offset 40).
      {{0xD7, 0xCD, 0xC6, 0x9A}, kVKImageTypeWMF, ".wmf"},
      {{2, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kVKImageTypeWMF, ".wmf"},
      {[] {
         // The " EMF" mark fills offsets 40 to 43, which is why 44 bytes are needed to tell this
         // kind. The buffer of 88 bytes is well past that.
         std::vector<uint8_t> emf(88, 0);
         emf[0] = 1;
         emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
         return emf;
       }(),
       kVKImageTypeEMF, ".emf"},
  };
  for (const Case &test : cases) {
    VKRef<VKData> data = DataOf(test.bytes);
    const VKRecognizedImageFormat format = VKRecognizeImageData(data.get());
    // The unary plus turns the byte into an int, so the message shows a number and not a raw
    // character.
    EXPECT_EQ(format.type, test.type) << test.bytes.size() << " bytes, first " << +test.bytes[0];
    // EXPECT_STREQ accepts two null pointers as equal, which the rows without a known format rely
    // on.
    EXPECT_STREQ(format.extension, test.extension);
  }
  EXPECT_EQ(VKRecognizeImageData(nullptr).type, 0u);
}

// A null name and an empty one draw from the same running number, so the second call gives 02 and
// not 01 again. The extension comes from the data, as no target is asked for.
TEST_F(ExtractDocumentImagesTest, UnnamedImagesAreNumberedInTheExtractedImagesFolder) {
  VKRef<VKData> jpeg = GradientJPEG(4, 3);
  EXPECT_EQ(extract(nullptr, jpeg.get(), 0), extracted("Image01.jpg"));
  EXPECT_EQ(extract("", jpeg.get(), 0), extracted("Image02.jpg"));
  EXPECT_EQ(FileBytes(extracted("Image01.jpg")), BytesOf(jpeg.get()));
}

TEST_F(ExtractDocumentImagesTest, NamesKeepTheirLastComponentAndGetTheFormatsExtension) {
  VKRef<VKData> png = GradientPNG(5, 4);
  struct Case {
    const char *name;
    const char *file;
  };
  // Colons, slashes and backslashes all end a path component, and the dot in the folder "chart.v2"
  // is not taken for an extension. "../.." leaves no usable name and falls back to the running
  // number. "scan.PCT" comes out with ".tif" while its bytes stay those of the PNG. The files must
  // differ in name, since a repeated one would get "-2".
  const Case cases[] = {
      {"file:/Volumes/Work/pics/logo", "logo.png"},
      {"FILE:/x/chart.v2/plot", "plot.png"},
      {"scan.PCT", "scan.tif"},
      {"Macintosh HD:pics:photo.png", "photo.png"},
      {"C:\\pics\\win", "win.png"},
      {"../..", "Image01.png"},
      {"a\tb", "a_b.png"},
  };
  for (const Case &test : cases) {
    EXPECT_EQ(extract(test.name, png.get(), 0), extracted(test.file)) << test.name;
    EXPECT_EQ(FileBytes(extracted(test.file)), BytesOf(png.get())) << test.name;
  }
  // Nothing was written outside the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ExtractDocumentImagesTest, ConvertsToTheTargetFormatButKeepsPDFData) {
  VKRef<VKData> png = GradientPNG(6, 2);
  const fs::path jpeg = extract("logo.png", png.get(), kVKImageTypeJPEG);
  ASSERT_EQ(jpeg, extracted("logo.jpg"));
  // The new extension alone would not show a conversion, so the file is read back and judged by
  // its own signature and by the size in its header.
  VKRef<VKData> written = DataOf(FileBytes(jpeg));
  EXPECT_EQ(VKRecognizeImageData(written.get()).type, kVKImageTypeJPEG);
  VKImageInfo info;
  ASSERT_TRUE(VKReadRasterHeaderInfo(written.get(), &info, kVKImageTypeJPEG));
  EXPECT_EQ(info.pixelWidth, 6);
  EXPECT_EQ(info.pixelHeight, 2);

  const fs::path psd = extract("logo.png", png.get(), kVKImageTypePhotoshop);
  ASSERT_EQ(psd, extracted("logo.psd"));
  // The temporary reference from DataOf lives until the end of the whole statement, so the pointer
  // taken from it is still valid during the call.
  EXPECT_EQ(VKRecognizeImageData(DataOf(FileBytes(psd)).get()).type, kVKImageTypePhotoshop);

  // Nine bytes are no complete PDF. They are enough because PDF data is recognised by its first
  // four bytes and then written out without being decoded.
  const std::vector<uint8_t> pdfBytes = {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'};
  VKRef<VKData> pdf = DataOf(pdfBytes);
  // PNG is asked for, but PDF data overrides the target, and the extension follows the format
  // really written.
  EXPECT_EQ(extract("page", pdf.get(), kVKImageTypePNG), extracted("page.pdf"));
  EXPECT_EQ(FileBytes(extracted("page.pdf")), pdfBytes);
}

TEST_F(ExtractDocumentImagesTest, MetafilesKeepTheirBytesUnderTheirOwnExtension) {
  // A placeable WMF header and an end record.
  const std::vector<uint8_t> wmfBytes = {
      0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 72, 0, 0, 0, 0, 0, 0, 0,
      2,    0,    9,    0,    0, 3, 0, 0, 0, 0, 0,   0, 0,   0, 0,  0, 3, 0, 0, 0, 0, 0};
  VKRef<VKData> wmf = DataOf(wmfBytes);
  // Asked for as its link's file type (as a package's graphic is) or
  // without a target, a metafile is written as it is, named for its kind.
  EXPECT_EQ(extract("Image_1.wmf", wmf.get(), kVKImageTypeWMF), extracted("Image_1.wmf"));
  EXPECT_EQ(FileBytes(extracted("Image_1.wmf")), wmfBytes);
  // Still number 01, although a file was extracted before it: an image with a name does not use up
  // a running number.
  EXPECT_EQ(extract(nullptr, wmf.get(), 0), extracted("Image01.wmf"));
  // With a metafile target the extension follows the request and not the data, so WMF bytes land
  // in a file named ".emf", unchanged.
  EXPECT_EQ(extract("drawing", wmf.get(), kVKImageTypeEMF), extracted("drawing.emf"));
  EXPECT_EQ(FileBytes(extracted("drawing.emf")), wmfBytes);
}

TEST_F(ExtractDocumentImagesTest, EmbeddedLinksKeepTheirFormatAndBecomeNormal) {
  VKRef<VKData> png = GradientPNG(3, 3);
  VKRef<VKLinkFileInfo> link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  link->record.StoredState = kVKStoredStateEmbedded;
  // TIFF is asked for, yet the embedded state turns the target off and the PNG data decides the
  // extension. That state must be read before it is set to Normal, or the picture would be
  // converted.
  EXPECT_EQ(extract("inside", png.get(), kVKImageTypeTIFF, link.get()), extracted("inside.png"));
  EXPECT_EQ(link->record.StoredState, kVKStoredStateNormal);
}

TEST_F(ExtractDocumentImagesTest, ImagesSharingANameNeverOverwriteEachOther) {
  VKRef<VKData> first = GradientPNG(3, 3);
  VKRef<VKData> second = GradientPNG(7, 7);
  EXPECT_EQ(extract("/a/logo.png", first.get(), 0), extracted("logo.png"));
  EXPECT_EQ(extract("/b/logo.png", second.get(), 0), extracted("logo-2.png"));
  // The name is compared after its extension is added, so a bare "logo" meets the same files as
  // "/a/logo.png" and moves on to "-3".
  EXPECT_EQ(extract("logo", second.get(), 0), extracted("logo-3.png"));
  EXPECT_EQ(FileBytes(extracted("logo.png")), BytesOf(first.get()));
  EXPECT_EQ(FileBytes(extracted("logo-2.png")), BytesOf(second.get()));
  // A symbolic link that leads nowhere holds its name too: the file it
  // names is not made.
  fs::create_symlink(folder_ / "outside.png", extracted("logo-4.png"));
  // A check that follows links would call "logo-4.png" free, because its target does not exist.
  // The expected "-5" shows that the link itself counts as an item holding the name.
  EXPECT_EQ(extract("logo", first.get(), 0), extracted("logo-5.png"));
  // Numbering looks at the whole file name with its extension, so the PNG files above do not
  // matter and "logo.tif" is free without a suffix.
  EXPECT_EQ(extract("logo", first.get(), kVKImageTypeTIFF), extracted("logo.tif"));
  fs::create_symlink(folder_ / "outside.tif", extracted("logo-2.tif"));
  EXPECT_EQ(extract("logo", first.get(), kVKImageTypeTIFF), extracted("logo-3.tif"));
  EXPECT_FALSE(fs::exists(folder_ / "outside.png"));
  EXPECT_FALSE(fs::exists(folder_ / "outside.tif"));
}

// A session remembers the folders and files it made and asks the file
// system only about the rest: the names must come out as the plain search
// gives them, around files that were there before, and a folder taken away
// under the session is made again.
TEST_F(ExtractDocumentImagesTest, ASessionNamesFilesAsTheSearchWouldAroundEarlierFiles) {
  VKImageFileSession session(1);
  // Gives back the bare file name, or "" on failure with the code in status_. The same name
  // "/a/logo.png" is used for every call, so each result depends only on what the folder and the
  // session already hold.
  auto extractInto = [&](const fs::path &destination, VKData *data) {
    VKRef<VKFilePath> folder =
        VKRef<VKFilePath>::adopt(new VKFilePath(destination.string(), true, false));
    VKImageInput input(data, nullptr);
    VKUniStr1024 reported;
    VKUniStrClear(&reported);
    const VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("/a/logo.png"));
    status_ = VKExtractDocumentImages(name.get(), nullptr, &input, folder.get(), &reported, 0, true,
                                      true, false, false, &session);
    char utf8[kVKCStringBufferSize];
    VKUniStrToUTF8(&reported, utf8);
    return status_ == 0 ? fs::path(utf8).filename().string() : std::string();
  };
  std::vector<VKRef<VKData>> images;
  // Sizes 2 to 8 give seven pictures with different bytes, so a file's content proves which call
  // wrote it.
  for (int32_t size = 2; size < 9; ++size) images.push_back(GradientPNG(size, size));

  // A folder the session makes.
  EXPECT_EQ(extractInto(folder_, images[0].get()), "logo.png");
  EXPECT_EQ(extractInto(folder_, images[1].get()), "logo-2.png");
  EXPECT_EQ(extractInto(folder_, images[2].get()), "logo-3.png");
  EXPECT_EQ(FileBytes(extracted("logo-2.png")), BytesOf(images[1].get()));

  // A folder holding files of an earlier run: they are passed by, never
  // replaced.
  const fs::path earlier = folder_ / "earlier";
  fs::create_directories(earlier / "Extracted Images");
  const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
  for (const char *name : {"logo.png", "logo-3.png"}) {
    std::ofstream(earlier / "Extracted Images" / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(kept.data()), kept.size());
  }
  // The search takes the first gap and not the number after the highest: with "logo.png" and
  // "logo-3.png" there, the first picture gets "-2" and the next one skips 3 and gets "-4".
  EXPECT_EQ(extractInto(earlier, images[3].get()), "logo-2.png");
  EXPECT_EQ(extractInto(earlier, images[4].get()), "logo-4.png");
  EXPECT_EQ(FileBytes(earlier / "Extracted Images" / "logo.png"), kept);
  EXPECT_EQ(FileBytes(earlier / "Extracted Images" / "logo-3.png"), kept);
  // A folder of many earlier files, read whole once several names are
  // found taken; a file another program puts there after that is passed
  // by too.
  const fs::path many = folder_ / "many";
  fs::create_directories(many / "Extracted Images");
  // Number 7 is left out on purpose. The first picture must fill that gap, and the second must
  // then step over 8, which was there from the start, and 9, which is added in between.
  for (const char *name : {"logo.png", "logo-2.png", "logo-3.png", "logo-4.png", "logo-5.png",
                           "logo-6.png", "logo-8.png"}) {
    std::ofstream(many / "Extracted Images" / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(kept.data()), kept.size());
  }
  EXPECT_EQ(extractInto(many, images[3].get()), "logo-7.png");
  // Written after the session has already worked in this folder, so what it remembers of the
  // folder cannot include this file.
  std::ofstream(many / "Extracted Images" / "logo-9.png", std::ios::binary)
      .write(reinterpret_cast<const char *>(kept.data()), kept.size());
  EXPECT_EQ(extractInto(many, images[4].get()), "logo-10.png");
  EXPECT_EQ(extractInto(many, images[6].get()), "logo-11.png");
  EXPECT_EQ(FileBytes(many / "Extracted Images" / "logo-9.png"), kept);
  EXPECT_EQ(FileBytes(many / "Extracted Images" / "logo-10.png"), BytesOf(images[4].get()));

  // The folder goes while the session writes: the picture that finds it
  // gone fails, and the next one makes it again.
  fs::remove_all(folder_ / "Extracted Images");
  // The session still counts the folder as made and does not make it for this call, so the write
  // fails. That failure is what lets the next call make the folder again.
  EXPECT_EQ(extractInto(folder_, images[5].get()), "");
  EXPECT_NE(status_, 0);
  // The numbering starts over at the plain name, so the names remembered for the lost folder must
  // be dropped together with it.
  EXPECT_EQ(extractInto(folder_, images[5].get()), "logo.png");
  EXPECT_EQ(FileBytes(extracted("logo.png")), BytesOf(images[5].get()));
}

// A name the session thinks free (its own folder, no file of its own
// there) can still be taken by another program before the picture is
// written: the item there is left as it was, symbolic links included, and
// the picture goes to the next name, which is the name reported for the
// link. Each way the session makes a file is tried.
TEST_F(ExtractDocumentImagesTest, ANameTakenMeanwhileIsPassedByOnEveryWriteRoute) {
  struct Route {
    const char *name;
    uint32_t target;
    bool sameInputTwice;  // the second file is copied from the first
    bool planned;         // the files are made ahead by workers
  };
  const Route routes[] = {
      {"kept as it is", 0, false, false},
      {"encoded", kVKImageTypeTIFF, false, false},
      {"copied", kVKImageTypeTIFF, true, false},
      {"made ahead", kVKImageTypeTIFF, false, true},
  };
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  // Two kinds of obstacle times four routes give eight runs. An ordinary file shows that nothing
  // is replaced, a dangling link that nothing is written through it.
  for (const bool asLink : {false, true}) {
    for (const Route &route : routes) {
      SCOPED_TRACE(std::string(route.name) + (asLink ? ", dangling link" : ", file"));
      // Each run has a folder of its own, so names and files from one route cannot shift the
      // numbering of the next.
      const fs::path destination = folder_ / route.name / (asLink ? "link" : "file");
      const fs::path scratch = destination / "scratch";
      fs::create_directories(scratch);
      const fs::path outside = destination / "outside.bin";
      std::vector<VKRef<VKData>> images = {GradientPNG(5, 4), GradientPNG(6, 3)};
      // Both entries now refer to the same data object, so the second extraction has equal input
      // and can be served by copying the first file.
      if (route.sameInputTwice) images[1] = images[0];
      std::vector<VKImageSource> sources;
      for (const auto &image : images) sources.push_back({image, {}});

      VKImageFileSession session(route.planned ? 2 : 1);
      if (route.planned) {
        std::vector<VKPlannedImage> plan;
        for (const auto &source : sources) plan.push_back({source, route.target, scratch.string()});
        session.planImages(std::move(plan));
        // Waiting until the planned files are finished makes the count checked at the end certain;
        // otherwise it could depend on how far the workers had got.
        session.waitForPlannedFiles();
      }
      auto extractInto = [&](size_t index) {
        VKRef<VKFilePath> folder =
            VKRef<VKFilePath>::adopt(new VKFilePath(destination.string(), true, false));
        // The input is given the address of an element of sources, so that vector must not grow
        // once extraction starts. It is filled completely before this point.
        VKImageInput input(images[index].get(), &sources[index]);
        VKUniStr1024 reported;
        VKUniStrClear(&reported);
        const VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("/a/logo.png"));
        EXPECT_EQ(VKExtractDocumentImages(name.get(), nullptr, &input, folder.get(), &reported,
                                          route.target, true, true, false, false, &session),
                  0);
        char utf8[kVKCStringBufferSize];
        VKUniStrToUTF8(&reported, utf8);
        return fs::path(utf8);
      };
      const fs::path first = extractInto(0);
      ASSERT_FALSE(first.empty());
      const std::string stem = first.stem().string();
      const std::string extension = first.extension().string();
      // Built from the reported path of the first file, so it fits both extensions: "logo.png"
      // leads to "logo-2.png" and "logo.tif" to "logo-2.tif".
      const fs::path taken = first.parent_path() / (stem + "-2" + extension);
      if (asLink) {
        // The obstacle has to appear between the two extractions. Before the first, the session
        // could find it in its search; here it has already made the folder and believes that "-2"
        // is free.
        fs::create_symlink(outside, taken);
      } else {
        std::ofstream(taken, std::ios::binary)
            .write(reinterpret_cast<const char *>(theirs.data()), theirs.size());
      }
      const fs::path second = extractInto(1);
      EXPECT_EQ(second, first.parent_path() / (stem + "-3" + extension));
      if (asLink) {
        // Two things could go wrong with a link: it could be replaced by the picture, or followed
        // so that the file it names is created. The two checks cover one each.
        EXPECT_TRUE(fs::is_symlink(taken));
        EXPECT_FALSE(fs::exists(outside));
      } else {
        EXPECT_EQ(FileBytes(taken), theirs);
      }
      // The picture's file is the plain writer's.
      const fs::path plain = destination / "plain";
      // The name "plain" has no extension, so the format written here comes from the route's
      // target alone. With target 0 the input's own bytes are written.
      ASSERT_EQ(VKWriteImageFileAs(
                    VKRef<VKFilePath>::adopt(new VKFilePath(plain.string(), false, false)).get(),
                    images[1].get(), route.target, 0),
                0);
      EXPECT_EQ(FileBytes(second), FileBytes(plain));
      // One copy and not two: the first file has to be encoded before there is anything to copy
      // from.
      if (route.sameInputTwice) EXPECT_EQ(session.copiedCount(), 1);
      // The second file made ahead met the taken name and took the next one
      // as it was made, without being made again.
      if (route.planned) EXPECT_EQ(session.encodedAheadCount(), 2);
    }
  }
}

// Waits (up to a few seconds) for a file named name to be created in the
// watched folder, then puts a symbolic link to target under that name in its
// place, as another program racing the writer would. True when it did.
bool SwapCreatedFileForLink(int watch, const fs::path &folder, const std::string &name,
                            const fs::path &target) {
  // The kernel fills the buffer with inotify_event records, which are read in place, so it needs
  // their alignment.
  alignas(inotify_event) char buffer[4096];
  // Fifty waits of at most 100 ms give about five seconds in all, so a writer that creates no file
  // ends in false and not in a hang.
  for (int waits = 0; waits < 50; ++waits) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t length = read(watch, buffer, sizeof buffer);
    // One read can return several events. A failed read gives -1, which skips this loop and goes
    // back to waiting.
    for (ssize_t at = 0; at < length;) {
      const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
      // An event without a name has length 0 and no name bytes to look at, so the length is tested
      // before the name.
      if (event->len > 0 && name == event->name) {
        // The link is made under another name first, because creating it directly would fail while
        // the writer's file has the name. The rename then replaces that file in one step, with no
        // moment at which the name is free.
        const fs::path link = folder / ("link-" + name);
        std::error_code error;
        fs::create_symlink(target, link, error);
        return !error && std::rename(link.c_str(), (folder / name).c_str()) == 0;
      }
      // Records vary in length: a fixed head, then len bytes of name including its padding.
      // Stepping by the head's size alone would land inside the name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

TEST_F(ExtractDocumentImagesTest, AConvertingWriterNeverWritesThroughALinkPutUnderItsName) {
  // The name a converting writer creates is swapped for a link to another
  // file while the picture is converted: the other file stays as it was.
  // Large enough that converting takes far longer than the swap.
  VKRef<VKData> tiff = GradientTIFF(700, 700);
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  const struct {
    uint32_t target;
    const char *name;
  } targets[] = {
      {kVKImageTypeTIFF, "out.tif"},      {kVKImageTypePNG, "out.png"},
      {kVKImageTypePhotoshop, "out.psd"}, {kVKImageTypePDF, "out.pdf"},
      {kVKImageTypeEPS, "out.eps"},
  };
  for (const auto &test : targets) {
    SCOPED_TRACE(test.name);
    const fs::path folder = folder_ / "race";
    // Emptied for each target, so the watch set below starts on a folder without files from the
    // previous format.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Placed outside the watched folder, so that it cannot cause an event there and stays out of
    // the writer's way.
    const fs::path victim = folder_ / (std::string("victim-") + test.name);
    std::ofstream(victim, std::ios::binary)
        .write(reinterpret_cast<const char *>(theirs.data()), theirs.size());
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watch has to be set before the writer starts, since inotify does not report files
    // created earlier.
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    bool swapped = false;
    // The thread sets swapped without a lock. This works because the flag is not read until after
    // join, which makes the thread's writes visible here.
    std::thread racer([&] { swapped = SwapCreatedFileForLink(watch, folder, test.name, victim); });
    const int32_t status = VKWriteImageFileAs(
        VKRef<VKFilePath>::adopt(new VKFilePath((folder / test.name).string(), false, false)).get(),
        tiff.get(), test.target, 0);
    racer.join();
    // Closed after the join, because the racing thread polls and reads this descriptor until it
    // returns.
    close(watch);
    // Without a successful swap the untouched victim would prove nothing, so a missed race counts
    // as a failure too.
    EXPECT_TRUE(swapped);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(FileBytes(victim) == theirs) << "the linked file was written";
  }
}

TEST_F(ExtractDocumentImagesTest, TIFFTargetKeepsPixelSizeAndResolution) {
  VKRef<VKData> tiff = GradientTIFF(9, 5);
  const fs::path path = extract("scan", tiff.get(), kVKImageTypeTIFF);
  ASSERT_EQ(path, extracted("scan.tif"));
  VKRef<VKData> written = DataOf(FileBytes(path));
  VKImageInfo info;
  // This reader reports success as 0, unlike VKReadRasterHeaderInfo, whose result is tested for
  // truth.
  ASSERT_EQ(VKReadTIFFHeaderInfo(written.get(), &info), 0);
  EXPECT_EQ(info.pixelWidth, 9);
  EXPECT_EQ(info.pixelHeight, 5);
  EXPECT_NEAR(info.horizontalResolution, 150, 0.01);
}

TEST_F(ExtractDocumentImagesTest, EPSTargetWritesAnEPSFileOfTheImage) {
  VKRef<VKData> tiff = GradientTIFF(4, 4);
  const fs::path path = extract("art.tif", tiff.get(), kVKImageTypeEPS);
  ASSERT_EQ(path, extracted("art.eps"));
  const std::vector<uint8_t> bytes = FileBytes(path);
  // Built from a pair of iterators so that zero bytes in the binary image part do not cut the text
  // short.
  const std::string text(bytes.begin(), bytes.end());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check that does not scan the file.
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\r\n", 0), 0u);
  EXPECT_NE(text.find("%%BoundingBox: 0 0 "), std::string::npos);
  EXPECT_NE(text.find("%%EndBinary\r\n"), std::string::npos);
}

TEST_F(ExtractDocumentImagesTest, AFailedConversionLeavesNoFileOrAPlaceholderOfTheImagesSize) {
  // A JPEG header of 40 x 30 pixels without any image data after it.
  const std::vector<uint8_t> broken = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00,
                                       0x1E, 0x00, 0x28, 0x03, 0x01, 0x22, 0x00, 0x02,
                                       0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
  // The frame header stores height before width: 0x00 0x1E is 30 rows and 0x00 0x28 is 40 columns.
  // The size can therefore be read although there are no pixels to decode.
  VKRef<VKData> data = DataOf(broken);
  EXPECT_EQ(extract("photo.jpg", data.get(), kVKImageTypePNG), fs::path());
  EXPECT_EQ(status_, -7);
  EXPECT_FALSE(fs::exists(extracted("photo.png")));
  // Written straight to a path, the name claimed for the writer is given
  // back when it fails.
  for (const uint32_t target : {kVKImageTypePNG, kVKImageTypeTIFF}) {
    const fs::path direct = folder_ / (target == kVKImageTypePNG ? "direct.png" : "direct.tif");
    VKRef<VKFilePath> path =
        VKRef<VKFilePath>::adopt(new VKFilePath(direct.string(), false, false));
    // Calls the writer without the extraction step around it, so the clean-up seen here is the
    // writer's own. TIFF and PNG are both tried.
    EXPECT_EQ(VKWriteImageFileAs(path.get(), data.get(), target, 0), -7) << direct;
    EXPECT_FALSE(fs::exists(direct)) << direct;
  }

  const fs::path placeholder = extract("photo.jpg", data.get(), kVKImageTypePNG, nullptr, true);
  EXPECT_EQ(status_, 0);
  // The planned "photo.png" becomes "photo_png" plus ".tif": the name still shows the format that
  // was asked for, while the extension matches what the placeholder really is.
  ASSERT_EQ(placeholder, extracted("photo_png.tif"));
  EXPECT_FALSE(fs::exists(extracted("photo.png")));
  VKRef<VKData> written = DataOf(FileBytes(placeholder));
  VKImageInfo info;
  ASSERT_EQ(VKReadTIFFHeaderInfo(written.get(), &info), 0);
  // The 40 x 30 comes from the header of the broken JPEG, so a placeholder takes up the same pixel
  // size as the picture it stands for.
  EXPECT_EQ(info.pixelWidth, 40);
  EXPECT_EQ(info.pixelHeight, 30);

  // The dot of the planned extension becomes "_"; a short name keeps it.
  for (const auto &[name, expected] :
       {std::pair{"x.eps.jpg", "x_eps.tif"}, std::pair{"a.jpg", "a.png.tif"},
        std::pair{"photograph.jpg", "photograph_png.tif"}}) {
    EXPECT_EQ(extract(name, data.get(), kVKImageTypePNG, nullptr, true), extracted(expected))
        << name;
  }
}

TEST_F(ExtractDocumentImagesTest, FoldersBesideADestinationFile) {
  VKRef<VKData> png = GradientPNG(2, 2);
  // The folder "out" does not exist yet, so the first call also has to make the missing parent
  // folder.
  VKRef<VKFilePath> destination = VKRef<VKFilePath>::adopt(
      new VKFilePath((folder_ / "out" / "book.idml").string(), false, false));
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("cover"));
  EXPECT_EQ(VKExtractDocumentImages(name.get(), nullptr, png.get(), destination.get(), nullptr, 0,
                                    0, false, true, false, false),
            0);
  EXPECT_TRUE(fs::exists(folder_ / "out" / "Extracted Images" / "cover.png"));
  EXPECT_EQ(VKExtractDocumentImages(name.get(), nullptr, png.get(), destination.get(), nullptr, 0,
                                    0, false, false, false, false),
            0);
  EXPECT_TRUE(fs::exists(folder_ / "out" / "cover.png"));
  // In named-folder mode the destination itself is used as a folder, even with a file-like name.
  // This works here because no file "book.idml" was ever written.
  EXPECT_EQ(VKExtractDocumentImages(name.get(), nullptr, png.get(), destination.get(), nullptr, 0,
                                    0, true, false, false, false),
            0);
  EXPECT_TRUE(fs::exists(folder_ / "out" / "book.idml" / "Lo-Res Previews" / "cover.png"));
}

TEST_F(ExtractDocumentImagesTest, MissingInputsAndUnmakeableFolders) {
  VKRef<VKData> png = GradientPNG(2, 2);
  EXPECT_EQ(extract("x", nullptr, 0), fs::path());
  EXPECT_EQ(status_, -1);
  VKRef<VKData> empty = VKRef<VKData>::adopt(new VKData(nullptr, 0));
  // Empty data is not the same as missing data: null is turned down at once with -1, while a
  // length of 0 gets as far as the write and gives -7.
  EXPECT_EQ(extract("x", empty.get(), 0), fs::path());
  EXPECT_EQ(status_, -7);
  EXPECT_EQ(VKWriteImageFileAs(nullptr, png.get(), 0, 0), -7);

  // The temporary stream closes at the end of the statement, so the file is on disk before it is
  // used as a destination. No folder can be made below a plain file, hence the -3.
  std::ofstream(folder_ / "plain-file") << "x";
  VKRef<VKFilePath> blocked =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder_ / "plain-file").string(), true, false));
  EXPECT_EQ(VKExtractDocumentImages(nullptr, nullptr, png.get(), blocked.get(), nullptr, 0, 0, true,
                                    true, false, false),
            -3);
}

TEST_F(ExtractDocumentImagesTest, CloudAssetsTakeTheirNameFromTheImportStamp) {
  VKRef<VKData> png = GradientPNG(2, 2);
  VKRef<VKLinkFileInfo> link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  // The name is the third field between semicolons, "Brand Mark.ai". Its ".ai" is then replaced by
  // the extension of the PNG data, and the "abc" of the asset URL is not used.
  link->record.LinkImportStamp = VKRef<VKString>::adopt(new VKString("lib;123;Brand Mark.ai;x"));
  EXPECT_EQ(extract("CCLibraries:cloud-asset:abc", png.get(), 0, link.get()),
            extracted("Brand Mark.png"));
}

}  // namespace
