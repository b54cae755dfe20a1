// The colour and line facades over swatches and items made in the test:
// names, modes, the colour sum and its cache, display colours with their
// tints, CSS gradients, and the strokes of lines.

#include "bridge/facade/DSColorObject.h"

#include <gtest/gtest.h>

#include "bridge/facade/DSLineObject.h"
#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

constexpr uint32_t kVisible = 1u << 20;

// Holds one engine document and the facades over it for a single test. A test adds swatches
// through add() and addStop(), may edit the returned records further, and then asks color() for a
// facade by swatch id.
class Swatches {
 public:
  Swatches() : document_(VKRef<Document>::adopt(new Document(kVKDocumentTypeIDML))) {
    document_->addSpread();
    document_->markLoaded();
  }

  // A visible, named swatch of a reader (creator 7937) in a space.
  VKColorDataRec &add(int32_t id, int32_t space, std::initializer_list<double> values,
                      double tint = 100, const char *name = "Swatch") {
    VKColorDataRec &record = document_->addSwatch(id, 0, 0, 0, tint).record;
    record.Space = space;
    record.SwatchCreatorID = 7937;
    record.flags |= kVisible;
    if (name != nullptr) record.Name = VKRef<VKString>::adopt(new VKString(name));
    int index = 0;
    // No bound is checked, so a caller must not pass more values than ColorValue holds. An empty
    // list leaves the values as addSwatch() set them.
    for (double value : values) record.ColorValue[index++] = value;
    return record;
  }

  void addStop(VKColorDataRec &gradient, int32_t colorId, double location) {
    if (!gradient.gradientStops) gradient.gradientStops = VKRef<VKArray>::adopt(new VKArray());
    auto *stop = new VKGradientStop();
    stop->record.colorID = colorId;
    stop->record.Location = location;
    gradient.gradientStops->addObject(stop);
    stop->release();
  }

  DSDocumentObject *facade() {
    // Built on first use and kept, so the colour facades of a test share one document facade.
    if (!facade_) facade_ = DSDocumentObject::create(document_.get());
    return facade_.get();
  }
  VKRef<DSColorObject> color(int32_t id) { return DSColorObject::create(id, facade()); }
  Document *document() { return document_.get(); }

 private:
  VKRef<Document> document_;
  // Declared after document_ and therefore destroyed first, so this class lets go of the facade
  // before it lets go of the document.
  VKRef<DSDocumentObject> facade_;
};

TEST(DSColorObject, ColorSumIsTheTintedInkTotalKeptInTheRecord) {
  Swatches swatches;
  // The inks add up to 10.4 + 20.6 = 31, and the 50 percent tint makes 15.5, which is expected as
  // the whole number 16.
  VKColorDataRec &cmyk = swatches.add(10, 1, {10.4, 20.6, 0, 0}, 50);
  swatches.add(11, 1, {0, 0, 0, 0});
  swatches.add(12, 0, {255, 0, 0});
  EXPECT_EQ(swatches.color(10)->components().colorSum(), 16);
  EXPECT_EQ(cmyk.colorSumCache, 16);
  // With 90 in the first ink a fresh sum would be (90 + 20.6) * 0.5 = 55.3, so 16 can only come
  // from the record.
  cmyk.ColorValue[0] = 90;  // the cache answers, also to a new facade
  EXPECT_EQ(swatches.color(10)->components().colorSum(), 16);
  // A sum of zero answers -1, as do a swatch in space 0 and an id without a swatch. The repeated
  // call checks that the answer stays the same.
  EXPECT_EQ(swatches.color(11)->components().colorSum(), -1);
  EXPECT_EQ(swatches.color(11)->components().colorSum(), -1);
  EXPECT_EQ(swatches.color(12)->components().colorSum(), -1);
  EXPECT_EQ(swatches.color(999)->components().colorSum(), -1);
}

