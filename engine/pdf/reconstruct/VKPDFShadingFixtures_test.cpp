// Gradients drawn through cairo's PDF surface and read back: linear
// gradients with two and three stops, radial gradients (one shrinking to a
// point), extend on and off, a mesh (cairo writes a type 6 or 7 shading) and
// a repeated surface (a tiling pattern). Each gradient-filled frame gets a
// gradient swatch of the right type and stops; equal gradients share one
// swatch ("Gradient 01"), the next is "Gradient 02"; the tiling pattern's
// cell (an 8 x 8 image) becomes a picture in each of the 13 x 8 places it
// takes over the 100 x 60 area.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

using ardix::testing::OpenedDocument;

void fillRect(cairo_t *cr, cairo_pattern_t *pattern, double x, double y) {
  cairo_rectangle(cr, x, y, 100, 60);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

cairo_pattern_t *linear(double x, double y, bool threeStops, cairo_extend_t extend) {
  cairo_pattern_t *pattern = cairo_pattern_create_linear(x, y, x + 100, y);
  cairo_pattern_add_color_stop_rgb(pattern, 0, 1, 0, 0);
  if (threeStops) cairo_pattern_add_color_stop_rgb(pattern, 0.4, 0, 1, 0);
  cairo_pattern_add_color_stop_rgb(pattern, 1, 0, 0, 1);
  cairo_pattern_set_extend(pattern, extend);
  return pattern;
}

cairo_pattern_t *radial(double x, double y, bool shrinking) {
  cairo_pattern_t *pattern =
      shrinking ? cairo_pattern_create_radial(x + 50, y + 30, 40, x + 50, y + 30, 0)
                : cairo_pattern_create_radial(x + 50, y + 30, 0, x + 50, y + 30, 40);
  cairo_pattern_add_color_stop_rgb(pattern, 0, 1, 1, 0);
  cairo_pattern_add_color_stop_rgb(pattern, 1, 0, 0, 1);
  return pattern;
}

cairo_pattern_t *mesh(double x, double y) {
  cairo_pattern_t *pattern = cairo_pattern_create_mesh();
  cairo_mesh_pattern_begin_patch(pattern);
  cairo_mesh_pattern_move_to(pattern, x, y);
  cairo_mesh_pattern_line_to(pattern, x + 100, y);
  cairo_mesh_pattern_line_to(pattern, x + 100, y + 60);
  cairo_mesh_pattern_line_to(pattern, x, y + 60);
  cairo_mesh_pattern_set_corner_color_rgb(pattern, 0, 1, 0, 0);
  cairo_mesh_pattern_set_corner_color_rgb(pattern, 1, 0, 1, 0);
  cairo_mesh_pattern_set_corner_color_rgb(pattern, 2, 0, 0, 1);
  cairo_mesh_pattern_set_corner_color_rgb(pattern, 3, 1, 1, 0);
  cairo_mesh_pattern_end_patch(pattern);
  return pattern;
}

cairo_pattern_t *tiles() {
  cairo_surface_t *tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t *cr = cairo_create(tile);
  cairo_set_source_rgb(cr, 0.2, 0.6, 0.2);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.1);
  cairo_rectangle(cr, 0, 0, 4, 4);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  return pattern;
}

// The fixture page, each fill a frame.
void drawFixture(const std::string &path) {
  cairo_surface_t *surface = cairo_pdf_surface_create(path.c_str(), 500, 400);
  cairo_t *cr = cairo_create(surface);
  fillRect(cr, linear(20, 20, false, CAIRO_EXTEND_PAD), 20, 20);
  fillRect(cr, linear(140, 20, false, CAIRO_EXTEND_NONE), 140, 20);
  fillRect(cr, linear(260, 20, true, CAIRO_EXTEND_PAD), 260, 20);
  fillRect(cr, radial(20, 120, false), 20, 120);
  fillRect(cr, radial(140, 120, true), 140, 120);
  fillRect(cr, mesh(260, 120), 260, 120);
  fillRect(cr, tiles(), 20, 220);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<VKPageItem *> spreadItems(const VKSpread *spread) {
  std::vector<VKPageItem *> items;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *list = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; list != nullptr && index < list->count(); ++index)
      items.push_back(static_cast<VKPageItem *>(list->objectAtIndex(index)));
  }
  return items;
}

