// The model of Photoshop documents: the shared samples' pages and frames,
// and records the tests fill for the swatches, bleed and units.

#include "engine/readers/photoshop/PhotoshopDocumentModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/PhotoshopText.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/photoshop/testing/PhotoshopBytes.h"
#include "engine/readers/photoshop/testing/PhotoshopTestSupport.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::photoshopCorpus;
using ardix::testing::readFileBytes;
using ardix::testing::readPhotoshopBytes;

// The frames on the first spread's active layer, in order.
std::vector<VKPageItem *> framesOf(vkReader::VKDocument *document) {
  // The pointers are borrowed from the document's spread, so the list may be used just as long as
  // the reader that owns the document lives. A document without spreads gives an empty list.
  std::vector<VKPageItem *> frames;
  VKDocumentDataRec *rec = document->dataRec;
  if (rec->spreads == nullptr || rec->spreads->count() == 0) return frames;
  auto *spread = static_cast<VKSpread *>(rec->spreads->objectAtIndex(0));
  for (int64_t index = 0; index < spread->record.itemLayers->count(); ++index) {
    auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(index));
    // Compared by layer ID rather than by position, so frames on other layers of the spread are
    // left out and a test's frame count speaks for the active layer alone.
    if (layer->record.layerID != rec->ActiveLayer || !layer->record.items) continue;
    for (int64_t item = 0; item < layer->record.items->count(); ++item)
      frames.push_back(static_cast<VKPageItem *>(layer->record.items->objectAtIndex(item)));
  }
  return frames;
}

// The frame must have graphic content, as it is dereferenced unchecked; tests assert the frame
// count or the content first. A picture without a name gives an empty string rather than a null
// pointer, so the comparisons below stay valid.
std::string pictureName(const VKPageItem *frame) {
  const VKPicBoxRec &picture = frame->record.graphicContent->record;
  return picture.Name ? std::string(picture.Name->cString()) : std::string();
}

class PhotoshopModel : public ::testing::Test {
 protected:
  // The language code is kept for the whole run once determined, so it is forgotten both before
  // and after a test. Otherwise a test that changes the locale would pass its units on to the next
  // one.
  void SetUp() override { PhotoshopResetInterfaceLanguageCode(); }
  void TearDown() override { PhotoshopResetInterfaceLanguageCode(); }
};