TEST(DSColorObject, NamesModesAndClassification) {
  Swatches swatches;
  swatches.add(20, 1, {}, 100, "[Registration]").flags |= 1u << 7;
  swatches.add(21, 1, {}, 100, "Paper").flags |= 1u << 2;
  VKColorDataRec &tint = swatches.add(22, 1, {}, 40, nullptr);
  tint.baseColorID = 21;
  tint.tintName = VKRef<VKString>::adopt(new VKString("Paper 40%"));
  swatches.add(23, 0, {}).SwatchCreatorID = 31518;
  swatches.add(24, 0, {}).flags |= 1u << 21;
  swatches.add(25, 2, {}).angle = 5;

  EXPECT_EQ(swatches.color(20)->unifiedName(), "[Registration]");
  EXPECT_EQ(swatches.color(21)->unifiedName(), "[Paper]");
  EXPECT_EQ(swatches.color(22)->name(), "Paper 40%");
  // Swatches 23 and 24 share space 0 yet answer 32 and 0: the mode also depends on what differs
  // between them, the creator id and flag bit 21.
  EXPECT_EQ(swatches.color(23)->colorMode(), 32);
  EXPECT_EQ(swatches.color(24)->colorMode(), 0);
  EXPECT_EQ(swatches.color(21)->colorMode(), 3);
  EXPECT_EQ(swatches.color(25)->colorMode(), 2);
  // space() does not return the stored number: the record's Space is 2 and the facade answers 3,
  // while colorMode() answers 2.
  EXPECT_EQ(swatches.color(25)->space(), 3);
  EXPECT_EQ(swatches.color(25)->angleType(), 5);
  EXPECT_EQ(swatches.color(24)->angleType(), -1);
  EXPECT_EQ(swatches.color(999)->name(), "?");
  EXPECT_EQ(swatches.color(999)->swatchCreator(), 31488);
  EXPECT_EQ(swatches.color(999)->colorMode(), -1);
}

TEST(DSColorObject, UsageNeedsAnAllowedColor) {
  Swatches swatches;
  VKColorDataRec &used = swatches.add(30, 1, {});
  VKColorUsageSetBit(&used.usage, 1);
  VKColorUsageSetBit(&used.usage, 2);
  VKColorDataRec &onlyWhenUsed = swatches.add(31, 1, {});
  // With flag bit 0 the swatch is allowed only when usage bit 1 is set. Only bit 2 is set here, so
  // the colour is refused, and that also hides its fill mark.
  onlyWhenUsed.flags |= 1u;
  VKColorUsageSetBit(&onlyWhenUsed.usage, 2);
  EXPECT_TRUE(swatches.color(30)->isUsed());
  EXPECT_TRUE(swatches.color(30)->usage().isUsedInFill());
  EXPECT_FALSE(swatches.color(30)->usage().isUsedInStroke());
  EXPECT_FALSE(swatches.color(31)->usage().isAllowedColor());
  EXPECT_FALSE(swatches.color(31)->usage().isUsedInFill());
  EXPECT_FALSE(swatches.color(Document::kNone)->usage().isAllowedColor());
}

TEST(DSColorObject, DisplayColoursFadeTowardWhiteWithTheTint) {
  Swatches swatches;
  // At 50 percent each component moves halfway to white: 255 stays 1, and 0 becomes 1 - (1 - 0) *
  // 0.5 = 0.5. As bytes these are 255 and 127.5, the latter rounded to 128.
  swatches.add(40, 0, {255, 0, 0}, 50);
  swatches.add(41, 1, {100, 0, 0, 0});
  swatches.add(42, 2, {50, 20, -30}, 0);
  swatches.add(43, 1, {0, 0, 0, 100});

  VKRef<DSColorObject> red = swatches.color(40);
  const auto faded = red->color();
  ASSERT_TRUE(faded.has_value());
  EXPECT_DOUBLE_EQ(faded->component(0), 1);
  EXPECT_DOUBLE_EQ(faded->component(1), 0.5);
  EXPECT_DOUBLE_EQ(faded->component(2), 0.5);
  EXPECT_EQ(red->red(), 255);
  EXPECT_EQ(red->green(), 128);

  VKRef<DSColorObject> cyan = swatches.color(41);
  EXPECT_EQ(cyan->colorAsCMYK()->colorSpace(), VKPlatformColorSpace::deviceCMYK);
  EXPECT_EQ(cyan->cyan(), 100);
  EXPECT_EQ(cyan->magenta(), 0);
  EXPECT_LT(cyan->red(), 64);  // through the engine's CMYK conversion
  EXPECT_GT(cyan->blue(), 192);

  VKRef<DSColorObject> lab = swatches.color(42);
  const auto white = lab->color();
  ASSERT_TRUE(white.has_value());
  EXPECT_EQ(white->colorSpace(), VKPlatformColorSpace::custom);
  // A zero tint leaves nothing of 50, 20, -30: the result is Lab white, lightness 100 with both
  // other axes at 0.
  EXPECT_DOUBLE_EQ(white->component(0), 100);
  EXPECT_DOUBLE_EQ(white->component(1), 0);
  EXPECT_DOUBLE_EQ(white->component(2), 0);
  EXPECT_EQ(lab->red(), 255);
  EXPECT_EQ(swatches.color(43)->black(), 100);
  EXPECT_EQ(swatches.color(999)->cyan(), -1);
  EXPECT_FALSE(swatches.color(999)->color().has_value());
}

