/*
 * Checks how a page item's drawing state is worked out, by building small documents in memory and
 * comparing resolved values, path elements and pixels with worked results. A test makes a document
 * with a spread and items, writes attributes or geometry straight into the records, calls a
 * prepare, resolve or image function, then reads the item's appearance or draw cache. Attributes
 * have to be written before the first resolving call, because an item keeps what was resolved
 * then; frame paths and matrices are worked out again at each prepare. The raw item pointers are
 * used only while the owning document reference is in scope.
 */
#include "views/VKItemDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/images/VKImage.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "platform/imageio/ImageCodecs.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::CanvasPath;
using view_test::Document;

// The appearance and draw cache hold colours as plain objects, so the cast is unchecked and only
// fits those fields. Null stays null, which lets callers test the result for "no colour".
const VKColor *colorOf(const VKObject *object) { return static_cast<const VKColor *>(object); }

// One row of the table: setUp writes into the records before anything is resolved, and check then
// sees the item as const, so it can only read results.
struct AppearanceCase {
  std::string name;
  std::function<void(Document *, VKPageItem *)> setUp;
  std::function<void(const VKPageItem *)> check;
};

// Each row sets only what its rule needs on a fresh rectangle, so the values it leaves out come
// from the resolver's fallbacks.
TEST(ItemAppearance, ResolvesColoursStrokesAndCorners) {
  const AppearanceCase cases[] = {
      {"a stroke colour without a weight strokes at 1",
       [](Document *, VKPageItem *item) {
         Document::setColor(item, kStrokeColorID, Document::kRed);
       },
       [](const VKPageItem *item) {
         ASSERT_NE(item->appearance().stroke.color, nullptr);
         // No weight is written anywhere in this case, so the 1 comes from resolution and not from
         // a record.
         EXPECT_DOUBLE_EQ(item->appearance().stroke.weight, 1);
       }},
      {"the None swatch is no colour and no weight",
       [](Document *, VKPageItem *item) {
         Document::setColor(item, kStrokeColorID, Document::kNone);
         Document::setNumber(item, kStrokeWeightID, 3);
       },
       [](const VKPageItem *item) {
         // The weight of 3 written above is dropped along with the colour: code that looks only at
         // the weight then draws no stroke either.
         EXPECT_EQ(item->appearance().stroke.color, nullptr);
         EXPECT_DOUBLE_EQ(item->appearance().stroke.weight, 0);
       }},
      {"a fill tint of -1 counts as 100",
       [](Document *, VKPageItem *item) {
         Document::setColor(item, kFillColorID, Document::kBlue);
         Document::setNumber(item, kFillTintID, -1);
       },
       [](const VKPageItem *item) {
         ASSERT_NE(item->appearance().fill.color, nullptr);
         // Tints are stored in percent but resolved to a fraction, so the full 100 reads as 1.0
         // here. Taken literally, -1 would have given -0.01.
         EXPECT_DOUBLE_EQ(colorOf(item->appearance().fill.color)->colorData.tint, 1.0);
       }},
      {"a swatch tint of 50 and an item tint of 80 give 0.4",
       [](Document *document, VKPageItem *item) {
         document->addSwatch(600, 0, 255, 0, 50);
         Document::setColor(item, kFillColorID, 600);
         Document::setNumber(item, kFillTintID, 80);
       },
       [](const VKPageItem *item) {
         ASSERT_NE(item->appearance().fill.color, nullptr);
         // The two tints multiply: 50% of 80% is 0.5 * 0.8 = 0.4.
         EXPECT_NEAR(colorOf(item->appearance().fill.color)->colorData.tint, 0.4, 1e-9);
       }},
      {"fill and object opacity multiply; strokes take the stroke opacity",
       [](Document *, VKPageItem *item) {
         Document::setColor(item, kFillColorID, Document::kBlue);
         Document::setColor(item, kStrokeColorID, Document::kRed);
         Document::setNumber(item, kFillOpacity, 50);
         Document::setNumber(item, kStrokeOpacity, 80);
         Document::setNumber(item, kObjectOpacity, 50);
       },
       [](const VKPageItem *item) {
         // The fill gets 0.5 * 0.5 = 0.25 and the stroke 0.8 * 0.5 = 0.4. The different results
         // show that the fill opacity does not leak into the stroke, while the object opacity
         // applies to both.
         EXPECT_NEAR(colorOf(item->appearance().fill.color)->colorData.alpha, 0.25, 1e-9);
         EXPECT_NEAR(colorOf(item->appearance().stroke.color)->colorData.alpha, 0.4, 1e-9);
       }},
      {"opacities past 100 stay at 100",
       [](Document *, VKPageItem *item) {
         Document::setColor(item, kFillColorID, Document::kBlue);
         Document::setNumber(item, kFillOpacity, 250);
         Document::setNumber(item, kObjectOpacity, 300);
       },
       [](const VKPageItem *item) {
         // Unlimited, the product would be 2.5 * 3 = 7.5, far outside the 0 to 1 range of an
         // alpha.
         EXPECT_DOUBLE_EQ(colorOf(item->appearance().fill.color)->colorData.alpha, 1.0);
       }},
      {"a miter limit of 4.7 is 4",
       [](Document *, VKPageItem *item) { Document::setNumber(item, kMiterLimitID, 4.7); },
       [](const VKPageItem *item) { EXPECT_DOUBLE_EQ(item->appearance().stroke.miterLimit, 4.0); }},
      {"a miter limit of 0 is 4",
       [](Document *, VKPageItem *item) { Document::setNumber(item, kMiterLimitID, 0); },
       [](const VKPageItem *item) { EXPECT_DOUBLE_EQ(item->appearance().stroke.miterLimit, 4.0); }},
      {"a miter limit of 10 stays",
       [](Document *, VKPageItem *item) { Document::setNumber(item, kMiterLimitID, 10.9); },
       [](const VKPageItem *item) {
         // The fraction is cut off, not rounded: 10.9 gives 10, where rounding would give 11.
         EXPECT_DOUBLE_EQ(item->appearance().stroke.miterLimit, 10.0);
       }},
      {"Canned Dotted forces round caps",
       [](Document *, VKPageItem *item) {
         Document::setNumber(item->record.attributes.get(), kStrokeTypeID, 23097, false);
         Document::setNumber(item->record.attributes.get(), kEndCapID, 0, false);
       },
       [](const VKPageItem *item) {
         // The item asks for end cap 0, yet 1 is read back: the stroke type overrides the item's
         // own cap. The type itself is kept as its table index, 13, and not as the stored 23097.
         EXPECT_EQ(item->appearance().stroke.endCap(), 1);
         EXPECT_EQ(item->appearance().stroke.strokeType, 13);
       }},
      {"missing corners take the top-left ones",
       [](Document *, VKPageItem *item) {
         // Only two corners are given. Index 0 is the top-left one and index 3 the bottom-right
         // one; 1 and 2 are left unset so that they have to borrow both the option and the radius
         // from index 0.
         Document::setNumber(item->record.attributes.get(), kCornerOptionID, 23061, false);
         Document::setNumber(item, kCornerRadiusID, 6);
         Document::setNumber(item->record.attributes.get(), kBottomRightCornerOptionID, 23064,
                             false);
         Document::setNumber(item, kBottomRightCornerRadiusID, 2);
       },
       [](const VKPageItem *item) {
         const VKStrokeState &stroke = item->appearance().stroke;
         EXPECT_EQ(stroke.cornerOption(0), 1);
         EXPECT_EQ(stroke.cornerOption(1), 1);
         EXPECT_EQ(stroke.cornerOption(2), 1);
         // A corner with values of its own keeps them: 23064 maps to option 4, while the borrowed
         // 23061 maps to 1.
         EXPECT_EQ(stroke.cornerOption(3), 4);
         EXPECT_DOUBLE_EQ(stroke.cornerRadii[1], 6);
         EXPECT_DOUBLE_EQ(stroke.cornerRadii[2], 6);
         EXPECT_DOUBLE_EQ(stroke.cornerRadii[3], 2);
       }},
      {"a column rule takes its swatch and tint when the frame overrides it",
       [](Document *, VKPageItem *item) {
         // The rule's settings live in the text frame preferences, not in the attribute
         // dictionary, and the resolved colour goes to the draw cache instead of the appearance.
         VKColumnRuleRec &rule = item->record.textFramePreferences.get().columnRule;
         rule.ColumnRuleOverride = 1;
         rule.ColumnRuleStrokeColor = Document::kRed;
         rule.ColumnRuleStrokeTint = 50;
       },
       [](const VKPageItem *item) {
         const VKColor *rule = colorOf(item->drawCache().columnRuleColor.get());
         ASSERT_NE(rule, nullptr);
         EXPECT_DOUBLE_EQ(rule->colorData.components[0], 1.0);
         // The rule's tint follows the same percent to fraction step as fills: 50 becomes 0.5.
         EXPECT_NEAR(rule->colorData.tint, 0.5, 1e-9);
         EXPECT_DOUBLE_EQ(rule->colorData.alpha, 1.0);
       }},
      {"a column rule the frame does not override has no colour",
       [](Document *, VKPageItem *item) {
         // The colour alone is set and the override is left untouched, so a swatch being present
         // is not enough to give a rule.
         item->record.textFramePreferences.get().columnRule.ColumnRuleStrokeColor = Document::kRed;
       },
       [](const VKPageItem *item) { EXPECT_FALSE(item->drawCache().columnRuleColor); }},
      {"the document defaults fill in what the item lacks",
       [](Document *document, VKPageItem *item) {
         document->dataRec->graphicDefaults = new VKBinaryDict();
         Document::setNumber(document->dataRec->graphicDefaults, kStrokeWeightID, 2.5);
         // The item brings a stroke colour but no weight. Without the defaults the weight would
         // fall back to 1, as in the first case, so 2.5 can only come from the defaults
         // dictionary.
         Document::setColor(item, kStrokeColorID, Document::kRed);
       },
       [](const VKPageItem *item) { EXPECT_DOUBLE_EQ(item->appearance().stroke.weight, 2.5); }},
      {"a mixed ink shows the colour its inks mix to, whatever its own values",
       [](Document *document, VKPageItem *item) {
         VKDocumentDataRec *data = document->dataRec;
         // An existing ink dictionary is kept and added to; a new one is made only when the
         // document has none.
         if (data->inks == nullptr) data->inks = new VKBinaryDict();
         const struct {
           int32_t id;
           double rgb[3];
         } inks[] = {{700, {1, 0, 0}}, {701, {0, 0, 1}}};
         // The swatch gets values of its own that differ clearly from the mix, so that using them
         // by mistake would show up in the green component.
         VKColorData &mixed = document->addSwatch(600, 100, 100, 0);
         mixed.record.Model = kVKColorModelMixedInk;
         mixed.record.Space = kVKColorSpaceMixedInk;
         mixed.record.mixedInks = VKRef<VKArray>::adopt(new VKArray());
         for (const auto &ink : inks) {
           // The ink record and the mix entry are tied together by the ink id alone: the entry
           // says which ink and how much, the record in the document's dictionary says what it
           // looks like.
           auto record = VKRef<VKInk>::adopt(new VKInk());
           record->record.Self = ink.id;
           for (int channel = 0; channel < 3; ++channel)
             record->record.displayColor[channel] = ink.rgb[channel];
           data->inks->setObjectForKey(record.get(), ink.id, kVKValueTypeObject, 0);
           auto info = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
           info->record.inkID = ink.id;
           info->record.tint = 1.0;
           mixed.record.mixedInks->addObject(info.get());
         }
         Document::setColor(item, kFillColorID, 600);
       },
       [](const VKPageItem *item) {
         const VKColor *fill = colorOf(item->appearance().fill.color);
         ASSERT_NE(fill, nullptr);
         // The result is an ordinary RGB colour, so drawing code needs no knowledge of mixed inks.
         // Red (1, 0, 0) and blue (0, 0, 1), both at tint 1, come out as (0.5, 0, 0.5).
         EXPECT_EQ(fill->colorData.space, kVKColorSpaceRGB);
         EXPECT_NEAR(fill->colorData.components[0], 0.5, 1e-9);
         EXPECT_NEAR(fill->colorData.components[1], 0, 1e-9);
         EXPECT_NEAR(fill->colorData.components[2], 0.5, 1e-9);
       }},
  };
  for (const AppearanceCase &testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A document per case keeps swatches, inks and defaults added by one row from reaching the
    // next; several rows reuse the id 600.
    auto document = VKRef<Document>::adopt(new Document());
    VKSpread *spread = document->addSpread();
    VKPageItem *item = document->addRect(spread, 10, 10, 100, 50);
    testCase.setUp(document.get(), item);
    // Preparing also resolves the appearance, so the cases need no separate call; the flag checked
    // next confirms that it ran.
    VKPrepareItemDrawing(document.get(), item);
    EXPECT_TRUE(item->drawCache().appearanceResolved);
    testCase.check(item);
  }
}

