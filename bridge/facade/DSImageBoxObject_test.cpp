// The image box facade over pictures made in the test: names and paths of
// the link forms, generated names, status, sizes, provenance, profiles,
// siblings and relinking.

#include "bridge/facade/DSImageBoxObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSPageObject.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;
namespace fs = std::filesystem;

// Returns a string with the reference that new gives; each caller hands it to VKRef::adopt, which
// takes that reference over.
VKString *text(const char *value) { return new VKString(value); }

// A document of four one-page spreads, pages numbered from 1.
class ImageBoxes {
 public:
  // Builds the least document the facade can read: the spreads, a page count set to match them by
  // hand, and an empty image dictionary that add() fills. The dictionary must exist before the
  // first add(), which writes to it without a check.
  ImageBoxes() : document_(VKRef<Document>::adopt(new Document(kVKDocumentTypeIDML))) {
    for (int index = 0; index < 4; ++index) {
      VKSpread *spread = document_->addSpread();
      Document::page(spread, 0)->record.pageNumber = index + 1;
      spreads_.push_back(spread);
    }
    document_->dataRec->pageCount = 4;
    document_->dataRec->pictureBoxes = new VKBinaryDict();
    document_->markLoaded();
  }

  // A picture box on a page (1-4) with an empty picture.
  VKPicBoxRec &add(int page = 1) {
    // The returned reference points into the picture held by the new item, so a test can go on
    // filling it in. Fill it before the first question to its facade: texts such as the file name
    // are kept from the first answer, and a later change of the record would not show.
    VKPageItem *item =
        document_->addRect(spreads_[static_cast<size_t>(page - 1)], 10, 10, 100, 100);
    item->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    // The found flag is left off, so a picture with a path reads as missing until a test sets
    // kDSPictureFileFound itself.
    item->record.graphicContent->record.flags = kDSPictureVisible;
    item->record.graphicContent->record.pageNumber = page;
    item->record.placement[2] = item->record.placement[3] = 1;
    // The item is entered under its own Self id, the id by which a facade looks it up. The tests
    // reach boxes by the order in which they were added: the first add() is box(0).
    document_->dataRec->pictureBoxes->setObjectForKey(item, item->record.Self, 0, 0);
    return item->record.graphicContent->record;
  }

  DSDocumentObject *facade() {
    // Made on first use and then kept, so that repeated calls to box() reach the same facades with
    // the texts and lists they have kept. The tests on kept names and shared siblings rely on
    // this.
    if (!facade_) facade_ = DSDocumentObject::create(document_.get());
    return facade_.get();
  }
  DSImageBoxObject *box(int index) {
    return dynamic_cast<DSImageBoxObject *>(facade()->imageBox(index));
  }
  Document *document() { return document_.get(); }

 private:
  // Members are destroyed in reverse order, so facade_ goes before the document it was made from.
  // Keep document_ declared first.
  VKRef<Document> document_;
  std::vector<VKSpread *> spreads_;
  VKRef<DSDocumentObject> facade_;
};

// Four bytes are too few for a decodable image. They serve tests that ask whether a picture has
// data of its own, not tests that read pixels.
void giveData(VKPicBoxRec &picture) {
  const uint8_t bytes[] = {0x89, 'P', 'N', 'G'};
  picture.imageData = VKRef<VKData>::adopt(new VKData(bytes, sizeof bytes));
}

TEST(DSImageBoxObject, LinkPathFormsGiveThePlainPathAndItsNames) {
  // Each stored form loses its "file:" prefix, and "localhost" is dropped as a host. Percent signs
  // are not decoded: "50%25.tif" stays as it is. The name is the file name without its extension.
  const struct {
    const char *stored;
    const char *fileName;
    const char *name;
    const char *path;
  } cases[] = {
      {"file:/Users/a/b.tif", "b.tif", "b", "/Users/a/b.tif"},
      {"file:///x/my pic.tif", "my pic.tif", "my pic", "/x/my pic.tif"},
      {"file://localhost/x/my pic.tif", "my pic.tif", "my pic", "/x/my pic.tif"},
      {"file:/x/50%25.tif", "50%25.tif", "50%25", "/x/50%25.tif"},
      {"/plain/c.jpeg", "c.jpeg", "c", "/plain/c.jpeg"},
  };
  // One box per case, all added before any is read, so that the index of a case is also the index
  // of its box.
  ImageBoxes boxes;
  for (const auto &test : cases) {
    boxes.add().file.location = VKRef<VKString>::adopt(text(test.stored));
  }
  for (size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(cases[index].stored);
    DSImageBoxObject *box = boxes.box(static_cast<int>(index));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fileName(), cases[index].fileName);
    EXPECT_EQ(box->name(), cases[index].name);
    EXPECT_EQ(box->filePath(), cases[index].path);
    EXPECT_EQ(box->title(), cases[index].fileName);
    EXPECT_EQ(box->status(), 3);  // not found
    EXPECT_TRUE(box->isMissing());
  }
  // Going back to a URL does encode: the space of the plain path becomes %20.
  EXPECT_EQ(boxes.box(1)->url(), "file:///x/my%20pic.tif");
}

