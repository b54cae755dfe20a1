/*
 * Checks how a PDF's page tree and catalog turn into page records, flags, labels and resources,
 * using small files written in memory. Most tests give PDFBuilder text to ReadPages, which opens
 * it and builds the records; the test then compares fields of the context. Page sizes come from a
 * separate step, so tests that look at widths call VKPDFMeasurePages first. The box tests need no
 * file: they pass hand-made pages straight to VKPDFNormalisePageBoxes. Region and locale affect
 * the default paper, so those tests set them and put them back.
 */
#include "engine/pdf/content/objects/VKPDFPageTree.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/objects/VKPDFPageLabels.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"
#include "testing/GeneratedLocales.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

// Arguments run top, left, bottom, right, while a PDF array gives x before y. The array [10 10 600
// 780] is therefore expected as box(10, 10, 780, 600), with no flip of the y axis.
VKRect box(double top, double left, double bottom, double right) {
  return {top, left, bottom, right};
}

// VKRectEqual wants addresses; the const references here let a test pass the temporary that box
// returns.
bool sameRect(const VKRect &a, const VKRect &b) { return VKRectEqual(&a, &b); }

// A document whose pages are read into records (no model is filled).
struct ReadPages {
  // The bytes are opened first, because the context read here belongs to the opened document.
  // Building the records does not measure the pages.
  explicit ReadPages(const std::string &bytes) : document(bytes) {
    context = document.document->context();
    VKPDFBuildPageRecords(context);
  }
  // Page numbers start at 1 and the vector at 0. The index is not checked, so a test must know
  // that the page exists before asking for it.
  VKPDFPage &page(int32_t number) { return context->pages[static_cast<size_t>(number - 1)]; }

  // Keeps the opened document alive for as long as context is used.
  OpenedDocument document;
  // Borrowed from document and not freed here.
  VKPDFContext *context;
};

// Root (MediaBox, Rotate 90) -> node 3 (CropBox, Resources with /F1) ->
// pages 4 and 5; root -> page 6 (own MediaBox, Rotate given by reference,
// no /Type but /Contents); node 3 names the root among its kids (a cycle).
std::string treeFile(const std::string &count) {
  // The count is pasted into the root's /Count as it stands, so a test can claim fewer or more
  // pages than the three the kids lead to.
  PDFBuilder pdf;
  pdf.addObject(1,
                "<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoPageRight /PageMode /UseOutlines "
                "/PageLabels << /Kids [10 0 R] >> /OCProperties 12 0 R >>");
  pdf.addObject(
      2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count " + count +
             " /MediaBox [0 0 612 792] /Rotate 90 /Resources << /Font << /F0 20 0 R >> >> >>");
  // Besides the root, this node also names itself, which makes a direct loop next to the indirect
  // one. Pages 4 and 5 stand on either side of the root's reference, so page 5 is found only if
  // reading goes on after a loop is cut.
  pdf.addObject(
      3,
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R 5 0 R 3 0 R] /CropBox [10 10 600 780] "
      "/Resources << /Font << /F1 21 0 R >> /ProcSet [/PDF /Text /ImageC] >> >>");
  // Has no attributes of its own, so every value the test sees for it is inherited.
  pdf.addObject(4, "<< /Type /Page /Parent 3 0 R >>");
  // The explicit /Rotate 0 must win over the root's 90; a reader that took 0 for "not given" would
  // inherit 90.
  pdf.addObject(5, "<< /Type /Page /Parent 3 0 R /TrimBox [20 20 590 770] /Rotate 0 >>");
  // The corners of this MediaBox are in reverse order on purpose, to show whether building the
  // records reorders them.
  pdf.addObject(6, "<< /Parent 2 0 R /MediaBox [612 792 0 0] /Rotate 7 0 R /Contents 8 0 R >>");
  // A real number where a whole one is usual; the rotation must still come out as 180.
  pdf.addObject(7, "180.0");
  pdf.addObject(8, "<< /Length 0 >>\nstream\n\nendstream");
  pdf.addObject(10, "<< /Kids [11 0 R] >>");
  // The keys of /Nums count pages from 0, so 0 and 2 are the first and the third page.
  pdf.addObject(11, "<< /Nums [0 << /S /r >> 2 << /S /D /P (A-) /St 3 >>] >>");
  // The entry in /Configs turns off group 13, the opposite of /D, so mixing the two would show in
  // the lists of groups.
  pdf.addObject(12,
                "<< /OCGs [13 0 R 14 0 R] /D << /OFF [14 0 R] /ON [13 0 R] >> "
                "/Configs [<< /OFF [13 0 R] >>] >>");
  pdf.addObject(13, "<< /Type /OCG /Name (One) >>");
  pdf.addObject(14, "<< /Type /OCG /Name (Two) >>");
  pdf.endRevision();
  return pdf.text();
}