// Expected values come from two sides: literal sizes and frame counts in the table, and names and
// bounds computed from the layer records as they were read. The second part lets a row be checked
// in full without spelling out its layers.
TEST_F(PhotoshopModel, SamplesGiveOnePageAndOneFramePerLayer) {
  if (!std::filesystem::exists(photoshopCorpus()))
    GTEST_SKIP() << "no shared samples at " << photoshopCorpus();
  // A width of 0 means that the row gives no literal page size; the size is then checked just
  // against the pixel size and resolution in the file. The frame count is 1 for a file without
  // layers too, where the whole image becomes one frame.
  const struct {
    const char *file;
    double width, height;
    size_t frames;
  } cases[] = {
      {"pillow-hopper.psd", 96, 96, 2},
      {"psd-tools-2layers.psd", 101, 55, 2},
      {"psd-tools-group.psb", 100, 200, 3},
      {"psd-tools-4x4_8bit_cmyk.psd", 4, 4, 2},
      {"psd-tools-smartobject-layer.psd", 0, 0, 1},
      {"psd-tools-type-layer.psd", 0, 0, 1},
      {"file-type-fixture.psd", 0, 0, 1},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.file);
    const std::vector<uint8_t> bytes = readFileBytes(photoshopCorpus() / row.file);
    auto read = readPhotoshopBytes(bytes);
    ASSERT_EQ(read.status, 0);
    const PhotoshopDocInfo &info = read.info();
    // What the layers look like before the build moves their images.
    std::vector<std::string> names;
    // In the order top, left, bottom, right, in pixels; the bounds checks below index it by these
    // positions.
    std::vector<std::array<int32_t, 4>> bounds;
    for (const auto &layer : info.layers) {
      // This record closes a layer group and gets no frame. Leaving it out here keeps names,
      // bounds and frames in step, so that one index serves all three.
      if (layer->name == "</Layer group>") continue;
      // A placed file names its picture; otherwise the Unicode name does.
      if (layer->linkedFile.fileName.count > 0)
        names.push_back(PhotoshopUTF8(layer->linkedFile.fileName));
      else
        names.push_back(layer->unicodeName.count > 0 ? PhotoshopUTF8(layer->unicodeName)
                                                     : layer->name);
      bounds.push_back({layer->top, layer->left, layer->bottom, layer->right});
    }
    // A resolution below 1 counts as 72, which makes one pixel one point. For the first sample,
    // 128 pixels at 96 dpi give 128 * 72 / 96 = 96 points.
    const double dpi = info.dpi >= 1 ? info.dpi : 72;
    ASSERT_EQ(VKBuildImageDocumentModel(read.reader.get(), 0), 0);
    VKDocumentDataRec *rec = read.reader->dataRec;
    const double width = rec->documentPreference.PageWidth;
    const double height = rec->documentPreference.PageHeight;
    EXPECT_NEAR(width, info.width * 72.0 / dpi, 0.001);
    EXPECT_NEAR(height, info.height * 72.0 / dpi, 0.001);
    if (row.width != 0) {
      EXPECT_NEAR(width, row.width, 0.001);
      EXPECT_NEAR(height, row.height, 0.001);
    }
    EXPECT_EQ(rec->spreads->count(), 1);
    EXPECT_EQ(rec->singleImage, 1);
    EXPECT_TRUE(read.reader->loaded);
    const std::vector<VKPageItem *> frames = framesOf(read.reader.get());
    ASSERT_EQ(frames.size(), row.frames);
    for (size_t index = 0; index < frames.size(); ++index) {
      const VKPageItemRec &item = frames[index]->record;
      ASSERT_TRUE(item.graphicContent);
      // The horizontal offset sits in the transform while the left and right bounds stay measured
      // from the page's left edge. Vertically it is the other way round: the bounds themselves
      // carry the shift by half the page height. Changing one without the other would move the
      // frame.
      EXPECT_EQ(item.ItemTransform.tx, -width / 2);
      // No names means that the file has no layers: the single frame then covers the page from
      // edge to edge, and its picture has the fixed name "Layer1" and carries the image data
      // itself.
      if (names.empty()) {
        EXPECT_EQ(pictureName(frames[index]), "Layer1");
        EXPECT_EQ(item.geometricBounds.top, -height / 2);
        EXPECT_EQ(item.geometricBounds.right, width);
        EXPECT_TRUE(item.graphicContent->record.imageData);
        EXPECT_EQ(item.graphicContent->record.imageType, VKFileTypeCode("BACK"));
        continue;
      }
      EXPECT_EQ(pictureName(frames[index]), names[index]) << index;
      const double scale = 72.0 / dpi;
      // Pixels are scaled to points first and then shifted up by half the page. A layer covering
      // 128 pixels in height at 96 dpi becomes 96 points on a 96 point page, so its top is 0 - 48
      // = -48 and its bottom 96 - 48 = 48.
      EXPECT_NEAR(item.geometricBounds.top, bounds[index][0] * scale - height / 2, 1e-9);
      EXPECT_NEAR(item.geometricBounds.left, bounds[index][1] * scale, 1e-9);
      EXPECT_NEAR(item.geometricBounds.bottom, bounds[index][2] * scale - height / 2, 1e-9);
      EXPECT_NEAR(item.geometricBounds.right, bounds[index][3] * scale, 1e-9);
    }
  }
}

