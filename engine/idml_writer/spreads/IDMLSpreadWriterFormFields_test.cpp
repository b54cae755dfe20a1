/*
 * Builds page items in memory, has the writer emit one spread, and compares fragments of the
 * resulting XML with what form fields and multi-state objects should look like. FieldFixture holds
 * the document and its spread, the put helpers fill an item's attribute dictionary, and addState
 * and addBehavior hang states and behaviours on an item. The model must be complete before
 * writeSpread runs, because the output is read once afterwards. Well-formedness is asserted first,
 * since the later substring searches mean little on broken XML. Schema validation comes last and
 * runs only where the environment supports it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"

namespace {

using ardix::testing::attributeNames;
using ardix::testing::WriterWithStream;

// Creates the dictionary on first use and files the attribute under its own id. The value is
// fetched back from the dictionary, so the caller writes into the entry that is stored there. The
// caller must then fill the union member that matches the type.
VKAttributeValue &put(VKPageItemRec &record, int32_t id, int16_t type) {
  if (!record.attributes) record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = type;
  record.attributes->setObjectForKey(attribute.get(), id, 0, 0);
  return static_cast<VKAttribute *>(record.attributes->objectForKey(id))->attributeValue;
}
void putBool(VKPageItemRec &r, int32_t id, bool v) {
  put(r, id, kVKAttributeTypeBoolean).value.byte = v;
}
void putNumber(VKPageItemRec &r, int32_t id, double v) {
  put(r, id, kVKAttributeTypeDouble).value.real = v;
}
void putText(VKPageItemRec &r, int32_t id, const char *text) {
  // The string's first reference goes straight into the value, so no extra retain is needed here,
  // unlike the arrays and dashes that a local VKRef also holds.
  put(r, id, kVKAttributeTypeString).value.object = new VKString(text);
}

// The start tag of the element whose Self is the reference.
std::string startTag(const std::string &part, const std::string &self) {
  // The closing quote belongs to the search text, so u90 cannot match u900.
  return ardix::testing::startTag(part, "Self=\"" + self + "\"");
}

// Returns the list's size when the name is absent, and the stroke checks compare against that size
// to prove an attribute was left out.
size_t positionOf(const std::vector<std::string> &names, const char *name) {
  for (size_t index = 0; index < names.size(); ++index) {
    if (names[index] == name) return index;
  }
  return names.size();
}

struct FieldFixture {
  explicit FieldFixture(int32_t target = 0) : subject(target) {
    VKDocumentDataRec *record = subject.record();
    record->documentPreference.PageWidth = 612;
    record->documentPreference.PageHeight = 792;
    VKCreateDefaultObjectStyles(record, 0);
    spread = VKAddSpread(subject.document.get());
  }
  // Makes an item that is on no layer yet, so it can serve as the content of a state. The fields
  // are set after the initialiser so that they stand over its defaults.
  VKRef<VKPageItem> make(int32_t classCode, int32_t self) {
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(subject.record()));
    VKInitPageItemRecord(subject.record(), &item->record);
    item->record.Self = self;
    item->record.classCode = classCode;
    item->record.itemKind = kVKPageItemFrame;
    item->record.shapeCode = kVKPageItemShapeRectangle;
    item->record.geometricBounds = VKRect{10, 20, 60, 120};
    return item;
  }
  VKPageItem *add(int32_t classCode, int32_t self) {
    VKRef<VKPageItem> item = make(classCode, self);
    // The local reference ends on return, so the returned pointer relies on the layer's array
    // keeping the item alive.
    layer()->record.items->addObject(item.get());
    return item.get();
  }
  // The number becomes the suffix of the written Self: state 1 of item 0x920 appears as u920i1. A
  // null member still gives the state an array, only an empty one.
  void addState(VKPageItem *item, int32_t number, int32_t active, int32_t statetype,
                VKPageItem *member) {
    if (!item->record.objectStates)
      item->record.objectStates = VKRef<VKArray>::adopt(new VKArray());
    auto state = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
    state->record.Self = number;
    state->record.Active = active;
    state->record.Enabled = 1;
    state->record.Statetype = statetype;
    auto items = VKRef<VKArray>::adopt(new VKArray());
    if (member) items->addObject(member);
    // The local VKRef already owns the array, so the record takes a second reference with retain;
    // adopting it would leave two owners sharing one count.
    state->record.member = VKRef<VKObject>::retain(items.get());
    item->record.objectStates->addObject(state.get());
  }
  VKSpreadLayer *layer() {
    // Relies on VKAddSpread having given the spread at least one layer.
    return static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
  }
  WriterWithStream subject;
  // A plain pointer that the fixture does not release; it is obtained from the document in
  // subject.
  VKSpread *spread;
};

TEST(FormFieldsTest, WritesEachKindWithItsAttributeOrderAndStates) {
  FieldFixture fixture;
  // A two-state button, printable, without a hidden-until-triggered value,
  // with a stroke weight but no stroke colour.
  VKPageItem *button = fixture.add(83212, 0x900);
  putBool(button->record, 83258, true);
  putNumber(button->record, 28261, 2);
  // This item is reachable only through the button's first state, so finding u901 in the output
  // shows that the writer goes down into state contents.
  VKRef<VKPageItem> upArt = fixture.make(0, 0x901);
  upArt->record.classCode = kVKPageItemClassFrame;
  fixture.addState(button, 0, 1, 1, upArt.get());
  fixture.addState(button, 1, 0, 3, nullptr);
  // A list box with choices, hidden until triggered, not printable.
  VKPageItem *list = fixture.add(83216, 0x910);
  putBool(list->record, 83258, false);
  // The stored false is expected to come out as HiddenUntilTriggered="true". The button has no
  // such entry, and there the attribute must be missing altogether.
  putBool(list->record, 83257, false);
  putText(list->record, 83252, "Fruit & more");
  auto choices = VKRef<VKArray>::adopt(new VKArray());
  for (const char *choice : {"Apple", "Pear"}) {
    auto text = VKRef<VKString>::adopt(new VKString(choice));
    choices->addObject(text.get());
  }
  VKAttributeValue &choiceList = put(list->record, 83293, kVKAttributeTypeObject);
  choiceList.value.object = choices.get();
  // The value holds a bare pointer, and choices is destroyed before fixture because it is declared
  // later. The extra retain leaves a reference for the attribute once the local one is released.
  choices->retain();
  // A multi-state object with three states, and an item without any
  // attribute dictionary.
  VKPageItem *states = fixture.add(83416, 0x920);
  // Only state 1 is active here, so the check for u920i1 cannot pass merely because the first
  // state is taken as the default.
  for (int32_t number : {0, 1, 2}) fixture.addState(states, number, number == 1, 0, nullptr);
  fixture.add(83210, 0x930);
  // Kinds outside the table write nothing.
  fixture.add(83211, 0x940);

  fixture.subject.writer->spreadWriter->writeSpread(fixture.spread);
  const std::string &part = fixture.subject.output();
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;

  const std::vector<std::string> buttonNames = attributeNames(startTag(part, "u900"));
  // Stops the test before the fixed indexes 1 and 2 are read from a list that is too short.
  ASSERT_GE(buttonNames.size(), 3u) << part;
  EXPECT_EQ(buttonNames[1], "VisibilityInPdf");
  EXPECT_EQ(buttonNames[2], "PrintableInPdf");
  const std::string buttonTag = startTag(part, "u900");
  EXPECT_NE(buttonTag.find("VisibilityInPdf=\"HiddenButPrintableInPdf\""), std::string::npos)
      << buttonTag;
  EXPECT_EQ(buttonTag.find("HiddenUntilTriggered"), std::string::npos);
  // The test sets no gradient, so these are default values that must be written anyway.
  EXPECT_NE(buttonTag.find("GradientFillStart=\"0 0\" GradientFillLength=\"0\""),
            std::string::npos);
  // The button has a stroke weight of 2 but no colour, and without a colour the whole stroke group
  // must be absent, the weight included.
  for (const char *stroke : {"StrokeWeight", "StrokeColor", "StrokeTint", "OverprintStroke"}) {
    EXPECT_EQ(positionOf(buttonNames, stroke), buttonNames.size()) << stroke;
  }
  // Item ids are written in hexadecimal after a u, so 0x900 becomes u900, and the state adds i and
  // its number.
  EXPECT_NE(part.find("<State Self=\"u900i0\" Active=\"true\" Enabled=\"true\">"),
            std::string::npos);
  // Comes from the second state, whose Statetype is 3. Buttons write an enumeration here, while
  // multi-state objects write a number.
  EXPECT_NE(part.find("<Statetype type=\"enumeration\">Down</Statetype>"), std::string::npos);
  EXPECT_NE(part.find("Self=\"u901\""), std::string::npos) << "the state's item";

  const std::string listTag = startTag(part, "u910");
  const std::vector<std::string> listNames = attributeNames(listTag);
  // Checks adjacency and not just presence: the visibility attribute must come directly after
  // Name.
  EXPECT_EQ(positionOf(listNames, "VisibilityInPdf"), positionOf(listNames, "Name") + 1) << listTag;
  EXPECT_NE(listTag.find("VisibilityInPdf=\"HiddenInPdf\""), std::string::npos) << listTag;
  EXPECT_NE(listTag.find("HiddenUntilTriggered=\"true\""), std::string::npos);
  // The choices are joined with a single space.
  EXPECT_NE(listTag.find("ChoiceList=\"Apple Pear\""), std::string::npos);
  EXPECT_NE(listTag.find("Name=\"Fruit &amp; more\""), std::string::npos) << listTag;

  const std::string objectTag = startTag(part, "u920");
  EXPECT_EQ(objectTag.find("VisibilityInPdf"), std::string::npos);
  EXPECT_NE(objectTag.find("InitiallyHidden=\"false\""), std::string::npos);
  EXPECT_NE(objectTag.find("Description=\"\""), std::string::npos);
  EXPECT_NE(part.find("<State Self=\"u920i1\" Active=\"true\""), std::string::npos);
  // All three states were given Statetype 0, so this 2 matches the number of the third state and
  // not its stored type.
  EXPECT_NE(part.find("<Statetype type=\"long\">2</Statetype>"), std::string::npos);
  EXPECT_NE(part.find("<FormField Self=\"u930\""), std::string::npos);
  // Searches the whole part for the bare id, so a mere reference to the skipped item would fail as
  // well.
  EXPECT_EQ(part.find("u940"), std::string::npos);
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Spreads/Spread.rnc"), "");
  }
}

// A behaviour of the given kind appended to the item's list for the event.
VKBehaviorListDataRec &addBehavior(VKPageItemRec &record, int32_t event, int32_t kind,
                                   int32_t self) {
  auto behavior = VKRef<VKBehaviorListData>::adopt(new VKBehaviorListData());
  behavior->record.behaviorKind = kind;
  behavior->record.Self = self;
  behavior->record.enabled = 1;
  // The returned list is used unchecked, so VKBehaviorsForEvent must supply an array for each
  // event passed in.
  VKBehaviorsForEvent(&record, event)->addObject(behavior.get());
  // The record lives inside the object that the list now holds, so the reference outlasts the
  // local VKRef.
  return behavior->record;
}

// The element that starts at the start tag with this Self, up to its end tag.
std::string elementText(const std::string &part, const std::string &name, const std::string &self) {
  // Self must be the element's first attribute for this to match.
  const size_t start = part.find("<" + name + " Self=\"" + self + "\"");
  if (start == std::string::npos) return "";
  const size_t close = part.find('>', start);
  // An element that closes itself has no end tag; without this case the search below would run on
  // into a later element of the same name.
  if (close != std::string::npos && part[close - 1] == '/')
    return part.substr(start, close + 1 - start);
  // The first end tag is taken, so the element must not contain another of its own name.
  const size_t end = part.find("</" + name + ">", start);
  // The 3 covers the characters around the name in the end tag: State has 5 letters and its end
  // tag 8 characters.
  return end == std::string::npos ? part.substr(start)
                                  : part.substr(start, end + name.size() + 3 - start);
}

TEST(FormFieldsTest, WritesBehavioursAnimationTimingAndFieldFonts) {
  FieldFixture fixture(16 * 256);
  VKDocumentDataRec *data = fixture.subject.record();
  // A destination without a name, and a font family for the text box.
  data->hyperlinkDestinations = new VKArray();
  auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
  // 0x77 is 119 in decimal, the number expected in AnchorItem. With no name set, AnchorName must
  // fall back to $ID/.
  destination->record.ownID = 0x77;
  data->hyperlinkDestinations->addObject(destination.get());
  data->fontFamilies = new VKBinaryDict();
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  family->record.Name = VKRef<VKString>::adopt(new VKString("Minion \"Pro\""));
  // The key 0x2a is the same number that the text box stores as its font, which is how the family
  // name is found.
  data->fontFamilies->setObjectForKey(family.get(), 0x2a, 0, 0);

  // A two-state button that shows state 1 although neither state says it
  // is active, with behaviours on release and on mouse down.
  VKPageItem *button = fixture.add(83212, 0xa00);
  button->record.spreadID = fixture.spread->record.Self;
  // Written without creating rare first, so the record initialiser must already have allocated it.
  button->record.rare->currentState = 1;
  fixture.addState(button, 0, 0, 1, nullptr);
  fixture.addState(button, 1, 0, 3, nullptr);
  VKBehaviorListDataRec &page = addBehavior(button->record, 0, 87774, 0xb00);
  page.pageNumber = 3;
  // The meaning of value depends on the kind: here 2 is written as the FitWindow zoom, while in
  // the go-to-state behaviour below it is state number 2.
  page.value = 2;
  addBehavior(button->record, 0, 87586, 0xb01).text =
      VKRef<VKString>::adopt(new VKString("https://x.test/?a=1&b=2"));
  VKBehaviorListDataRec &show = addBehavior(button->record, 0, 87604, 0xb02);
  // With showField set, the id goes into FieldsToShow and FieldsToHide stays empty. The text box
  // 0xa10 is added only later, which is enough because it exists before writing starts.
  show.showField = 1;
  show.fieldID = 0xa10;
  addBehavior(button->record, 0, 12345, 0xb03);  // unknown: skipped
  addBehavior(button->record, 0, 87792, 0xb04).destinationID = 0x77;
  VKBehaviorListDataRec &state = addBehavior(button->record, 87554, 87661, 0xb05);
  // No item in this test has the id 0xa20, yet the reference is still expected as ua20.
  state.multiStateObjectID = 0xa20;
  state.value = 2;
  // No animated item is set, so AnimatedPageItem is expected as n.
  addBehavior(button->record, 87554, 87660, 0xb06).enabled = 0;

  // A text box with a font and a dashed stroke.
  VKPageItem *box = fixture.add(83215, 0xa10);
  putNumber(box->record, 83265, 0x2a);
  putNumber(box->record, 83264, 9);
  auto dashes = VKRef<VKDashes>::adopt(new VKDashes());
  const double lengths[] = {4, 2};
  // The count must agree with the buffer, here two doubles, which come out as "4 2".
  dashes->record.count = 2;
  dashes->record.lengths = VKRef<VKData>::adopt(new VKData(lengths, sizeof lengths));
  dashes->record.extra = 3;
  put(box->record, 23093, kVKAttributeTypeObject).value.object = dashes.get();
  // As with the list box's choices, the attribute needs a reference that survives the local one.
  dashes->retain();

  fixture.subject.writer->spreadWriter->writeSpread(fixture.spread);
  const std::string &part = fixture.subject.output();
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;

  // Later searches are limited to the button's own text, so the text box cannot satisfy them by
  // accident.
  const std::string buttonText = elementText(part, "Button", "ua00");
  EXPECT_NE(buttonText.find("<State Self=\"ua00i0\" Active=\"false\""), std::string::npos)
      << buttonText;
  EXPECT_NE(buttonText.find("<State Self=\"ua00i1\" Active=\"true\""), std::string::npos)
      << buttonText;
  // Each text is matched as one unbroken substring, so it fixes attribute order and spacing as
  // well as values. An element may have several rows, one for each separate fragment.
  const struct {
    const char *element, *self, *text;
  } kExpected[] = {
      {"GotoPageBehavior", "ub00",
       "ZoomSetting=\"FitWindow\" PageNumber=\"3\" Name=\"Go To Page\" EnableBehavior=\"true\" "
       "BehaviorEvent=\"MouseUp\""},
      {"GotoURLBehavior", "ub01", "URL=\"https://x.test/?a=1&amp;b=2\" Name=\"Go To URL\""},
      {"ShowHideFieldsBehavior", "ub02",
       "FieldsToHide=\"\" FieldsToShow=\"ua10\" Name=\"Show/Hide Fields\""},
      {"GotoAnchorBehavior", "ub04",
       "AnchorName=\"$ID/\" ZoomSetting=\"InheritZoom\" FilePath=\"\""},
      {"GotoAnchorBehavior", "ub04", "<AnchorItem type=\"long\">119</AnchorItem>"},
      {"GotoStateBehavior", "ub05",
       "AssociatedMultiStateObject=\"ua20\" GoBackOnRollOff=\"false\""},
      {"GotoStateBehavior", "ub05", "BehaviorEvent=\"MouseDown\""},
      {"GotoStateBehavior", "ub05", "<Statetype type=\"long\">2</Statetype>"},
      {"AnimationBehavior", "ub06",
       "AnimatedPageItem=\"n\" Operation=\"Play\" AutoReverseOnRollOff=\"false\""},
      {"AnimationBehavior", "ub06", "EnableBehavior=\"false\""},
  };
  for (const auto &expected : kExpected) {
    // A missing element yields an empty string, so its row fails and prints nothing after the
    // name.
    const std::string text = elementText(buttonText, expected.element, expected.self);
    EXPECT_NE(text.find(expected.text), std::string::npos) << expected.element << ": " << text;
  }
  EXPECT_EQ(part.find("ub03"), std::string::npos) << "an unknown behaviour is skipped";
  // Behaviours follow the states.
  EXPECT_LT(buttonText.find("</State>"), buttonText.find("<GotoPageBehavior"));

  // The animation behaviour is played on release by a timing of its own,
  // written before the states.
  const std::string timing = buttonText.substr(0, buttonText.find("<State "));
  // The behaviour was added for event 87554, which is written as MouseDown, yet the trigger
  // expected in the timing is OnRelease.
  EXPECT_NE(timing.find("TriggerEvent=\"OnRelease\""), std::string::npos) << buttonText;
  EXPECT_NE(timing.find("Plays=\"1\" PlaysLoop=\"false\""), std::string::npos) << timing;
  EXPECT_NE(timing.find("DynamicTarget=\"ub06\" DelaySeconds=\"0\" ReverseAnimation=\"false\" "
                        "TargetRole=\"132353\" TargetAction=\"132353\" Placement=\"0\""),
            std::string::npos)
      << timing;

  const std::string boxTag = startTag(part, "ua10");
  // Quotes inside the family name must be escaped, and the size stored as the double 9 must appear
  // without a decimal part.
  EXPECT_NE(boxTag.find("AppliedFont=\"Minion &quot;Pro&quot;\" FontSize=\"9\""), std::string::npos)
      << boxTag;
  EXPECT_NE(boxTag.find("StrokeCornerAdjustment=\"DashesAndGaps\" StrokeDashAndGap=\"4 2\""),
            std::string::npos)
      << boxTag;
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Spreads/Spread.rnc"), "");
  }
}

}  // namespace
