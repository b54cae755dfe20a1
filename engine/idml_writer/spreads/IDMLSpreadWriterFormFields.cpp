/*
 * Turns one interactive page item (a button, a form field or a multi-state object) into its
 * element in a spread part. Control enters at writeFormField, which picks the element from the
 * item's class code, has the start tag written and closed, and then writes the bounding box, text
 * wrap, animation and timing, nested items and behaviours in that order. Nested items go back
 * through writePageItem, so fields and groups can recurse. The steps share the writer's depth: the
 * element writers called here indent from it, so it is set anew before such a call and put back at
 * the end. Missing or foreign entries in the lists are mostly skipped rather than treated as
 * errors.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKTimingGroup.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/styles/VKStyle.h"

// Buttons, PDF form fields and multi-state objects of the spreads: their
// attributes, bounding box, text wrap, animation and timing, appearance
// states with the items of each state, and behaviours.

namespace {

// Pairs a page item's class code with the name of the element it is written as.
struct FormFieldKind {
  int32_t code;
  const char *element;
};

// The order of the rows matters, because the constants below take their codes by row index: moving
// a row silently gives a constant another kind's code. The codes of the second to eighth rows must
// also stay consecutive, 83212 to 83218, since writeFormFieldAttributes tests groups of kinds as
// number ranges. The first and last rows lie outside those ranges.
constexpr FormFieldKind kFormFieldKinds[] = {
    {83210, "FormField"},   {83212, "Button"},         {83213, "CheckBox"},
    {83214, "RadioButton"}, {83215, "TextBox"},        {83216, "ListBox"},
    {83217, "ComboBox"},    {83218, "SignatureField"}, {83416, "MultiStateObject"},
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
  // kField fills these members by position, so a new member needs its id at the same place in that
  // list; otherwise the ids after it shift to the wrong names without a compile error when the
  // counts still fit.
  int32_t hidden, printable, readOnly, required, checkedByDefault, exportValue, scrollable,
      fontStyle, fontSize, sortChoices, choiceList, rightToLeft, multipleSelection, multiline,
      password, name, description, overprintFill, appliedFont, dashes;
};
// The ids follow the order of the members above and not numeric order, so they must not be sorted.
constexpr FieldIDs kField = {83257,
                             83258,
                             83259,
                             83261,
                             83281,
                             83280,
                             83283,
                             83266,
                             83264,
                             83292,
                             83293,
                             83425,
                             83290,
                             83282,
                             83286,
                             83252,
                             83253,
                             83269,
                             kFormFieldAppliedFontID,
                             23093};

// Filled by position like FieldIDs. The two members ending in Key are second ids for the plain
// corner option and radius; the other three corners have no such id and pass 0 in its place.
struct GraphicIDs {
  int32_t strokeColor, strokeWeight, strokeTint, overprintStroke, fillColor, fillTint, cornerOption,
      cornerOptionKey, cornerRadius, cornerRadiusKey, miterLimit, endCap, endJoin, strokeType,
      leftLineEnd, rightLineEnd, gapColor, gapTint, overprintGap, strokeAlignment, nonprinting,
      topRightOption, bottomLeftOption, bottomRightOption, topRightRadius, bottomLeftRadius,
      bottomRightRadius;
};
// Some neighbours are not in numeric order, for example 28305, 28303, 28304 for the three corner
// options, so check a change against the member list and not against the run of numbers.
constexpr GraphicIDs kGraphic = {28260,   28261, 28262, 28263, 28264, 28265, 28271, 1920491, 28272,
                                 1920492, 28269, 28267, 28268, 28270, 28273, 28274, 28297,   28298,
                                 28299,   28300, 28280, 28305, 28303, 28304, 28308, 28306,   28307};

// Gradient values every form field carries: attribute, id, point or number.
struct GradientRow {
  // The attribute name as written, and below it the id under which the value is looked up.
  const char *name;
  int32_t id;
  // True when the attribute holds two reals, which are written as a point; false for a single
  // number.
  bool point;
};
// Kept apart from kHiliteRows because the two groups are written at different places in the start
// tag.
constexpr GradientRow kGradientRows[] = {
    {"GradientFillStart", 21792, true},     {"GradientFillLength", 21791, false},
    {"GradientFillAngle", 21790, false},    {"GradientStrokeStart", 21798, true},
    {"GradientStrokeLength", 21797, false}, {"GradientStrokeAngle", 21796, false},
};
constexpr GradientRow kHiliteRows[] = {
    {"GradientFillHiliteLength", 21794, false},
    {"GradientFillHiliteAngle", 21795, false},
    {"GradientStrokeHiliteLength", 21800, false},
    {"GradientStrokeHiliteAngle", 21801, false},
};

// Lowest target version for which FontStyle and AppliedFont are written; for lower targets both
// are left out.
constexpr int32_t kFontStyleVersion = vkInDesignVersion::kVersion14;

// Trigger code of that timing, written "OnRelease".
constexpr int32_t kReleaseTrigger = 6;
// A text marked as a built-in name.
constexpr int16_t kBuiltInNameTag = 0x201;

// Bits of a page item's itemFlags. The 1ull matters for bit 31, which would not fit the positive
// range of a 32-bit int.
constexpr uint64_t kVisibleFlag = 1ull << 9;
constexpr uint64_t kLockedFlag = 1ull << 19;
constexpr uint64_t kAllowOverridesFlag = 1ull << 31;

// Gives null for a class code that is not in the table, which writeFormField takes as the sign to
// write nothing.
const char *elementFor(int32_t code) {
  for (const FormFieldKind &kind : kFormFieldKinds) {
    if (kind.code == code) return kind.element;
  }
  return nullptr;
}

// Both ends count as inside the range.
bool between(int32_t code, int32_t first, int32_t last) { return code >= first && code <= last; }

// The callers here test the value for null before they ask for its number.
double numberOf(const VKAttributeValue *value) { return idmlStyleRows::numericValue(value); }

// The type tag is what makes the static cast valid, so it is tested first. A missing value and a
// value of another type both give null, and callers that must tell them apart look the value up
// separately. The string stays owned by the attribute.
VKString *stringOf(const VKAttributeValue *value) {
  return value != nullptr && value->type == kVKAttributeTypeString
             ? static_cast<VKString *>(value->value.object)
             : nullptr;
}

// A matrix whose four linear coefficients are all 0 counts as not set, whatever its offsets are. A
// quarter turn such as a 0, b 1, c -1, d 0 counts as set, which is why b and c are tested too.
bool linearPartSet(const VKMatrix &matrix) {
  return matrix.a != 0 || matrix.b != 0 || matrix.c != 0 || matrix.d != 0;
}

}  // namespace

// Expects a non-null item whose element has just been begun, and leaves the start tag closed.
// Values come from three sources: the attribute dictionary through the small helpers below, the
// flags and ids of the record, and fixed texts. The sequence of the calls is the attribute order
// of the output, so a new attribute has to be put in at its place and not at the end.
int32_t IDMLSpreadWriter::writeFormFieldAttributes(VKPageItem *item) {
  const VKPageItemRec &record = item->record;
  const VKBinaryDict *attributes = record.attributes.get();
  const int32_t kind = record.classCode;
  auto value = [&](int32_t id) { return valueWriter.attributeForID(attributes, id); };
  // Leaves the attribute out when the value is missing or the kind does not take it, so an absent
  // value is not written as false.
  auto boolIf = [&](const char *name, int32_t id, bool when) {
    if (const VKAttributeValue *found = value(id); when && found)
      writeBoolAttribute(name, numberOf(found) != 0);
  };
  auto numberIf = [&](const char *name, int32_t id) {
    if (const VKAttributeValue *found = value(id)) writeNumberAttribute(name, numberOf(found));
  };
  // The number read from the dictionary is a code, which the given enum table turns into the
  // written word.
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
  // Has no null test of its own, so it may be called only after colorSet has given true for the
  // same id.
  auto colorOf = [&](int32_t id) { return static_cast<int32_t>(numberOf(value(id))); };
  // Combines two stored values into one code. The local named hidden is true when the stored value
  // is 0 or absent, which agrees with HiddenUntilTriggered below being true for a stored 0. With
  // printable 1 and a stored 0 the code is 3; with printable 1 and a stored 1 it is 0; without
  // printable the same two cases give 1 and 2.
  auto visibility = [&]() {
    const bool printable = value(kField.printable) && numberOf(value(kField.printable)) != 0;
    const bool hidden = value(kField.hidden) == nullptr || numberOf(value(kField.hidden)) == 0;
    const int32_t code = printable ? (hidden ? 3 : 0) : (hidden ? 1 : 2);
    writeEnumAttribute("VisibilityInPdf", vkIDMLEnumTable::kVisibilityInPdf, code);
  };
  // The ranges rest on the consecutive codes of the kind table: 83213 to 83218 here, one lower
  // start to take in the button, 83215 to 83217 for the kinds with text settings, and 83216 to
  // 83217 for those with choices. The generic field and the multi-state object fall in none of
  // them.
  const bool field = between(kind, kCheckBox, kSignatureField);
  const bool fieldOrButton = between(kind, kButton, kSignatureField);
  const bool textField = between(kind, kTextBox, kComboBox);
  const bool choices = between(kind, kListBox, kComboBox);

  writeAttribute("Self", makeObjectRef(record.Self, "u"));
  if (kind == kMultiStateObject) writeBoolAttribute("InitiallyHidden", 0);
  boolIf("ReadOnly", kField.readOnly, field);
  boolIf("Required", kField.required, field);
  // A button gets its visibility here, while the generic field and the other fields get it after
  // Description. The two conditions exclude each other, so the attribute cannot appear twice in a
  // tag, which would make the XML malformed.
  if (kind == kButton && value(kField.printable)) visibility();
  boolIf("PrintableInPdf", kField.printable, fieldOrButton);
  // The stored value has the opposite sense of the attribute: 0 is written as true.
  if (const VKAttributeValue *hidden = value(kField.hidden); fieldOrButton && hidden) {
    writeBoolAttribute("HiddenUntilTriggered", numberOf(hidden) == 0);
  }
  boolIf("CheckedByDefault", kField.checkedByDefault, between(kind, kCheckBox, kRadioButton));
  // Not tied to a kind; an empty export value is left out, unlike an empty Name, which is written.
  if (VKString *exportValue = stringOf(value(kField.exportValue))) {
    const std::string text = VKEscapeIDMLString(exportValue, kVKEscapeSet11);
    if (!text.empty()) writeAttribute("ExportValue", text);
  }
  boolIf("Scrollable", kField.scrollable, kind == kTextBox);
  // A font style that is present but empty, or not a string, is written as the bare "$ID/" prefix,
  // while an absent one gives no attribute.
  if (targetVersion >= kFontStyleVersion && textField && value(kField.fontStyle)) {
    VKString *style = stringOf(value(kField.fontStyle));
    const std::string text = style ? VKEscapeIDMLString(style, kVKEscapeSet1) : std::string();
    writeAttribute("FontStyle", text.empty() ? std::string("$ID/") : text);
  }
  if (targetVersion >= kFontStyleVersion && textField && value(kField.appliedFont)) {
    // The attribute holds the id of a font family, which has to be resolved to a name through the
    // document. Without a document, a family or a name the attribute is left out.
    const VKBinaryDict *families = documentData ? documentData->fontFamilies : nullptr;
    const auto *family = families ? dynamic_cast<const VKFontFamily *>(families->objectForKey(
                                        static_cast<int32_t>(numberOf(value(kField.appliedFont)))))
                                  : nullptr;
    const std::string name =
        family ? VKEscapeIDMLString(family->record.Name.get(), kVKEscapeSet1) : std::string();
    if (!name.empty()) writeAttribute("AppliedFont", name);
  }
  if (textField) numberIf("FontSize", kField.fontSize);
  boolIf("SortChoices", kField.sortChoices, choices);
  // Joins the choices into one attribute with a blank between them, so Red and Green become "Red
  // Green". Each choice is escaped before it is joined, so the separator itself does not pass
  // through the escaping. Entries that are not strings are skipped, and a list that yields no text
  // gives no attribute.
  if (const VKAttributeValue *list = value(kField.choiceList);
      choices && list && list->type == kVKAttributeTypeObject) {
    const auto *texts = dynamic_cast<const VKArray *>(list->value.object);
    std::string joined;
    for (int64_t index = 0; texts && index < texts->count(); ++index) {
      auto *choice = dynamic_cast<VKString *>(texts->objectAtIndex(index));
      if (choice == nullptr) continue;
      if (!joined.empty()) joined += ' ';
      joined += VKEscapeIDMLString(choice, kVKEscapeSet9);
    }
    if (!joined.empty()) writeAttribute("ChoiceList", joined);
  }
  boolIf("RightToLeftField", kField.rightToLeft, textField);
  boolIf("MultipleSelection", kField.multipleSelection, kind == kListBox);
  boolIf("Multiline", kField.multiline, kind == kTextBox);
  boolIf("Password", kField.password, kind == kTextBox);
  // Depends on the value being present and not on its text: a value that is no string still gives
  // an empty Name.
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
  writeAttribute("HorizontalLayoutConstraints",
                 frameWriter.layoutConstraintsText(record.HorizontalLayoutConstraints));
  writeAttribute("VerticalLayoutConstraints",
                 frameWriter.layoutConstraintsText(record.VerticalLayoutConstraints));

  // These three decide whether the tint, weight and overprint that go with a colour are written,
  // so a tint without its colour does not reach the output.
  const bool fillSet = colorSet(kGraphic.fillColor);
  const bool strokeSet = colorSet(kGraphic.strokeColor);
  const bool gapSet = colorSet(kGraphic.gapColor);
  // Id of the swatch that stands for no colour; 0 without a document.
  const int32_t none = documentData ? documentData->noneSwatchID : 0;
  if (fillSet) {
    writeAttribute("FillColor", swatchWriter.colorReferenceName(colorOf(kGraphic.fillColor)));
    numberIf("FillTint", kGraphic.fillTint);
  }
  boolIf("OverprintFill", kField.overprintFill, true);
  // The plain corner radius and option are each written twice, here under the general name and
  // further down as the top left corner, from the same ids. A change to one of the pair should be
  // made to both.
  writeCornerRadiusAttribute("CornerRadius", attributes, kGraphic.cornerRadius,
                             kGraphic.cornerRadiusKey);
  // Needs a set stroke colour as well; a weight of -1 counts as not set, as it does for colours.
  if (strokeSet && value(kGraphic.strokeWeight) && numberOf(value(kGraphic.strokeWeight)) != -1) {
    numberIf("StrokeWeight", kGraphic.strokeWeight);
  }
  numberIf("MiterLimit", kGraphic.miterLimit);
  enumIf("EndCap", kGraphic.endCap, vkIDMLEnumTable::kEndCap);
  enumIf("EndJoin", kGraphic.endJoin, vkIDMLEnumTable::kEndJoin);
  // A stroke type is stored either as a pair of numbers or as a single one. The single form is
  // passed on with 0 as its second number, so both go through the same look-up.
  if (const VKAttributeValue *stroke = value(kGraphic.strokeType)) {
    const bool pair = stroke->type == kVKAttributeTypeIntPair;
    writeAttribute("StrokeType",
                   valueWriter.strokeStyleName(
                       pair ? stroke->value.pair[0] : static_cast<int32_t>(numberOf(stroke)),
                       pair ? stroke->value.pair[1] : 0));
  }
  if (const VKAttributeValue *dash = value(kField.dashes);
      dash && dash->type == kVKAttributeTypeObject) {
    if (const auto *dashes = dynamic_cast<const VKDashes *>(dash->value.object)) {
      writeEnumAttribute("StrokeCornerAdjustment", vkIDMLEnumTable::kStrokeCornerAdjustment,
                         dashes->record.extra);
      if (const VKData *lengths = dashes->record.lengths.get()) {
        // The number of lengths is limited by the bytes that are really there, so that a wrong
        // count cannot read past the data. For 32 bytes of data, which is four doubles, a stored
        // count of 2 gives 2, while a count of 6 or a negative one gives 4.
        int64_t count = lengths->length() / static_cast<int64_t>(sizeof(double));
        if (dashes->record.count >= 0 && dashes->record.count < count) count = dashes->record.count;
        writeNumberListAttribute("StrokeDashAndGap",
                                 reinterpret_cast<const double *>(lengths->bytes()),
                                 static_cast<int32_t>(count));
      }
    }
  }
  // Arrow head codes are normalized before the table look-up, which the other enum attributes of
  // this tag do not need.
  for (const auto &[name, id] : {std::pair{"LeftLineEnd", kGraphic.leftLineEnd},
                                 std::pair{"RightLineEnd", kGraphic.rightLineEnd}}) {
    if (const VKAttributeValue *end = value(id)) {
      writeEnumAttribute(name, vkIDMLEnumTable::kArrowHead,
                         VKNormalizeArrowHead(static_cast<int32_t>(numberOf(end))));
    }
  }
  if (strokeSet) {
    writeAttribute("StrokeColor", swatchWriter.colorReferenceName(colorOf(kGraphic.strokeColor)));
    numberIf("StrokeTint", kGraphic.strokeTint);
  }
  // Unlike the colours, these are written for a missing value too, as 0 or as the point 0, 0.
  for (const GradientRow &row : kGradientRows) {
    const VKAttributeValue *found = value(row.id);
    if (row.point) {
      writePointAttribute(row.name, found ? found->value.real : 0, found ? found->second.real : 0);
    } else {
      writeNumberAttribute(row.name, found ? numberOf(found) : 0);
    }
  }
  // Overprinting is written only for a colour that is set and is not the none swatch. The set test
  // must come first, because colorOf reads the value without checking it; the same holds for the
  // gap below.
  boolIf("OverprintStroke", kGraphic.overprintStroke,
         strokeSet && colorOf(kGraphic.strokeColor) != none);
  if (gapSet) {
    writeAttribute("GapColor", swatchWriter.colorReferenceName(colorOf(kGraphic.gapColor)));
    numberIf("GapTint", kGraphic.gapTint);
  }
  boolIf("OverprintGap", kGraphic.overprintGap, gapSet && colorOf(kGraphic.gapColor) != none);
  enumIf("StrokeAlignment", kGraphic.strokeAlignment, vkIDMLEnumTable::kStrokeAlignment);
  boolIf("Nonprinting", kGraphic.nonprinting, true);
  if (record.ItemLayer != 0) writeAttribute("ItemLayer", makeObjectRef(record.ItemLayer, "u"));
  // An item with an owner (ownerID above 0) gets no Locked attribute at all, whatever its flag
  // says.
  if (record.ownerID <= 0) writeBoolAttribute("Locked", (record.itemFlags & kLockedFlag) != 0);
  writeAttribute("LocalDisplaySetting", "Default");
  for (const GradientRow &row : kHiliteRows) {
    const VKAttributeValue *found = value(row.id);
    writeNumberAttribute(row.name, found ? numberOf(found) : 0);
  }
  writeAttribute("AppliedObjectStyle", appliedObjectStyleReference(record));
  writeCornerOptionAttribute("CornerOption", attributes, kGraphic.cornerOption,
                             kGraphic.cornerOptionKey);
  writeBoolAttribute("Visible", (record.itemFlags & kVisibleFlag) != 0);
  writeCornerOptionAttribute("TopLeftCornerOption", attributes, kGraphic.cornerOption,
                             kGraphic.cornerOptionKey);
  writeCornerOptionAttribute("TopRightCornerOption", attributes, kGraphic.topRightOption, 0);
  writeCornerOptionAttribute("BottomLeftCornerOption", attributes, kGraphic.bottomLeftOption, 0);
  writeCornerOptionAttribute("BottomRightCornerOption", attributes, kGraphic.bottomRightOption, 0);
  writeCornerRadiusAttribute("TopLeftCornerRadius", attributes, kGraphic.cornerRadius,
                             kGraphic.cornerRadiusKey);
  writeCornerRadiusAttribute("TopRightCornerRadius", attributes, kGraphic.topRightRadius, 0);
  writeCornerRadiusAttribute("BottomLeftCornerRadius", attributes, kGraphic.bottomLeftRadius, 0);
  writeCornerRadiusAttribute("BottomRightCornerRadius", attributes, kGraphic.bottomRightRadius, 0);
  // Takes the second transform of the setup when it is set, else the item's own, else the
  // identity. The test looks at the linear part, so a record left at zeros gives the identity and
  // not a matrix that would shrink the item to a point.
  VKMatrix transform = linearPartSet(record.setup.read().secondTransform)
                           ? record.setup.read().secondTransform
                       : linearPartSet(record.ItemTransform) ? record.ItemTransform
                                                             : VKMatrix{1, 0, 0, 1, 0, 0};
  writeTransformAttribute("ItemTransform", &transform);
  // The start tag is closed also for an item without attributes, so that
  // the spread stays well-formed.
  closeTag(false);
  return 0;
}

// Gives 0 without writing for a null item or a class code that has no element. Otherwise it writes
// one complete element at the depth it was called with and leaves that depth unchanged for the
// caller.
int32_t IDMLSpreadWriter::writeFormField(VKPageItem *item) {
  if (item == nullptr) return 0;
  const char *element = elementFor(item->record.classCode);
  if (element == nullptr) return 0;
  VKPageItemRec &record = item->record;
  // Kept because the writers called below work on the shared depth; each indentation and reset is
  // reckoned from this copy.
  const int32_t level = depth;
  const int32_t kind = record.classCode;
  indent(level);
  beginElement(element);
  writeFormFieldAttributes(item);

  // The bounding box: the item's bounds, else its visible bounds, else the
  // point its transform moves to. The readers keep the visible bounds in
  // the space of the bounds (most copy them from the bounds), so they are
  // not moved by the transform, and the path bounding box, made from the
  // bounds as well, would add nothing.
  //
  // A field without states, state items or children is written all the
  // same: a text field or list box read from a PDF widget has no appearance
  // items of its own, and leaving it out would lose the field with its
  // name, its choices and its behaviours.
  VKRect box = record.geometricBounds;
  // The fallbacks run in order, each only when the box is still empty, so an item with usable
  // bounds keeps them.
  if (VKRectIsEmpty(&box)) box = record.visibleBounds;
  if (VKRectIsEmpty(&box)) {
    // A rectangle without extent, with y before x: an offset of tx 30 and ty 50 gives 50, 30, 50,
    // 30.
    box = VKRect{record.ItemTransform.ty, record.ItemTransform.tx, record.ItemTransform.ty,
                 record.ItemTransform.tx};
  }
  indent(level + 1);
  beginProperties();
  indent(level + 2);
  writeRectElement("PathBoundingBox", box);
  indent(level + 1);
  endProperties();

  // Null when the item applies no object style; wrap and contour then have no style to inherit
  // from.
  const VKStyle *style = appliedObjectStyle(record);
  depth = level + 1;
  // The wrap and contour every page item is written with (its own when set,
  // else its picture's or its own object style's, else the document's
  // default contour), rather than a placed graphic's contour when the item
  // has none: a form field then wraps as the frame it was made from does,
  // and a contour its object style sets is not lost.
  frameWriter.writeTextWrapPreference(&record, inheritedTextWrap(record, style),
                                      inheritedContour(record, style));
  // Set again so that the timing does not depend on the depth the wrap writer leaves behind.
  depth = level + 1;
  writeFormFieldTiming(record);

  const VKArray *states = record.objectStates.get();
  // Entries that are not appearance states are passed over, and a missing list is the same as an
  // empty one.
  for (int64_t index = 0; states && index < states->count(); ++index) {
    const auto *state =
        dynamic_cast<const VKAppearanceHierarchyNodeData *>(states->objectAtIndex(index));
    if (state == nullptr) continue;
    const VKAppearanceHierarchyNodeDataRec &entry = state->record;
    indent(level + 1);
    beginElement("State");
    // The state's own id is joined to the item's reference with an "i" between them, so states of
    // two items with the same state id still get different references.
    writeAttribute("Self", makeObjectRef(record.Self, "u") + "i" + VKIDMLFormatHex(entry.Self));
    // The state shown is active whatever its own flag says.
    writeBoolAttribute("Active",
                       entry.Self == record.rare.read().currentState || entry.Active != 0);
    writeBoolAttribute("Enabled", entry.Enabled != 0);
    closeTag(false);
    indent(level + 2);
    beginProperties();
    indent(level + 3);
    // The property takes three forms: a button and the other fields use different enum tables for
    // the stored type, while a multi-state object writes the state's id as a plain number. A
    // behaviour that goes to a state writes its Statetype as a number as well.
    if (kind == kButton) {
      writeEnumProperty("Statetype", vkIDMLEnumTable::kButtonStateTypes, entry.Statetype);
    } else if (kind == kMultiStateObject) {
      writeLongProperty("Statetype", entry.Self);
    } else {
      writeEnumProperty("Statetype", vkIDMLEnumTable::kStateTypes, entry.Statetype);
    }
    indent(level + 2);
    endProperties();
    const auto *items = dynamic_cast<const VKArray *>(entry.member.get());
    for (int64_t itemIndex = 0; items && itemIndex < items->count(); ++itemIndex) {
      // Set inside the loop because the item written before may have changed it. The items sit one
      // level below the State element.
      depth = level + 2;
      writePageItem(static_cast<VKPageItem *>(items->objectAtIndex(itemIndex)));
    }
    indent(level + 1);
    endElement("State");
  }
  // The child items are written directly under the field only when the state list is missing or
  // empty; with states, the items come from the states instead. The test is on the length of the
  // list and not on how many states were written.
  if (!states || states->count() == 0) {
    const VKArray *children = record.childItems.get();
    for (int64_t index = 0; children && index < children->count(); ++index) {
      depth = level + 1;
      writePageItem(static_cast<VKPageItem *>(children->objectAtIndex(index)));
    }
  }
  // Behaviours follow the states and items and are the last content of the element.
  depth = level + 1;
  writeFormFieldBehaviors(record);
  depth = level;
  indent(level);
  endElement(element);
  return 0;
}

// Works in one of two ways. An item whose timing record has a dictionary writes that timing with
// its animation setting and is done. Otherwise a timing is built from the animation behaviours,
// which needs a behaviour list and a spread id that the document knows. When neither applies,
// nothing is written, not even the animation setting.
int32_t IDMLSpreadWriter::writeFormFieldTiming(const VKPageItemRec &record) {
  const int32_t level = depth;
  if (record.dynamicTarget.read().attributes) {
    writeAnimationSetting(record.rare.read().animationSetting.get());
    depth = level;
    writeTimingSetting(record.Self, &record.dynamicTarget.read());
    depth = level;
    return 0;
  }
  const VKArray *lists = record.rare.read().behaviorLists.get();
  if (record.spreadID == 0 || lists == nullptr || documentData == nullptr) return 0;
  // The id may name a spread or a master spread, so both dictionaries are asked, and either may be
  // missing.
  const bool onSpread =
      (documentData->spreads && documentData->spreads->objectForKey(record.spreadID)) ||
      (documentData->masterSpreads && documentData->masterSpreads->objectForKey(record.spreadID));
  if (!onSpread) return 0;
  for (int64_t index = 0; index < lists->count(); ++index) {
    const auto *list = dynamic_cast<const VKBehaviorList *>(lists->objectAtIndex(index));
    const auto *behaviors =
        list ? dynamic_cast<const VKArray *>(list->record.behaviors.get()) : nullptr;
    // Holds the first animation behaviour of this list. The inner loop stops as soon as it is
    // found, so a list leads to at most one timing, and later animation behaviours in the same
    // list do not add to it.
    const VKBehaviorListData *animation = nullptr;
    for (int64_t at = 0; behaviors && at < behaviors->count() && animation == nullptr; ++at) {
      const auto *behavior = dynamic_cast<const VKBehaviorListData *>(behaviors->objectAtIndex(at));
      // Either of the two kind fields is enough to mark an animation.
      if (behavior && (behavior->record.secondaryKind == kVKBehaviorAnimationSecondary ||
                       behavior->record.behaviorKind == kVKBehaviorAnimation)) {
        animation = behavior;
      }
    }
    if (animation == nullptr) continue;
    // One group that plays the behaviour once when the button is released.
    VKTimingTargetEntry target;
    // The target is the behaviour by its own id, not the button or the animated item.
    target.objectID = animation->record.Self;
    target.TargetRole = kVKBehaviorTimingCode;
    target.TargetAction = kVKBehaviorTimingCode;
    auto group = VKRef<VKTimingGroup>::adopt(new VKTimingGroup());
    // Must equal the number of entries in the data below, which is raw bytes without a count of
    // its own. One entry of sizeof target bytes goes with a count of 1.
    group->record.targetCount = 1;
    group->record.targets =
        VKRef<VKData>::adopt(new VKData(&target, static_cast<int64_t>(sizeof target)));
    group->record.Plays = 1;
    VKDynamicTargetRec timing;
    // This slot of the timing's values holds the trigger.
    timing.values[1] = kReleaseTrigger;
    timing.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // writeTimingSetting writes nothing for a timing without groups, so the group has to be in the
    // dictionary before the call.
    timing.attributes->setObjectForKey(group.get(), 0, 0, 0);
    // The animation setting comes before the timing, as in the branch for an item's own timing,
    // and the depth is set again between the two.
    depth = level;
    writeAnimationSetting(record.rare.read().animationSetting.get());
    depth = level;
    writeTimingSetting(record.Self, &timing);
  }
  depth = level;
  return 0;
}

// Walks the behaviours of every list in stored order and writes one element for each known kind.
// An element has the attributes common to all kinds around those of its own kind; the kinds that
// lead to a state or an anchor also get a Properties child.
int32_t IDMLSpreadWriter::writeFormFieldBehaviors(const VKPageItemRec &record) {
  const VKArray *lists = record.rare.read().behaviorLists.get();
  const int32_t level = depth;
  for (int64_t index = 0; lists && index < lists->count(); ++index) {
    const auto *list = dynamic_cast<const VKBehaviorList *>(lists->objectAtIndex(index));
    const auto *behaviors =
        list ? dynamic_cast<const VKArray *>(list->record.behaviors.get()) : nullptr;
    for (int64_t at = 0; behaviors && at < behaviors->count(); ++at) {
      const auto *behavior = dynamic_cast<const VKBehaviorListData *>(behaviors->objectAtIndex(at));
      if (behavior == nullptr) continue;
      const VKBehaviorListDataRec &entry = behavior->record;
      // Both names start out empty, so a kind that VKBehaviorNames does not fill in is recognized
      // below. That test comes before the element is begun, so skipping leaves no half-written
      // tag.
      const char *element = "";
      const char *displayName = "";
      VKBehaviorNames(entry.behaviorKind, &element, &displayName);
      if (*element == '\0' || *displayName == '\0') continue;
      // A missing item is written as "n", while a missing form field, in the helper after it, is
      // written as empty text. The two are not interchangeable.
      auto itemRef = [&](int32_t id) {
        return id != 0 ? makeObjectRef(id, "u") : std::string("n");
      };
      auto fieldRef = [&](int32_t id) { return id != 0 ? makeObjectRef(id, "u") : std::string(); };
      auto zoom = [&] {
        writeEnumAttribute("ZoomSetting", vkIDMLEnumTable::kGoToZoomOptions, entry.value);
      };
      auto escapedText = [&] { return VKEscapeIDMLString(entry.text.get(), kVKEscapeSet523); };
      indent(level);
      beginElement(element);
      writeAttribute("Self", makeObjectRef(entry.Self, "u"));
      // Filled in by the switch and read again after the common attributes, where the anchor's
      // Properties are written.
      const VKHyperlinkDestination *destination = nullptr;
      // Set by the kinds that need a Properties child; it decides whether the start tag is closed
      // as an empty element or left open for content.
      bool withState = false;
      switch (entry.behaviorKind) {
        case kVKBehaviorGotoURL:
        case kVKBehaviorSubmitForm:
          writeAttribute("URL", escapedText());
          break;
        case kVKBehaviorMovie:
          writeAttribute("MovieItem", itemRef(entry.itemID));
          writeIntAttribute("NavigationPointID", entry.navigationPointID);
          writeEnumAttribute("Operation", vkIDMLEnumTable::kMoviePlayOperations, entry.operation);
          break;
        // One field id serves both attributes, and showField decides which of them gets it. With
        // showField 1 the reference goes to FieldsToShow and FieldsToHide is empty; with 0 it is
        // the other way round.
        case kVKBehaviorShowHideFields:
          writeAttribute("FieldsToHide",
                         entry.showField != 0 ? std::string() : fieldRef(entry.fieldID));
          writeAttribute("FieldsToShow",
                         entry.showField != 0 ? fieldRef(entry.fieldID) : std::string());
          break;
        case kVKBehaviorOpenFile: {
          std::string path = escapedText();
          // An empty path becomes the bare "$ID/" prefix only when the text carries every bit of
          // the tag. A tag of 0x200 masked with 0x201 gives 0x200, which is not equal, so that
          // path stays empty.
          if (path.empty() && entry.text &&
              (entry.text->tag() & kBuiltInNameTag) == kBuiltInNameTag)
            path = "$ID/";
          writeAttribute("FilePath", path);
          break;
        }
        case kVKBehaviorAnimation:
          writeAttribute("AnimatedPageItem", itemRef(entry.itemID));
          writeEnumAttribute("Operation", vkIDMLEnumTable::kAnimationPlayOperations,
                             entry.operation);
          // The same goBack value serves here and as GoBackOnRollOff for the state behaviours; the
          // attribute name depends on the kind.
          writeBoolAttribute("AutoReverseOnRollOff", entry.goBack);
          break;
        // The three kinds write alike here; the number of the state follows later as the Statetype
        // property.
        case kVKBehaviorGotoState:
        case kVKBehaviorGotoNextState:
        case kVKBehaviorGotoPreviousState:
          writeAttribute("AssociatedMultiStateObject",
                         makeObjectRef(entry.multiStateObjectID, "u"));
          writeBoolAttribute("GoBackOnRollOff", entry.goBack);
          withState = true;
          break;
        case kVKBehaviorGotoPage:
          zoom();
          writeIntAttribute("PageNumber", entry.pageNumber);
          break;
        case kVKBehaviorGotoAnchor: {
          // The text holds a file path. A destination is looked up in this document only when
          // there is no such path; with one, the anchor keeps the "$ID/" name and its plain id.
          if (entry.destinationID != 0 && (!entry.text || entry.text->length() == 0)) {
            destination = navigationWriter.findHyperlinkDestinationByID(entry.destinationID);
          }
          const std::string name =
              destination ? VKEscapeIDMLString(destination->record.Name.get(), kVKEscapeSet9)
                          : std::string();
          writeAttribute("AnchorName", name.empty() ? std::string("$ID/") : name);
          zoom();
          writeAttribute("FilePath", escapedText());
          withState = true;
          break;
        }
        case kVKBehaviorViewZoom:
          writeEnumAttribute("ViewZoomStyle", vkIDMLEnumTable::kViewZoomStyle, entry.value);
          break;
        case kVKBehaviorSound:
          writeAttribute("SoundItem", itemRef(entry.itemID));
          writeEnumAttribute("Operation", vkIDMLEnumTable::kMoviePlayOperations, entry.operation);
          break;
        // These have nothing beyond the common attributes. They need their own cases, because the
        // default would add a zoom setting.
        case kVKBehaviorClearForm:
        case kVKBehaviorPrintForm:
          break;
        default:  // the page and view navigations
          zoom();
          break;
      }
      writeAttribute("Name", displayName);
      writeBoolAttribute("EnableBehavior", entry.enabled != 0);
      // The event belongs to the list and not to the behaviour, so the behaviours of one list
      // share it.
      writeEnumAttribute("BehaviorEvent", vkIDMLEnumTable::kBehaviorEvents,
                         VKNormalizeBehaviorEvent(list->record.event));
      if (!withState) {
        closeTag(true);
        continue;
      }
      closeTag(false);
      indent(level + 1);
      beginProperties();
      indent(level + 2);
      // The state kinds write their stored value as a number. An anchor is written as a reference
      // made of the destination's kind, a slash and its name when a named destination was found,
      // else as the bare destination id, which is 0 when none is stored. The name is escaped with
      // another set than in AnchorName, so that text cannot be reused here.
      if (entry.behaviorKind != kVKBehaviorGotoAnchor) {
        writeLongProperty("Statetype", entry.value);
      } else if (std::string name = destination ? VKEscapeIDMLString(destination->record.Name.get(),
                                                                     kVKEscapeSet17)
                                                : std::string();
                 !name.empty()) {
        writeObjectProperty(
            "AnchorItem",
            (std::string(VKIDMLDestinationKindName(destination->record)) + "/" + name).c_str());
      } else {
        writeLongProperty("AnchorItem", entry.destinationID);
      }
      indent(level + 1);
      endProperties();
      indent(level);
      endElement(element);
    }
  }
  depth = level;
  return 0;
}
