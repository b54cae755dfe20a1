/*
 * Checks how resources are cached, looked up and dropped, using small PDFs built in memory. Both
 * tests go the same way: open the text, build the page records, load resources into the context's
 * caches, then query those caches by object number or by name. The first follows names through a
 * stack of resource holders; the second follows images as pages are released one after another.
 * The page records have to be built before loading, since the resources come from them.
 */
#include "engine/pdf/content/objects/VKPDFResourceCache.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

// Two pages whose resources stand for an outer holder (page 1: G1 and G2
// both naming object 10) and an inner one (page 2: G1 naming object 11).
std::string twoHolderFile() {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>");
  builder.addObject(3,
                    "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /G1 10 0 R "
                    "/G2 10 0 R >> >> >>");
  builder.addObject(4,
                    "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /G1 11 0 R >> "
                    ">> >>");
  // The two line widths differ, 2 here and 5 in object 11, so a copied state shows which object
  // answered a lookup.
  builder.addObject(10, "<< /Type /ExtGState /LW 2 >>");
  builder.addObject(11, "<< /Type /ExtGState /LW 5 >>");
  builder.endRevision();
  return builder.text();
}

TEST(VKPDFResourceCache, InnerHoldersWinAndEachObjectIsReadOnce) {
  OpenedDocument opened(twoHolderFile());
  VKPDFContext *context = opened.document->context();
  ASSERT_EQ(VKPDFBuildPageRecords(context), 2);
  VKPDFResources *outer = context->pages[0].resources;
  VKPDFResources *inner = context->pages[1].resources;
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  VKPDFLoadResources(context, outer);
  // G1 and G2 of the outer holder and G1 of the inner one make three names but two objects, 10 and
  // 11, which is the count expected below.
  VKPDFLoadResources(context, inner);
  // The same object under two names is cached once.
  EXPECT_EQ(VKPDFCachedResourceCount(context, kVKPDFResourceExtGState), 2);

  VKData *stack = nullptr;
  // The holder pushed last is searched first, so the order of these two calls makes page 2 the
  // inner one.
  ASSERT_TRUE(VKPDFPushResources(&stack, outer));
  ASSERT_TRUE(VKPDFPushResources(&stack, inner));
  VKPDFExtGState state;
  VKPDFExtGStateInit(&state);
  ASSERT_NE(VKPDFCopyResource(context, stack, kVKPDFResourceExtGState, "G1", &state), nullptr);
  EXPECT_EQ(state.lineWidth, 5);
  // A name the inner holder lacks is found further out.
  ASSERT_NE(VKPDFCopyResource(context, stack, kVKPDFResourceExtGState, "G2", &state), nullptr);
  EXPECT_EQ(state.lineWidth, 2);

  // Unknown names, empty names and categories without a cache leave the
  // destination untouched.
  state.lineWidth = 9;
  EXPECT_EQ(VKPDFCopyResource(context, stack, kVKPDFResourceExtGState, "G3", &state), nullptr);
  EXPECT_EQ(VKPDFCopyResource(context, stack, kVKPDFResourceExtGState, "", &state), nullptr);
  // G1 exists as a graphics state, but a lookup stays within the category it is given.
  EXPECT_EQ(VKPDFCopyResource(context, stack, kVKPDFResourceShading, "G1", &state), nullptr);
  // Neither object has width 9, so still finding it shows that the failed lookups wrote nothing.
  EXPECT_EQ(state.lineWidth, 9);

  VKPDFPopResources(stack);
  // With page 2 off the stack, G1 means object 10 and its width of 2.
  ASSERT_NE(VKPDFCopyResource(context, stack, kVKPDFResourceExtGState, "G1", &state), nullptr);
  EXPECT_EQ(state.lineWidth, 2);
  stack->release();
}

// Three pages: image 20 on page 1 only, image 21 on pages 1 and 3, image 22
// on page 1 and inside form 30, which page 2 draws.
std::string sharedImagesFile() {
  // The widths 4, 2 and 1 tell the images apart; the rest of the dictionary and the four data
  // bytes are the same.
  const auto image = [](int width) {
    return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) +
           " /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Length 4 "
           ">>\nstream\nabcd\nendstream";
  };
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(
      2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >>");
  builder.addObject(3,
                    "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /A 20 0 R /B 21 0 R "
                    "/C 22 0 R >> >> >>");
  builder.addObject(4, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F 30 0 R >> >> >>");
  builder.addObject(5, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /B 21 0 R >> >> >>");
  builder.addObject(20, image(4));
  builder.addObject(21, image(2));
  builder.addObject(22, image(1));
  builder.addObject(30,
                    "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << "
                    "/I 22 0 R >> >> /Length 6 >>\nstream\n/I Do\nendstream");
  builder.endRevision();
  return builder.text();
}

bool cached(VKPDFContext *context, int32_t number) {
  return VKPDFCachedResource(context, kVKPDFResourceXObject, number) != nullptr;
}

TEST(VKPDFResourceCache, ImagesGoAfterTheLastPageThatNamesThem) {
  OpenedDocument opened(sharedImagesFile());
  VKPDFContext *context = opened.document->context();
  ASSERT_EQ(VKPDFBuildPageRecords(context), 3);
  VKPDFLoadRangeFontsAndXObjects(context);
  for (int32_t number : {20, 21, 22, 30}) ASSERT_TRUE(cached(context, number)) << number;
  const auto *first =
      static_cast<const VKPDFXObject *>(VKPDFCachedResource(context, kVKPDFResourceXObject, 20));
  // Copied out now, because the release for page 1 drops this record and the pointer must not be
  // used after it.
  const int32_t width = first->width;
  EXPECT_EQ(width, 4);

  VKPDFReleaseImagesAfterPage(context, 1);
  EXPECT_FALSE(cached(context, 20));
  // A later page, or a form, still names the others.
  for (int32_t number : {21, 22, 30}) EXPECT_TRUE(cached(context, number)) << number;
  // Page 2 is the last to draw form 30, yet the form stays, and image 22 stays with it; image 21
  // is still needed by page 3.
  VKPDFReleaseImagesAfterPage(context, 2);
  for (int32_t number : {21, 22, 30}) EXPECT_TRUE(cached(context, number)) << number;
  VKPDFReleaseImagesAfterPage(context, 3);
  EXPECT_FALSE(cached(context, 21));
  for (int32_t number : {22, 30}) EXPECT_TRUE(cached(context, number)) << number;
  EXPECT_EQ(VKPDFCachedResourceCount(context, kVKPDFResourceXObject), 2);

  // Named again, a released image is read again.
  VKPDFLoadResources(context, context->pages[0].resources);
  // Loading page 1 again brings back images 20 and 21 and finds 22 still cached; with form 30 that
  // makes the four records counted at the end.
  const auto *again =
      static_cast<const VKPDFXObject *>(VKPDFCachedResource(context, kVKPDFResourceXObject, 20));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->width, width);
  EXPECT_TRUE(cached(context, 21));
  // Pages out of range change nothing.
  VKPDFReleaseImagesAfterPage(context, 0);
  VKPDFReleaseImagesAfterPage(context, 4);
  EXPECT_EQ(VKPDFCachedResourceCount(context, kVKPDFResourceXObject), 4);
}

}  // namespace