// The item is linked to its group by the parent pointer only, which is the link the stroke lookup
// follows.
TEST(ItemAppearance, StrokeColourComesFromTheGroupWhenTheItemHasNone) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *group = document->addRect(spread, 0, 0, 200, 200);
  Document::setColor(group, kStrokeColorID, Document::kRed);
  VKPageItem *item = document->addRect(spread, 10, 10, 100, 50);
  item->record.parentItem = group;
  VKResolveItemAppearance(document.get(), item);
  ASSERT_NE(item->appearance().stroke.color, nullptr);
  EXPECT_DOUBLE_EQ(colorOf(item->appearance().stroke.color)->colorData.components[0], 1.0);
  // Resolved once: a later change is not seen.
  Document::setColor(item, kStrokeColorID, Document::kBlue);
  // Had this call resolved again, the item's own blue would win over the group's red and the first
  // component would drop from 1 to 0.
  VKResolveItemAppearance(document.get(), item);
  EXPECT_DOUBLE_EQ(colorOf(item->appearance().stroke.color)->colorData.components[0], 1.0);
}

// The resolved appearance of an item as values, colours by their contents.
std::string appearanceOf(const VKPageItem *item) {
  // Two items can be compared through this text even when their colours are different objects in
  // different documents, which comparing pointers could not do.
  const VKItemAppearance &look = item->appearance();
  const VKStrokeState &stroke = look.stroke;
  std::string text;
  auto add = [&](const char *name, double value) {
    // std::to_string writes six decimals, so differences smaller than that do not show in the
    // comparison.
    text += std::string(name) + "=" + std::to_string(value) + " ";
  };
  auto addColor = [&](const char *name, const VKObject *object) {
    const VKColor *color = colorOf(object);
    // A missing colour gets its own word, which keeps it apart from black, whose components are
    // all 0.
    if (color == nullptr) {
      text += std::string(name) + "=none ";
      return;
    }
    add(name, color->colorData.components[0]);
    add("g", color->colorData.components[1]);
    add("b", color->colorData.components[2]);
    add("tint", color->colorData.tint);
    add("alpha", color->colorData.alpha);
  };
  addColor("fill", look.fill.color);
  addColor("stroke", stroke.color);
  addColor("gap", stroke.gapColor);
  // The column rule's colour is kept in the draw cache, so it has to be added separately from the
  // appearance.
  addColor("rule", item->drawCache().columnRuleColor.get());
  add("weight", stroke.weight);
  add("alignment", stroke.alignment);
  add("type", stroke.strokeType);
  // Only whether there is a dash pattern is compared, not its contents.
  add("dashes", stroke.dashes != nullptr);
  add("miter", stroke.miterLimit);
  add("flags", stroke.flags);
  add("flags2", stroke.flags2);
  for (double radius : stroke.cornerRadii) add("radius", radius);
  add("fillAngle", look.fill.gradient.angle);
  add("strokeAngle", stroke.gradient.angle);
  for (const VKItemBlending &blending : look.blending) {
    add("blend", blending.blendMode);
    add("opacity", blending.opacity);
  }
  return text;
}