TEST_F(PhotoshopModel, SmartObjectPictureIsEmbedded) {
  const auto file = photoshopCorpus() / "psd-tools-smartobject-layer.psd";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared samples at " << photoshopCorpus();
  auto read = readPhotoshopBytes(readFileBytes(file));
  ASSERT_EQ(read.status, 0);
  VKBuildImageDocumentModel(read.reader.get(), 0);
  const std::vector<VKPageItem *> frames = framesOf(read.reader.get());
  ASSERT_EQ(frames.size(), 1u);
  const VKPicBoxRec &picture = frames[0]->record.graphicContent->record;
  EXPECT_EQ(pictureName(frames[0]), "A.png");
  EXPECT_EQ(picture.imageType, VKFileTypeCode("PNGf"));
  EXPECT_NE(picture.flags & 0x100u, 0u);
  EXPECT_NE(picture.values[4], 0);
  // The embedded file has no path, so no link of its own.
  if (picture.link) {
    EXPECT_EQ(picture.link->record.StoredState, 3);
  }
  EXPECT_EQ(picture.fileSize, 378);
}

TEST_F(PhotoshopModel, TypeLayerFontsAndFillColour) {
  const auto file = photoshopCorpus() / "psd-tools-type-layer.psd";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared samples at " << photoshopCorpus();
  // The file is read afresh for both settings, because a build moves images and descriptions out
  // of the reader and a second build on the same one would start from a changed state.
  for (int32_t asText : {0, 1}) {
    SCOPED_TRACE(asText);
    auto read = readPhotoshopBytes(readFileBytes(file));
    ASSERT_EQ(read.status, 0);
    VKBuildImageDocumentModel(read.reader.get(), asText);
    VKDocumentDataRec *rec = read.reader->dataRec;
    VKColorData *red = VKFindColorByName(rec, "R=255 G=0 B=0");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(rec->usedColors, nullptr);
    // Finding the swatch by name is not enough: the used colours are a separate dictionary keyed
    // by colour ID, and a fill colour of a type layer must be entered there as well.
    EXPECT_NE(rec->usedColors->objectForKey(red->record.colorID), nullptr);
    // Taken after the build on purpose: the build writes the family IDs into the layer's own font
    // entries, and those are what the loop below examines.
    const PhotoshopLayerRec &layer = *read.info().layers.at(0);
    ASSERT_FALSE(layer.textRec.fontSet.empty());
    for (const PhotoshopFontEntry &font : layer.textRec.fontSet) {
      // This font set entry is expected to stay without a family, so its ID remains 0, while a
      // real font must have received one.
      if (PhotoshopUTF8(font.postScriptName) == "AdobeInvisFont")
        EXPECT_EQ(font.familyID, 0);
      else
        EXPECT_NE(font.familyID, 0);
    }
    EXPECT_EQ(layer.textRec.styleRuns.at(0).properties.fontSize, 30);
    const std::vector<VKPageItem *> frames = framesOf(read.reader.get());
    ASSERT_EQ(frames.size(), 1u);
    const VKPageItemRec &item = frames[0]->record;
    // As a picture the frame has no story to look at, so the pass ends here; the fonts and the
    // swatch above are checked for both settings, since they are registered either way.
    if (asText == 0) {
      EXPECT_EQ(item.ContentType, 1);
      continue;
    }
    // The test switch: a text frame holding "A" and a return at 30 pt.
    EXPECT_EQ(item.ContentType, 2);
    ASSERT_NE(item.storyLink->story, nullptr);
    const VKStoryRec &story = *item.storyLink->story;
    ASSERT_TRUE(story.text);
    // The length counts bytes, not characters: two UTF-16 units of two bytes each make 4.
    ASSERT_EQ(story.text->length(), 2 * 2);
    const auto *units = reinterpret_cast<const char16_t *>(story.text->bytes());
    EXPECT_EQ(units[0], u'A');
    EXPECT_EQ(units[1], u'\r');
    ASSERT_TRUE(story.characterRuns);
    // The added carriage return must not open a run of its own; it shares the run of the "A"
    // before it.
    ASSERT_EQ(story.characterRuns->count(), 1);
    const auto *run = static_cast<VKAttributesRun *>(story.characterRuns->objectAtIndex(0));
    EXPECT_EQ(run->record.native.read().pointSize, 30);
  }
}

