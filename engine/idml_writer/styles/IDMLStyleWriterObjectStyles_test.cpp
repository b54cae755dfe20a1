#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/testing/StyleTestSupport.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace {

using ardix::testing::attributeNames;
using ardix::testing::contains;
using ardix::testing::startTag;
using ardix::testing::WriterWithStream;
using Names = std::vector<std::string>;

struct Fixture {
  explicit Fixture(int32_t target) : subject(target) {
    VKInitDocumentDefaults(subject.record());
    VKCreateDefaultStylesAndSwatches(subject.record(), 0);
  }
  std::string write() {
    subject.writer->styleWriter->writeStylesXML();
    return subject.output();
  }
  VKDocumentDataRec *record() { return subject.record(); }
  // The object style of the document named so, e.g. "[Normal Text Frame]".
  VKStyle *objectStyle(const char *name) {
    const VKBinaryDict *styles = VKFamilyStyles(record()->objectStyleGroup);
    for (int64_t index = 0; styles && index < styles->count(); ++index) {
      auto *style = static_cast<VKStyle *>(styles->objectAtIndex(index));
      if (style && style->record.Name && std::string(style->record.Name->cString()) == name)
        return style;
    }
    return nullptr;
  }
  WriterWithStream subject;
};

void putNumber(VKStyle *style, int32_t id, double number) {
  VKBinaryDict *attributes = style->record.objectStyle.graphicAttributes.get();
  auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeDouble;
  attribute->attributeValue.value.real = number;
  attributes->setObjectForKey(attribute.get(), id, 0, 0);
}

// The whole element of the object style whose start tag holds the marker.
std::string element(const std::string &part, const std::string &marker) {
  const size_t at = part.find(marker);
  if (at == std::string::npos) return "";
  const size_t begin = part.rfind("<ObjectStyle ", at);
  const size_t end = part.find("</ObjectStyle>", at);
  return end == std::string::npos ? "" : part.substr(begin, end - begin);
}

// The names of the elements inside an object style element, in order.
Names childNames(const std::string &block) {
  Names names;
  static const std::regex tag("<([A-Za-z]+)[ />]");
  auto it = std::sregex_iterator(block.begin(), block.end(), tag);
  for (++it; it != std::sregex_iterator(); ++it) names.push_back((*it)[1]);
  return names;
}

const char *const kNone = "Self=\"ObjectStyle/$ID/[None]\"";
const char *const kTextFrame = "Self=\"ObjectStyle/$ID/[Normal Text Frame]\"";