// Sharing must change only the work done, never the result. The items are therefore chosen around
// the limits of sharing: another item kind, a column rule, different parents and a dictionary
// replaced midway.
TEST(ItemAppearance, ItemsSharingDictionariesInAScopeResolveAsEachAlone) {
  // Built twice alike: one copy resolved within a scope, one without.
  struct Built {
    // Has to stay with the item pointers below, since they do not keep the document alive.
    VKRef<Document> document;
    // In the order they are resolved, which decides what can be reused from the items before.
    std::vector<VKPageItem *> items;
    // Also an entry of items: its dictionary is replaced just before it is resolved.
    VKPageItem *changed = nullptr;
  };
  auto build = [] {
    Built built;
    built.document = VKRef<Document>::adopt(new Document());
    Document *document = built.document.get();
    VKSpread *spread = document->addSpread();
    auto shared = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    Document::setNumber(shared.get(), kFillColorID, Document::kRed, false);
    Document::setNumber(shared.get(), kStrokeColorID, Document::kBlue, false);
    Document::setNumber(shared.get(), kStrokeWeightID, 2);
    Document::setNumber(shared.get(), kFillOpacity, 50);
    Document::setNumber(shared.get(), kCornerRadiusID, 3);
    // Has a fill but no stroke colour, so the stroke has to be looked up in the item's group.
    auto unstroked = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    Document::setNumber(unstroked.get(), kFillColorID, Document::kBlue, false);
    auto item = [&](const VKRef<VKBinaryDict> &attributes) {
      VKPageItem *made = document->addRect(spread, 10, 10, 100, 50);
      // The reference is assigned, not the contents, so these items point at one and the same
      // dictionary. Reuse depends on that identity; an equal copy would be a different dictionary.
      made->record.attributes = attributes;
      built.items.push_back(made);
      return made;
    };
    item(shared);
    item(shared);
    // A line: not a closed kind, whatever its dictionary.
    item(shared)->record.itemKind = 0;
    // A column rule of its own.
    VKColumnRuleRec &rule = item(shared)->record.textFramePreferences.get().columnRule;
    // The rule is the item's own, outside the shared dictionary, so it must still be resolved for
    // this item even when the other values are taken over.
    rule.ColumnRuleOverride = 1;
    rule.ColumnRuleStrokeColor = Document::kRed;
    rule.ColumnRuleStrokeTint = 40;
    // Members without a stroke take their groups', which differ.
    VKPageItem *redGroup = document->addRect(spread, 0, 0, 200, 200);
    // The groups are not added to the items to resolve; they only supply the stroke colour and a
    // different parent dictionary.
    Document::setColor(redGroup, kStrokeColorID, Document::kRed);
    VKPageItem *blueGroup = document->addRect(spread, 0, 0, 200, 200);
    Document::setColor(blueGroup, kStrokeColorID, Document::kBlue);
    item(unstroked)->record.parentItem = redGroup;
    // Same dictionary as the member before but another parent dictionary. Matching on the item's
    // dictionary alone would paint this stroke red.
    item(unstroked)->record.parentItem = blueGroup;
    // Taking turns, as a group's filled and stroked members do.
    item(unstroked)->record.parentItem = redGroup;
    // By now two other combinations have been resolved since the first shared item, so reuse here
    // needs a memory of more than the latest one.
    item(shared);
    // The shared dictionary, changed for this item alone.
    built.changed = item(shared);
    return built;
  };
  auto resolve = [](const Built &built) {
    for (VKPageItem *item : built.items) {
      // Changed after the others were resolved: the shared dictionary is
      // copied for it.
      if (item == built.changed)
        Document::setNumber(VKOwnAttributes(&item->record.attributes), kFillColorID,
                            Document::kBlue, false);
      // Writing through VKOwnAttributes gives this item a dictionary of its own, which then no
      // longer matches the remembered one. Writing into the shared dictionary in place would break
      // the scope's condition that dictionaries do not change while it lasts.
      VKResolveItemAppearance(built.document.get(), item);
    }
  };
  // Two separate documents are needed because an item resolves only once; a second pass over the
  // same items would do nothing.
  Built alone = build();
  Built scoped = build();
  // Run before any scope exists, so these values are the reference.
  resolve(alone);
  int64_t reused = 0;
  {
    // The block ends the scope as soon as the items are resolved; the count lives in it and has to
    // be read before the closing brace.
    const VKItemAppearanceScope scope;
    resolve(scoped);
    reused = scope.reusedCount();
  }
  // Stops the test on a mismatch, as the loop below indexes both lists with one counter.
  ASSERT_EQ(alone.items.size(), scoped.items.size());
  for (size_t index = 0; index < alone.items.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(appearanceOf(scoped.items[index]), appearanceOf(alone.items[index]));
  }
  // The comparison above would also pass if both copies had kept the old red, so the new colour is
  // checked on its own.
  EXPECT_EQ(colorOf(scoped.changed->appearance().fill.color)->colorData.components[2], 1.0)
      << "the changed dictionary's blue";
  // The second, third and fourth share the first's dictionary, the third
  // group member the first's, and the one after them the first item's
  // again; the first two members and the changed item are new.
  EXPECT_EQ(reused, 5);
}