// A file made here: header, duotone or RGB, resources for alpha names,
// alternates and print flags; no layers.
ardix::testing::Bytes documentWith(const ardix::testing::Bytes &colourModeData,
                                   const ardix::testing::Bytes &resources, uint16_t mode,
                                   uint16_t channels) {
  using namespace ardix::testing;
  // The image is 2 by 2 pixels, so the pixel data below is 4 bytes for each channel: 12 bytes for
  // 3 channels, 32 for 8.
  Header h;
  h.mode = mode;
  h.channels = channels;
  h.width = 2;
  h.height = 2;
  const Bytes pixels(static_cast<size_t>(channels) * 4, '\x40');
  // The sections must follow in this order, each of the first ones led by its byte length, since a
  // reader finds the next section from the length of the one before. The 32-bit zero is an empty
  // layer section; the 16-bit zero marks the pixels as uncompressed.
  return header(h) + be32(static_cast<uint32_t>(colourModeData.size())) + colourModeData +
         be32(static_cast<uint32_t>(resources.size())) + resources + be32(0) + be16(0) + pixels;
}

ardix::testing::PhotoshopRead buildFrom(const ardix::testing::Bytes &bytes) {
  // A failed read is recorded but does not stop the test here, so callers still get the result and
  // go on with it. The returned object owns the reader and with it the model; pointers taken from
  // the model must not outlive it.
  auto read = readPhotoshopBytes(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  EXPECT_EQ(read.status, 0);
  VKBuildImageDocumentModel(read.reader.get(), 0);
  return read;
}

TEST_F(PhotoshopModel, SpotChannelSwatchesAndTheirAlternates) {
  using namespace ardix::testing;
  // Three alpha names; "Transparency" is no spot colour, "Black" already is
  // a swatch. Alternates: 0 RGB, 7 Lab, 2 CMYK.
  const Bytes names = pascal("Transparency") + pascal("Spot RGB") + pascal("Spot Lab") +
                      pascal("Spot CMYK") + pascal("Black");
  // One alternate is a leading 32-bit word, the colour space and four 16-bit components. The
  // leading word is 1 in all four entries, so the expected matches can come just from their order:
  // "Transparency" takes no entry, and the first one belongs to "Spot RGB".
  auto entry = [](uint32_t space, int16_t a, int16_t b, int16_t c, int16_t d) {
    return be32(1) + be16(space) + be16(static_cast<uint16_t>(a)) + be16(static_cast<uint16_t>(b)) +
           be16(static_cast<uint16_t>(c)) + be16(static_cast<uint16_t>(d));
  };
  const Bytes alternates = be16(1) + be16(4) + entry(0, -1, 0, 0, 0) +
                           entry(7, 5000, -2000, 3000, 0) + entry(2, 6553, 13107, 0, 32767) +
                           entry(0, 0, 0, 0, 0);
  const Bytes resources = resource(1006, names) + resource(1067, alternates);
  // Mode 3 is RGB, so 8 channels are three colour channels and five more, one for each name in the
  // resource.
  auto read = buildFrom(documentWith("", resources, 3, 8));
  VKDocumentDataRec *rec = read.reader->dataRec;
  // Five names less "Transparency". "Black" is still counted, although it adds no swatch.
  EXPECT_EQ(rec->imageInfo.alphaNameCount, 4);
  VKColorData *rgb = VKFindColorByName(rec, "Spot RGB");
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->record.Model, 0);
  EXPECT_EQ(rgb->record.Space, 0);
  // -1 as a signed component is below 0: no negative value.
  EXPECT_EQ(rgb->record.ColorValue[0], 0);
  EXPECT_NE(rgb->record.flags & kVKColorRecordSpotInkAlias, 0u);
  EXPECT_NE(rec->usedColors->objectForKey(rgb->record.colorID), nullptr);
  VKColorData *lab = VKFindColorByName(rec, "Spot Lab");
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(lab->record.Space, 2);
  // Lab components are stored in hundredths: 5000 becomes 50 and 3000 becomes 30, while -2000 is
  // negative and ends as 0, like the red of "Spot RGB".
  EXPECT_DOUBLE_EQ(lab->record.ColorValue[0], 50);
  EXPECT_DOUBLE_EQ(lab->record.ColorValue[1], 0);
  EXPECT_DOUBLE_EQ(lab->record.ColorValue[2], 30);
  VKColorData *cmyk = VKFindColorByName(rec, "Spot CMYK");
  ASSERT_NE(cmyk, nullptr);
  EXPECT_EQ(cmyk->record.Space, 1);
  // Ink components run up to 65535 for 100 percent. 6553 gives 9.9992, 13107 gives 20 and 32767
  // gives 49.9992, hence the tolerances instead of exact values.
  EXPECT_NEAR(cmyk->record.ColorValue[0], 10, 0.01);
  EXPECT_NEAR(cmyk->record.ColorValue[1], 20, 0.01);
  EXPECT_NEAR(cmyk->record.ColorValue[3], 50, 0.001);
  EXPECT_EQ(VKFindColorByName(rec, "Transparency"), nullptr);
  // "Black" was a swatch already: still one of that name.
  int blacks = 0;
  // Counted by hand, because a lookup by name returns a single swatch and would not reveal a
  // duplicate.
  for (int64_t index = 0; index < rec->swatches->count(); ++index) {
    auto *swatch = static_cast<VKColorData *>(rec->swatches->objectAtIndex(index));
    if (swatch->record.Name && std::strcmp(swatch->record.Name->cString(), "Black") == 0) ++blacks;
  }
  EXPECT_EQ(blacks, 1);
}

