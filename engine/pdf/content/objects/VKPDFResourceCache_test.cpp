#include "engine/pdf/content/objects/VKPDFResourceCache.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/file/document/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

// Two pages whose resources stand for an outer holder (page 1: G1 and G2
// both naming object 10) and an inner one (page 2: G1 naming object 11).
std::string twoHolderFile() {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /G1 10 0 R "
                       "/G2 10 0 R >> >> >>");
  builder.addObject(4, "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /G1 11 0 R >> "
                       ">> >>");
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
  VKPDFLoadResources(context, inner);
  // The same object under two names is cached once.
  EXPECT_EQ(VKPDFCachedResourceCount(context, kVKPDFResourceExtGState), 2);

  VKData *stack = nullptr;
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
  EXPECT_EQ(VKPDFCopyResource(context, stack, kVKPDFResourceShading, "G1", &state), nullptr);
  EXPECT_EQ(state.lineWidth, 9);

  VKPDFPopResources(stack);
  ASSERT_NE(VKPDFCopyResource(context, stack, kVKPDFResourceExtGState, "G1", &state), nullptr);
  EXPECT_EQ(state.lineWidth, 2);
  stack->release();
}

}  // namespace