// The stroke types need a real table: neighbours 23081 and 23082 map to 0 and 17, and 45061 lies
// far from both. The line ends tested run in step instead, 23043 to 1 and 23053 to 11.
TEST(ItemAppearance, ValueTablesMapBothWays) {
  EXPECT_EQ(VKStrokeTypeIndex(23081, false), 0);
  EXPECT_EQ(VKStrokeTypeIndex(23082, false), 17);
  EXPECT_EQ(VKStrokeTypeIndex(45061, false), 4);
  EXPECT_EQ(VKStrokeTypeIndex(17, true), 23082);
  EXPECT_EQ(VKStrokeTypeIndex(99999, false), 99999) << "unknown stroke types stay";
  EXPECT_EQ(VKLineEndIndex(23043, false), 1);
  EXPECT_EQ(VKLineEndIndex(23053, false), 11);
  EXPECT_EQ(VKLineEndIndex(11, true), 23053);
  // One past the last line end tested above: an unknown value falls back to 0, whereas an unknown
  // stroke type passes through.
  EXPECT_EQ(VKLineEndIndex(23054, false), 0);
  EXPECT_EQ(VKCornerOptionIndex(23065), 5);
  EXPECT_EQ(VKCornerOptionIndex(23060), 0);
}

// A shape of one subpath through the points (open or closed).
VKRef<VKShape> shapeOf(std::initializer_list<VKPoint> points, bool open) {
  auto path = VKRef<VKPath>::adopt(new VKPath());
  path->record.points = VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 0, 8, 8, true));
  for (const VKPoint &point : points) {
    auto *entry = static_cast<VKPathPoint *>(path->record.points->appendElements(1, true));
    // With both direction points on the anchor the segments are straight, so the path holds lines
    // and no curves, which the element counts rely on.
    entry->anchor = entry->leftDirection = entry->rightDirection = point;
  }
  // Closed is the state without the flag, so only open paths have to set it.
  if (open) path->record.flags |= kVKPathOpen;
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  shape->record.paths = VKRef<VKArray>::adopt(new VKArray());
  shape->record.paths->addObject(path.get());
  return shape;
}

