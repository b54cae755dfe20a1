/*
 * Turns a page item whose class code is in the kind table into one complete element.
 * writeFormField opens the tag, has writeFormFieldAttributes write the attributes and close the
 * start tag, and then adds the bounding box, the text wrap and one State per appearance state. The
 * items of a state go back through writePageItem. Most values come from a dictionary that may lack
 * them, and a missing entry usually means that the attribute is left out. The order of the calls
 * is the order of the attributes in the output, and the member depth carries the indentation to
 * the nested writers.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/values/VKEnumNormalizers.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/styles/VKStyle.h"

// Buttons, PDF form fields and multi-state objects of the spreads: their
// attributes, bounding box, text wrap and appearance states with the items
// of each state.

namespace {

struct FormFieldKind {
  int32_t code;
  const char *element;
};

// The order of the rows matters, because the constants below take their codes by position. The
// codes 83212 to 83218 are consecutive, and the range tests in writeFormFieldAttributes depend on
// that.
constexpr FormFieldKind kFormFieldKinds[] = {
    {83210, "FormField"}, {83212, "Button"},   {83213, "CheckBox"},
    {83214, "RadioButton"}, {83215, "TextBox"}, {83216, "ListBox"},
    {83217, "ComboBox"},  {83218, "SignatureField"}, {83416, "MultiStateObject"},
};

// Codes of the kinds, by name, from the table.
constexpr int32_t kGenericField = kFormFieldKinds[0].code;
constexpr int32_t kButton = kFormFieldKinds[1].code;
constexpr int32_t kCheckBox = kFormFieldKinds[2].code;
constexpr int32_t kRadioButton = kFormFieldKinds[3].code;
constexpr int32_t kTextBox = kFormFieldKinds[4].code;
constexpr int32_t kListBox = kFormFieldKinds[5].code;
constexpr int32_t kComboBox = kFormFieldKinds[6].code;
constexpr int32_t kSignatureField = kFormFieldKinds[7].code;
constexpr int32_t kMultiStateObject = kFormFieldKinds[8].code;

// Attribute ids of the form-field dictionary and of the graphic attributes.
struct FieldIDs {
  // The members are filled by position from the list below, so a new one must be added at the same
  // place in both.
  int32_t hidden, printable, readOnly, required, checkedByDefault, exportValue, scrollable,
      fontStyle, fontSize, sortChoices, choiceList, rightToLeft, multipleSelection, multiline,
      password, name, description, overprintFill;
};
// The ids are not in ascending order: checkedByDefault is 83281 and comes before exportValue,
// which is 83280.
constexpr FieldIDs kField = {83257, 83258, 83259, 83261, 83281, 83280, 83283, 83266, 83264,
                             83292, 83293, 83425, 83290, 83282, 83286, 83252, 83253, 83269};

// The top left corner has no id of its own. It shares cornerOption and cornerRadius with the
// general corner attributes. These members, too, are filled by position.
struct GraphicIDs {
  int32_t strokeColor, strokeWeight, strokeTint, overprintStroke, fillColor, fillTint,
      cornerOption, cornerOptionKey, cornerRadius, cornerRadiusKey, miterLimit, endCap, endJoin,
      strokeType, leftLineEnd, rightLineEnd, gapColor, gapTint, overprintGap, strokeAlignment,
      nonprinting, topRightOption, bottomLeftOption, bottomRightOption, topRightRadius,
      bottomLeftRadius, bottomRightRadius;
};
constexpr GraphicIDs kGraphic = {28260, 28261, 28262, 28263, 28264, 28265, 28271, 1920491, 28272,
                                 1920492, 28269, 28267, 28268, 28270, 28273, 28274, 28297, 28298,
                                 28299, 28300, 28280, 28305, 28303, 28304, 28308, 28306, 28307};

// Gradient values every form field carries: attribute, id, point or number.
struct GradientRow {
  const char *name;
  int32_t id;
  // A point is written as two numbers taken from the two parts of the value, anything else as one
  // number.
  bool point;
};
constexpr GradientRow kGradientRows[] = {
    {"GradientFillStart", 21792, true},    {"GradientFillLength", 21791, false},
    {"GradientFillAngle", 21790, false},   {"GradientStrokeStart", 21798, true},
    {"GradientStrokeLength", 21797, false}, {"GradientStrokeAngle", 21796, false},
};
// Kept apart from the rows above because they are written later, after the display setting.
constexpr GradientRow kHiliteRows[] = {
    {"GradientFillHiliteLength", 21794, false},   {"GradientFillHiliteAngle", 21795, false},
    {"GradientStrokeHiliteLength", 21800, false}, {"GradientStrokeHiliteAngle", 21801, false},
};

// Numbers of the enumeration tables that turn a stored code into the written name.
constexpr int32_t kVisibilityTable = 279;
constexpr int32_t kButtonStateTable = 242;
constexpr int32_t kFieldStateTable = 243;
constexpr int32_t kEndCapTable = 74;
constexpr int32_t kEndJoinTable = 75;
constexpr int32_t kArrowHeadTable = 12;
constexpr int32_t kStrokeAlignmentTable = 248;
constexpr int32_t kCornerOptionTable = 58;
// FontStyle is written from this target version on.
constexpr int32_t kFontStyleVersion = 3584;

// Bits of the item flags. The 64-bit constant keeps the shift by 31 within range, which a signed
// 32-bit one would not.
constexpr uint64_t kVisibleFlag = 1ull << 9;
constexpr uint64_t kLockedFlag = 1ull << 19;
constexpr uint64_t kAllowOverridesFlag = 1ull << 31;

// Returns null for a code that is not in the table, which makes writeFormField write nothing.
const char *elementFor(int32_t code) {
  for (const FormFieldKind &kind : kFormFieldKinds) {
    if (kind.code == code) return kind.element;
  }
  return nullptr;
}

// Both ends belong to the range.
bool between(int32_t code, int32_t first, int32_t last) { return code >= first && code <= last; }

double numberOf(const VKAttributeValue *value) { return idmlStyleRows::numericValue(value); }

// Gives null for a missing value and for one of another type, so callers need a single test. The
// string still belongs to the value.
VKString *stringOf(const VKAttributeValue *value) {
  return value != nullptr && value->type == kVKAttributeTypeString
             ? static_cast<VKString *>(value->value.object)
             : nullptr;
}

// Looks at the scaling and rotation part only. A matrix of 0 0 0 0 50 60 counts as not set,
// although it has a shift.
bool linearPartSet(const VKMatrix &matrix) {
  return matrix.a != 0 || matrix.b != 0 || matrix.c != 0 || matrix.d != 0;
}

}  // namespace

int32_t IDMLWriter::writeFormFieldAttributes(VKPageItem *item) {
  const VKPageItemRec &record = item->record;
  const VKBinaryDict *attributes = record.attributes.get();
  const int32_t kind = record.classCode;
  // Yields null when the item has no such attribute; the helpers below then write nothing.
  auto value = [&](int32_t id) { return attributeForID(attributes, id); };
  // Writes only if the kind allows the attribute and the item has it. Any number other than zero
  // is true.
  auto boolIf = [&](const char *name, int32_t id, bool when) {
    if (const VKAttributeValue *found = value(id); when && found) writeBoolAttribute(name, numberOf(found) != 0);
  };
  auto numberIf = [&](const char *name, int32_t id) {
    if (const VKAttributeValue *found = value(id)) writeNumberAttribute(name, numberOf(found));
  };
  auto enumIf = [&](const char *name, int32_t id, int32_t table) {
    if (const VKAttributeValue *found = value(id)) {
      writeEnumAttribute(name, table, static_cast<int32_t>(numberOf(found)));
    }
  };
  // A colour counts as set when present and not -1.
  auto colorSet = [&](int32_t id) {
    const VKAttributeValue *found = value(id);
    return found != nullptr && static_cast<int32_t>(numberOf(found)) != -1;
  };
  // Reads the value without testing for its presence, so it may be called only after colorSet was
  // true for the same id.
  auto colorOf = [&](int32_t id) { return static_cast<int32_t>(numberOf(value(id))); };
  // The local hidden is true when the attribute is missing or zero. A printable item gives code 3
  // in that case and 0 otherwise; one that does not print gives 1 or 2.
  auto visibility = [&]() {
    const bool printable = value(kField.printable) && numberOf(value(kField.printable)) != 0;
    const bool hidden = value(kField.hidden) == nullptr || numberOf(value(kField.hidden)) == 0;
    const int32_t code = printable ? (hidden ? 3 : 0) : (hidden ? 1 : 2);
    writeEnumAttribute("VisibilityInPdf", kVisibilityTable, code);
  };
  // These tests use the consecutive codes: 83213 to 83218 are fields, 83212 adds the button, 83215
  // to 83217 have text and 83216 to 83217 have choices. The generic field and the multi-state
  // object are in none of the ranges.
  const bool field = between(kind, kCheckBox, kSignatureField);
  const bool fieldOrButton = between(kind, kButton, kSignatureField);
  const bool textField = between(kind, kTextBox, kComboBox);
  const bool choices = between(kind, kListBox, kComboBox);

  writeAttribute("Self", makeObjectRef(record.Self, "u"));
  if (kind == kMultiStateObject) writeBoolAttribute("InitiallyHidden", 0);
  boolIf("ReadOnly", kField.readOnly, field);
  boolIf("Required", kField.required, field);
  // A button has its visibility here, the fields have it much later, after the description. The
  // two conditions exclude each other, so it is written at most once.
  if (kind == kButton && value(kField.printable)) visibility();
  boolIf("PrintableInPdf", kField.printable, fieldOrButton);
  // The stored value is inverted: zero is written as true.
  if (const VKAttributeValue *hidden = value(kField.hidden); fieldOrButton && hidden) {
    writeBoolAttribute("HiddenUntilTriggered", numberOf(hidden) == 0);
  }
  boolIf("CheckedByDefault", kField.checkedByDefault, between(kind, kCheckBox, kRadioButton));
  // Not limited to a kind, but left out when the text is empty.
  if (VKString *exportValue = stringOf(value(kField.exportValue))) {
    const std::string text = VKEscapeIDMLString(exportValue, kVKEscapeSet11);
    if (!text.empty()) writeAttribute("ExportValue", text);
  }
  boolIf("Scrollable", kField.scrollable, kind == kTextBox);
  // A missing style writes nothing. A value that is no string or is empty gives $ID/ instead of an
  // empty attribute.
  if (targetVersion >= kFontStyleVersion && textField && value(kField.fontStyle)) {
    VKString *style = stringOf(value(kField.fontStyle));
    const std::string text = style ? VKEscapeIDMLString(style, kVKEscapeSet1) : std::string();
    writeAttribute("FontStyle", text.empty() ? std::string("$ID/") : text);
  }
  if (textField) numberIf("FontSize", kField.fontSize);
  boolIf("SortChoices", kField.sortChoices, choices);
  // The value must be an object and that object an array. With any other object the loop does not
  // run and no attribute appears.
  if (const VKAttributeValue *list = value(kField.choiceList);
      choices && list && list->type == kVKAttributeTypeObject) {
    const auto *texts = dynamic_cast<const VKArray *>(list->value.object);
    std::string joined;
    for (int64_t index = 0; texts && index < texts->count(); ++index) {
      auto *choice = dynamic_cast<VKString *>(texts->objectAtIndex(index));
      if (choice == nullptr) continue;
      // The space goes between entries only, so the choices Red and Blue become Red Blue. Entries
      // that are not strings were skipped before and leave no gap.
      if (!joined.empty()) joined += ' ';
      joined += VKEscapeIDMLString(choice, kVKEscapeSet9);
    }
    if (!joined.empty()) writeAttribute("ChoiceList", joined);
  }
  boolIf("RightToLeftField", kField.rightToLeft, textField);
  boolIf("MultipleSelection", kField.multipleSelection, kind == kListBox);
  boolIf("Multiline", kField.multiline, kind == kTextBox);
  boolIf("Password", kField.password, kind == kTextBox);
  // A name that is present but no string is written as empty text; only a missing one is left out.
  // The description follows the same rule, except that a multi-state object always has one.
  if (value(kField.name)) {
    VKString *name = stringOf(value(kField.name));
    writeAttribute("Name", name ? VKEscapeIDMLString(name, kVKEscapeSet11) : std::string());
  }
  if (value(kField.description)) {
    VKString *text = stringOf(value(kField.description));
    writeAttribute("Description", text ? VKEscapeIDMLString(text, kVKEscapeSet11) : std::string());
  } else if (kind == kMultiStateObject) {
    writeAttribute("Description", "");
  }
  if ((kind == kGenericField || field) && value(kField.printable)) visibility();
  writeAttribute("ParentInterfaceChangeCount", "");
  writeAttribute("TargetInterfaceChangeCount", "");
  writeAttribute("LastUpdatedInterfaceChangeCount", "");
  writeAttribute("OverriddenPageItemProps", overriddenPropsText(record));
  writeBoolAttribute("AllowOverrides", (record.itemFlags & kAllowOverridesFlag) != 0);
  writeAttribute("HorizontalLayoutConstraints", layoutConstraintsText(record.HorizontalLayoutConstraints));
  writeAttribute("VerticalLayoutConstraints", layoutConstraintsText(record.VerticalLayoutConstraints));

  const bool fillSet = colorSet(kGraphic.fillColor);
  const bool strokeSet = colorSet(kGraphic.strokeColor);
  const bool gapSet = colorSet(kGraphic.gapColor);
  // Id of the swatch that means no colour, needed for the overprint tests below. Without document
  // data it is 0.
  const int32_t none = documentData ? documentData->noneSwatchID : 0;
  if (fillSet) {
    writeAttribute("FillColor", colorReferenceName(colorOf(kGraphic.fillColor)));
    numberIf("FillTint", kGraphic.fillTint);
  }
  // Does not depend on a fill colour being set, unlike the tint.
  boolIf("OverprintFill", kField.overprintFill, true);
  writeCornerRadiusAttribute("CornerRadius", attributes, kGraphic.cornerRadius, kGraphic.cornerRadiusKey);
  // A weight counts only together with a stroke colour, and -1 means not set here as well.
  if (strokeSet && value(kGraphic.strokeWeight) && numberOf(value(kGraphic.strokeWeight)) != -1) {
    numberIf("StrokeWeight", kGraphic.strokeWeight);
  }
  numberIf("MiterLimit", kGraphic.miterLimit);
  enumIf("EndCap", kGraphic.endCap, kEndCapTable);
  enumIf("EndJoin", kGraphic.endJoin, kEndJoinTable);
  // The type is stored as a pair of numbers or as one number. A single number is passed on with 0
  // as the second part.
  if (const VKAttributeValue *stroke = value(kGraphic.strokeType)) {
    const bool pair = stroke->type == kVKAttributeTypeIntPair;
    writeAttribute("StrokeType", strokeStyleName(pair ? stroke->value.pair[0] : static_cast<int32_t>(numberOf(stroke)),
                                                 pair ? stroke->value.pair[1] : 0));
  }
  for (const auto &[name, id] : {std::pair{"LeftLineEnd", kGraphic.leftLineEnd},
                                 std::pair{"RightLineEnd", kGraphic.rightLineEnd}}) {
    if (const VKAttributeValue *end = value(id)) {
      writeEnumAttribute(name, kArrowHeadTable, VKNormalizeArrowHead(static_cast<int32_t>(numberOf(end))));
    }
  }
  if (strokeSet) {
    writeAttribute("StrokeColor", colorReferenceName(colorOf(kGraphic.strokeColor)));
    numberIf("StrokeTint", kGraphic.strokeTint);
  }
  // These are written for every item. A missing value gives 0, or 0 for both parts of a point.
  for (const GradientRow &row : kGradientRows) {
    const VKAttributeValue *found = value(row.id);
    if (row.point) {
      writePointAttribute(row.name, found ? found->value.real : 0, found ? found->second.real : 0);
    } else {
      writeNumberAttribute(row.name, found ? numberOf(found) : 0);
    }
  }
  // Left out when the stroke has no colour or uses the none swatch. The test of strokeSet must
  // come first, because colorOf needs the value to exist. The gap follows the same pattern.
  boolIf("OverprintStroke", kGraphic.overprintStroke, strokeSet && colorOf(kGraphic.strokeColor) != none);
  if (gapSet) {
    writeAttribute("GapColor", colorReferenceName(colorOf(kGraphic.gapColor)));
    numberIf("GapTint", kGraphic.gapTint);
  }
  boolIf("OverprintGap", kGraphic.overprintGap, gapSet && colorOf(kGraphic.gapColor) != none);
  enumIf("StrokeAlignment", kGraphic.strokeAlignment, kStrokeAlignmentTable);
  boolIf("Nonprinting", kGraphic.nonprinting, true);
  if (record.ItemLayer != 0) writeAttribute("ItemLayer", makeObjectRef(record.ItemLayer, "u"));
  // An item with an owner has no Locked attribute.
  if (record.ownerID <= 0) writeBoolAttribute("Locked", (record.itemFlags & kLockedFlag) != 0);
  writeAttribute("LocalDisplaySetting", "Default");
  for (const GradientRow &row : kHiliteRows) {
    const VKAttributeValue *found = value(row.id);
    writeNumberAttribute(row.name, found ? numberOf(found) : 0);
  }
  writeAttribute("AppliedObjectStyle", appliedObjectStyleReference(record));
  writeCornerOptionAttribute("CornerOption", attributes, kGraphic.cornerOption, kGraphic.cornerOptionKey);
  writeBoolAttribute("Visible", (record.itemFlags & kVisibleFlag) != 0);
  // Repeats the values of CornerOption, since both read the same ids. The other three corners have
  // ids of their own and pass 0 as the key.
  writeCornerOptionAttribute("TopLeftCornerOption", attributes, kGraphic.cornerOption, kGraphic.cornerOptionKey);
  writeCornerOptionAttribute("TopRightCornerOption", attributes, kGraphic.topRightOption, 0);
  writeCornerOptionAttribute("BottomLeftCornerOption", attributes, kGraphic.bottomLeftOption, 0);
  writeCornerOptionAttribute("BottomRightCornerOption", attributes, kGraphic.bottomRightOption, 0);
  writeCornerRadiusAttribute("TopLeftCornerRadius", attributes, kGraphic.cornerRadius, kGraphic.cornerRadiusKey);
  writeCornerRadiusAttribute("TopRightCornerRadius", attributes, kGraphic.topRightRadius, 0);
  writeCornerRadiusAttribute("BottomLeftCornerRadius", attributes, kGraphic.bottomLeftRadius, 0);
  writeCornerRadiusAttribute("BottomRightCornerRadius", attributes, kGraphic.bottomRightRadius, 0);
  // The second transform wins if its linear part is set, then the item's own one; otherwise the
  // identity is written.
  VKMatrix transform = linearPartSet(record.secondTransform) ? record.secondTransform
                       : linearPartSet(record.ItemTransform)  ? record.ItemTransform
                                                              : VKMatrix{1, 0, 0, 1, 0, 0};
  writeTransformAttribute("ItemTransform", &transform);
  // The start tag is closed also for an item without attributes, so that
  // the spread stays well-formed.
  closeTag(false);
  return 0;
}

// A null item and an unknown kind also return 0, so the result does not tell whether anything was
// written.
int32_t IDMLWriter::writeFormField(VKPageItem *item) {
  if (item == nullptr) return 0;
  const char *element = elementFor(item->record.classCode);
  if (element == nullptr) return 0;
  VKPageItemRec &record = item->record;
  // The level is kept in a local because depth is changed below for the nested writers, while the
  // closing tags need the level at entry.
  const int32_t level = depth;
  const int32_t kind = record.classCode;
  indent(level);
  beginElement(element);
  writeFormFieldAttributes(item);

  // The bounding box: the item's bounds, else its visible bounds, else the
  // point its transform moves to.
  VKRect box = record.geometricBounds;
  if (VKRectIsEmpty(&box)) box = record.visibleBounds;
  if (VKRectIsEmpty(&box)) {
    // Vertical values come first. A shift of 50 across and 60 down gives the box 60 50 60 50,
    // which has no size.
    box = VKRect{record.ItemTransform.ty, record.ItemTransform.tx, record.ItemTransform.ty,
                 record.ItemTransform.tx};
  }
  indent(level + 1);
  beginProperties();
  indent(level + 2);
  writeRectElement("PathBoundingBox", box);
  indent(level + 1);
  endProperties();

  // The object style is looked up once and serves as the source for both the inherited wrap and
  // the inherited contour.
  const VKStyle *style = appliedObjectStyle(record);
  // The text wrap is written one level below the element, and the indentation is handed over
  // through the member.
  depth = level + 1;
  writeTextWrapPreference(&record, inheritedTextWrap(record, style), inheritedContour(record, style));

  const VKArray *states = record.objectStates.get();
  for (int64_t index = 0; states && index < states->count(); ++index) {
    const auto *state = dynamic_cast<const VKAppearanceHierarchyNodeData *>(states->objectAtIndex(index));
    if (state == nullptr) continue;
    const VKAppearanceHierarchyNodeDataRec &entry = state->record;
    indent(level + 1);
    beginElement("State");
    // The id joins the item and the state: item 0x120 with state 0x2 gives u120i2. It is unique as
    // long as the states of one item differ.
    writeAttribute("Self", makeObjectRef(record.Self, "u") + "i" + VKIDMLFormatHex(entry.Self));
    writeBoolAttribute("Active", entry.Active != 0);
    writeBoolAttribute("Enabled", entry.Enabled != 0);
    closeTag(false);
    indent(level + 2);
    beginProperties();
    indent(level + 3);
    // A button and a field use different name tables for the same member. A multi-state object has
    // no fixed names, so the id of the state is written as a number.
    if (kind == kButton) {
      writeEnumProperty("Statetype", kButtonStateTable, entry.Statetype);
    } else if (kind == kMultiStateObject) {
      writeLongProperty("Statetype", entry.Self);
    } else {
      writeEnumProperty("Statetype", kFieldStateTable, entry.Statetype);
    }
    indent(level + 2);
    endProperties();
    // The member may be empty or some other object. The state is then written without items.
    const auto *items = dynamic_cast<const VKArray *>(entry.member.get());
    for (int64_t itemIndex = 0; items && itemIndex < items->count(); ++itemIndex) {
      // Set again before each item, so that nothing an earlier item did to the member affects the
      // next one.
      depth = level + 2;
      // An item of a state may itself contain further items, so this can lead back here. The
      // entries are cast without a check and must be page items.
      writePageItem(static_cast<VKPageItem *>(items->objectAtIndex(itemIndex)));
    }
    indent(level + 1);
    endElement("State");
  }
  // Depth is not put back on return. A caller that needs its own level keeps it in a local, as
  // this method does.
  indent(level);
  endElement(element);
  return 0;
}
