/*
 * Builds a spread in memory holding form fields of several class codes, has the writer write it
 * once, and checks the text of the resulting part. The fixture owns the document and places items
 * on the spread's first layer, while the small put helpers fill an item's attribute dictionary by
 * numeric id. Everything must be in place before writeSpread runs, since the checks read only the
 * output captured from that single call. They look at start tags, attribute order and state
 * elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

using ardix::testing::attributeNames;
using ardix::testing::WriterWithStream;

// Makes the dictionary on first use, stores a fresh attribute under the id and returns the value
// found by looking the id up again, so the caller writes into the dictionary's own entry. The type
// given here has to match the value member the caller then sets. The reference is good only while
// the record's dictionary keeps that entry.
VKAttributeValue &put(VKPageItemRec &record, int32_t id, int16_t type) {
  if (!record.attributes) record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = type;
  record.attributes->setObjectForKey(attribute.get(), id, 0, 0);
  return static_cast<VKAttribute *>(record.attributes->objectForKey(id))->attributeValue;
}
void putBool(VKPageItemRec &r, int32_t id, bool v) { put(r, id, kVKAttributeTypeBoolean).value.byte = v; }
void putNumber(VKPageItemRec &r, int32_t id, double v) { put(r, id, kVKAttributeTypeDouble).value.real = v; }
void putText(VKPageItemRec &r, int32_t id, const char *text) {
  // The new string goes in with the reference it was created with, so no retain is needed here,
  // unlike the choice list below, which a local reference also holds.
  put(r, id, kVKAttributeTypeString).value.object = new VKString(text);
}

// The start tag of the element whose Self is the reference.
std::string startTag(const std::string &part, const std::string &self) {
  // The closing quote is part of the search text, so u900 does not match the state reference
  // u900i0.
  return ardix::testing::startTag(part, "Self=\"" + self + "\"");
}

// A missing name gives names.size(), one past the last index; callers test for absence by
// comparing with that.
size_t positionOf(const std::vector<std::string> &names, const char *name) {
  for (size_t index = 0; index < names.size(); ++index) {
    if (names[index] == name) return index;
  }
  return names.size();
}

struct FieldFixture {
  FieldFixture() : subject(0) {
    VKDocumentDataRec *record = subject.record();
    record->documentPreference.PageWidth = 612;
    record->documentPreference.PageHeight = 792;
    VKCreateDefaultObjectStyles(record, 0);
    spread = VKAddSpread(subject.document.get());
  }
  // Makes an item that is not yet on any layer. The general initialiser runs first, because the
  // assignments after it replace some of the fields it may have set.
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
  // The raw pointer stays usable after the local reference is gone because the layer's item array
  // holds the item.
  VKPageItem *add(int32_t classCode, int32_t self) {
    VKRef<VKPageItem> item = make(classCode, self);
    layer()->record.items->addObject(item.get());
    return item.get();
  }
  // The number is stored as the state's Self and shows up in the output after the item's own
  // reference: number 0 on item 0x900 is expected as u900i0. Without a member the state still gets
  // an array, just an empty one.
  void addState(VKPageItem *item, int32_t number, int32_t active, int32_t statetype, VKPageItem *member) {
    if (!item->record.objectStates) item->record.objectStates = VKRef<VKArray>::adopt(new VKArray());
    auto state = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
    state->record.Self = number;
    state->record.Active = active;
    state->record.Enabled = 1;
    state->record.Statetype = statetype;
    auto items = VKRef<VKArray>::adopt(new VKArray());
    if (member) items->addObject(member);
    // Takes a second reference, since the local one is released when this function returns.
    state->record.member = VKRef<VKObject>::retain(items.get());
    item->record.objectStates->addObject(state.get());
  }
  VKSpreadLayer *layer() {
    return static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
  }
  WriterWithStream subject;
  // Not owned here; it points into the document that subject holds.
  VKSpread *spread;
};

TEST(FormFieldsTest, WritesEachKindWithItsAttributeOrderAndStates) {
  FieldFixture fixture;
  // A two-state button, printable, without a hidden-until-triggered value,
  // with a stroke weight but no stroke colour.
  VKPageItem *button = fixture.add(83212, 0x900);
  putBool(button->record, 83258, true);
  putNumber(button->record, 28261, 2);
  // This item is never added to the layer, so finding u901 in the output proves that it was
  // written through the button's state.
  VKRef<VKPageItem> upArt = fixture.make(0, 0x901);
  upArt->record.classCode = kVKPageItemClassFrame;
  fixture.addState(button, 0, 1, 1, upArt.get());
  fixture.addState(button, 1, 0, 3, nullptr);
  // A list box with choices, hidden until triggered, not printable.
  VKPageItem *list = fixture.add(83216, 0x910);
  putBool(list->record, 83258, false);
  // Stored as false, yet the tag is expected to read HiddenUntilTriggered="true": the written
  // attribute is the inverse of the stored value. The button has no value under this id and must
  // not get the attribute at all.
  putBool(list->record, 83257, false);
  putText(list->record, 83252, "Fruit & more");
  auto choices = VKRef<VKArray>::adopt(new VKArray());
  for (const char *choice : {"Apple", "Pear"}) {
    auto text = VKRef<VKString>::adopt(new VKString(choice));
    choices->addObject(text.get());
  }
  VKAttributeValue &choiceList = put(list->record, 83293, kVKAttributeTypeObject);
  choiceList.value.object = choices.get();
  // Balances the release done by the local reference at the end of the test; the attribute value
  // holds a plain pointer to the same array.
  choices->retain();
  // A multi-state object with three states, and an item without any
  // attribute dictionary.
  VKPageItem *states = fixture.add(83416, 0x920);
  // Only state 1 is active, and all three have state type 0, so the 2 expected in a Statetype
  // element has to come from the last state's number.
  for (int32_t number : {0, 1, 2}) fixture.addState(states, number, number == 1, 0, nullptr);
  fixture.add(83210, 0x930);
  // Kinds outside the table write nothing.
  fixture.add(83211, 0x940);

  fixture.subject.writer->writeSpread(fixture.spread);
  const std::string &part = fixture.subject.output();
  ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;

  // The size is asserted before indexes 1 and 2 are read, so a short tag stops the test instead of
  // reading past the end.
  const std::vector<std::string> buttonNames = attributeNames(startTag(part, "u900"));
  ASSERT_GE(buttonNames.size(), 3u) << part;
  EXPECT_EQ(buttonNames[1], "VisibilityInPdf");
  EXPECT_EQ(buttonNames[2], "PrintableInPdf");
  const std::string buttonTag = startTag(part, "u900");
  EXPECT_NE(buttonTag.find("VisibilityInPdf=\"HiddenButPrintableInPdf\""), std::string::npos) << buttonTag;
  EXPECT_EQ(buttonTag.find("HiddenUntilTriggered"), std::string::npos);
  EXPECT_NE(buttonTag.find("GradientFillStart=\"0 0\" GradientFillLength=\"0\""), std::string::npos);
  // The button was given a stroke weight of 2, but with no stroke colour none of the four stroke
  // attributes may appear.
  for (const char *stroke : {"StrokeWeight", "StrokeColor", "StrokeTint", "OverprintStroke"}) {
    EXPECT_EQ(positionOf(buttonNames, stroke), buttonNames.size()) << stroke;
  }
  EXPECT_NE(part.find("<State Self=\"u900i0\" Active=\"true\" Enabled=\"true\">"), std::string::npos);
  EXPECT_NE(part.find("<Statetype type=\"enumeration\">Down</Statetype>"), std::string::npos);
  EXPECT_NE(part.find("Self=\"u901\""), std::string::npos) << "the state's item";

  const std::string listTag = startTag(part, "u910");
  const std::vector<std::string> listNames = attributeNames(listTag);
  // This also proves that Name is present: if it were missing, the right side would be size + 1,
  // which positionOf never returns.
  EXPECT_EQ(positionOf(listNames, "VisibilityInPdf"), positionOf(listNames, "Name") + 1) << listTag;
  EXPECT_NE(listTag.find("VisibilityInPdf=\"HiddenInPdf\""), std::string::npos) << listTag;
  EXPECT_NE(listTag.find("HiddenUntilTriggered=\"true\""), std::string::npos);
  EXPECT_NE(listTag.find("ChoiceList=\"Apple Pear\""), std::string::npos);
  EXPECT_NE(listTag.find("Name=\"Fruit &amp; more\""), std::string::npos) << listTag;

  const std::string objectTag = startTag(part, "u920");
  EXPECT_EQ(objectTag.find("VisibilityInPdf"), std::string::npos);
  EXPECT_NE(objectTag.find("InitiallyHidden=\"false\""), std::string::npos);
  EXPECT_NE(objectTag.find("Description=\"\""), std::string::npos);
  EXPECT_NE(part.find("<State Self=\"u920i1\" Active=\"true\""), std::string::npos);
  // A multi-state object's state is expected as a plain long, where the button's state uses an
  // enumeration name.
  EXPECT_NE(part.find("<Statetype type=\"long\">2</Statetype>"), std::string::npos);
  EXPECT_NE(part.find("<FormField Self=\"u930\""), std::string::npos);
  // Searches the whole part, so the skipped item may not even be mentioned by another element.
  EXPECT_EQ(part.find("u940"), std::string::npos);
  // Runs only where schema validation is available; elsewhere the checks above decide the result
  // alone. An empty string means no schema errors.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Spreads/Spread.rnc"), "");
  }
}

}  // namespace