TEST(VKPDFPageTree, InheritsThroughEveryAncestorAndGuardsCycles) {
  ReadPages read(treeFile("3"));
  ASSERT_EQ(read.context->pages.size(), 3u);
  VKPDFPage &first = read.page(1);
  // Expected order is 4, 5, 6: the kids of node 3 come before the root's next kid.
  EXPECT_EQ(first.pageRef.number, 4);
  EXPECT_TRUE(sameRect(first.boxes[kVKPDFMediaBox], box(0, 0, 792, 612)));
  EXPECT_TRUE(sameRect(first.boxes[kVKPDFCropBox], box(10, 10, 780, 600)));
  EXPECT_EQ(first.rotation, 90);
  ASSERT_NE(first.resources, nullptr);
  EXPECT_NE(VKPDFResourceNamed(first.resources->map(kVKPDFResourceFont), "F1"), nullptr);
  // The nearest /Resources replaces the one further up and is not merged with it: node 3 has only
  // F1, so the root's F0 must be absent.
  EXPECT_EQ(VKPDFResourceNamed(first.resources->map(kVKPDFResourceFont), "F0"), nullptr);
  EXPECT_EQ(first.resources->procSets, kVKPDFProcSetPDF | kVKPDFProcSetText | kVKPDFProcSetImageC);

  VKPDFPage &second = read.page(2);
  EXPECT_EQ(second.rotation, 0);
  EXPECT_TRUE(sameRect(second.boxes[kVKPDFTrimBox], box(20, 20, 770, 590)));
  // Compares pointers: both pages inherit from node 3 and share a single resources object.
  EXPECT_EQ(second.resources, first.resources);

  VKPDFPage &third = read.page(3);
  EXPECT_EQ(third.pageRef.number, 6);
  EXPECT_EQ(third.rotation, 180);
  // The reversed corners are kept as written at this stage; VKPDFNormalisePageBoxes is what puts
  // them in order.
  EXPECT_TRUE(sameRect(third.boxes[kVKPDFMediaBox], box(792, 612, 0, 0)));
  // Node 3's CropBox must not reach page 6, which hangs directly under the root, so the box stays
  // empty.
  EXPECT_TRUE(sameRect(third.boxes[kVKPDFCropBox], VKRect()));
  ASSERT_NE(third.resources, nullptr);
  EXPECT_NE(VKPDFResourceNamed(third.resources->map(kVKPDFResourceFont), "F0"), nullptr);
  ASSERT_NE(third.contents, nullptr);
  // A single reference in /Contents counts as a list of one.
  EXPECT_EQ(third.contents->count(), 1);

  // Object 5 is the second page, and the answer counts from 1. That leaves 0 free to mean that no
  // page has the object, as for 99.
  EXPECT_EQ(VKPDFPageIndexForObject(read.context, 5), 2);
  EXPECT_EQ(VKPDFPageIndexForObject(read.context, 99), 0);
  // Number 0 is accepted and answered with the first page's object.
  EXPECT_EQ(VKPDFPageObjectNumber(read.context, 0), 4);
  EXPECT_EQ(VKPDFPageObjectNumber(read.context, 3), 6);
}

TEST(VKPDFPageTree, KeepsPagesPastCountAndMakesDefaultPagesBelowIt) {
  ReadPages more(treeFile("2"));
  // /Count says 2 but the kids lead to three pages, and all three are kept.
  EXPECT_EQ(more.context->pages.size(), 3u);
  EXPECT_EQ(more.context->pageCount, 3);
  ReadPages fewer(treeFile("5"));
  ASSERT_EQ(fewer.context->pages.size(), 5u);
  // Three pages are real and /Count says 5, so records 4 and 5 are fillers. Object number 0 marks
  // a page with no object in the file.
  EXPECT_EQ(fewer.page(4).pageRef.number, 0);
  VKPDFMeasurePages(fewer.context);
  // No box was read for this page, so its size comes from the default paper.
  EXPECT_EQ(fewer.page(4).width, 612);
  EXPECT_EQ(fewer.page(4).height, 792);
  // A count far beyond the file: no more records than the file could name.
  const std::string small = treeFile("99999");
  ReadPages bounded(small);
  EXPECT_GE(bounded.context->pages.size(), 3u);
  // The ceiling follows the file's length: a file of 1200 bytes could yield at most 200 records,
  // whatever /Count claims.
  EXPECT_LE(bounded.context->pages.size(), small.size() / 6);
  // pageCount must follow the records really made, not the number claimed in the file.
  EXPECT_EQ(bounded.context->pageCount, static_cast<int32_t>(bounded.context->pages.size()));
}