// Counting elements of one kind is enough to tell the paths here apart: 8 lines for the rectangle,
// 2 for the triangle.
int countOf(const CanvasPath &path, CanvasPath::Kind kind) {
  int count = 0;
  for (const CanvasPath::Element &element : path.elements()) count += element.kind == kind ? 1 : 0;
  return count;
}

TEST(ItemFramePath, RectanglesIgnoreTheirGeometryUnlessFlagged) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 10, 10, 100, 50);
  // The triangle differs from the item's box on purpose, so the line count shows which of the two
  // the frame path was built from.
  item->record.pathShape = shapeOf({{0, 0}, {100, 0}, {50, 50}}, false);
  VKPrepareItemDrawing(document.get(), item);
  ASSERT_TRUE(item->appearance().framePath);
  EXPECT_TRUE(item->appearance().isRectangle);
  // A rectangle: a move, a line along each side and one at each corner.
  EXPECT_EQ(countOf(*item->appearance().framePath, CanvasPath::Kind::lineTo), 8) << "a rectangle";

  // Preparing the same item again picks up the flag, so the frame path is rebuilt each time,
  // unlike the colours and stroke.
  item->record.itemFlags |= kVKPageItemPolygonOrOval;
  VKPrepareItemDrawing(document.get(), item);
  EXPECT_FALSE(item->appearance().isRectangle);
  // Three points give one move and two lines; the third side is drawn by the close element counted
  // next.
  EXPECT_EQ(countOf(*item->appearance().framePath, CanvasPath::Kind::lineTo), 2) << "the triangle";
  EXPECT_EQ(countOf(*item->appearance().framePath, CanvasPath::Kind::close), 1);
}