TEST(DSImageBoxObject, NamesPreferThePictureTextsAndRepairBadUTF8) {
  ImageBoxes boxes;
  // The picture has both a link path and a Name, and the Name wins: "Shown.psd", not "linked.tif".
  VKPicBoxRec &named = boxes.add();
  named.file.location = VKRef<VKString>::adopt(text("/a/linked.tif"));
  named.Name = VKRef<VKString>::adopt(text("Shown.psd"));
  VKPicBoxRec &generated = boxes.add();
  // A generated-image name in names[3] goes before even the picture's Name, so "other" is not
  // shown.
  generated.file.names[3] = VKRef<VKString>::adopt(text("GenAIImage_42abc"));
  generated.Name = VKRef<VKString>::adopt(text("other"));
  VKPicBoxRec &broken = boxes.add();
  // A hex escape takes in every hex digit after it, so it matters that a full stop follows \xE9
  // here; a letter from a to f would become part of the escape. Alone, the byte E9 is not valid
  // UTF-8.
  broken.Name = VKRef<VKString>::adopt(text("caf\xE9.png"));
  EXPECT_EQ(boxes.box(0)->fileName(), "Shown.psd");
  EXPECT_EQ(boxes.box(0)->name(), "Shown");
  EXPECT_EQ(boxes.box(1)->fileName(), "GenAIImage_42abc");
  EXPECT_EQ(boxes.box(2)->fileName(), "caf\xEF\xBF\xBD.png");
  EXPECT_EQ(boxes.box(2)->name(), "caf\xEF\xBF\xBD");
}

TEST(DSImageBoxObject, NamelessPicturesGetGeneratedNamesWithTheirPage) {
  ImageBoxes boxes;
  boxes.add(1);
  boxes.add(2);
  boxes.add(4);
  // The number comes from a counter in the document that moves on when a name is first made, so
  // the order of these reads matters. Asking box 2 first would give it Image01-p04.
  EXPECT_EQ(boxes.box(0)->fileName(), "Image01-p01");
  EXPECT_EQ(boxes.box(1)->fileName(), "Image02-p02");
  EXPECT_EQ(boxes.box(2)->fileName(), "Image03-p04");
  EXPECT_EQ(boxes.box(2)->fileName(), "Image03-p04");  // kept, the counter stays
  EXPECT_EQ(boxes.document()->dataRec->imageNameCounter, 3);
  // name() reuses the generated text instead of drawing a new number, and without an extension
  // there is nothing to cut off.
  EXPECT_EQ(boxes.box(2)->name(), "Image03-p04");
  EXPECT_EQ(boxes.box(2)->pageNumber(), 4);
  ASSERT_NE(boxes.box(2)->page(), nullptr);
  EXPECT_EQ(boxes.box(2)->page()->getId(), 4u);
}

TEST(DSImageBoxObject, StatusFollowsEmbeddingAndTheFoundFlag) {
  ImageBoxes boxes;
  VKPicBoxRec &embedded = boxes.add();
  embedded.file.location = VKRef<VKString>::adopt(text("file:/x/y.tif"));
  // The picture has a path as well as the embedded marker and data. Embedding wins: the path reads
  // "Embedded", the status is 4 and there is no URL to give.
  embedded.values[4] = 1;
  giveData(embedded);
  VKPicBoxRec &found = boxes.add();
  found.file.location = VKRef<VKString>::adopt(text("/x/z.tif"));
  // The test creates no file at this path. Status 0 and fileExists() follow the flag in the
  // record, not a look at the disk.
  found.flags |= kDSPictureFileFound;
  boxes.add();  // no link, nothing found

  DSImageBoxObject *first = boxes.box(0);
  EXPECT_EQ(first->filePath(), "Embedded");
  EXPECT_EQ(first->status(), 4);
  EXPECT_TRUE(first->isEmbedded());
  EXPECT_FALSE(first->isMissing());
  EXPECT_EQ(first->url(), std::nullopt);
  EXPECT_EQ(boxes.box(1)->status(), 0);
  EXPECT_TRUE(boxes.box(1)->fileExists());
  // Without a link there is nothing that could be missing, so the answer is 5 and not 3.
  EXPECT_EQ(boxes.box(2)->status(), 5);
  EXPECT_EQ(boxes.box(2)->filePath(), std::nullopt);
}