TEST(VKPDFPageTree, ReadsCatalogFlagsLabelsAndOptionalContent) {
  ReadPages read(treeFile("3"));
  const uint32_t flags = read.context->documentFlags;
  // Layout and mode each take three bits of the flags, so a shift and a mask of 7 isolate one.
  // /TwoPageRight is expected as 5 and /UseOutlines as 1.
  EXPECT_EQ((flags >> kVKPDFPageLayoutShift) & 7, 5u);
  EXPECT_EQ((flags >> kVKPDFPageModeShift) & 7, 1u);
  ASSERT_NE(read.context->pageLabels, nullptr);
  ASSERT_EQ(read.context->pageLabels->count(), 2);
  // The container holds raw bytes while count() tells the number of records, so the bytes are
  // viewed as an array of labels.
  const auto *labels = reinterpret_cast<VKPDFPageLabel *>(read.context->pageLabels->bytes());
  // Labels store pages from 1: key 0 of /Nums becomes page 1 and key 2 becomes page 3.
  EXPECT_EQ(labels[0].firstPage, 1);
  EXPECT_EQ(labels[0].style, kVKPDFLabelLowerRoman);
  EXPECT_EQ(labels[1].firstPage, 3);
  EXPECT_EQ(labels[1].style, kVKPDFLabelDecimal);
  EXPECT_EQ(labels[1].start, 3);
  // The prefix (A-) has two characters.
  EXPECT_EQ(labels[1].prefix.count, 2u);
  ASSERT_NE(read.context->optionalContentOff, nullptr);
  ASSERT_EQ(read.context->optionalContentOff->count(), 1);
  // Only group 14 is off in /D. Group 13, turned off in /Configs, must not be added.
  EXPECT_EQ(reinterpret_cast<VKPDFObjectRef *>(read.context->optionalContentOff->bytes())[0].number,
            14);
  ASSERT_NE(read.context->optionalContentOn, nullptr);
  EXPECT_EQ(read.context->optionalContentOn->count(), 1);
}

// A label tree whose kids name one node twice at each of 24 levels (and a
// node given as a reference to another) reads each node once: its labels,
// not 2^24 readings of them.
TEST(VKPDFPageTree, LabelTreeNodesNamedSeveralTimesAreReadOnce) {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels 4 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  constexpr int kLevels = 24;
  for (int level = 0; level < kLevels; ++level) {
    // Levels 0 to 23 become objects 4 to 27, each naming the next object. Level 23 names object 28
    // just once.
    const int number = 4 + level;
    const std::string next = std::to_string(number + 1) + " 0 R";
    pdf.addObject(number, level + 1 < kLevels ? "<< /Kids [" + next + " " + next + "] >>"
                                              : "<< /Kids [" + next + "] >>");
  }
  // The body of object 28 is nothing but the reference 29 0 R, so the reader has to follow one
  // more step to reach the labels.
  pdf.addObject(4 + kLevels, std::to_string(5 + kLevels) + " 0 R");
  pdf.addObject(5 + kLevels, "<< /Nums [0 << /S /r >> 1 << /S /A /St 2 >>] >>");
  pdf.endRevision();
  ReadPages read(pdf.text());
  ASSERT_NE(read.context->pageLabels, nullptr);
  ASSERT_EQ(read.context->pageLabels->count(), 2);
  const auto *labels = reinterpret_cast<VKPDFPageLabel *>(read.context->pageLabels->bytes());
  EXPECT_EQ(labels[0].style, kVKPDFLabelLowerRoman);
  // Key 1 means page 2. The label is kept although the document has a single page.
  EXPECT_EQ(labels[1].firstPage, 2);
  EXPECT_EQ(labels[1].start, 2);
}

