/*
 * Tests how page items such as frames, ovals, lines, text frames and groups are written as IDML
 * spread XML. Most tests build an ItemFixture, add items to its first layer, change their records
 * directly and compare the captured text with expected elements and attributes. Several tests
 * write the same items twice, one at a time and then as a whole spread, and demand equal bytes, so
 * that output shared between items cannot carry one item's values into another. Between those two
 * passes context.writtenSelves has to be emptied. A few tests skip the items and hand paths or
 * text wraps straight to the frame writer.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

using ardix::testing::attributeOf;
using ardix::testing::countOf;
using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// Stores a double attribute under its id, creating the record's dictionary on first use. An
// existing dictionary is kept, so several calls on one record add up, and a caller that installs
// an empty dictionary beforehand gets its values in that one.
void setNumber(VKPageItemRec &record, int32_t id, double value) {
  if (!record.attributes) record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeDouble;
  attribute->attributeValue.value.real = value;
  record.attributes->setObjectForKey(attribute, id, 0, 0);
  // Drops the creating reference, which leaves the dictionary as the attribute's holder.
  attribute->release();
}

// Builds a shape from lists of anchors, one sub-path for each inner list. Both direction points
// equal the anchor, so the segments are straight and the writer is expected to print the same pair
// three times for each point. The open flag applies to all sub-paths alike.
VKRef<VKShape> makePath(std::vector<std::vector<VKPoint>> subPaths, bool open) {
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  shape->record.paths = VKRef<VKArray>::adopt(new VKArray());
  for (const auto &anchors : subPaths) {
    auto *path = new VKPath();
    std::vector<VKPathPoint> points;
    for (const VKPoint &anchor : anchors) points.push_back({0, 0, anchor, anchor, anchor});
    // The size is in bytes, not points: the path's point count follows from the length divided by
    // sizeof(VKPathPoint).
    path->record.points = VKRef<VKData>::adopt(
        new VKData(points.data(), static_cast<int64_t>(points.size() * sizeof(VKPathPoint))));
    if (open) path->record.flags = kVKPathOpen;
    shape->record.paths->addObject(path);
    path->release();
  }
  return shape;
}

// Makes a list of one key and value pair, in the form the native record's fourthList takes for an
// item's label.
VKRef<VKArray> labelList(const char *key, const char *value) {
  auto list = VKRef<VKArray>::adopt(new VKArray());
  auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
  pair->record.Key = VKRef<VKString>::adopt(new VKString(key));
  pair->record.Value = VKRef<VKString>::adopt(new VKString(value));
  list->addObject(pair.get());
  return list;
}

// An animation with a motion path of one key frame, two path points and
// two property tracks, one of which IDML has no element for.
VKRef<VKAnimationSetting> animation() {
  auto setting = VKRef<VKAnimationSetting>::adopt(new VKAnimationSetting());
  VKAnimationSettingRec &record = setting->record;
  record.Duration = 2;
  record.Plays = 1;
  record.PathOpen = 1;
  // Takes exactly six numbers, in the order left direction, anchor, right direction, each as x
  // then y. They are read by index without a length check, so a shorter list would be read past
  // its end. For {1, 2, 3, 4, 5, 6} the anchor is 3 4, with 1 2 to its left and 5 6 to its right.
  auto point = [](int32_t keyFrame, std::initializer_list<double> values) {
    auto made = VKRef<VKAnimationDataPath>::adopt(new VKAnimationDataPath());
    const double *v = values.begin();
    made->record.keyFrame = keyFrame;
    made->record.leftDirection[0] = v[0];
    made->record.leftDirection[1] = v[1];
    made->record.anchor[0] = v[2];
    made->record.anchor[1] = v[3];
    made->record.rightDirection[0] = v[4];
    made->record.rightDirection[1] = v[5];
    return made;
  };
  auto keyFrames = VKRef<VKArray>::adopt(new VKArray());
  // The temporary reference dies at the end of this statement, so from here on the array keeps the
  // point alive.
  keyFrames->addObject(point(12, {1, 2, 3, 4, 5, 6}).get());
  auto points = VKRef<VKArray>::adopt(new VKArray());
  points->addObject(point(0, {7, 8, 7, 8, 7, 8}).get());
  points->addObject(point(0, {1, 1, 2, 2, 3, 3}).get());
  auto tracks = VKRef<VKArray>::adopt(new VKArray());
  // Alpha_Amount is the track expected in the output, inside OpacityArray; Position_X is the one
  // expected to be left out.
  for (const char *property : {"Alpha_Amount", "Position_X"}) {
    auto track = VKRef<VKAnimationType>::adopt(new VKAnimationType());
    track->record.members[0] = VKRef<VKObject>::adopt(new VKString(property));
    auto values = VKRef<VKArray>::adopt(new VKArray());
    auto value = VKRef<VKAnimationData>::adopt(new VKAnimationData());
    value->record.frame = 10;
    // This is the number that comes out as Value="50" next to KeyFrame="10"; the other entries of
    // values keep their defaults.
    value->record.values[1] = 50;
    values->addObject(value.get());
    track->record.members[2] = VKRef<VKObject>::retain(values.get());
    tracks->addObject(track.get());
  }
  // The slots are told apart by index alone: key frames first, then the points of the motion path,
  // then the property tracks. Each is retained because the local references go away on return.
  record.members[0] = VKRef<VKObject>::retain(keyFrames.get());
  record.members[1] = VKRef<VKObject>::retain(points.get());
  record.members[2] = VKRef<VKObject>::retain(tracks.get());
  return setting;
}

// A writer on a document with one spread and its default object styles;
// items are made on the spread's first item layer.
struct ItemFixture {
  // A target of 0 leaves the writer at its default version; other values choose the version whose
  // attribute order and layout a test wants to see. The default object styles are created here,
  // before items exist, so that references such as ObjectStyle/$ID/[None] can be resolved.
  explicit ItemFixture(int32_t target = 0) : subject(target) {
    VKDocumentDataRec *record = subject.record();
    record->documentPreference.PageWidth = 612;
    record->documentPreference.PageHeight = 792;
    record->textFramePreference.TextColumnCount = 1;
    VKCreateDefaultObjectStyles(record, 0);
    spread = VKAddSpread(subject.document.get());
  }

  // Makes an item with initialised defaults and appends it to the first item layer. The bounds are
  // top 10, left 20, bottom 110, right 220, which gives a frame 200 wide and 100 high. Callers
  // change the returned record afterwards, before writing it.
  VKPageItem *add(int32_t itemKind, int32_t shapeCode, int32_t contentType) {
    auto *item = new VKPageItem(subject.record());
    VKPageItemRec &record = item->record;
    VKInitPageItemRecord(subject.record(), &record);
    // The id comes from the number of items already on the layer, so the first is 0x200 (written
    // u200), the second 0x201, and so on. Tests rely on this order when they expect ids in the
    // output or list them as link resources. It must be read before the item is appended.
    record.Self = 0x200 + static_cast<int32_t>(layer()->record.items->count());
    record.classCode = kVKPageItemClassFrame;
    record.itemKind = itemKind;
    record.shapeCode = shapeCode;
    record.ContentType = contentType;
    record.geometricBounds = VKRect{10, 20, 110, 220};
    layer()->record.items->addObject(item);
    // The layer's list holds the item from now on, so the returned pointer is borrowed: callers
    // must not release it, and it stays good while the item is on the layer.
    item->release();
    return item;
  }

  VKSpreadLayer *layer() {
    return static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
  }

  // Writes one item by itself and returns its text. Depth 2 is the indentation inside a spread,
  // hence the two tabs that tests expect in front of the first element. The depth is set anew on
  // each call, so a test may change it in between.
  std::string write(VKPageItem *item) {
    subject.writer->depth = 2;
    subject.writer->spreadWriter->writePageItem(item);
    // Copied before the stream is cleared; the clearing lets the next call return its own item's
    // text without what came before.
    std::string part = subject.output();
    subject.stream->captured.clear();
    return part;
  }

  WriterWithStream subject;
  // Set in the constructor's body because VKAddSpread needs the document that subject has already
  // built; the fixture itself never releases it.
  VKSpread *spread;
};

TEST(PageItemsTest, ChoosesTheElementForEachItemKind) {
  ItemFixture fixture;
  // Kind and shape code do not settle the element by themselves: an oval without the
  // kVKPageItemPolygonOrOval flag is expected as a Rectangle.
  const struct {
    int32_t itemKind;
    int32_t shapeCode;
    uint64_t flags;
    int32_t contentType;
    const char *element;
  } cases[] = {
      {kVKPageItemFrame, kVKPageItemShapeRectangle, 0, 1, "Rectangle"},
      {kVKPageItemOval, kVKPageItemShapeOval, kVKPageItemPolygonOrOval, 0, "Oval"},
      {kVKPageItemOval, kVKPageItemShapeOval, 0, 0, "Rectangle"},
      {kVKPageItemPolygon, kVKPageItemShapePolygon, kVKPageItemPolygonOrOval, 0, "Polygon"},
      {kVKPageItemGraphicLine, kVKPageItemShapeLine, 0, 0, "GraphicLine"},
      {kVKPageItemTextFrame, kVKPageItemShapeRectangle, 0, 2, "TextFrame"},
      {kVKPageItemTextFrame, kVKPageItemShapeRectangle, 0, 1, "TextFrame"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.element);
    VKPageItem *item = fixture.add(test.itemKind, test.shapeCode, test.contentType);
    item->record.itemFlags |= test.flags;
    const std::string part = fixture.write(item);
    // The text up to the first space is the indentation and the opening tag's name, since a space
    // separates the name from the first attribute.
    EXPECT_EQ(part.substr(0, part.find(' ')), std::string("\t\t<") + test.element);
    EXPECT_NE(part.find(std::string("</") + test.element + ">"), std::string::npos);
    // A text frame whose content type is not 2 still gets the TextFrame element, but neither the
    // preferences nor the links to neighbouring frames.
    const bool preference = test.itemKind == kVKPageItemTextFrame && test.contentType == 2;
    EXPECT_EQ(part.find("<TextFramePreference") != std::string::npos, preference);
    EXPECT_EQ(part.find("PreviousTextFrame=") != std::string::npos, preference);
    EXPECT_EQ(part.find("<ContourOption"), std::string::npos);
  }

  // Guides and pathless items without bounds write nothing.
  VKPageItem *guide = fixture.add(kVKPageItemFrame, 5, 0);
  // The class code decides before the kind does: this item still has the kind and bounds of an
  // ordinary frame, yet gives no output.
  guide->record.classCode = 13057;
  EXPECT_EQ(fixture.write(guide), "");
  VKPageItem *empty = fixture.add(kVKPageItemFrame, 5, 0);
  // Top equals bottom and left equals right, so there is no rectangle to derive a path from, and
  // the item has no path of its own.
  empty->record.geometricBounds = VKRect{10, 20, 10, 20};
  EXPECT_EQ(fixture.write(empty), "");
}

// The endnote element is expected from a story flagged as an endnote story, unless the document's
// version is too old for it: 12.0 falls back to TextFrame, 14.0 does not. A document without a
// version counts as new.
TEST(PageItemsTest, EndnoteFramesDependOnTheDocumentVersion) {
  const struct {
    const char *version;
    const char *element;
  } cases[] = {{"12.0", "TextFrame"}, {"14.0", "EndnoteTextFrame"}, {nullptr, "EndnoteTextFrame"}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.element);
    // A fixture for each case keeps the versions apart and ensures that the frame is the first
    // thing its writer sees.
    ItemFixture fixture;
    auto story = VKRef<VKStory>::adopt(new VKStory());
    story->record.Self = 0x77;
    story->record.storyFlags = kVKStoryIsEndnoteStory;
    VKPageItem *frame = fixture.add(kVKPageItemTextFrame, 5, 2);
    // The link is a plain pointer into the story's record, so the story has to outlive the write
    // below.
    frame->record.storyLink->story = &story->record;
    VKRef<VKString> version;
    if (test.version) version = VKRef<VKString>::adopt(new VKString(test.version));
    fixture.subject.record()->domVersion = version.get();
    const std::string part = fixture.write(frame);
    // The record holds a bare pointer to a string that is destroyed before the fixture, because it
    // was declared later. Resetting it keeps the document from pointing at a dead string during
    // its teardown.
    fixture.subject.record()->domVersion = nullptr;
    EXPECT_EQ(part.substr(0, part.find(' ')), std::string("\t\t<") + test.element);
    // Ids are written as u followed by hexadecimal digits, so 0x77 becomes u77.
    EXPECT_EQ(attributeOf(part, "ParentStory"), "u77");
  }
}

TEST(PageItemsTest, RectangleWithoutPathWritesItsCornersAndTints) {
  ItemFixture fixture;
  VKPageItem *item = fixture.add(kVKPageItemFrame, 5, 1);
  setNumber(item->record, 28265, 50);  // a fill tint without a fill colour
  const std::string part = fixture.write(item);
  EXPECT_NE(part.find("<GeometryPathType PathOpen=\"false\">"), std::string::npos);
  // The bounds {10, 20, 110, 220} become x and y pairs, x first: left 20 with top 10, then down to
  // 110, across to 220 and back up. Directions repeat the anchor because the sides are straight.
  for (const char *anchor : {"20 10", "20 110", "220 110", "220 10"}) {
    const std::string point = std::string("<PathPointType Anchor=\"") + anchor +
                              "\" LeftDirection=\"" + anchor + "\" RightDirection=\"" + anchor +
                              "\" />";
    EXPECT_NE(part.find(point), std::string::npos) << anchor;
  }
  EXPECT_LT(part.find("Anchor=\"20 10\""), part.find("Anchor=\"20 110\""));
  EXPECT_LT(part.find("Anchor=\"220 110\""), part.find("Anchor=\"220 10\""));
  // The stored tint of 50 must not show, since it has no colour to act on; -1 is written in its
  // place.
  EXPECT_EQ(attributeOf(part, "FillTint"), "-1");
  EXPECT_EQ(attributeOf(part, "AppliedObjectStyle"), "ObjectStyle/$ID/[None]");
  EXPECT_EQ(attributeOf(part, "HorizontalLayoutConstraints"),
            "FlexibleDimension FixedDimension FlexibleDimension");
  // A style id that the document's object styles lack must not leave a
  // reference to no style.
  item->record.AppliedObjectStyle = 0x7ffe;
  EXPECT_EQ(attributeOf(fixture.write(item), "AppliedObjectStyle"), "ObjectStyle/$ID/[None]");
}

TEST(PageItemsTest, WritesSubPathsWithMoreThanOnePoint) {
  ItemFixture fixture;
  WriterWithStream &subject = fixture.subject;
  // A sub-path of one point draws nothing and is skipped, but the enclosing element is still
  // written, empty, because the shape does have a list of paths.
  VKRef<VKShape> single = makePath({{{1, 2}}}, false);
  subject.writer->frameWriter->writePathGeometry("PathGeometry", single.get(), nullptr);
  EXPECT_EQ(subject.output(), "<PathGeometry>\n</PathGeometry>\n");
  subject.stream->captured.clear();

  // This shape has no list of paths, unlike the one above with a list of one. Nothing is written
  // then, and the bounds passed along do not stand in for the path.
  VKRef<VKShape> none = VKRef<VKShape>::adopt(new VKShape());
  const VKRect bounds{0, 0, 10, 10};
  subject.writer->frameWriter->writePathGeometry("PathGeometry", none.get(), &bounds);
  EXPECT_EQ(subject.output(), "");

  // No bounds are given, so the three points can come from nowhere but the path, and the flag set
  // by makePath must reach PathOpen.
  VKRef<VKShape> open = makePath({{{0, 0}, {5, 5}, {10, 0}}}, true);
  subject.writer->frameWriter->writePathGeometry("PathGeometry", open.get(), nullptr);
  const std::string &part = subject.output();
  EXPECT_NE(part.find("PathOpen=\"true\""), std::string::npos);
  EXPECT_EQ(countOf(part, "<PathPointType "), 3u);
}

// Each path point is one element with its three points: directions equal
// to the anchor share its text, every number is printed as the number
// printer prints it (full precision, negative zero, exponents), the end
// follows the target version as every tag's end does (no space before
// "/>" below the lowest version), and writing the same path again gives the same bytes.
TEST(PageItemsTest, WritesPathPointsWithTheirDirections) {
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  shape->record.paths = VKRef<VKArray>::adopt(new VKArray());
  // The expected text shows the field order after the two leading zeros: anchor, left direction,
  // right direction. The first point has a left direction that differs from its anchor, the second
  // a right one. Negative zero is expected as 0, and 1e21 as 1e+21.
  const VKPathPoint points[] = {
      {0, 0, {127.50194552529183, -0.0}, {1.0 / 3.0, 1e-5}, {127.50194552529183, -0.0}},
      {0, 0, {612, 792}, {612, 792}, {-2.25, 1e21}}};
  auto *path = new VKPath();
  path->record.points = VKRef<VKData>::adopt(new VKData(points, sizeof points));
  shape->record.paths->addObject(path);
  path->release();
  // END marks where each tag closes, so one template serves both versions. The three tabs are the
  // depth below PathGeometry, GeometryPathType and PathPointArray.
  const std::string pointLines =
      "\t\t\t<PathPointType Anchor=\"127.5019455252918 0\" LeftDirection=\"0.3333333333333333 "
      "1e-05\" RightDirection=\"127.5019455252918 0\"END"
      "\t\t\t<PathPointType Anchor=\"612 792\" LeftDirection=\"612 792\" RightDirection=\"-2.25 "
      "1e+21\"END";
  for (const auto &[target, end] : {std::pair<int32_t, const char *>{0, " />\n"}, {1792, "/>\n"}}) {
    SCOPED_TRACE(target);
    std::string expectedPoints = pointLines;
    // The search resumes where the replacement was made; neither ending contains the marker, so
    // the loop stops after the second point.
    for (size_t at = expectedPoints.find("END"); at != std::string::npos;
         at = expectedPoints.find("END", at)) {
      expectedPoints.replace(at, 3, end);
    }
    const std::string expected =
        "<PathGeometry>\n\t<GeometryPathType PathOpen=\"false\">\n\t\t<PathPointArray>\n" +
        expectedPoints + "\t\t</PathPointArray>\n\t</GeometryPathType>\n</PathGeometry>\n";
    WriterWithStream subject;
    // Set past the writer's own raising of versions below the lowest, as
    // the end of a tag still tells them apart.
    if (target != 0) subject.writer->targetVersion = target;
    subject.writer->frameWriter->writePathGeometry("PathGeometry", shape.get(), nullptr);
    EXPECT_EQ(subject.output(), expected);
    // The stream is not cleared in between, so the second output is appended and the total has to
    // be the expected text twice over.
    subject.writer->frameWriter->writePathGeometry("PathGeometry", shape.get(), nullptr);
    EXPECT_EQ(subject.output(), expected + expected);
  }
}

// A path's elements are indented by the depth it is written at, however
// deep, open and closed alike, under the element name it is given.
TEST(PageItemsTest, IndentsPathsAtEveryDepth) {
  VKRef<VKShape> closed = makePath({{{0, 0}, {5, 5}}}, false);
  VKRef<VKShape> open = makePath({{{0, 0}, {5, 5}}}, true);
  for (const std::string name : {"PathGeometry", "ClippingPathGeometry", "Path_Geometry2"}) {
    // The points sit three levels below the path, so indentation passes 32 tabs at a different
    // line for each level: from 30 the points have 33 tabs, from 31 the point array has exactly
    // 33, less one for its parent.
    for (const int32_t level : {0, 1, 30, 31, 32, 33, 40}) {
      for (const bool isOpen : {false, true}) {
        SCOPED_TRACE(testing::Message() << name << " " << level << (isOpen ? " open" : " closed"));
        auto tabs = [&](int32_t extra) {
          return std::string(static_cast<size_t>(level + extra), '\t');
        };
        const std::string expected =
            tabs(0) + "<" + name + ">\n" + tabs(1) + "<GeometryPathType PathOpen=\"" +
            (isOpen ? "true" : "false") + "\">\n" + tabs(2) + "<PathPointArray>\n" + tabs(3) +
            "<PathPointType Anchor=\"0 0\" LeftDirection=\"0 0\" RightDirection=\"0 0\" />\n" +
            tabs(3) +
            "<PathPointType Anchor=\"5 5\" LeftDirection=\"5 5\" RightDirection=\"5 5\" />\n" +
            tabs(2) + "</PathPointArray>\n" + tabs(1) + "</GeometryPathType>\n" + tabs(0) + "</" +
            name + ">\n";
        WriterWithStream subject;
        subject.writer->frameWriter->depth = level;
        subject.writer->frameWriter->writePathGeometry(name.c_str(),
                                                       isOpen ? open.get() : closed.get(), nullptr);
        EXPECT_EQ(subject.output(), expected);
        // The depth must come back to where it started, or elements written afterwards would be
        // indented wrongly.
        EXPECT_EQ(subject.writer->frameWriter->depth, level);
      }
    }
  }
}

TEST(PageItemsTest, OrdersAttributesByTargetVersion) {
  // Two orders change at different versions. From 3344 on Visible follows AllowOverrides, where
  // 3328 has the layout constraints; at 3840 ItemTransform also comes before
  // ParentInterfaceChangeCount, which 3344 still writes the other way round.
  const struct {
    int32_t target;
    const char *afterAllowOverrides;
    bool countsLast;
  } cases[] = {{3328, "HorizontalLayoutConstraints", false},
               {3344, "Visible", false},
               {3840, "Visible", true}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.target);
    ItemFixture fixture(test.target);
    const std::string part = fixture.write(fixture.add(kVKPageItemFrame, 5, 1));
    const size_t allow = part.find(" AllowOverrides=");
    // The text searched for, with its leading space and equals sign, is 16 characters long, so
    // allow + 17 lies just past the opening quote. The next quote therefore closes the value, and
    // the space after it precedes the following attribute. With AllowOverrides="true"
    // Visible="true" the name cut out below is Visible.
    const size_t next = part.find(' ', part.find('"', allow + 17) + 1);
    EXPECT_EQ(part.substr(next + 1, part.find('=', next) - next - 1), test.afterAllowOverrides);
    EXPECT_EQ(part.find("ItemTransform") < part.find("ParentInterfaceChangeCount"),
              test.countsLast);
  }
}

// A spread's items holding dictionaries of their own share the bytes of
// the attributes read from the dictionary only where the values are equal:
// the items read as each written alone.
TEST(PageItemsTest, ItemsOfTheirOwnDictionariesWriteAsWrittenOneByOne) {
  ItemFixture fixture;
  struct Setting {
    int32_t id;
    double value;
  };
  const std::vector<std::vector<Setting>> dictionaries = {
      {{kStrokeWeightID, 2}, {kMiterLimitID, 4}},
      {{kStrokeWeightID, 2}, {kMiterLimitID, 4}},  // equal values
      {{kMiterLimitID, 4}, {kStrokeWeightID, 2}},  // in another order
      {{kStrokeWeightID, 2}, {kMiterLimitID, 4.5}},
      {{kStrokeWeightID, 2}, {kMiterLimitID, 4}, {kCornerRadiusID, 3}},
      {{kStrokeWeightID, 2}},
      {},
      {{kStrokeWeightID, 2}, {kMiterLimitID, 4}},
  };
  std::vector<VKPageItem *> items;
  for (const auto &settings : dictionaries) {
    VKPageItem *item = fixture.add(kVKPageItemFrame, 5, 1);
    // Installed even when there are no settings, so that the seventh item has an empty dictionary,
    // which is a different case from the last item, whose record is left as add made it.
    item->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    for (const Setting &setting : settings) setNumber(item->record, setting.id, setting.value);
    items.push_back(item);
  }
  items.push_back(fixture.add(kVKPageItemFrame, 5, 1));  // without a dictionary
  // The reference text, joined in the order in which the items were put on the layer. The spread
  // pass has to give the same bytes in the same order.
  std::string alone;
  for (VKPageItem *item : items) alone += fixture.write(item);
  // Emptied so that the spread pass does not find what the first pass recorded there, which could
  // make the two differ for reasons unrelated to the dictionaries.
  fixture.subject.writer->context.writtenSelves.clear();
  fixture.subject.writer->spreadWriter->writeSpreadPageItems(fixture.spread);
  EXPECT_EQ(fixture.subject.output(), alone);
  EXPECT_EQ(countOf(alone, "<Rectangle "), items.size());
  // These counts show that the reference text itself holds the values; equality alone would also
  // pass if both were wrong. Weight 2 is in each dictionary but the empty one, which gives 7 of 8,
  // and limit 4 is in five of them.
  EXPECT_EQ(countOf(alone, " StrokeWeight=\"2\""), 7u);
  EXPECT_EQ(countOf(alone, " MiterLimit=\"4\""), 5u);
  EXPECT_EQ(countOf(alone, " MiterLimit=\"4.5\""), 1u);
  EXPECT_EQ(countOf(alone, " TopLeftCornerRadius=\"3\""), 1u);
}

// Items of equal dictionary values that differ in one value of their own
// record each (layer, style, switches, layout constraints, content type,
// name, title, overridden properties, link resource, text frame links)
// share no attribute bytes with the others: the spread reads as its items
// each written alone, in both attribute orders.
TEST(PageItemsTest, ItemsOfEqualDictionariesKeepTheirOwnRecordValues) {
  using Change = void (*)(VKPageItemRec &);
  // Each entry changes a fresh item that otherwise equals the rest. The first two change nothing,
  // so there are neighbours that may share bytes, and the items that follow must then break away
  // from them. The flags are toggled with ^= where the test wants the opposite of whatever the
  // initialiser set.
  const Change changes[] = {
      [](VKPageItemRec &) {},
      [](VKPageItemRec &) {},
      [](VKPageItemRec &record) { record.ItemLayer = 0x77; },
      [](VKPageItemRec &record) { record.AppliedObjectStyle = 0; },
      [](VKPageItemRec &record) { record.itemFlags |= kVKPageItemLocked; },
      [](VKPageItemRec &record) { record.itemFlags ^= kVKPageItemVisible; },
      [](VKPageItemRec &record) { record.itemFlags ^= kVKPageItemAllowOverrides; },
      [](VKPageItemRec &record) { record.HorizontalLayoutConstraints = 5; },
      [](VKPageItemRec &record) { record.VerticalLayoutConstraints = 3; },
      [](VKPageItemRec &record) { record.ContentType = 0; },
      [](VKPageItemRec &record) { record.Name = VKRef<VKString>::adopt(new VKString("Logo")); },
      [](VKPageItemRec &record) {
        record.rare->StoryTitle = VKRef<VKString>::adopt(new VKString("Title"));
      },
      [](VKPageItemRec &record) {
        // Two 32-bit ids stored back to back, expected in the output as the list 3 7.
        const int32_t props[] = {3, 7};
        record.rare->OverriddenPageItemProps =
            VKRef<VKData>::adopt(new VKData(props, sizeof props));
      },
      [](VKPageItemRec &record) {
        record.itemKind = kVKPageItemTextFrame;
        record.ContentType = 2;
        record.storyLink->NextTextFrame = 0x300;
      },
      [](VKPageItemRec &record) {
        // Equal to the entry before except for the next frame's id, so two text frames in a row
        // differ in a single link: u300 against u301.
        record.itemKind = kVKPageItemTextFrame;
        record.ContentType = 2;
        record.storyLink->NextTextFrame = 0x301;
      },
      [](VKPageItemRec &) {},  // the link resource's item
      [](VKPageItemRec &) {},
  };
  for (const int32_t target : {3328, 3840}) {
    SCOPED_TRACE(target);
    ItemFixture fixture(target);
    std::vector<VKPageItem *> items;
    for (const Change change : changes) {
      VKPageItem *item = fixture.add(kVKPageItemFrame, 5, 1);
      setNumber(item->record, kStrokeWeightID, 2);
      change(item->record);
      items.push_back(item);
    }
    // The second last item differs from its neighbours in the document's list and not in its own
    // record. The list says one pair, resource 0x50, then the item's id, which is 0x200 plus its
    // index 15, that is 0x20f. The resource is expected in decimal, as 80. It can be built only
    // after the items have their ids.
    const int32_t resources[] = {1, 0x50, items[items.size() - 2]->record.Self};
    fixture.subject.record()->linkResources =
        VKRef<VKData>::adopt(new VKData(resources, sizeof resources));
    std::string alone;
    for (VKPageItem *item : items) alone += fixture.write(item);
    fixture.subject.writer->context.writtenSelves.clear();
    fixture.subject.writer->spreadWriter->writeSpreadPageItems(fixture.spread);
    EXPECT_EQ(fixture.subject.output(), alone);
    for (const char *written :
         {" ItemLayer=\"u77\"", " Locked=\"true\"", " Name=\"Logo\"", " StoryTitle=\"Title\"",
          " OverriddenPageItemProps=\"3 7\"", " LinkResourceId=\"80\"", " NextTextFrame=\"u300\"",
          " NextTextFrame=\"u301\"", " ContentType=\"Unassigned\"",
          " HorizontalLayoutConstraints=\"FixedDimension FlexibleDimension FixedDimension\"",
          " VerticalLayoutConstraints=\"FlexibleDimension FixedDimension FixedDimension\""}) {
      // One occurrence each means that the changed value shows up on its own item and has not
      // leaked into another. The constraints fit one bit for each dimension, highest first: 5 is
      // 101, so fixed, flexible, fixed, and 3 is 011, so flexible, fixed, fixed.
      EXPECT_EQ(countOf(alone, written), 1u) << written;
    }
    EXPECT_EQ(countOf(alone, " StrokeWeight=\"2\""), items.size());
  }
}

// Items of equal values share their transparency settings, except opacity
// stops, which each item names after itself.
TEST(PageItemsTest, ItemTransparencyWritesAsWrittenOneByOne) {
  ItemFixture fixture;
  // A reference into the document's record, so changes made through it between the two calls of
  // written below take effect for the same items.
  VKTransparencySettings &settings = fixture.subject.record()->defaultTransparency;
  settings.groups[kVKTransparencyObject].blending.opacity = 50;
  std::vector<VKPageItem *> items;
  for (int index = 0; index < 3; ++index) {
    items.push_back(fixture.add(kVKPageItemFrame, 5, 1));
    // Without an object style: the document's settings apply.
    items.back()->record.AppliedObjectStyle = 0;
  }
  // Writes the items one by one and then as a spread, checks that both agree and returns the text.
  // The stream and the recorded ids are cleared at the end as well, so that it can be called a
  // second time after the settings change.
  auto written = [&] {
    std::string alone;
    for (VKPageItem *item : items) alone += fixture.write(item);
    fixture.subject.writer->context.writtenSelves.clear();
    fixture.subject.writer->spreadWriter->writeSpreadPageItems(fixture.spread);
    EXPECT_EQ(fixture.subject.output(), alone);
    fixture.subject.stream->captured.clear();
    fixture.subject.writer->context.writtenSelves.clear();
    return alone;
  };
  EXPECT_EQ(countOf(written(), "<BlendingSetting Opacity=\"50\""), 3u);
  // Stops carry ids of their own, so the blending that the items could share before is now joined
  // by text that has to differ from item to item.
  const VKOpacityGradientStopRec stops[] = {{{0, 0}, 0, 0.5, 100}, {{0, 0}, 1, 0.5, 0}};
  settings.groups[kVKTransparencyObject].gradientFeather.gradientStops =
      VKRef<VKData>::adopt(new VKData(stops, sizeof stops));
  const std::string named = written();
  // The ids of the three items in the order they were added. A stop's id starts with its item's
  // id, so bytes taken over from the first item would repeat u200 and leave u201 and u202 without
  // a match.
  for (const char *self : {"u200", "u201", "u202"}) {
    EXPECT_NE(named.find(std::string("<OpacityGradientStop Self=\"") + self +
                         "TransparencySetting1GradientFeatherSetting1OpacityGradientStop1\""),
              std::string::npos)
        << self << named;
  }
}

// Text frames in a row with equal preferences (their bounds aside) share
// the written preferences; each other value writes its own.
TEST(PageItemsTest, TextFramePreferencesWriteAsWrittenOneByOne) {
  ItemFixture fixture;
  // The second frame differs from the first in its bounds alone, the third changes the columns,
  // the fourth the gutter. The fifth repeats the fourth, and the last returns to the first one's
  // values after others have come between, which must not bring back the wrong text.
  const struct {
    int32_t columns;
    double gutter;
    double boundsTop;
  } frames[] = {{2, 12, 0}, {2, 12, 50}, {3, 12, 50}, {3, 12.5, 50}, {3, 12.5, 50}, {2, 12, 0}};
  std::vector<VKPageItem *> items;
  for (const auto &frame : frames) {
    VKPageItem *item = fixture.add(kVKPageItemTextFrame, 5, 2);
    item->record.textFramePreferences->TextColumnCount = frame.columns;
    item->record.textFramePreferences->TextColumnGutter = frame.gutter;
    item->record.textFramePreferences->bounds.top = frame.boundsTop;
    items.push_back(item);
  }
  std::string alone;
  for (VKPageItem *item : items) alone += fixture.write(item);
  fixture.subject.writer->context.writtenSelves.clear();
  fixture.subject.writer->spreadWriter->writeSpreadPageItems(fixture.spread);
  EXPECT_EQ(fixture.subject.output(), alone);
  // Frames one, two and six have two columns; the two with a gutter of 12.5 are next to each
  // other.
  EXPECT_EQ(countOf(alone, " TextColumnCount=\"2\""), 3u) << alone;
  EXPECT_EQ(countOf(alone, " TextColumnGutter=\"12.5\""), 2u);
}

TEST(PageItemsTest, WritesContourOptionsOnlyForFramesThatMayHaveThem) {
  ItemFixture fixture;
  VKPageItem *picture = fixture.add(kVKPageItemFrame, 5, 1);
  // The picture frame gets its contour element without any contour being set, filled with the
  // defaults: the bounding box, no inside edges and an empty path name.
  picture->record.itemFlags |= kVKPageItemPictureContainer | (1ull << 5);
  EXPECT_NE(fixture.write(picture).find("<ContourOption ContourType=\"BoundingBox\" "
                                        "IncludeInsideEdges=\"false\" ContourPathName=\"$ID/\" />"),
            std::string::npos);

  VKPageItem *line = fixture.add(kVKPageItemGraphicLine, kVKPageItemShapeLine, 0);
  // The contour is marked as set here and for the text frame below, to show that the kind of item
  // rules the element out even when there is a value to write.
  line->record.contour->value = 1;
  EXPECT_EQ(fixture.write(line).find("<ContourOption"), std::string::npos);
  VKPageItem *frame = fixture.add(kVKPageItemTextFrame, 5, 2);
  frame->record.contour->value = 1;
  EXPECT_EQ(fixture.write(frame).find("<ContourOption"), std::string::npos);

  // Calls the settings writer without an item. Mode 12 has no name and gives an empty attribute in
  // place of an error, and the contour after it is still written.
  VKTextWrapRec wrap;
  wrap.TextWrapMode = 12;
  VKContourRec contour;
  contour.ContourType = 3;
  fixture.subject.writer->depth = 0;
  fixture.subject.writer->frameWriter->writeTextWrapSettings(&wrap, &contour);
  const std::string &settings = fixture.subject.output();
  EXPECT_NE(settings.find("TextWrapMode=\"\""), std::string::npos);
  EXPECT_NE(settings.find("ContourType=\"PhotoshopPath\""), std::string::npos);
}

// Text wraps written one after another by one writer (whose repeated ones
// reuse the bytes of the first) give what a fresh writer gives for each.
TEST(PageItemsTest, RepeatedTextWrapsKeepTheirOwnValues) {
  struct Case {
    int32_t depth;
    uint32_t flags;
    int32_t mode;
    double top;
  };
  // The cases vary one value at a time from the first: depth, flags, mode and top offset. Negative
  // zero compares equal to zero, so it checks that a match by value still gives the right text.
  // The last two repeat earlier cases after others have been written in between.
  const Case cases[] = {{2, 0, 0, 0}, {2, 0, 0, 0},  {3, 0, 0, 0},   {2, 1, 0, 0},
                        {2, 2, 0, 0}, {2, 0, 12, 0}, {2, 0, 0, 6.5}, {2, 0, 0, -0.0},
                        {3, 0, 0, 0}, {2, 0, 0, 6.5}};
  // Kept across the loop so that whatever it remembers from earlier wraps can affect later ones,
  // while the other writer starts anew for each case.
  WriterWithStream shared;
  for (const Case &test : cases) {
    SCOPED_TRACE(testing::Message()
                 << test.depth << " " << test.flags << " " << test.mode << " " << test.top);
    VKTextWrapRec wrap;
    wrap.flags = test.flags;
    wrap.TextWrapMode = test.mode;
    wrap.TextWrapOffset.top = test.top;
    VKContourRec contour;
    WriterWithStream fresh;
    fresh.writer->depth = test.depth;
    fresh.writer->frameWriter->writeTextWrapSettings(&wrap, &contour);
    shared.writer->depth = test.depth;
    shared.writer->frameWriter->writeTextWrapSettings(&wrap, &contour);
    EXPECT_EQ(shared.output(), fresh.output());
    EXPECT_EQ(shared.writer->depth, fresh.writer->depth);
    // Clears the captured text but not the writer, so each comparison covers one wrap and the
    // remembered state carries on.
    shared.stream->captured.clear();
  }
}

TEST(PageItemsTest, ItemsWithoutWrapTakeTheirObjectStylesWrapAndContour) {
  ItemFixture fixture;
  auto *group = static_cast<VKStylesGroup *>(fixture.subject.record()->objectStyleGroup);
  ASSERT_NE(group, nullptr);
  auto style = VKRef<VKStyle>::adopt(new VKStyle());
  // The style takes its kind from the group and the group's root as its parent, so that it fits
  // among the document's own object styles; it is then filed under the same id that its record
  // holds.
  style->record.kind = group->record.kind;
  style->record.Self = 0x700;
  style->record.Name = VKRef<VKString>::adopt(new VKString("Wrapped"));
  style->record.parentLink.ownerID = group->record.rootGroupID;
  // Refers into the style that is put in the group below, so the loop can switch the style's wrap
  // on and off without adding it again.
  VKObjectStyleSettings &settings = style->record.objectStyle;
  settings.textWrap.value = 1;
  settings.textWrap.TextWrapOffset.top = 6;
  settings.contour.value = 1;
  settings.contour.ContourType = 3;
  group->record.styles->setObjectForKey(style.get(), 0x700, 0, 0);

  struct Case {
    bool styleSetsWrap;
    bool ownWrap;
    const char *top;
    bool styleContour;
  };
  // An item's own wrap wins over the style's, so the top is 2 and not 6, yet the contour is still
  // taken from the style because the item sets none. With the flags off the style's 6 and its
  // contour are ignored, although they are still stored.
  for (const Case &test : {Case{true, false, "6", true}, Case{true, true, "2", true},
                           Case{false, false, "0", false}}) {
    SCOPED_TRACE(test.top);
    // Storing a wrap or a contour in the style is not enough: both flags are cleared in the last
    // case, and the item then has to be written as if the style held neither.
    settings.enableFlags.set(56, test.styleSetsWrap);
    settings.enableFlags.set(57, test.styleSetsWrap);
    VKPageItem *item = fixture.add(kVKPageItemFrame, 5, 1);
    item->record.AppliedObjectStyle = 0x700;
    if (test.ownWrap) {
      // Marks the item's own wrap as set; without this the style's wrap would be expected, as in
      // the first case.
      item->record.textWrap->value = 1;
      item->record.textWrap->TextWrapOffset.top = 2;
    }
    const std::string part = fixture.write(item);
    EXPECT_NE(part.find(std::string("<TextWrapOffset Top=\"") + test.top + "\""), std::string::npos)
        << part;
    EXPECT_EQ(part.find("ContourType=\"PhotoshopPath\"") != std::string::npos, test.styleContour)
        << part;
  }
}

TEST(PageItemsTest, PictureFramesTakeThePicturesStyleOrTheDocumentsContour) {
  ItemFixture fixture;
  VKDocumentDataRec *record = fixture.subject.record();
  record->contourOption.value = 1;
  record->contourOption.ContourType = 2;  // AlphaChannel
  auto *group = static_cast<VKStylesGroup *>(record->objectStyleGroup);
  ASSERT_NE(group, nullptr);
  // Adds an object style under the given id. A negative contour type leaves both the contour and
  // its flag alone, which makes a style that exists but has no say on contours.
  auto addStyle = [&](int32_t id, int32_t contourType) {
    auto style = VKRef<VKStyle>::adopt(new VKStyle());
    style->record.kind = group->record.kind;
    style->record.Self = id;
    style->record.Name = VKRef<VKString>::adopt(new VKString(std::to_string(id).c_str()));
    style->record.parentLink.ownerID = group->record.rootGroupID;
    if (contourType >= 0) {
      style->record.objectStyle.enableFlags.set(57, true);
      style->record.objectStyle.contour.value = 1;
      style->record.objectStyle.contour.ContourType = contourType;
    }
    group->record.styles->setObjectForKey(style.get(), id, 0, 0);
  };
  addStyle(0x700, 3);   // the frame's style: PhotoshopPath
  addStyle(0x701, 1);   // the picture's style: DetectEdges
  addStyle(0x702, -1);  // a style without contour
  // Writes a picture frame with separate styles for the frame and for the picture inside it. Each
  // call adds a new item, so the cases do not affect one another's records.
  auto pictureFrame = [&](int32_t frameStyle, int32_t pictureStyle) {
    VKPageItem *item = fixture.add(kVKPageItemFrame, 5, 1);
    item->record.itemFlags |= kVKPageItemPictureContainer;
    item->record.AppliedObjectStyle = frameStyle;
    auto picture = VKRef<VKPicBox>::adopt(new VKPicBox());
    picture->record.AppliedObjectStyle = pictureStyle;  // no id: no graphic element
    item->record.graphicContent = picture;
    return fixture.write(item);
  };
  // The contour is looked up in the picture's style, then in the frame's, then in the document's
  // option. A style that sets no contour passes the question on: with 0x702 the result is the
  // document's AlphaChannel, the same as with no style.
  const struct {
    int32_t frameStyle;
    int32_t pictureStyle;
    const char *contour;
  } cases[] = {
      {0, 0, "AlphaChannel"},         // the document's default
      {0x700, 0, "PhotoshopPath"},    // the frame's style
      {0x700, 0x701, "DetectEdges"},  // the picture's style comes first
      {0x702, 0, "AlphaChannel"},     // a style without contour: the default
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.contour);
    const std::string part = pictureFrame(test.frameStyle, test.pictureStyle);
    EXPECT_EQ(attributeOf(part, "ContourType"), test.contour) << part;
  }
}

TEST(PageItemsTest, LinkResourceIdsComeFromTheDocumentsList) {
  struct Case {
    std::vector<int32_t> list;
    int32_t item;
    int32_t resource;
  };
  // The list is a run of blocks, each a count followed by that many pairs of resource and item. In
  // the first row the count 2 covers 0x50 with 0x200 and 0x51 with 0x201, then the count 1 covers
  // 0x60 with 0x202. An item that is not found gives 0, and so does a block whose count does not
  // fit the data, even if the item's id is in it.
  const Case cases[] = {
      {{2, 0x50, 0x200, 0x51, 0x201, 1, 0x60, 0x202}, 0x201, 0x51},
      {{2, 0x50, 0x200, 0x51, 0x201, 1, 0x60, 0x202}, 0x202, 0x60},
      {{2, 0x50, 0x200, 0x51, 0x201}, 0x203, 0},
      {{1, 0x50, 0}, 0, 0},           // item 0 has no resource
      {{5, 0x50, 0x200}, 0x200, 0},   // a count past the end
      {{-1, 0x50, 0x200}, 0x200, 0},  // a negative count
      {{}, 0x200, 0},
  };
  for (const Case &test : cases) {
    ItemFixture fixture;
    fixture.subject.record()->linkResources = VKRef<VKData>::adopt(
        new VKData(test.list.data(), static_cast<int64_t>(test.list.size() * sizeof(int32_t))));
    EXPECT_EQ(fixture.subject.writer->spreadWriter->linkResourceIdForItem(test.item), test.resource)
        << test.item;
  }
}

TEST(PageItemsTest, WritesGroupsWithTheirMembers) {
  ItemFixture fixture;
  VKPageItem *group = fixture.add(kVKPageItemGroup, 5, 0);
  group->record.classCode = kVKPageItemClassGroup;
  // Used twice: the group without a list of members writes nothing, and once it has a member, the
  // all-zero matrix must come out as the identity, 1 0 0 1 0 0.
  group->record.ItemTransform = kVKZeroMatrix;
  EXPECT_EQ(fixture.write(group), "");

  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  // Built by hand because add would also put it on the layer; here it belongs to the group alone.
  auto *member = new VKPageItem(fixture.subject.record());
  VKInitPageItemRecord(fixture.subject.record(), &member->record);
  member->record.Self = 0x301;
  member->record.classCode = kVKPageItemClassFrame;
  member->record.itemKind = kVKPageItemOval;
  member->record.shapeCode = kVKPageItemShapeOval;
  member->record.itemFlags |= kVKPageItemPolygonOrOval;
  member->record.geometricBounds = VKRect{0, 0, 50, 50};
  group->record.groupMembers->addObject(member);
  member->release();
  const std::string part = fixture.write(group);
  EXPECT_EQ(attributeOf(part, "ItemTransform"), "1 0 0 1 0 0");
  // The member has to open after the group does and close before it, which shows that it is nested
  // and not written alongside.
  EXPECT_LT(part.find("<Group "), part.find("<Oval Self=\"u301\""));
  EXPECT_LT(part.find("</Oval>"), part.find("</Group>"));
}

// A group that is the appearance of a form field's state is named after its
// state type, by the names of buttons or of the other fields, and keeps
// neither layer nor lock; a group without a state type keeps its own.
TEST(PageItemsTest, NamesGroupsThatAreStatesOfFormFields) {
  // The container's class chooses the list of names and the state type the place in it, counting
  // from 1. Class 83212 has three names, the other classes here go up to 6, and anything outside
  // the list, negative numbers included, is Unknown. A type of 0 is not a state, even in a
  // container of class 83212.
  const struct {
    int32_t containerClass;
    int32_t stateType;
    const char *name;
  } cases[] = {
      {0, 0, "Shapes"},
      {83212, 0, "Shapes"},
      {83212, 1, "$ID/$$$/StateType/Normal"},
      {83212, 2, "$ID/$$$/StateType/Over"},
      {83212, 3, "$ID/$$$/StateType/Down"},
      {83212, 4, "$ID/$$$/StateType/Unknown"},  // past the names of buttons
      {83213, 1, "$ID/$$$/StateType/NormalOff"},
      {83213, 2, "$ID/$$$/StateType/NormalOn"},
      {83214, 4, "$ID/$$$/StateType/OverOn"},
      {83416, 6, "$ID/$$$/StateType/DownOn"},
      {83213, 7, "$ID/$$$/StateType/Unknown"},
      {83213, -1, "$ID/$$$/StateType/Unknown"},
  };
  ItemFixture fixture;
  std::vector<std::string> tags;
  for (const auto &test : cases) {
    VKPageItem *group = fixture.add(kVKPageItemGroup, 5, 0);
    VKPageItemRec &record = group->record;
    record.classCode = kVKPageItemClassGroup;
    record.Name = VKRef<VKString>::adopt(new VKString("Shapes"));
    record.ItemLayer = 0x55;
    record.itemFlags |= kVKPageItemLocked;
    record.rare->containerClass = test.containerClass;
    record.rare->stateID = test.stateType;
    record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
    // The member frame also lands on the item layer, between the groups. This does no harm, as the
    // checks below look for group tags and nothing else.
    record.groupMembers->addObject(fixture.add(kVKPageItemFrame, 5, 1));
  }
  fixture.subject.writer->spreadWriter->writeSpread(fixture.spread);
  const std::string &part = fixture.subject.output();
  // Walks forward through the text: each search starts after the previous tag, so the groups are
  // matched to the cases in the order they were added, and a group that was not written would
  // shift the rest and fail.
  size_t at = 0;
  for (const auto &test : cases) {
    SCOPED_TRACE(testing::Message() << test.containerClass << " " << test.stateType);
    at = part.find("<Group ", at);
    ASSERT_NE(at, std::string::npos);
    // Cuts out the opening tag alone, so that attributes of the member inside the group cannot
    // satisfy the checks.
    const std::string tag = part.substr(at, part.find('>', at) - at);
    at += tag.size();
    EXPECT_EQ(attributeOf(tag, "Name"), test.name);
    const bool own = test.stateType == 0;
    EXPECT_EQ(tag.find(" ItemLayer=\"u55\"") != std::string::npos, own);
    EXPECT_EQ(tag.find(" Locked=\"true\"") != std::string::npos, own);
    // For a state the lock is left out altogether, not written as false, hence this check besides
    // the one for true.
    EXPECT_EQ(tag.find(" Locked=") != std::string::npos, own);
    EXPECT_NE(tag.find(" LocalDisplaySetting=\"Default\""), std::string::npos);
  }
  xmlDocPtr parsed = parseXML(part);
  ASSERT_NE(parsed, nullptr) << part;
  xmlFreeDoc(parsed);
  // The schema check runs where the tools for it are present; elsewhere the test still checks the
  // text and that it parses.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Spreads/Spread.rnc"), "");
  }
}

TEST(PageItemsTest, SurvivesGroupsThatHoldThemselvesAndEscapesTitles) {
  ItemFixture fixture;
  VKPageItem *group = fixture.add(kVKPageItemGroup, 5, 0);
  group->record.classCode = kVKPageItemClassGroup;
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  // The group is its own member, so a writer that follows members without a limit would never
  // return.
  group->record.groupMembers->addObject(group);
  const std::string part = fixture.write(group);
  // The list holds a reference to the group that owns it, so neither could be freed while the
  // cycle stands. It is broken after writing and before the checks.
  group->record.groupMembers->removeAllObjects();  // breaks the cycle
  // The nesting must stop at some depth with each opened group closed. More than one group shows
  // that the writer did go into the members; the exact depth is left open.
  EXPECT_EQ(countOf(part, "<Group "), countOf(part, "</Group>"));
  EXPECT_GT(countOf(part, "<Group "), 1u);
  xmlDocPtr parsed = parseXML(part);
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);

  VKPageItem *frame = fixture.add(kVKPageItemTextFrame, 5, 2);
  frame->record.rare->StoryTitle = VKRef<VKString>::adopt(new VKString("a \"b\" <c>"));
  // The helper returns the attribute's text as it stands in the XML, so the escapes are visible
  // here.
  EXPECT_EQ(attributeOf(fixture.write(frame), "StoryTitle"), "a &quot;b&quot; &lt;c&gt;");
}

// Every kind of item on one spread, against the schema.
TEST(PageItemsTest, SpreadsWithEveryItemKindAreValid) {
  ItemFixture fixture;
  VKDocumentDataRec *record = fixture.subject.record();
  record->assignments = new VKBinaryDict();
  fixture.add(kVKPageItemFrame, 5, 1);
  fixture.add(kVKPageItemOval, 9, 0)->record.itemFlags |= kVKPageItemPolygonOrOval;
  VKPageItem *polygon = fixture.add(kVKPageItemPolygon, 10, 0);
  polygon->record.itemFlags |= kVKPageItemPolygonOrOval;
  // The second sub-path has one point and is there to be skipped, so the polygon adds one path to
  // the count further down.
  polygon->record.pathShape = makePath({{{0, 0}, {5, 5}, {10, 0}}, {{1, 1}}}, false);
  VKPageItem *line = fixture.add(kVKPageItemGraphicLine, 1, 0);
  setNumber(line->record, 28273, 3);
  setNumber(line->record, 28261, 2);
  VKPageItem *frame = fixture.add(kVKPageItemTextFrame, 5, 2);
  frame->record.setup->baselineFrameGrid.value = 1;
  frame->record.setup->baselineFrameGrid.BaselineFrameGridColor = 30;
  frame->record.setup->baselineFrameGrid.BaselineFrameGridIncrement = 12;
  frame->record.rare->anchoredObjectSetting =
      VKRef<VKAnchoredObjectSetting>::adopt(new VKAnchoredObjectSetting());
  frame->record.textWrap->value = 1;
  VKRef<VKShape> wrapPath = makePath({{{0, 0}, {5, 5}}}, true);
  // The record takes a reference of its own, next to the one held by the local variable.
  frame->record.textWrap->wrapPath = VKRef<VKObject>::retain(wrapPath.get());
  VKPageItem *eps = fixture.add(kVKPageItemFrame, 5, 0);
  eps->record.classCode = kVKPageItemClassEPSText;
  eps->record.rare->epsText = VKRef<VKEPSText>::adopt(new VKEPSText());
  // The length 4 leaves out the terminating zero. The bytes are written in Base64 inside a CDATA
  // section: %!PS becomes JSFQUw==.
  eps->record.rare->epsText->record.data = VKRef<VKData>::adopt(new VKData("%!PS", 4));
  VKPageItem *group = fixture.add(kVKPageItemGroup, 5, 0);
  group->record.classCode = kVKPageItemClassGroup;
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  // The inner call puts the new frame on the layer as well, so it is listed both there and in the
  // group.
  group->record.groupMembers->addObject(fixture.add(kVKPageItemFrame, 5, 1));
  // Labels of a frame and of a group, and an animated frame.
  polygon->record.native->fourthList = labelList("script", "a \"b\"");
  group->record.native->fourthList = labelList("group", "g");
  VKPageItem *animated = fixture.add(kVKPageItemFrame, 5, 1);
  animated->record.rare->animationSetting = animation();

  fixture.subject.writer->spreadWriter->writeSpread(fixture.spread);
  const std::string &part = fixture.subject.output();
  for (const char *element :
       {"<Rectangle ", "<Oval ", "<Polygon ", "<GraphicLine ", "<TextFrame ", "<EPSText ",
        "<Group ", "<EPSTextData><![CDATA[JSFQUw==]]>", "<InCopyExportOption ",
        "<KeyValuePair Key=\"script\" Value=\"a &quot;b&quot;\" />",
        "<KeyValuePair Key=\"group\" Value=\"g\" />", "<AnimationSetting ",
        "<AnimationDataPathKeyFrameType KeyFrame=\"12\">",
        "<PathPoint Anchor=\"3 4\" LeftDirection=\"1 2\" RightDirection=\"5 6\" />",
        "<MotionPathPoints PathOpen=\"true\">", "<PathPointType Anchor=\"7 8\" ", "<OpacityArray>",
        "<AnimationDataKeyFrameType KeyFrame=\"10\" Value=\"50\" />"}) {
    EXPECT_NE(part.find(element), std::string::npos) << element;
  }
  EXPECT_EQ(countOf(part, "<GeometryPathType "), 9u);
  // A track of a property IDML has no element for is left out.
  EXPECT_EQ(part.find("Position_X"), std::string::npos);
  // Two items were given labels, the polygon and the group, so no empty Label element may appear
  // on the others.
  EXPECT_EQ(countOf(part, "<Label>"), 2u);
  xmlDocPtr parsed = parseXML(part);
  ASSERT_NE(parsed, nullptr) << part;
  xmlFreeDoc(parsed);
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Spreads/Spread.rnc"), "");
  }
}

}  // namespace
