/*
 * Drives the transparency writer against an in-memory stream and checks the XML text it produces.
 * Most cases build settings and defaults, change a few fields and search the output, so they pin
 * down both what is written and what is left out. One test walks the attribute tables themselves,
 * so a row added there is covered without new test code. The remaining cases cover the default
 * container, opacity stops, colour skipping and the preference element. Expected strings include
 * tabs and attribute order, so changes to indentation or table order show up here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLAttributeTable.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/attributes/VKTransparencySettings.h"

namespace {

using ardix::testing::countOf;
using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// Starts at depth 3, so a setting element is expected with three tabs and an effect with four, and
// checks that the writer puts the depth back. The default owner 0x1a appears as "u1a" in the Self
// values of opacity stops; passing 0 suppresses the stops.
std::string written(const VKTransparencySettings &settings, const VKTransparencySettings *defaults,
                    int32_t owner = 0x1a) {
  WriterWithStream subject;
  subject.writer->depth = 3;
  subject.writer->transparencyWriter->writeTransparencySettings(&settings, defaults, owner);
  EXPECT_EQ(subject.writer->depth, 3);
  return subject.output();
}

TEST(TransparencyTest, WritesOnlyWhatDiffersFromTheDefaults) {
  VKTransparencySettings defaults;
  // Nonzero defaults show that the comparison is with the record passed in and not with zero.
  for (VKTransparencyGroup &group : defaults.groups) {
    group.blending.opacity = 100;
    group.innerShadow.size = 10;
  }
  EXPECT_EQ(written(defaults, &defaults), "");

  VKTransparencySettings fillOpacity = defaults;
  fillOpacity.groups[kVKTransparencyFill].blending.opacity = 40;
  EXPECT_EQ(written(fillOpacity, &defaults),
            "\t\t\t<FillTransparencySetting>\n"
            "\t\t\t\t<BlendingSetting Opacity=\"40\" />\n"
            "\t\t\t</FillTransparencySetting>\n");

  VKTransparencySettings shadow = defaults;
  // The kept 200 comes out as 144, while the comparison with the defaults uses the kept values.
  // The feather change lands in the same group, so both effects share one setting element.
  shadow.groups[kVKTransparencyObject].innerShadow.size = 200;
  shadow.groups[kVKTransparencyObject].feather.mode = 2;
  const std::string part = written(shadow, &defaults);
  EXPECT_NE(part.find("<InnerShadowSetting Size=\"144\" />"), std::string::npos);
  EXPECT_NE(part.find("<FeatherSetting Mode=\"Standard\" />"), std::string::npos);
  const VKTransparencySettings sameSize = shadow;
  EXPECT_EQ(written(sameSize, &shadow), "");
}

// Every written attribute of every effect of every group, changed alone
// from equal defaults, is written; a number that is NaN in both is written
// too, as NaN equals nothing.
TEST(TransparencyTest, WritesEveryAttributeThatDiffersFromEqualDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int32_t kind = 0; kind < kVKTransparencyGroupCount; ++kind) {
    for (size_t index = 0; index < kVKTransparencyEffectCount; ++index) {
      const VKTransparencyEffect &effect = kVKTransparencyEffects[index];
      for (const VKIDMLAttribute &row : *effect.table) {
        // Rows without the write bit are passed over by the writer as well, so nothing can be
        // expected for them.
        if ((row.use & kVKIDMLAttributeWrite) == 0) continue;
        const std::string where = std::string(effect.table->element) + " " + row.name;
        VKTransparencySettings defaults;
        VKTransparencySettings settings;
        // Picks this effect's record inside the group, which is what the row's field accessors
        // work on.
        void *record = effect.record(&settings.groups[kind]);
        if (row.kind == VKIDMLAttributeKind::kPoint) {
          // Changes only the second coordinate, since a difference in either one must cause the
          // whole point to be written.
          row.field.elements(record)[1] = 5;
        } else {
          // A bit row needs its own mask, because 1 could set a different bit of the same field. A
          // colour needs a nonzero value, because a zero colour is not written when there are
          // defaults.
          row.field.set(record, row.kind == VKIDMLAttributeKind::kBit     ? row.mask
                                : row.kind == VKIDMLAttributeKind::kColor ? 0x33
                                                                          : 1);
        }
        const std::string part = written(settings, &defaults);
        // The leading space and the trailing equals sign keep the name from matching the end of a
        // longer attribute name, as Color would inside EffectColor.
        EXPECT_NE(part.find(std::string(" ") + row.name + "=\""), std::string::npos) << where;
        EXPECT_NE(part.find(std::string("<") + kVKTransparencyGroupElements[kind] + ">"),
                  std::string::npos)
            << where;

        if (row.kind != VKIDMLAttributeKind::kNumber) continue;
        VKTransparencySettings bothNaN;
        row.field.set(effect.record(&bothNaN.groups[kind]), nan);
        // The same object serves as settings and defaults, so the NaN alone can cause the
        // attribute to be written.
        EXPECT_NE(written(bothNaN, &bothNaN).find(std::string(" ") + row.name + "=\""),
                  std::string::npos)
            << where << " NaN";
      }
    }
  }
}

// No defaults are involved here, so every colour row yields "n" whatever swatch it holds.
TEST(TransparencyTest, TheDefaultContainerWritesEveryEffectWithNoColours) {
  WriterWithStream subject;
  subject.writer->transparencyWriter->writeTransparencyDefaultContainerObject();
  const std::string &part = subject.output();
  for (const char *setting : {"<TransparencySetting>", "<StrokeTransparencySetting>",
                              "<FillTransparencySetting>", "<ContentTransparencySetting>"}) {
    // The opening bracket is part of the search, so the plain TransparencySetting is not also
    // counted inside the three longer names.
    EXPECT_EQ(countOf(part, setting), 1u) << setting;
  }
  EXPECT_EQ(countOf(part, "<DropShadowSetting "), 4u);
  EXPECT_EQ(countOf(part, "<GradientFeatherSetting "), 4u);
  // Twenty is five effects with an EffectColor in each of the four groups.
  EXPECT_EQ(countOf(part, "EffectColor=\"n\""), 20u);
  EXPECT_EQ(countOf(part, "HighlightColor=\"n\""), 4u);
  EXPECT_EQ(countOf(part, "ShadowColor=\"n\""), 4u);
  // The searches above would miss an unclosed element; parsing the whole output catches it.
  xmlDocPtr parsed = parseXML(part);
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
}

TEST(TransparencyTest, WritesOpacityStopsWithBoundedMidpoints) {
  using Stop = VKOpacityGradientStopRec;
  const Stop stops[] = {
      {{0, 0}, 0, 0.25, 100},
      {{0, 0}, 0.5, 0.75, 50},
      {{0, 0}, 1, 1, 0},
      {{0, 0}, 1, 1, 0},  // no width: halfway
  };
  VKTransparencySettings settings;
  settings.groups[kVKTransparencyObject].gradientFeather.gradientStops =
      VKRef<VKData>::adopt(new VKData(stops, sizeof stops));
  // Equal to its defaults, still written for its stops.
  const std::string part = written(settings, &settings);
  EXPECT_NE(part.find("<TransparencySetting>\n\t\t\t\t<GradientFeatherSetting>\n"),
            std::string::npos);
  EXPECT_NE(part.find("<OpacityGradientStop Self=\"u1aTransparencySetting1GradientFeatherSetting1"
                      "OpacityGradientStop0\" Opacity=\"100\" Location=\"0\" />"),
            std::string::npos);
  // Each stop after the first gets its midpoint from the one before: 100 * (0.25 - 0) / 0.5 = 50,
  // then 100 * (0.75 - 0.5) / 0.5 = 50, then 50 for the pair that share location 1.
  EXPECT_EQ(countOf(part, "Midpoint=\"50\""), 3u);
  // Without an owner there is no Self value to build, so the stops are dropped, and with no
  // differing attribute the output is empty.
  EXPECT_EQ(written(settings, &settings, 0), "");

  // In a segment from 0 to 0.5 these midpoints come to 2 and 98 percent, which are raised to 13
  // and lowered to 87.
  for (const auto &[midpoint, text] : {std::pair{0.01, "13"}, std::pair{0.49, "87"}}) {
    const Stop segment[] = {{{0, 0}, 0, midpoint, 100}, {{0, 0}, 0.5, 0.5, 0}};
    settings.groups[kVKTransparencyObject].gradientFeather.gradientStops =
        VKRef<VKData>::adopt(new VKData(segment, sizeof segment));
    EXPECT_NE(written(settings, nullptr).find(std::string("Midpoint=\"") + text + "\""),
              std::string::npos)
        << text;
  }
}

TEST(TransparencyTest, SkipsColoursLikeTheirDefaultsOrNone) {
  WriterWithStream subject;
  // The swatch IDs have to be in the document record before writing, as the colour rules compare
  // against them; that is why this test does not use the helper above.
  VKDocumentDataRec *record = subject.record();
  record->noneSwatchID = 0x14;
  record->blackSwatchID = 0x15;
  VKTransparencySettings defaults;
  VKTransparencySettings settings;
  settings.groups[kVKTransparencyObject].dropShadow.effectColor = 0x15;   // Black against 0
  settings.groups[kVKTransparencyObject].innerShadow.effectColor = 0x14;  // None
  settings.groups[kVKTransparencyObject].bevelAndEmboss.highlightColor = 0x14;
  subject.writer->transparencyWriter->writeTransparencySettings(&settings, &defaults, 0);
  const std::string &part = subject.output();
  EXPECT_EQ(part.find("<DropShadowSetting"), std::string::npos);
  EXPECT_EQ(part.find("<InnerShadowSetting"), std::string::npos);
  // The same None swatch that is dropped for the inner shadow is written for a highlight colour,
  // because the table row carries a different skip rule.
  EXPECT_NE(part.find("<BevelAndEmbossSetting HighlightColor=\"Swatch/None\" />"),
            std::string::npos);
}

// The stored 7 must come out as the name CMYK, and the element sits one tab deep whatever the
// writer's depth is.
TEST(TransparencyTest, WritesTheTransparencyPreference) {
  WriterWithStream subject;
  subject.record()->transparencyPreference.BlendingSpace = 7;
  subject.record()->transparencyPreference.GlobalLightAngle = 120;
  subject.record()->transparencyPreference.GlobalLightAltitude = 30;
  subject.writer->transparencyWriter->writeTransparencyPreference();
  EXPECT_EQ(subject.output(),
            "\t<TransparencyPreference BlendingSpace=\"CMYK\" GlobalLightAngle=\"120\" "
            "GlobalLightAltitude=\"30\" />\n");
}

}  // namespace