TEST(VKPDFPageTree, PageModesFollowTheCatalogNumbering) {
  // /UseOutlines, code 1, is left out here because the catalog test above covers it.
  const std::pair<const char *, uint32_t> cases[] = {{"/UseNone", 0},
                                                     {"/UseThumbs", 2},
                                                     {"/FullScreen", 3},
                                                     {"/UseOC", 4},
                                                     {"/UseAttachments", 5}};
  for (const auto &[mode, code] : cases) {
    PDFBuilder pdf;
    pdf.addObject(1, std::string("<< /Type /Catalog /Pages 2 0 R /PageLayout /Unknown /PageMode ") +
                         mode + " >>");
    // The tree node and the page carry a /PageMode too, and neither may change the catalog's value
    // in documentFlags.
    pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /PageMode /Bogus >>");
    pdf.addObject(3, "<< /Type /Page /PageMode /UseOC >>");
    pdf.endRevision();
    ReadPages read(pdf.text());
    EXPECT_EQ((read.context->documentFlags >> kVKPDFPageModeShift) & 7, code) << mode;
    // An unrecognised layout name leaves the field at 0.
    EXPECT_EQ((read.context->documentFlags >> kVKPDFPageLayoutShift) & 7, 0u) << mode;
    // The page's own /UseOC goes to readingOptions, with the same code 4 as in the table,
    // whichever mode the catalog names.
    EXPECT_EQ((read.context->readingOptions >> kVKPDFPageModeShift) & 7, 4u) << mode;
  }
}

TEST(VKPDFPageTree, NormalisesBoxes) {
  ardix::testing::ScopedNoLocale none;
  // The region is shared beyond this test, so it is saved here and restored at the end. EXPECT
  // lets the test run on after a failure; an ASSERT in between would return early and skip the
  // restore.
  const int32_t region = VKAppRegionCode();
  VKSetAppRegionCode(kVKAppRegionUnitedStates);
  VKPDFContentContext context;
  VKPDFPage page;
  page.boxes[kVKPDFMediaBox] = box(792, 612, 0, 0);
  page.boxes[kVKPDFTrimBox] = box(700, 500, 100, 100);
  VKPDFNormalisePageBoxes(&context, &page);
  EXPECT_TRUE(sameRect(page.boxes[kVKPDFMediaBox], box(0, 0, 792, 612)));
  EXPECT_TRUE(sameRect(page.boxes[kVKPDFTrimBox], box(100, 100, 700, 500)));
  // Neither CropBox nor BleedBox was set. Both end up as the ordered TrimBox, (100, 100, 700,
  // 500), and not as the larger MediaBox.
  EXPECT_TRUE(sameRect(page.boxes[kVKPDFCropBox], page.boxes[kVKPDFTrimBox]));
  EXPECT_TRUE(sameRect(page.boxes[kVKPDFBleedBox], page.boxes[kVKPDFCropBox]));

  VKPDFPage empty;
  VKPDFNormalisePageBoxes(&context, &empty);
  // With no boxes at all, the United States region gives Letter paper, 612 by 792 points.
  EXPECT_TRUE(sameRect(empty.boxes[kVKPDFMediaBox], box(0, 0, 792, 612)));

  VKPDFPage rotated;
  rotated.rotation = 90;
  rotated.boxes[kVKPDFMediaBox] = box(0, 0, 792, 612);
  rotated.boxes[kVKPDFArtBox] = box(700, 500, 100, 100);
  VKPDFNormalisePageBoxes(&context, &rotated);
  // On a page rotated by 90 the reversed ArtBox is expected back unchanged, unlike the reversed
  // TrimBox of the unrotated page above.
  EXPECT_TRUE(sameRect(rotated.boxes[kVKPDFArtBox], box(700, 500, 100, 100)));
  VKSetAppRegionCode(region);
}