TEST(DSImageBoxObject, SizesFromPixelsAndResolutionOrFromTheBounds) {
  // Row one uses pixels: 72 / 150 * 300 = 144 and 72 / 150 * 200 = 96. Row two has no resolution
  // and falls back to the bounds, given as top, left, bottom, right, with fractions cut: 80.9
  // gives width 80 and 50.7 gives height 50. In row three the bounds cut to 0, which is answered
  // as -1.
  const struct {
    int32_t pixelWidth, pixelHeight;
    double resolution;
    VKRect bounds;
    double width, height;
  } cases[] = {
      {300, 200, 150, {}, 144, 96},
      {300, 200, 0, {0, 0, 50.7, 80.9}, 80, 50},
      {0, 0, 72, {0, 0, 0.5, 0.9}, -1, -1},
  };
  ImageBoxes boxes;
  for (const auto &test : cases) {
    VKPicBoxRec &picture = boxes.add();
    picture.imageInfo.pixelWidth = test.pixelWidth;
    picture.imageInfo.pixelHeight = test.pixelHeight;
    picture.imageInfo.horizontalResolution = picture.imageInfo.verticalResolution = test.resolution;
    picture.contentBounds = test.bounds;
  }
  for (size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(boxes.box(static_cast<int>(index))->picture().width(), cases[index].width);
    EXPECT_EQ(boxes.box(static_cast<int>(index))->picture().height(), cases[index].height);
  }
}

TEST(DSImageBoxObject, ProvenanceProfilesAndChannelsByFileTypeAndMode) {
  ImageBoxes boxes;
  VKPicBoxRec &grey = boxes.add();
  grey.imageInfo.colorMode = 2;
  VKPicBoxRec &rgb = boxes.add();
  rgb.imageInfo.colorMode = 3;
  // With mode 3 this bit gives the answer 1. The grey picture and the one without a colour mode
  // answer -1, which is not the same as a plain no.
  rgb.imageInfo.flags = 1u << 10;
  VKPicBoxRec &tiff = boxes.add();
  tiff.imageType = VKFileTypeCode("TIFF");
  // With the override flag set, the override profile's name is shown in its marked form, and the
  // "sRGB" description does not appear in it.
  tiff.flags |= kDSPictureProfileOverride;
  tiff.profile->profileName = VKRef<VKString>::adopt(text("Custom"));
  VKSetImageInfoText(&tiff.imageInfo, kVKImageInfoProfileDescriptionText, "sRGB");
  tiff.imageInfo.hasAlpha = 1;
  VKPicBoxRec &pdf = boxes.add();
  // The code needs its trailing space to fill four characters. This picture has a profile name but
  // no override flag, so no profile is reported, and its resolution of 300 is not given as a ppi.
  pdf.imageType = VKFileTypeCode("PDF ");
  pdf.profile->profileName = VKRef<VKString>::adopt(text("Custom"));
  pdf.imageInfo.horizontalResolution = 300;
  VKPicBoxRec &png = boxes.add();
  png.imageType = VKFileTypeCode("PNGf");
  // The same count of one gives an alpha channel for the TIFF but not for the PNG: the file type
  // decides whether it is reported.
  png.imageInfo.hasAlpha = 1;

  EXPECT_EQ(boxes.box(0)->usesGenerativeAI(), -1);
  EXPECT_EQ(boxes.box(1)->usesGenerativeAI(), 1);
  EXPECT_EQ(boxes.box(2)->usesGenerativeAI(), -1);  // no colour mode
  EXPECT_EQ(boxes.box(2)->iccProfileStr(), "+ Custom (override)");
  EXPECT_TRUE(boxes.box(2)->iccProfileOverride());
  EXPECT_TRUE(boxes.box(2)->picture().hasAlphaChannel());
  EXPECT_EQ(boxes.box(2)->picture().imageType(), 37);
  EXPECT_EQ(boxes.box(3)->iccProfileStr(), std::nullopt);
  EXPECT_EQ(boxes.box(3)->picture().ppi(), -1);
  EXPECT_EQ(boxes.box(3)->picture().imageType(), 26);
  EXPECT_FALSE(boxes.box(4)->picture().hasAlphaChannel());
  EXPECT_EQ(boxes.box(4)->picture().imageType(), 28);
}