TEST(ItemFramePath, ArrowheadAnglesFollowTheEndSegments) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *line = document->addRect(spread, 10, 10, 100, 0);
  line->record.shapeCode = kVKPageItemShapeLine;
  // Set by hand because the path is built directly here, without resolving attributes that would
  // turn on arrowhead tracking.
  line->appearance().stroke.flags |= 1u << kVKStrokeLeftLineEndShift;
  // Drawn leftwards: the start's arrowhead looks back along +x, the end's along -x.
  auto leftward = shapeOf({{100, 0}, {0, 0}}, true);
  ASSERT_TRUE(VKPathFromGeometry(line, leftward.get(), false));
  EXPECT_DOUBLE_EQ(line->appearance().stroke.leftArrowHeadAngle, 180);
  EXPECT_DOUBLE_EQ(line->appearance().stroke.rightArrowHeadAngle, 0);
  // Both points coincide, so the end segment has no direction. The start angle still holds 180
  // from the call before, so reading 0 afterwards shows that it was written anew.
  auto same = shapeOf({{5, 5}, {5, 5}}, true);
  VKPathFromGeometry(line, same.get(), false);
  EXPECT_DOUBLE_EQ(line->appearance().stroke.leftArrowHeadAngle, 0)
      << "coincident points give 0, not NaN";
  // Without geometry the result is an empty optional, not an empty path.
  EXPECT_FALSE(VKPathFromGeometry(line, nullptr, false));
}