TEST(VKPDFPageTree, EmptyMediaBoxTakesTheLocalesPaper) {
  const ardix::testing::GeneratedLocales locales{"en_US.UTF-8", "en_CA.UTF-8", "en_GB.UTF-8",
                                                 "de_DE.UTF-8"};
  // The longer figures are A4 in points: 210 mm / 25.4 * 72 is about 595.2756, and 297 mm gives
  // about 841.8898.
  const struct {
    const char *locale;
    double width;
    double height;
  } cases[] = {{"en_US.UTF-8", 612, 792},
               {"en_CA.UTF-8", 612, 792},
               {"en_GB.UTF-8", 595.275590551, 841.889763778},
               {"de_DE.UTF-8", 595.275590551, 841.889763778}};
  for (const auto &entry : cases) {
    // A skip returns from the whole test, so locales later in the table are not tried either.
    if (!locales.available(entry.locale))
      GTEST_SKIP() << "localedef could not make " << entry.locale;
    // Must be in force before the boxes are normalised. It ends with the loop body, so one locale
    // does not run into the next.
    ardix::testing::ScopedLocale scoped(locales, entry.locale);
    VKPDFContentContext context;
    VKPDFPage empty;
    VKPDFNormalisePageBoxes(&context, &empty);
    EXPECT_TRUE(sameRect(empty.boxes[kVKPDFMediaBox], box(0, 0, entry.height, entry.width)))
        << entry.locale;
  }
}

TEST(VKPDFPageTree, MissingPageTreeGivesOneEmptyPageAndAnError) {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 9 0 R >>");
  pdf.endRevision();
  // Uses OpenedDocument directly, because the test needs the return value of
  // VKPDFReadDocumentPages, which ReadPages does not expose.
  OpenedDocument document(pdf.text());
  VKPDFContext *context = document.document->context();
  // Object 9 is never written, so no real page is found and the result is 0, yet one record is
  // made for later code to work on.
  EXPECT_EQ(VKPDFReadDocumentPages(context), 0);
  EXPECT_EQ(context->pages.size(), 1u);
  const auto errors = document.errors();
  // Searches the list for the pair, so other errors may be recorded beside it.
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      std::pair<int32_t, int32_t>(4, kVKPDFErrorCorruptData)),
            errors.end());
}

TEST(VKPDFPageTree, DocumentPageSizeBleedAndSlug) {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The trimmed size is what counts: 621 - 9 = 612 wide and 801 - 9 = 792 high. The first two
  // pages inherit it.
  pdf.addObject(2,
                "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 630 810] "
                "/BleedBox [0 0 630 810] /TrimBox [9 9 621 801] >>");
  pdf.addObject(3, "<< /Type /Page >>");
  pdf.addObject(4, "<< /Type /Page >>");
  // The odd page out: its trimmed width is 604 - 9 = 595, and the document must still take 612.
  pdf.addObject(
      5,
      "<< /Type /Page /MediaBox [0 0 613 810] /TrimBox [9 9 604 801] /BleedBox [0 0 613 810] >>");
  pdf.endRevision();
  ReadPages read(pdf.text());
  VKPDFMeasurePages(read.context);
  EXPECT_EQ(read.context->documentPageWidth, 612);
  EXPECT_EQ(read.context->documentPageHeight, 792);
  const VKDocumentPreference &preference = read.document.document->dataRec->documentPreference;
  EXPECT_EQ(preference.PageWidth, 612);
  // The bleed is the gap between the two boxes: 9 - 0 on one side and 630 - 621 = 9 on the other.
  // It is equal on all four sides, hence the uniform flag below.
  EXPECT_EQ(preference.DocumentBleedTopOffset, 9);
  EXPECT_EQ(preference.DocumentBleedOutsideOrRightOffset, 9);
  EXPECT_TRUE(preference.flags & VKDocumentPreference::kDocumentBleedUniformSize);
}

TEST(VKPDFPageTree, PieceInfoInsideResourcesIsReadAndTheResourcesAfterItStay) {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  // /Para and its dictionary stand between /PieceInfo and /Font. If either were not consumed
  // exactly, /Font would be lost.
  pdf.addObject(3,
                "<< /Type /Page /Resources << /PieceInfo << /Illustrator << /LastModified "
                "(D:2020) /Private 4 0 R >> >> /Para << /A 1 >> /Font << /F1 5 0 R >> >> >>");
  pdf.addObject(4, "<< /AIMetaData 6 0 R >>");
  pdf.endRevision();
  ReadPages read(pdf.text());
  // Recognised from the piece information, although object 6, named by /AIMetaData, is never
  // written.
  EXPECT_EQ(read.context->producerCode, kVKPDFApplicationIllustrator);
  const VKPDFResources *resources = read.page(1).resources;
  ASSERT_NE(resources, nullptr);
  // Resource kinds count from 1 and the maps array from 0, hence the subtraction.
  const VKPDFResourceMap &fonts = resources->maps[kVKPDFResourceFont - 1];
  ASSERT_NE(fonts.byName, nullptr);
  EXPECT_NE(fonts.byName->objectForKey("F1"), nullptr);
}