TEST(VKPDFShadingFixtures, CairoGradientsBecomeSharedGradientSwatches) {
  char folder[] = "/tmp/ardix-shadings-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/gradients.pdf";
  drawFixture(path);
  OpenedDocument opened(fileBytes(path));
  std::filesystem::remove_all(folder);
  vkReader::VKPDFDocument *reader = opened.document;
  reader->prepareToRead();
  ASSERT_EQ(reader->read(), 0);
  const VKDocumentDataRec *data = reader->dataRec;
  const std::vector<VKSpread *> spreads = ardix::testing::documentSpreads(data);
  ASSERT_EQ(spreads.size(), 1u);

  struct Frame {
    const VKColorDataRec *gradient;
    const VKPageItemRec *item;
  };
  std::vector<Frame> frames;
  int32_t pictures = 0;
  for (VKPageItem *item : spreadItems(spreads[0])) {
    if ((item->record.itemFlags & kVKPageItemPictureContainer) != 0) ++pictures;
    const VKColorData *fill = VKFindColorByID(data, item->record.FillColor);
    if (fill != nullptr && (fill->record.flags & kVKColorRecordGradient) != 0)
      frames.push_back({&fill->record, &item->record});
  }
  // Two linear, the three-stop one, two radial and the mesh.
  ASSERT_EQ(frames.size(), 6u);
  // The tiling pattern's cell (an image) is drawn wherever it repeats.
  EXPECT_EQ(pictures, 13 * 8);

  // Extend on and off make the same gradient: one swatch.
  EXPECT_EQ(frames[0].gradient, frames[1].gradient);
  std::set<const VKColorDataRec *> distinct;
  for (const Frame &frame : frames) distinct.insert(frame.gradient);
  EXPECT_EQ(distinct.size(), 5u);
  ASSERT_TRUE(frames[0].gradient->Name);
  EXPECT_STREQ(frames[0].gradient->Name->cString(), "Gradient 01");
  ASSERT_TRUE(frames[2].gradient->Name);
  EXPECT_STREQ(frames[2].gradient->Name->cString(), "Gradient 02");

  // Types: linear 1, radial 2.
  const int32_t types[] = {1, 1, 1, 2, 2, 1};
  const int64_t stopCounts[] = {2, 2, 3, 2, 2, 2};
  for (size_t index = 0; index < frames.size(); ++index) {
    const VKColorDataRec &gradient = *frames[index].gradient;
    EXPECT_EQ(gradient.Type, types[index]) << "frame " << index;
    ASSERT_TRUE(gradient.gradientStops) << "frame " << index;
    EXPECT_EQ(gradient.gradientStops->count(), stopCounts[index]) << "frame " << index;
    // Every stop names a swatch of the document, and the locations rise
    // from 0 to 1.
    double previous = -1;
    for (int64_t stop = 0; stop < gradient.gradientStops->count(); ++stop) {
      const auto *entry =
          static_cast<const VKGradientStop *>(gradient.gradientStops->objectAtIndex(stop));
      ASSERT_NE(entry, nullptr);
      EXPECT_NE(VKFindColorByID(data, entry->record.colorID), nullptr) << "frame " << index;
      EXPECT_GT(entry->record.Location, previous) << "frame " << index;
      previous = entry->record.Location;
    }
    EXPECT_EQ(previous, 1.0) << "frame " << index;
  }
  // The three-stop gradient's middle stop lies where it was drawn.
  const auto *middle =
      static_cast<const VKGradientStop *>(frames[2].gradient->gradientStops->objectAtIndex(1));
  EXPECT_NEAR(middle->record.Location, 0.4, 1e-6);
  // The linear gradients run left to right.
  EXPECT_NEAR(frames[0].item->gradient->gradientAngle, 0, 1e-6);
}

}  // namespace