TEST(DSImageBoxObject, SiblingsShareOnePathAndAPathlessBoxStandsAlone) {
  ImageBoxes boxes;
  boxes.add().file.location = VKRef<VKString>::adopt(text("file:/x/shared.tif"));
  boxes.add().file.location = VKRef<VKString>::adopt(text("/x/other.tif"));
  boxes.add().file.location = VKRef<VKString>::adopt(text("/x/shared.tif"));
  boxes.add();
  // Boxes 0 and 2 store the same file in two forms and are matched by their plain path. The list
  // is asked from the later box on purpose: it still starts with box 0, in document order, and box
  // 0 must then answer the same list.
  const std::vector<DSImageBoxObject *> shared = boxes.box(2)->siblings();
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0], boxes.box(0));
  EXPECT_EQ(shared[1], boxes.box(2));
  EXPECT_EQ(boxes.box(0)->siblings(), shared);
  EXPECT_EQ(boxes.box(1)->siblings().size(), 1u);
  EXPECT_EQ(boxes.box(3)->siblings(), std::vector<DSImageBoxObject *>{boxes.box(3)});
}

// Each page counts the picture boxes its facade places on it: an
// anchored picture by its item's page, another by its picture's page; a
// picture on page 0 lies on no page.
TEST(DSImageBoxObject, PagesCountThePictureBoxesOnThemAndTheMissingOnes) {
  ImageBoxes boxes;
  boxes.add(2).file.location = VKRef<VKString>::adopt(text("file:/gone/missing.png"));
  // Has data but no path: it counts as an image on page 2 but not as a missing one.
  giveData(boxes.add(2));
  VKPicBoxRec &nowhere = boxes.add(3);
  nowhere.pageNumber = 0;
  VKPicBoxRec &anchored = boxes.add(3);
  // The picture says page 1 and its item, below, page 4. Since the item is anchored, page 4 must
  // count it and page 1 must stay at 0.
  anchored.pageNumber = 1;
  auto *anchoredItem =
      dynamic_cast<VKPageItem *>(boxes.document()->dataRec->pictureBoxes->objectAtIndex(3));
  ASSERT_NE(anchoredItem, nullptr);
  anchoredItem->record.itemFlags |= kVKPageItemAnchored;
  anchoredItem->record.pageNumber = 4;

  // Page 4 has one missing image although the anchored picture never had a path: with neither link
  // nor data it counts as missing here.
  const struct {
    int32_t page;
    int32_t images;
    int32_t missing;
  } expected[] = {{1, 0, 0}, {2, 2, 1}, {3, 0, 0}, {4, 1, 1}};
  for (const auto &row : expected) {
    SCOPED_TRACE(row.page);
    DSPageObject *page = boxes.facade()->page(row.page - 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->imageCount(), row.images);
    EXPECT_EQ(page->missingImageCount(), row.missing);
  }
}

TEST(DSImageBoxObject, SetURLRelinksThePathButKeepsTheName) {
  const fs::path png = ardix::testing::corpusFile("png/pillow-hopper.png");
  if (!fs::exists(png)) GTEST_SKIP() << "no shared corpus";
  ardix::testing::TemporaryDirectory folder;
  const fs::path copy = folder.path() / "new name.png";
  fs::copy_file(png, copy);
  ImageBoxes boxes;
  VKPicBoxRec &picture = boxes.add();
  picture.file.location = VKRef<VKString>::adopt(text("file:/gone/old.png"));
  picture.link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  picture.link->record.LinkResourceURI = VKRef<VKString>::adopt(text("file:/gone/old.png"));
  DSImageBoxObject *box = boxes.box(0);
  // Both the missing count and the file name are read before relinking, so that they are already
  // kept. Only then do the later checks show that setURL forgets the count and leaves the name.
  EXPECT_EQ(boxes.facade()->images().missingImageCount(), 1);
  EXPECT_EQ(box->fileName(), "old.png");
  EXPECT_FALSE(box->setURL(""));
  ASSERT_TRUE(box->setURL(DSFileURLFromPath(copy.string())));
  EXPECT_EQ(box->filePath(), copy.string());
  EXPECT_EQ(box->url(), DSFileURLFromPath(copy.string()));
  EXPECT_EQ(box->fileName(), "old.png");
  EXPECT_EQ(box->status(), 0);
  EXPECT_EQ(boxes.facade()->images().missingImageCount(), 0);
  // The pixel width was never set by the test, so 128 shows that relinking placed the image again
  // and filled in its description.
  EXPECT_EQ(box->vkPicBoxRec()->imageInfo.pixelWidth, 128);
  const auto image = box->image();
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 128);

  // A path that does not exist still relinks, as missing.
  ASSERT_TRUE(box->setURL("/gone/again.png"));
  EXPECT_EQ(box->filePath(), "/gone/again.png");
  EXPECT_EQ(box->status(), 3);
}