// Inline resources take the document's synthetic numbers (-2, -3, ...); a
// category given by reference is read from that object; bare names and the
// default colour spaces are not registered; category keys in the page
// dictionary itself belong to the page's resources.
TEST(VKPDFPageTree, ResourceMapsInlineReferencedAndDropped) {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  // /Shading stands outside /Resources, in the page dictionary itself.
  pdf.addObject(3,
                "<< /Type /Page /Resources << /ExtGState << /G0 << /CA 0.5 >> /G1 << /ca 1 >> "
                ">> /Font 4 0 R /ColorSpace << /CS0 /DeviceRGB /DefaultRGB [/ICCBased 6 0 R] "
                "/CS1 7 0 R >> /ProcSet 8 0 R >> /Shading << /Sh0 9 0 R >> >>");
  pdf.addObject(4, "<< /F2 5 0 R >>");
  pdf.addObject(8, "[/PDF /Text /ImageC]");
  pdf.endRevision();
  ReadPages read(pdf.text());
  VKPDFResources *resources = read.page(1).resources;
  ASSERT_NE(resources, nullptr);
  VKPDFResourceEntry *g0 = VKPDFResourceNamed(resources->map(kVKPDFResourceExtGState), "G0");
  VKPDFResourceEntry *g1 = VKPDFResourceNamed(resources->map(kVKPDFResourceExtGState), "G1");
  ASSERT_NE(g0, nullptr);
  ASSERT_NE(g1, nullptr);
  // Numbers go down in the order the inline dictionaries appear: G0 takes -2 and G1 takes -3.
  // Being negative, they cannot clash with objects of the file.
  EXPECT_EQ(g0->objectRef.number, -2);
  EXPECT_EQ(g1->objectRef.number, -3);
  VKPDFResourceEntry *f2 = VKPDFResourceNamed(resources->map(kVKPDFResourceFont), "F2");
  ASSERT_NE(f2, nullptr);
  // The name is registered with its reference alone; object 5 does not exist in this file.
  EXPECT_EQ(f2->objectRef.number, 5);
  VKPDFResourceMap *spaces = resources->map(kVKPDFResourceColorSpace);
  EXPECT_EQ(VKPDFResourceNamed(spaces, "CS0"), nullptr);
  EXPECT_EQ(VKPDFResourceNamed(spaces, "DefaultRGB"), nullptr);
  EXPECT_NE(VKPDFResourceNamed(spaces, "CS1"), nullptr);
  // The three names in object 8 set three separate bits: 1 + 2 + 8 = 11.
  EXPECT_EQ(resources->procSets, 11);
  EXPECT_NE(VKPDFResourceNamed(resources->map(kVKPDFResourceShading), "Sh0"), nullptr);
}

}  // namespace

namespace {

TEST(VKPDFCatalog, LanguageSetsTheScriptBitsOfArabicAndHebrewDocuments) {
  // The bit expected in the document flags for each tag; a language of neither script sets none.
  const std::pair<const char *, uint32_t> cases[] = {
      {"(ar-EG)", 1u << 20}, {"(he)", 1u << 23}, {"(en-GB)", 0}};
  for (const auto &[tag, bit] : cases) {
    PDFBuilder pdf;
    pdf.addObject(1, std::string("<< /Type /Catalog /Pages 2 0 R /Lang ") + tag + " >>");
    pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.addObject(3, "<< /Type /Page >>");
    pdf.endRevision();
    OpenedDocument document(pdf.text());
    // These flags belong to the data record, not to the context. Masking both bits shows that one
    // script does not set the other's bit.
    const uint32_t flags = document.document->dataRec->documentFlags & ((1u << 20) | (1u << 23));
    EXPECT_EQ(flags, bit) << tag;
    // The language text is kept for every tag, also where no script bit is set.
    EXPECT_GT(document.document->context()->languageText.count, 0u) << tag;
    // The document data record names the language too.
    EXPECT_NE(document.document->dataRec->languageNumber, 0) << tag;
    EXPECT_EQ(document.document->dataRec->languageNumber,
              document.document->context()->languageNumber)
        << tag;
  }
}

}  // namespace
