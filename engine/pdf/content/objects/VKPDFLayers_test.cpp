// Layers from the layer names of a PDF and the OCR image layer.

#include "engine/pdf/content/objects/VKPDFLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"

namespace {

using ardix::testing::ConverterDocument;

// The layer id stays 0, which marks the record as not yet matched; with another id VKPDFMatchLayer
// would return at once.
VKPDFLayerRecord named(const char *name, bool visible = true) {
  VKPDFLayerRecord record;
  VKUniStrSetCString(&record.name, name);
  record.flags = visible ? kVKPDFLayerVisible : 0;
  return record;
}

struct LayerView {
  std::string name;
  int32_t color;
  bool visible;
};

std::vector<LayerView> layers(ConverterDocument &fixture) {
  std::vector<LayerView> views;
  // Fetched anew on each call, because VKPDFOrderLayers may replace the dictionary and release the
  // old one.
  const VKBinaryDict *dictionary = fixture.data()->layers;
  for (int64_t index = 0; index < dictionary->count(); ++index) {
    const auto *layer = static_cast<const VKDocLayer *>(dictionary->objectAtIndex(index));
    views.push_back({layer->record.Name ? layer->record.Name->cString() : "",
                     layer->record.LayerColor, (layer->record.flags & kVKDocLayerVisible) != 0});
  }
  return views;
}

TEST(VKPDFLayers, NamesTakeOverTheFirstLayerAndAreReused) {
  ConverterDocument fixture;
  VKPDFContext &context = fixture.context();
  VKPDFLayerRecord text = named("Text");
  VKPDFLayerRecord images = named("Images", false);
  VKPDFLayerRecord textAgain = named("Text");
  VKPDFLayerRecord unnamed = named("");
  // The hidden group is matched first on purpose: it has to pass over the fixture's only layer and
  // get a new one.
  VKPDFMatchLayer(&context, &images);
  VKPDFMatchLayer(&context, &text);
  VKPDFMatchLayer(&context, &textAgain);
  VKPDFMatchLayer(&context, &unnamed);
  EXPECT_EQ(text.layerId, textAgain.layerId);
  EXPECT_NE(text.layerId, images.layerId);
  EXPECT_EQ(unnamed.layerId, 0);
  // A hidden group leaves the default layer, where content outside groups
  // goes, to the first shown one.
  EXPECT_EQ(text.layerId, fixture.data()->ActiveLayer);

  VKPDFOrderLayers(&context);
  const std::vector<LayerView> ordered = layers(fixture);
  ASSERT_EQ(ordered.size(), 2u);
  // "Text" comes first although "Images" was matched earlier, because it took over index 0 while
  // "Images" was added at index 1.
  EXPECT_EQ(ordered[0].name, "Text");
  EXPECT_EQ(ordered[0].color, 24);
  EXPECT_TRUE(ordered[0].visible);
  EXPECT_EQ(ordered[1].name, "Images");
  EXPECT_EQ(ordered[1].color, 25);
  EXPECT_FALSE(ordered[1].visible);
}

TEST(VKPDFLayers, ADocumentWithoutLayersKeepsItsGroupsApart) {
  ConverterDocument fixture;
  VKPDFContext &context = fixture.context();
  VKReleaseAndNull(&fixture.data()->layers);
  // Cleared so that the ids compared below cannot be left over from the fixture's released layer.
  fixture.data()->ActiveLayer = 0;
  VKPDFLayerRecord hidden = named("Hidden", false);
  VKPDFLayerRecord one = named("One");
  VKPDFLayerRecord two = named("Two");
  VKPDFMatchLayer(&context, &hidden);
  VKPDFMatchLayer(&context, &one);
  VKPDFMatchLayer(&context, &two);
  // The default layer made for the content outside groups is taken by the
  // first shown group; the next shown group gets a layer of its own.
  EXPECT_NE(hidden.layerId, fixture.data()->ActiveLayer);
  EXPECT_EQ(one.layerId, fixture.data()->ActiveLayer);
  EXPECT_NE(two.layerId, one.layerId);
  const std::vector<LayerView> made = layers(fixture);
  // The default layer made ahead of the hidden group, the hidden group's own, and one for "Two";
  // "One" adds none because it renames the first.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].name, "One");
  EXPECT_EQ(made[1].name, "Hidden");
  EXPECT_FALSE(made[1].visible);
  EXPECT_EQ(made[2].name, "Two");
}

TEST(VKPDFLayers, TheOCRLayerIsMadeOnceAndComesFirst) {
  ConverterDocument fixture;
  VKPDFContext &context = fixture.context();
  VKPDFMakeOCRLayer(&context, false);
  const int32_t ocr = context.content->ocrLayerId;
  ASSERT_NE(ocr, 0);
  // Returns at the check of the stored id, so neither the id nor the layer count changes.
  VKPDFMakeOCRLayer(&context, false);
  EXPECT_EQ(context.content->ocrLayerId, ocr);
  EXPECT_EQ(fixture.data()->layers->count(), 2);
  // The scan was put on the layer.
  context.content->ocrLayerFirst = 1;
  // With ocrLayerFirst still 0 the ordering would drop the OCR layer instead of putting it first.
  VKPDFOrderLayers(&context);
  const std::vector<LayerView> ordered = layers(fixture);
  // The fixture's own layer is kept as well, which needs a name and an order index below the count
  // of two.
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0].name, "OCR Images");
  EXPECT_EQ(ordered[0].color, 24);
}

TEST(VKPDFLayers, ASingleLayerStaysAsItIs) {
  ConverterDocument fixture;
  const std::vector<LayerView> before = layers(fixture);
  // Returns before any renumbering, as there are fewer than two layers; otherwise the colour would
  // be set to 24.
  VKPDFOrderLayers(&fixture.context());
  const std::vector<LayerView> after = layers(fixture);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].name, before[0].name);
  EXPECT_EQ(after[0].color, before[0].color);
}

}  // namespace