TEST(DSColorObject, GradientsAsPlatformGradientsAndCSSText) {
  Swatches swatches;
  swatches.add(50, 0, {255, 0, 0});
  swatches.add(51, 0, {0, 0, 255});
  // Red at half tint becomes 255, 128, 128, hence #FF8080 in the radial text: a stop carries the
  // tint of its own swatch.
  swatches.add(52, 0, {255, 0, 0}, 50);
  // Its own values 10, 20, 30 are the flat colour that color() answers for a gradient, with 10 /
  // 255 as the first component.
  VKColorDataRec &linear = swatches.add(60, 0, {10, 20, 30});
  swatches.addStop(linear, 50, 0);
  swatches.addStop(linear, 99, 0.5);  // its swatch is missing
  swatches.addStop(linear, 51, 1);
  linear.Type = 1;
  VKColorDataRec &radial = swatches.add(61, 0, {});
  // 33.3 and 33.6 percent lie on either side of a half, so 33 and 34 show rounding; cutting off
  // the fraction would give 33 twice.
  swatches.addStop(radial, 52, 0.333);
  swatches.addStop(radial, 51, 0.336);
  radial.Type = 2;

  VKRef<DSColorObject> gradient = swatches.color(60);
  EXPECT_TRUE(gradient->isGradient());
  EXPECT_EQ(gradient->colorMode(), 4);
  EXPECT_EQ(gradient->gradientHexStr(), "linear-gradient(to right, #FF0000 0%, #0000FF 100%)");
  EXPECT_EQ(swatches.color(61)->gradientHexStr(),
            "radial-gradient(circle, #FF8080 33%, #0000FF 34%)");
  EXPECT_EQ(swatches.color(50)->gradientHexStr(), "");
  // The order matters: gradientColor() is still empty here and is filled by the color() call
  // below, on the same facade. Asking color() earlier would break this check.
  EXPECT_FALSE(gradient->gradientColor().has_value());
  EXPECT_FALSE(gradient->colorAsRGB().has_value());
  EXPECT_FALSE(gradient->colorAsCMYK().has_value());
  const auto flat = gradient->color();
  ASSERT_TRUE(flat.has_value());
  EXPECT_NEAR(flat->component(0), 10 / 255.0, 1e-12);
  ASSERT_TRUE(gradient->gradientColor().has_value());
  // The stop at 0.5 is dropped along with its missing swatch, so two locations and two colours
  // remain and index 1 is blue.
  EXPECT_EQ(gradient->gradientColor()->locations, (std::vector<double>{0, 1}));
  EXPECT_DOUBLE_EQ(gradient->gradientColor()->colors[1].component(2), 1);
}

// A line item whose drawing state the test fills as the page views would.
VKPageItem *addLine(Document *document, uint32_t strokeFlags, double weight) {
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 0, 0, 100, 0);
  if (document->dataRec->lines == nullptr) document->dataRec->lines = new VKBinaryDict();
  document->dataRec->lines->setObjectForKey(item, item->record.Self, 0, 0);
  item->appearance().stroke.flags = strokeFlags;
  item->appearance().stroke.weight = weight;
  item->drawCache().boxRect = VKCGRect{1, 2, 100, 0};
  return item;
}

TEST(DSLineObject, TitlesWeightsAndStrokeColours) {
  Swatches swatches;
  Document *document = swatches.document();
  // A weight of -1 is expected back as 0, not as a negative width.
  VKPageItem *line = addLine(document, 0, -1);
  VKPageItem *frame = addLine(document, kVKStrokeClosedKind, 2.5);
  // The local reference holds the colour for the length of the test; the draw cache takes a
  // reference of its own, while the appearance is given the bare pointer.
  auto stroke = VKRef<VKColor>::adopt(VKColor::createRGB(1, 0, 0, 1, 0));
  stroke->colorData.colorID = Document::kRed;
  frame->drawCache().strokeColor = VKRef<VKObject>::retain(stroke.get());
  frame->appearance().stroke.color = stroke.get();

  auto *plain = dynamic_cast<DSLineObject *>(swatches.facade()->line(0));
  auto *framed = dynamic_cast<DSLineObject *>(swatches.facade()->line(1));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(plain->strokeWeight(), 0);
  EXPECT_EQ(plain->lineType(), 0);
  EXPECT_EQ(plain->title(), "Line - ID:" + std::to_string(line->record.Self));
  EXPECT_EQ(framed->lineType(), 1);
  EXPECT_EQ(framed->title(), "Frame - ID:" + std::to_string(frame->record.Self));
  EXPECT_EQ(framed->strokeWeight(), 2.5);
  ASSERT_NE(framed->strokeColor(), nullptr);
  EXPECT_EQ(framed->strokeColor()->getId(), static_cast<uint32_t>(Document::kRed));
  EXPECT_EQ(framed->gapColor(), nullptr);
  EXPECT_EQ(plain->strokeColor(), nullptr);
  EXPECT_EQ(framed->frame().x, 1);
  EXPECT_EQ(DSLineObject::create(12345, swatches.facade())->frame().width, 0);
}

}  // namespace