TEST(ItemFramePath, RotatedPathKeepsItsBoundingBoxOrigin) {
  CanvasPath square;
  // 30 wide and 10 high at (10, 20). A quarter turn about the origin swaps the sides and carries
  // the box elsewhere, so the minimum corner stays at (10, 20) only because the path is moved
  // back.
  square.addRect({10, 20, 30, 10});
  const VKCanvasPath rotated = VKRotatePath(square, -90);
  ASSERT_TRUE(rotated);
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY;
  for (const CanvasPath::Element &element : rotated->elements()) {
    // A close element has no end point of its own, so its points must not enter the bounds.
    if (element.kind == CanvasPath::Kind::close) continue;
    // The first point is the end point for moves and lines, the only other kinds in a rectangle;
    // for a curve it would be a control point.
    minX = std::min(minX, element.points[0].x);
    minY = std::min(minY, element.points[0].y);
    maxX = std::max(maxX, element.points[0].x);
  }
  EXPECT_NEAR(minX, 10, 1e-9);
  EXPECT_NEAR(minY, 20, 1e-9);
  EXPECT_NEAR(maxX - minX, 10, 1e-9) << "turned a quarter";
  EXPECT_FALSE(VKRotatePath(std::nullopt, 30));
}

TEST(ItemFramePath, UnusableGeometryReachesNoView) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 10, 10, 100, 50);
  // An infinite scale in the record must not reach the item matrix, since everything placed with
  // it would become infinite or NaN.
  item->record.ItemTransform = VKMatrix{INFINITY, 0, 0, 1, 0, 0};
  VKPrepareItemDrawing(document.get(), item);
  EXPECT_TRUE(std::isfinite(item->appearance().itemMatrix.a));
  // A NaN edge leaves no usable box, so the item ends up with no frame path at all instead of one
  // with NaN points.
  item->record.geometricBounds.bottom = NAN;
  VKPrepareItemDrawing(document.get(), item);
  EXPECT_FALSE(item->appearance().framePath);
}

}  // namespace