TEST_F(PhotoshopModel, DuotoneInksBleedAndUnits) {
  using namespace ardix::testing;
  // Duotone colour-mode data: version, four inks of 64 name bytes, the
  // colour space word and 8 component bytes.
  Bytes duotone = be16(1) + be16(0);
  // Ten bytes for each ink after the four leading ones, so the ink names start at byte 44. A
  // change to these sizes shifts the names away from where they are read.
  for (int ink = 0; ink < 4; ++ink) duotone += be16(0) + Bytes(8, '\0');
  const char *inks[] = {"Ink One", "Ink Two", "", ""};
  for (const char *ink : inks) {
    Bytes name(64, '\0');
    // The length byte and the characters replace just as many zero bytes, which keeps the field 64
    // bytes long. "Ink One" takes 8 of them and leaves 56 zeros; an empty name replaces a single
    // byte.
    name.replace(0, std::strlen(ink) + 1, pascal(ink));
    duotone += name;
  }
  duotone += Bytes(200, '\0');
  // The bleed is a fixed-point number with 16 fractional bits: 8192 / 65536 = 0.125 inch, which at
  // 72 points to the inch is the 9 points expected on all four sides below.
  const Bytes printFlags = be32(1) + be32(8192) + be16(1);
  const Bytes resources = resource(10000, printFlags);
  for (const char *language : {"fr_FR.UTF-8", "C"}) {
    SCOPED_TRACE(language);
    // These three variables take precedence over LANG when the language of messages is chosen, so
    // they are put out of the way; otherwise the machine's own settings could decide the result.
    // The guards last for one pass of the loop.
    ardix::testing::ScopedEnvironmentVariable all("LC_ALL", nullptr);
    ardix::testing::ScopedEnvironmentVariable messages("LC_MESSAGES", nullptr);
    ardix::testing::ScopedEnvironmentVariable languages("LANGUAGE", nullptr);
    ardix::testing::ScopedEnvironmentVariable lang("LANG", language);
    // Must come after the environment is set and before the build. Without it the second pass
    // would still use the code kept from the French one and get units 4 instead of 0.
    PhotoshopResetInterfaceLanguageCode();
    auto read = buildFrom(documentWith(duotone, resources, 8, 1));
    VKDocumentDataRec *rec = read.reader->dataRec;
    const int32_t units = std::strcmp(language, "C") == 0 ? 0 : 4;
    EXPECT_EQ(rec->viewPreference.HorizontalMeasurementUnits, units);
    EXPECT_EQ(rec->viewPreference.VerticalMeasurementUnits, units);
    ASSERT_NE(read.info().isDuotone, 0);
    EXPECT_NE(VKFindColorByName(rec, "Ink One"), nullptr);
    EXPECT_NE(VKFindColorByName(rec, "Ink Two"), nullptr);
    EXPECT_EQ(rec->imageInfo.colorType, 89);
    const VKDocumentPreference &preference = rec->documentPreference;
    EXPECT_DOUBLE_EQ(preference.DocumentBleedTopOffset, 9);
    EXPECT_DOUBLE_EQ(preference.DocumentBleedBottomOffset, 9);
    EXPECT_DOUBLE_EQ(preference.DocumentBleedInsideOrLeftOffset, 9);
    EXPECT_DOUBLE_EQ(preference.DocumentBleedOutsideOrRightOffset, 9);
    EXPECT_NE(preference.flags & VKDocumentPreference::kDocumentBleedUniformSize, 0u);
  }
  // Just the part before the hyphen counts, so a regional tag gives the code of its language, and
  // a tag without a region works as well. Portuguese has no code of its own and gets the same 0 as
  // a missing tag.
  EXPECT_EQ(PhotoshopLanguageCodeForTag(std::string("de-CH")), 3);
  EXPECT_EQ(PhotoshopLanguageCodeForTag(std::string("nb")), 12);
  EXPECT_EQ(PhotoshopLanguageCodeForTag(std::string("pt-BR")), 0);
  EXPECT_EQ(PhotoshopLanguageCodeForTag(std::nullopt), 0);
}

