#include "engine/pdf/reconstruct/decorations/VKPDFDropShadow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

using ardix::testing::spreadItems;

// A page whose property list /Sh is a drop-shadow style.
constexpr const char *kShadowStyle =
    "/Resources << /Properties << /Sh << /Style << /Subtype /Shadow >> >> >> >>";

TEST(VKPDFDropShadow, AShadowStyledBoxUnderAFrameBecomesItsDropShadow) {
  struct Case {
    double distance;  // of the grey box right of and below the frame
    size_t items;     // on the spread afterwards
    double offset;    // of the drop shadow; 0: none
  };
  const Case cases[] = {{3, 1, 3}, {12, 1, 7}, {150, 2, 0}};
  for (const Case &test : cases) {
    // The frame is the red 100 x 100 square at (100, 600); the grey box is
    // drawn before it in the shadow's marked content.
    const std::string box =
        std::to_string(100 + test.distance) + " " + std::to_string(600 - test.distance);
    ardix::testing::OpenedDocument opened(ardix::testing::testPagesPDF(
        {{"[0 0 612 792]", kShadowStyle,
          "q /Span /Sh BDC 0.5 g " + box + " 100 100 re f EMC Q 1 0 0 rg 100 600 100 100 re f"}}));
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0);
    const std::vector<VKPageItem *> items = spreadItems(opened.document->dataRec);
    ASSERT_EQ(items.size(), test.items) << test.distance;
    VKTransparencySettings settings;
    VKResolveItemTransparency(opened.document->dataRec, &items.back()->record, &settings);
    if (test.offset == 0) {
      EXPECT_EQ(settings.groups[kVKTransparencyObject].dropShadow.mode, 0) << test.distance;
      continue;
    }
    EXPECT_EQ(settings.groups[kVKTransparencyObject].dropShadow.mode, 1) << test.distance;
    EXPECT_DOUBLE_EQ(settings.groups[kVKTransparencyObject].dropShadow.xOffset, test.offset)
        << test.distance;
    EXPECT_DOUBLE_EQ(settings.groups[kVKTransparencyObject].dropShadow.yOffset, test.offset)
        << test.distance;
    EXPECT_DOUBLE_EQ(settings.groups[kVKTransparencyObject].dropShadow.size, 5) << test.distance;
  }
}

TEST(VKPDFDropShadow, TheShadowsOpacityIsMeasuredAgainstTheObjects) {
  struct Case {
    const char *objectState;  // graphics state of the frame
    double opacity;           // of the drop shadow, in percent
  };
  // The grey box is drawn at 40 % opacity; a frame drawn fully transparent
  // gives no measure, and the shadow keeps its own opacity.
  const Case cases[] = {{"", 40}, {"/Half gs ", 80}, {"/Clear gs ", 40}};
  for (const Case &test : cases) {
    ardix::testing::OpenedDocument opened(ardix::testing::testPagesPDF(
        {{"[0 0 612 792]",
          "/Resources << /Properties << /Sh << /Style << /Subtype /Shadow >> >> >> "
          "/ExtGState << /Box << /ca 0.4 >> /Half << /ca 0.5 >> /Clear << /ca 0 >> >> >>",
          std::string("q /Span /Sh BDC /Box gs 0.5 g 103 597 100 100 re f EMC Q q ") +
              test.objectState + "1 0 0 rg 100 600 100 100 re f Q"}}));
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0);
    const std::vector<VKPageItem *> items = spreadItems(opened.document->dataRec);
    ASSERT_FALSE(items.empty()) << test.objectState;
    VKTransparencySettings settings;
    VKResolveItemTransparency(opened.document->dataRec, &items.back()->record, &settings);
    EXPECT_EQ(settings.groups[kVKTransparencyObject].dropShadow.mode, 1) << test.objectState;
    EXPECT_NEAR(settings.groups[kVKTransparencyObject].dropShadow.opacity, test.opacity, 1e-6)
        << test.objectState;
  }
}

}  // namespace