namespace {

// A PNG of one white pixel.
std::vector<uint8_t> whitePixelPNG() {
  ardix::platform::BitmapImage image;
  ardix::platform::AllocateImage(&image, 1, 1);
  for (int channel = 0; channel < 4; ++channel) image.pixels[channel] = 255;
  std::vector<uint8_t> bytes;
  // The encoder's result is not looked at here. Callers check that the bytes are not empty before
  // using them.
  ardix::platform::EncodePNG(image, std::nullopt, &bytes);
  return bytes;
}

// Empty bytes leave the picture without image data, and a fill colour of 0 leaves it without
// attributes, so one helper makes plain, coloured and empty pictures.
VKRef<VKPicBox> pictureOf(const std::vector<uint8_t> &bytes, int32_t fillColor) {
  auto picture = VKRef<VKPicBox>::adopt(new VKPicBox());
  // Smaller than the 100 by 50 frame it is placed in, so the two boxes cannot be mistaken for each
  // other in the results.
  picture->record.contentBounds = VKRect{0, 0, 10, 10};
  picture->record.flags |= kVKPicBoxVisible;
  if (!bytes.empty()) {
    // Elements of one byte, so the count passed to the append is a byte count. The append returns
    // where the new bytes start, and the copy fills them.
    picture->record.imageData = VKRef<VKData>::adopt(new VKData(1, 0, 0, 0, false));
    std::memcpy(
        picture->record.imageData->appendElements(static_cast<int64_t>(bytes.size()), false),
        bytes.data(), bytes.size());
  }
  if (fillColor != 0) {
    picture->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    Document::setNumber(picture->record.attributes.get(), kFillColorID, fillColor, false);
  }
  return picture;
}

TEST(ItemImage, PicturesColouriseExceptInBlackAndComeFromContainedItems) {
  const std::vector<uint8_t> png = whitePixelPNG();
  ASSERT_FALSE(png.empty());
  struct Case {
    const char *name;
    int32_t fillColor;
    bool fromContainedItem;
    int alpha;  // of the white pixel once drawn
  };
  const Case cases[] = {
      {"plain", 0, false, 255},
      {"coloured red: white turns transparent", Document::kRed, false, 0},
      {"coloured black: left as it is", Document::kBlack, false, 255},
      {"the first contained item's picture", 0, true, 255},
  };
  for (const Case &testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto document = VKRef<Document>::adopt(new Document());
    // The black swatch is marked as black in its record for each case, before any image is made
    // from it.
    static_cast<VKColorData *>(document->dataRec->swatches->objectForKey(Document::kBlack))
        ->record.flags |= kVKColorRecordBlack;
    VKSpread *spread = document->addSpread();
    VKPageItem *item = document->addRect(spread, 10, 10, 100, 50);
    item->record.itemFlags |= kVKPageItemPictureContainer;
    if (testCase.fromContainedItem) {
      // The item has a picture of its own, but one without data. The search therefore has to go on
      // to the contained item instead of stopping at the first picture found.
      item->record.graphicContent = pictureOf({}, 0);
      item->record.childItems = VKRef<VKArray>::adopt(new VKArray());
      VKPageItem *child = document->addRect(spread, 10, 10, 100, 50, item->record.childItems.get());
      child->record.graphicContent = pictureOf(png, 0);
    } else {
      item->record.graphicContent = pictureOf(png, testCase.fillColor);
    }
    VKImageDrawInfo info;
    // The item owns the returned image, so it is not released here; the draw info belongs to the
    // caller and is filled in.
    VKImage *image = VKPageItemImage(document.get(), item, &info, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->image(), nullptr);
    // The fourth channel of the only pixel is its alpha: 0 where red replaced the picture's
    // colours and white became see-through, 255 where the picture was left alone.
    EXPECT_EQ(image->image()->pixels[3], testCase.alpha);
    // The picture's own right edge, 10, and not the frame's width of 100.
    EXPECT_DOUBLE_EQ(info.pictureBounds.right, 10);
    // The draw info may be left out. Getting the same pointer back shows that the image is kept
    // and not decoded again.
    EXPECT_EQ(VKPageItemImage(document.get(), item, nullptr, 0), image) << "made once";
  }
}

TEST(ItemAppearance, ResolutionFromAnotherThreadResolvesOnce) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 10, 10, 100, 50);
  Document::setColor(item, kFillColorID, Document::kRed);
  // The worker refers to the local document and item, so it has to be joined before they go out of
  // scope. The join also makes its writes visible to the checks below.
  std::thread worker([&] { VKResolveItemAppearance(document.get(), item); });
  worker.join();
  EXPECT_TRUE(item->drawCache().appearanceResolved);
  const VKObject *fill = item->appearance().fill.color;
  ASSERT_NE(fill, nullptr);
  VKResolveItemAppearance(document.get(), item);
  // Compares the pointers, not the colour values: resolving again would make a new colour object,
  // and anyone still holding the first one would be left with an outdated pointer.
  EXPECT_EQ(item->appearance().fill.color, fill);
}

}  // namespace