TEST_F(PhotoshopModel, TextColourSwatchesByName) {
  auto read = buildFrom(documentWith("", "", 3, 3));
  vkReader::PhotoshopReader *reader = read.reader.get();
  // The colour components start at index 1 of the values. RGB and CMYK components run from 0 to 1
  // and are scaled to 255 and 100, Lab components are taken as they are, and the results are
  // rounded: 0.5 * 255 = 127.5 is named 128, and -20.4 is named -20.
  const struct {
    int32_t type;
    std::vector<double> values;
    const char *name;
  } cases[] = {
      {2, {1, 0, 0, 0, 1}, "C=0 M=0 Y=0 K=100"},
      {1, {1, 1, 0.5, 0}, "R=255 G=128 B=0"},
      {3, {1, 50, -20.4, 10}, "L=50 a=-20 b=10"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    PhotoshopTextColor colour;
    colour.type = row.type;
    // The index of the last value, not their number: 4 for the five values of a CMYK colour, 3 for
    // the four of RGB or Lab.
    colour.lastValueIndex = static_cast<int32_t>(row.values.size()) - 1;
    for (size_t i = 0; i < row.values.size(); ++i) colour.values[i] = row.values[i];
    VKColorData *first = VKSwatchForTextColor(reader, &colour);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->record.Name->cString(), row.name);
    EXPECT_EQ(first->record.Model, 1);
    // The same pointer must come back, as the second call finds the swatch by its name instead of
    // adding another. The document's swatches hold it, so the test releases nothing.
    EXPECT_EQ(VKSwatchForTextColor(reader, &colour), first);
  }
  // A stock name takes the document's standard swatch id.
  PhotoshopTextColor cyan;
  // Just the cyan component is set to full; the remaining inks rely on the record starting out
  // with zeros, which makes the name "C=100 M=0 Y=0 K=0".
  cyan.type = 2;
  cyan.lastValueIndex = 4;
  cyan.values[0] = 1;
  cyan.values[1] = 1;
  VKColorData *swatch = VKSwatchForTextColor(reader, &cyan);
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->record.colorID, reader->dataRec->standardSwatchIDs[3]);
  EXPECT_NE(swatch->record.flags & 0x8u, 0u);
}