// 13.0 puts EnableTransformAttributes and IncludeClass after EmitCss; 13.1
// moves the corner options and radii right after EnableTransformAttributes.
TEST(ObjectStylesTest, AttributeOrderFollowsTheTargetVersion) {
  struct Case {
    int32_t target;
    Names head;
  };
  const Case cases[] = {
      {2048, {"Self", "EnableTextFrameAutoSizingOptions", "Name", "AppliedParagraphStyle"}},
      {2560, {"Self", "EmitCss", "EnableTextFrameAutoSizingOptions", "EnableExportTagging"}},
      {3328,
       {"Self", "EmitCss", "EnableTransformAttributes", "IncludeClass",
        "EnableTextFrameAutoSizingOptions"}},
      {3344, {"Self", "EnableTransformAttributes", "TopLeftCornerOption", "TopRightCornerOption"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    Fixture fixture(c.target);
    const Names names = attributeNames(startTag(fixture.write(), kTextFrame));
    ASSERT_GE(names.size(), c.head.size());
    EXPECT_EQ(Names(names.begin(), names.begin() + static_cast<long>(c.head.size())), c.head);
    // Below 9.0 the export switches are not written at all.
    const bool exportSwitches =
        std::find(names.begin(), names.end(), "EnableExportTagging") != names.end();
    EXPECT_EQ(exportSwitches, c.target >= 2304);
  }
}

TEST(ObjectStylesTest, NoStyleKeepsItsChildrenButNoSwitchesOrEffects) {
  Fixture fixture(3344);
  const std::string part = fixture.write();
  const std::string none = element(part, kNone);
  ASSERT_FALSE(none.empty());
  const std::string start = startTag(part, kNone);
  EXPECT_FALSE(contains(start, "Enable"));
  EXPECT_FALSE(contains(start, "KeyboardShortcut"));
  EXPECT_FALSE(contains(none, "<Properties>\n\t\t\t\t<BasedOn"));
  EXPECT_FALSE(contains(none, "EffectsCategorySettings"));
  for (const char *child :
       {"<TransformAttributeOption", "<ObjectExportOption", "<AnchoredObjectSetting",
        "<TextWrapPreference", "<StoryPreference", "<FrameFittingOption"}) {
    EXPECT_TRUE(contains(none, child)) << child;
  }
  // CornerOption stands even where no corner attribute is set.
  EXPECT_TRUE(contains(start, "CornerOption=\"None\""));
}

TEST(ObjectStylesTest, ValuesAndDefaultsOfTheSettings) {
  Fixture fixture(3344);
  VKStyle *frame = fixture.objectStyle("[Normal Text Frame]");
  ASSERT_NE(frame, nullptr);
  putNumber(frame, kMiterLimitID, 4.9);
  putNumber(frame, kFillColorID, fixture.record()->noneSwatchID);
  putNumber(frame, kOverprintFillID, 1);
  putNumber(frame, kStrokeColorID, 9999);  // no such swatch
  const std::string part = fixture.write();
  const std::string start = startTag(part, kTextFrame);
  EXPECT_TRUE(contains(start, "MiterLimit=\"4\""));
  EXPECT_FALSE(contains(start, "OverprintFill"));
  EXPECT_TRUE(contains(start, "FillColor=\"Swatch/None\""));
  EXPECT_FALSE(contains(start, "StrokeColor="));
  // Without an anchored object setting of its own the style writes all
  // twelve attributes, pinned.
  const std::string anchoring = startTag(element(part, kTextFrame), "<AnchoredObjectSetting ");
  EXPECT_EQ(attributeNames(anchoring).size(), 12u) << anchoring;
  EXPECT_TRUE(contains(anchoring, "PinPosition=\"true\""));
  // The effect switches: four elements of ten switches each.
  const std::string block = element(part, kTextFrame);
  for (const char *category :
       {"ObjectStyleObjectEffectsCategorySettings", "ObjectStyleStrokeEffectsCategorySettings",
        "ObjectStyleFillEffectsCategorySettings", "ObjectStyleContentEffectsCategorySettings"}) {
    EXPECT_EQ(attributeNames(startTag(block, std::string("<") + category)).size(), 10u) << category;
  }
}

// AppliedNamedGrid names the style's grid by its id among the document's
// grids, then the grid name among its attributes, else "n".
TEST(ObjectStylesTest, AppliedNamedGridPrefersTheGridOfTheStylesId) {
  struct Case {
    int32_t gridID;
    const char *attribute;  // the grid name among the attributes, or none
    const char *written;
  } cases[] = {
      {7, "Other", "NamedGrid/Mine:Grid"},
      {8, "Other", "NamedGrid/Other"},  // no grid of that id
      {0, "Other", "NamedGrid/Other"},
      {0, "n", "n"},
      {0, nullptr, "n"},
      {9, nullptr, "n"},  // a grid with an empty name
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.gridID);
    Fixture fixture(3344);
    VKDocumentDataRec *record = fixture.record();
    record->namedGrids = new VKBinaryDict();
    for (const auto &[id, name] : {std::pair<int32_t, const char *>{7, "Mine:Grid"}, {9, ""}}) {
      auto grid = VKRef<VKNamedGrid>::adopt(new VKNamedGrid());
      grid->record.Self = id;
      grid->record.Name = VKRef<VKString>::adopt(new VKString(name));
      record->namedGrids->setObjectForKey(grid.get(), id, 0, 0);
    }
    VKStyle *frame = fixture.objectStyle("[Normal Text Frame]");
    ASSERT_NE(frame, nullptr);
    frame->record.objectStyle.namedGrid = test.gridID;
    if (test.attribute != nullptr) {
      auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
      attribute->attributeValue.attributeId = kAppliedNamedGrid;
      attribute->attributeValue.type = kVKAttributeTypeString;
      attribute->attributeValue.value.object = new VKString(test.attribute);
      frame->record.objectStyle.graphicAttributes->setObjectForKey(attribute.get(),
                                                                   kAppliedNamedGrid, 0, 0);
    }
    const std::string start = startTag(fixture.write(), kTextFrame);
    EXPECT_TRUE(contains(start, std::string("AppliedNamedGrid=\"") + test.written + "\"")) << start;
  }
}

// The four default object styles carry the attribute names, in order, and
// the child elements of the same styles in packages written by InDesign at
// each package's version; what the new document's defaults lack is printed.
TEST(ObjectStylesTest, DefaultStylesMatchPackagesWrittenByInDesign) {
  const auto packages = ardix::testing::inDesignStylesPackages();
  if (packages.empty()) GTEST_SKIP() << "the sample folder is absent";
  for (const auto &package : packages) {
    SCOPED_TRACE(package.name);
    Fixture fixture(package.target);
    const std::string part = fixture.write();
    for (const char *name :
         {"[None]", "[Normal Graphics Frame]", "[Normal Text Frame]", "[Normal Grid]"}) {
      const std::string marker = std::string("Self=\"ObjectStyle/$ID/") + name + "\"";
      SCOPED_TRACE(marker);
      const std::string expected = element(package.styles, marker);
      if (expected.empty()) continue;  // older packages lack "[Normal Grid]"
      const Names wanted = attributeNames(startTag(package.styles, marker));
      // From 10.0 the export switches EmitCss and IncludeClass are written;
      // InDesign's own 10.0 packages leave them out.
      Names written;
      std::string extra;
      for (const std::string &attribute : attributeNames(startTag(part, marker))) {
        const bool known = attribute == "EmitCss" || attribute == "IncludeClass";
        if (known && std::find(wanted.begin(), wanted.end(), attribute) == wanted.end()) {
          extra += " " + attribute;
        } else {
          written.push_back(attribute);
        }
      }
      if (!extra.empty()) std::cout << package.name << " " << name << " adds:" << extra << "\n";
      std::string missing;
      EXPECT_EQ(ardix::testing::firstNameOutOfOrder(written, wanted, &missing), "")
          << "out of order or not in the package";
      if (!missing.empty())
        std::cout << package.name << " " << name << " lacks:" << missing << "\n";
      // Every element the package has at the style's own level is written,
      // in the package's order.
      const std::set<std::string> nested = {"Properties",
                                            "BasedOn",
                                            "InsetSpacing",
                                            "ListItem",
                                            "BaselineFrameGridColor",
                                            "TextWrapOffset",
                                            "AltMetadataProperty",
                                            "ActualMetadataProperty"};
      Names wantedTop;
      for (const std::string &child : childNames(expected)) {
        if (nested.count(child) == 0) wantedTop.push_back(child);
      }
      size_t found = 0;
      for (const std::string &child : childNames(element(part, marker))) {
        if (found < wantedTop.size() && child == wantedTop[found]) ++found;
      }
      EXPECT_EQ(found, wantedTop.size()) << "first child not written in order: "
                                         << (found < wantedTop.size() ? wantedTop[found] : "");
    }
  }
}

}  // namespace