TEST(DSImageBoxObject, ExtractWritesTheDataOrNothing) {
  const fs::path png = ardix::testing::corpusFile("png/pillow-hopper.png");
  if (!fs::exists(png)) GTEST_SKIP() << "no shared corpus";
  ardix::testing::TemporaryDirectory folder;
  ImageBoxes boxes;
  VKPicBoxRec &picture = boxes.add();
  std::ifstream input(png, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(input)),
                          std::istreambuf_iterator<char>());
  picture.imageData =
      VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
  boxes.add();  // no data

  EXPECT_TRUE(
      boxes.box(0)->extractToURL(DSFileURLFromPath((folder.path() / "out.png").string()), 0));
  EXPECT_TRUE(fs::exists(folder.path() / "out.png"));
  // The same target again, this time as a plain path instead of a URL. The name is taken by now,
  // so the copy becomes out-2.png.
  EXPECT_TRUE(boxes.box(0)->extractToURL((folder.path() / "out.png").string(), 0));
  EXPECT_TRUE(fs::exists(folder.path() / "out-2.png"));
  // A link of the user's that leads nowhere is no free name either.
  fs::create_symlink(folder.path() / "gone.png", folder.path() / "link.png");
  EXPECT_TRUE(boxes.box(0)->extractToURL((folder.path() / "link.png").string(), 0));
  // fs::exists follows links and would answer false for this one, so the test asks for the link
  // itself to see that it was not replaced.
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.png"));
  EXPECT_TRUE(fs::exists(folder.path() / "link-2.png"));
  EXPECT_FALSE(boxes.box(1)->extractToURL((folder.path() / "none.png").string(), 0));
  EXPECT_FALSE(boxes.box(0)->extractToURL((folder.path() / "no folder" / "x.png").string(), 0));
  // The four entries are out.png, out-2.png, link.png and link-2.png. A temporary file left by the
  // two failed calls would make it five.
  size_t entries = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 4u);  // nothing else left behind
  // The size check runs only where the identify tool is installed; elsewhere the test passes
  // without it.
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    EXPECT_EQ(ardix::testing::toolOutput("identify -format '%w %h' '" +
                                         (folder.path() / "out.png").string() + "'"),
              "128 128");
  }
}

TEST(DSImageBoxObject, AFacadeWithoutItsPictureAnswersNeutrally) {
  ImageBoxes boxes;
  boxes.add();
  // The document is there but its image dictionary has no item with id 999, so each answer below
  // comes from a failed lookup.
  VKRef<DSImageBoxObject> orphan = DSImageBoxObject::create(999, boxes.facade());
  EXPECT_EQ(orphan->fileName(), "?");
  EXPECT_EQ(orphan->name(), "?");
  EXPECT_EQ(orphan->status(), 5);
  EXPECT_EQ(orphan->size(), -1);
  EXPECT_EQ(orphan->pageNumber(), -1);
  EXPECT_EQ(orphan->boxTagId(), -1);
  EXPECT_FALSE(orphan->setURL("/x.png"));
  EXPECT_FALSE(orphan->extractToURL("/tmp/x.png", 0));
  EXPECT_EQ(orphan->getAsDocumentObject(), nullptr);
  EXPECT_FALSE(orphan->image().has_value());

  // Cloud-synchronised files do not exist here; the bulk relinks change
  // nothing.
  DSImageBoxObject *box = boxes.box(0);
  // A refused download must not call its completion either, which a return value of false alone
  // would not show.
  bool completed = false;
  EXPECT_FALSE(box->beginCloudDownload([&completed] { completed = true; }));
  EXPECT_FALSE(completed);
  EXPECT_FALSE(box->isCloudImage());
  EXPECT_EQ(box->cloudStatus(), std::nullopt);
  EXPECT_FALSE(box->updateWithImageURLs({"file:///x.png"}));
  EXPECT_FALSE(box->updateWithDirectoryPaths({"/x"}));
  EXPECT_EQ(box->status(), 5);
}

}  // namespace