// The image list holds the whole document: its composite while the reader
// has it, and an entry even for bytes that no decoder reads.
TEST_F(PhotoshopModel, ImageListHasOneEntry) {
  const auto file = photoshopCorpus() / "pillow-hopper.psd";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared samples at " << photoshopCorpus();
  auto read = readPhotoshopBytes(readFileBytes(file));
  ASSERT_EQ(read.status, 0);
  VKBuildImageDocumentModel(read.reader.get(), 0);
  EXPECT_EQ(read.reader->collectImages(), 1);
  VKDocumentDataRec *rec = read.reader->dataRec;
  ASSERT_NE(rec->images, nullptr);
  ASSERT_EQ(rec->images->count(), 1);
  const auto *entry = static_cast<VKPageItem *>(rec->images->objectAtIndex(0));
  ASSERT_TRUE(entry->record.graphicContent);
  // 128 pixels at 96 dpi, as whole points.
  EXPECT_EQ(entry->record.graphicContent->record.imageInfo.pixelWidth, 96);
  // Again: the list is made anew, one entry.
  EXPECT_EQ(read.reader->collectImages(), 1);
  EXPECT_EQ(rec->images->count(), 1);

  // The second half uses a document without layers, whose composite is then replaced by bytes in
  // no image format.
  auto bare = buildFrom(documentWith("", "", 3, 3));
  auto &info = bare.reader->docInfo();
  // Set after the build, because the build moves the reader's images into the model and the list
  // takes the composite from the reader while it is there. The length 12 leaves out the string's
  // terminating zero.
  info.compositeImage =
      VKRef<VKData>::adopt(new VKData(reinterpret_cast<const uint8_t *>("not an image"), 12));
  EXPECT_EQ(bare.reader->collectImages(), 1);
  ASSERT_EQ(bare.reader->dataRec->images->count(), 1);
  const auto *undecoded = static_cast<VKPageItem *>(bare.reader->dataRec->images->objectAtIndex(0));
  // Either outcome will do: an entry without graphic content, or one whose picture has no image
  // data. What matters is that the entry exists.
  EXPECT_FALSE(undecoded->record.graphicContent &&
               undecoded->record.graphicContent->record.imageData);
}

}  // namespace

namespace {

// A layer's picture size in points that no 32-bit number holds is 0, not
// a wrapped or undefined value; a size that fits is kept.
TEST_F(PhotoshopModel, LayerPictureSizesBeyondThirtyTwoBitsAreNone) {
  using namespace ardix::testing;
  // Each edge fits a signed 32-bit number but their distance does not: 2000000000 - (-2000000000)
  // = 4000000000, above the limit of 2147483647. Cut to 32 bits it would wrap to -294967296, so
  // the size has to be computed in a wider type and then checked.
  Layer huge;
  huge.top = -2000000000;
  huge.left = -2000000000;
  huge.bottom = 2000000000;
  huge.right = 2000000000;
  huge.name = "Huge";
  // The counterpart that must pass unchanged: 3 by 2 pixels stay 3 by 2 points, as the file states
  // no resolution and one pixel then is one point. It also shows that a layer with an unusable
  // size does not spoil its neighbour.
  Layer small;
  small.bottom = 2;
  small.right = 3;
  small.name = "Small";
  Header h;
  auto read = buildFrom(
      photoshopFile(h, "", "", layerSection({huge, small}, false, 2), be16(0) + Bytes(18, '\x05')));
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (VKPageItem *frame : framesOf(read.reader.get())) {
    if (!frame->record.graphicContent) continue;
    const VKImageInfo &image = frame->record.graphicContent->record.imageInfo;
    sizes.emplace_back(image.pixelWidth, image.pixelHeight);
  }
  // The pairs are width and height, and they are searched for rather than indexed, so the test
  // does not depend on the order in which the layers become frames.
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<int32_t, int32_t>{0, 0}), sizes.end());
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<int32_t, int32_t>{3, 2}), sizes.end());
}

}  // namespace
