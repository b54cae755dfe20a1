/*
 * Writes one cell style or one table style as an IDML element: a start tag whose attributes come
 * from the style's dictionary, then, for a style that is not the root, child properties that carry
 * its inheritance. Constant row tables pair an attribute name with an id and a value kind, and
 * writeRows turns them into output. Names and references to other styles need a lookup in a style
 * group, so the code resolves them by hand and falls back on fixed text. Attributes must go out
 * between beginElement and closeTag.
 */
#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

// Cell and table styles: their names, inheritance and every formatting
// attribute of their dictionaries, in the order of the element's schema.

namespace {

using namespace idmlStyleRows;

// Graphic and text cell insets and clipping; the text-cell values repeat
// the general insets and clipping.
constexpr AttributeRow kCellInsetRows[] = {
    {"GraphicLeftInset", 66672, Kind::number, 0},
    {"GraphicTopInset", 66673, Kind::number, 0},
    {"GraphicRightInset", 66674, Kind::number, 0},
    {"GraphicBottomInset", 66675, Kind::number, 0},
    {"ClipContentToGraphicCell", 66680, Kind::boolean, 0},
    {"TextTopInset", 46636, Kind::number, 0},
    {"TextLeftInset", 46635, Kind::number, 0},
    {"TextBottomInset", 46638, Kind::number, 0},
    {"TextRightInset", 46637, Kind::number, 0},
    {"ClipContentToTextCell", 46814, Kind::boolean, 0},
};

// The inset ids 46635 to 46638 and the clipping id 46814 also stand in kCellInsetRows, so one
// stored value can go out under two names: 46636 is TopInset here and TextTopInset there. Change
// such an id in both tables. The edge ids follow no common order: weights run left, right, top,
// bottom (46661 to 46664), but colors run left, top, right, bottom (46665 to 46668), so an id
// can't be worked out from its neighbour.
constexpr AttributeRow kCellRows[] = {
    {"TopInset", 46636, Kind::number, 0},
    {"LeftInset", 46635, Kind::number, 0},
    {"BottomInset", 46638, Kind::number, 0},
    {"RightInset", 46637, Kind::number, 0},
    {"FillColor", 46653, Kind::color, 0},
    {"FillTint", 46654, Kind::number, 0},
    {"OverprintFill", 46649, Kind::boolean, 0},
    {"TopLeftDiagonalLine", 46805, Kind::boolean, 0},
    {"TopRightDiagonalLine", 46806, Kind::boolean, 0},
    {"DiagonalLineInFront", 46807, Kind::boolean, 0},
    {"DiagonalLineStrokeWeight", 46808, Kind::number, 0},
    {"DiagonalLineStrokeType", 46809, Kind::stroke, 0},
    {"DiagonalLineStrokeColor", 46810, Kind::color, 0},
    {"DiagonalLineStrokeTint", 46811, Kind::number, 0},
    {"DiagonalLineStrokeOverprint", 46812, Kind::boolean, 0},
    {"DiagonalLineStrokeGapColor", 66596, Kind::color, 0},
    {"DiagonalLineStrokeGapTint", 66579, Kind::number, 0},
    {"DiagonalLineStrokeGapOverprint", 66613, Kind::boolean, 0},
    {"ClipContentToCell", 46814, Kind::boolean, 0},
    {"FirstBaselineOffset", 46710, Kind::enumeration, vkIDMLEnumTable::kFirstBaseline},
    {"VerticalJustification", 46711, Kind::enumeration, vkIDMLEnumTable::kVerticalJustification},
    {"ParagraphSpacingLimit", 46712, Kind::number, 0},
    {"MinimumFirstBaselineOffset", 46802, Kind::number, 0},
    {"RotationAngle", 46709, Kind::number, 0},
    // Edge strokes: Left, Top, Right, Bottom.
    {"LeftEdgeStrokeWeight", 46661, Kind::number, 0},
    {"LeftEdgeStrokeType", 46669, Kind::stroke, 0},
    {"LeftEdgeStrokeColor", 46665, Kind::color, 0},
    {"LeftEdgeStrokeTint", 46760, Kind::number, 0},
    {"LeftEdgeStrokeOverprint", 46778, Kind::boolean, 0},
    {"LeftEdgeStrokeGapColor", 66592, Kind::color, 0},
    {"LeftEdgeStrokeGapTint", 66575, Kind::number, 0},
    {"LeftEdgeStrokeGapOverprint", 66609, Kind::boolean, 0},
    {"TopEdgeStrokeWeight", 46663, Kind::number, 0},
    {"TopEdgeStrokeType", 46671, Kind::stroke, 0},
    {"TopEdgeStrokeColor", 46666, Kind::color, 0},
    {"TopEdgeStrokeTint", 46762, Kind::number, 0},
    {"TopEdgeStrokeOverprint", 46780, Kind::boolean, 0},
    {"TopEdgeStrokeGapColor", 66594, Kind::color, 0},
    {"TopEdgeStrokeGapTint", 66577, Kind::number, 0},
    {"TopEdgeStrokeGapOverprint", 66611, Kind::boolean, 0},
    {"RightEdgeStrokeWeight", 46662, Kind::number, 0},
    {"RightEdgeStrokeType", 46670, Kind::stroke, 0},
    {"RightEdgeStrokeColor", 46667, Kind::color, 0},
    {"RightEdgeStrokeTint", 46761, Kind::number, 0},
    {"RightEdgeStrokeOverprint", 46779, Kind::boolean, 0},
    {"RightEdgeStrokeGapColor", 66593, Kind::color, 0},
    {"RightEdgeStrokeGapTint", 66576, Kind::number, 0},
    {"RightEdgeStrokeGapOverprint", 66610, Kind::boolean, 0},
    {"BottomEdgeStrokeWeight", 46664, Kind::number, 0},
    {"BottomEdgeStrokeType", 46672, Kind::stroke, 0},
    {"BottomEdgeStrokeColor", 46668, Kind::color, 0},
    {"BottomEdgeStrokeTint", 46763, Kind::number, 0},
    {"BottomEdgeStrokeOverprint", 46781, Kind::boolean, 0},
    {"BottomEdgeStrokeGapColor", 66595, Kind::color, 0},
    {"BottomEdgeStrokeGapTint", 66578, Kind::number, 0},
    {"BottomEdgeStrokeGapOverprint", 66612, Kind::boolean, 0},
};

// Groups that look alike differ in row order. Borders put weight, type, color; alternating strokes
// put count, color, weight, type. StartRow strokes have the gap overprint before the gap color,
// the EndRow strokes have it last. StartRowFillColor comes before its count, while the other three
// fills begin with the count. The stroke type of the end columns goes out as EndColumnLineStyle.
// Making one group by copying another would therefore change order or names.
constexpr AttributeRow kTableRows[] = {
    {"StrokeOrder", 66574, Kind::enumeration, vkIDMLEnumTable::kStrokeOrderTypes},
    // Border strokes: Top, Left, Bottom, Right.
    {"TopBorderStrokeWeight", 46681, Kind::number, 0},
    {"TopBorderStrokeType", 46683, Kind::stroke, 0},
    {"TopBorderStrokeColor", 46682, Kind::color, 0},
    {"TopBorderStrokeTint", 46766, Kind::number, 0},
    {"TopBorderStrokeOverprint", 46784, Kind::boolean, 0},
    {"TopBorderStrokeGapColor", 66603, Kind::color, 0},
    {"TopBorderStrokeGapTint", 66586, Kind::number, 0},
    {"TopBorderStrokeGapOverprint", 66620, Kind::boolean, 0},
    {"LeftBorderStrokeWeight", 46675, Kind::number, 0},
    {"LeftBorderStrokeType", 46677, Kind::stroke, 0},
    {"LeftBorderStrokeColor", 46676, Kind::color, 0},
    {"LeftBorderStrokeTint", 46764, Kind::number, 0},
    {"LeftBorderStrokeOverprint", 46782, Kind::boolean, 0},
    {"LeftBorderStrokeGapColor", 66601, Kind::color, 0},
    {"LeftBorderStrokeGapTint", 66584, Kind::number, 0},
    {"LeftBorderStrokeGapOverprint", 66618, Kind::boolean, 0},
    {"BottomBorderStrokeWeight", 46684, Kind::number, 0},
    {"BottomBorderStrokeType", 46686, Kind::stroke, 0},
    {"BottomBorderStrokeColor", 46685, Kind::color, 0},
    {"BottomBorderStrokeTint", 46767, Kind::number, 0},
    {"BottomBorderStrokeOverprint", 46785, Kind::boolean, 0},
    {"BottomBorderStrokeGapColor", 66604, Kind::color, 0},
    {"BottomBorderStrokeGapTint", 66587, Kind::number, 0},
    {"BottomBorderStrokeGapOverprint", 66621, Kind::boolean, 0},
    {"RightBorderStrokeWeight", 46678, Kind::number, 0},
    {"RightBorderStrokeType", 46680, Kind::stroke, 0},
    {"RightBorderStrokeColor", 46679, Kind::color, 0},
    {"RightBorderStrokeTint", 46765, Kind::number, 0},
    {"RightBorderStrokeOverprint", 46783, Kind::boolean, 0},
    {"RightBorderStrokeGapColor", 66602, Kind::color, 0},
    {"RightBorderStrokeGapTint", 66585, Kind::number, 0},
    {"RightBorderStrokeGapOverprint", 66619, Kind::boolean, 0},
    {"SpaceBefore", 46690, Kind::number, 0},
    {"SpaceAfter", 46691, Kind::number, 0},
    {"SkipFirstAlternatingStrokeRows", 46818, Kind::integer, 0},
    {"SkipLastAlternatingStrokeRows", 46819, Kind::integer, 0},
    {"StartRowStrokeCount", 46726, Kind::integer, 0},
    {"StartRowStrokeColor", 46724, Kind::color, 0},
    {"StartRowStrokeWeight", 46736, Kind::number, 0},
    {"StartRowStrokeType", 46728, Kind::stroke, 0},
    {"StartRowStrokeTint", 46772, Kind::number, 0},
    {"StartRowStrokeGapOverprint", 66622, Kind::boolean, 0},
    {"StartRowStrokeGapColor", 66605, Kind::color, 0},
    {"StartRowStrokeGapTint", 66588, Kind::number, 0},
    {"StartRowStrokeOverprint", 46790, Kind::boolean, 0},
    {"EndRowStrokeCount", 46727, Kind::integer, 0},
    {"EndRowStrokeColor", 46725, Kind::color, 0},
    {"EndRowStrokeWeight", 46737, Kind::number, 0},
    {"EndRowStrokeType", 46729, Kind::stroke, 0},
    {"EndRowStrokeTint", 46773, Kind::number, 0},
    {"EndRowStrokeOverprint", 46791, Kind::boolean, 0},
    {"EndRowStrokeGapColor", 66606, Kind::color, 0},
    {"EndRowStrokeGapTint", 66589, Kind::number, 0},
    {"EndRowStrokeGapOverprint", 66623, Kind::boolean, 0},
    {"SkipFirstAlternatingStrokeColumns", 46820, Kind::integer, 0},
    {"SkipLastAlternatingStrokeColumns", 46821, Kind::integer, 0},
    {"StartColumnStrokeCount", 46732, Kind::integer, 0},
    {"StartColumnStrokeColor", 46730, Kind::color, 0},
    {"StartColumnStrokeWeight", 46738, Kind::number, 0},
    {"StartColumnStrokeType", 46734, Kind::stroke, 0},
    {"StartColumnStrokeTint", 46774, Kind::number, 0},
    {"StartColumnStrokeOverprint", 46792, Kind::boolean, 0},
    {"StartColumnStrokeGapColor", 66607, Kind::color, 0},
    {"StartColumnStrokeGapTint", 66590, Kind::number, 0},
    {"StartColumnStrokeGapOverprint", 66624, Kind::boolean, 0},
    {"EndColumnStrokeCount", 46733, Kind::integer, 0},
    {"EndColumnStrokeColor", 46731, Kind::color, 0},
    {"EndColumnStrokeWeight", 46739, Kind::number, 0},
    {"EndColumnLineStyle", 46735, Kind::stroke, 0},
    {"EndColumnStrokeTint", 46775, Kind::number, 0},
    {"EndColumnStrokeOverprint", 46793, Kind::boolean, 0},
    {"EndColumnStrokeGapColor", 66608, Kind::color, 0},
    {"EndColumnStrokeGapTint", 66591, Kind::number, 0},
    {"EndColumnStrokeGapOverprint", 66625, Kind::boolean, 0},
    {"ColumnFillsPriority", 46723, Kind::boolean, 0},
    {"SkipFirstAlternatingFillRows", 46741, Kind::integer, 0},
    {"SkipLastAlternatingFillRows", 46742, Kind::integer, 0},
    {"StartRowFillColor", 46715, Kind::color, 0},
    {"StartRowFillCount", 46717, Kind::integer, 0},
    {"StartRowFillTint", 46768, Kind::number, 0},
    {"StartRowFillOverprint", 46786, Kind::boolean, 0},
    {"EndRowFillCount", 46718, Kind::integer, 0},
    {"EndRowFillColor", 46716, Kind::color, 0},
    {"EndRowFillTint", 46769, Kind::number, 0},
    {"EndRowFillOverprint", 46787, Kind::boolean, 0},
    {"SkipFirstAlternatingFillColumns", 46743, Kind::integer, 0},
    {"SkipLastAlternatingFillColumns", 46744, Kind::integer, 0},
    {"StartColumnFillCount", 46721, Kind::integer, 0},
    {"StartColumnFillColor", 46719, Kind::color, 0},
    {"StartColumnFillTint", 46770, Kind::number, 0},
    {"StartColumnFillOverprint", 46788, Kind::boolean, 0},
    {"EndColumnFillCount", 46722, Kind::integer, 0},
    {"EndColumnFillColor", 46720, Kind::color, 0},
    {"EndColumnFillTint", 46771, Kind::number, 0},
    {"EndColumnFillOverprint", 46789, Kind::boolean, 0},
    {"HeaderRegionSameAsBodyRegion", 66647, Kind::boolean, 0},
    {"FooterRegionSameAsBodyRegion", 66648, Kind::boolean, 0},
    {"LeftColumnRegionSameAsBodyRegion", 66649, Kind::boolean, 0},
    {"RightColumnRegionSameAsBodyRegion", 66650, Kind::boolean, 0},
};

// Region cell styles, the body region last.
constexpr AttributeRow kRegionRows[] = {
    {"HeaderRegionCellStyle", 66640, Kind::integer, 0},
    {"FooterRegionCellStyle", 66641, Kind::integer, 0},
    {"LeftColumnRegionCellStyle", 66643, Kind::integer, 0},
    {"RightColumnRegionCellStyle", 66644, Kind::integer, 0},
    {"BodyRegionCellStyle", 66642, Kind::integer, 0},
};

// Stands apart from kCellRows because the stored number is a paragraph style id that must first
// become a style reference. writeCellStyle takes only the id and the name from this row.
constexpr AttributeRow kAppliedParagraphStyleRow = {"AppliedParagraphStyle", 66659, Kind::integer,
                                                    0};

// A region cell style: a stored name, else the cell style of the id, else
// "[None]" for the body region and the null reference for the others.
void writeRegionCellStyle(IDMLStyleWriter *writer, const VKBinaryDict *attributes,
                          const AttributeRow &row, bool body) {
  // A missing attribute writes nothing at all. That differs from an attribute that is present but
  // leads to no style, which still gets a fallback further down.
  const VKAttributeValue *value = writer->valueWriter.attributeForID(attributes, row.id);
  if (value == nullptr) return;
  // A string value without an object does not return here; it goes on as id 0 and ends in a
  // fallback.
  if (value->type == kVKAttributeTypeString && value->value.object != nullptr) {
    // The stored name is written without a check that the document has such a cell style. The cast
    // relies on the type test just above. Note that the escape set is not the one used for names
    // found by id.
    writer->writeAttribute(
        row.name, "CellStyle/" + VKEscapeIDMLName(static_cast<VKString *>(value->value.object),
                                                  kVKEscapeSet1));
    return;
  }
  // Without document data there is no group to search, and the region takes its fallback as if the
  // id were unknown.
  const VKObject *cells = writer->documentData ? writer->documentData->cellStyleGroup : nullptr;
  // integerValue is asked only about values that are not strings. A string that gets this far
  // holds no object, so it counts as id 0, the same as no style.
  const int32_t id = value->type == kVKAttributeTypeString ? 0 : integerValue(value);
  std::string name;
  // When the id is 0, the group is missing or the lookup finds nothing, the name stays empty, so
  // the single test below covers all three cases.
  if (id != 0 && cells != nullptr)
    name = writer->valueWriter.styleReferenceName(VKFamilyStyles(cells), id, kVKEscapeSet17);
  if (!name.empty()) {
    writer->writeAttribute(row.name, "CellStyle/" + name);
  } else if (body) {
    writer->writeAttribute(row.name, "CellStyle/$ID/[None]");
  } else {
    writer->writeAttribute(row.name, "n");
  }
}

// The graphic and text cell attributes that styles carry from 11.0.
void writeCellInsets(IDMLStyleWriter *writer, const VKBinaryDict *attributes) {
  // A cell style for an older target still gets its general insets and clipping, since kCellRows
  // is written without a version test. A table style then has no inset attributes, because
  // kTableRows holds none.
  if (writer->targetVersion >= vkInDesignVersion::kVersion11)
    writeRows(writer, attributes, kCellInsetRows);
}

}  // namespace

// Completes the start tag first, then either ends the element at once for the root style or adds
// the based-on properties and an end tag. The order of the write calls is the order of the
// attributes in the output. The result is 0 on each path, also when nothing was written, so a
// caller can't tell these cases apart by it.
int32_t IDMLStyleWriter::writeCellStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->cellStyleGroup : nullptr;
  // Leaving before the first output avoids a half-written element. A group found here also proves
  // that documentData is not null, which the paragraph style lookup below relies on without a test
  // of its own.
  if (group == nullptr || style == nullptr) return 0;
  const VKBinaryDict *styles = VKFamilyStyles(group);
  // Borrowed pointer: the style's record keeps ownership, so the style must outlive this call.
  const VKBinaryDict *attributes = style->record.attributes.get();
  const int32_t id = style->record.Self;
  const bool noStyle = style->record.isRoot != 0;
  // The depth is kept in a local and put back before the properties are written, so the start and
  // end tags get the same indentation whatever the calls in between do to it.
  const int32_t level = depth;
  // Self uses the same escape set as the id lookup in writeRegionCellStyle. The two must stay
  // equal, or a region's reference would no longer match the Self of the style it points to.
  std::string self = valueWriter.styleReferenceName(styles, id, kVKEscapeSet17);
  // Id 0 means no style even if the lookup returned a name, so the built-in name replaces the
  // result. An id whose lookup comes back empty ends the same way, which keeps Self from being a
  // bare prefix: both cases give "CellStyle/$ID/[None]".
  if (id == 0 || self.empty()) self = "$ID/[None]";
  // A second lookup is needed because Name takes the text without the escape set applied to Self.
  std::string name = valueWriter.styleReferenceName(styles, id, 0);
  if (id == 0 || name.empty()) name = "$ID/[None]";
  indent(level);
  beginElement("CellStyle");
  writeAttribute("Self", "CellStyle/" + self);
  writeCellInsets(this, attributes);

  // An empty string stands for "no paragraph style found" through the steps that follow.
  std::string paragraph;
  if (const VKAttributeValue *value =
          valueWriter.attributeForID(attributes, kAppliedParagraphStyleRow.id)) {
    const int32_t paragraphID = integerValue(value);
    // Id 0 and a document without paragraph styles both skip the lookup and leave the string
    // empty.
    if (paragraphID != 0 && documentData->paragraphStyleGroup != nullptr) {
      paragraph = valueWriter.styleReferenceName(VKFamilyStyles(documentData->paragraphStyleGroup),
                                                 paragraphID, kVKEscapeSet17);
    }
  }
  if (paragraph.empty()) paragraph = "$ID/[No paragraph style]";
  // Goes out for each cell style, also when the dictionary lacks the attribute; the reference is
  // then "ParagraphStyle/$ID/[No paragraph style]".
  writeAttribute(kAppliedParagraphStyleRow.name, "ParagraphStyle/" + paragraph);
  writeRows(this, attributes, kCellRows);
  if (!noStyle) writeAttribute("KeyboardShortcut", keyboardShortcut(style));
  writeNameAttribute("Name", name.c_str());
  if (noStyle) {
    // The root style has no parent to name, so its element ends here without children or a
    // separate end tag.
    closeTag(true);
    return 0;
  }
  closeTag(false);
  depth = level;
  // These are child elements, so they can only follow the closed start tag. The last argument
  // carries the root cell style's name without its "$ID/" prefix.
  writeBasedOnProperties(this, group, style, "CellStyle", "[None]");
  indent(level);
  endElement("CellStyle");
  return 0;
}

// Runs like writeCellStyle but names the style differently: the isRoot flag, not id 0, selects the
// built-in "no style" name, and the group's normal style gets a fixed name of its own. It also
// returns 0 on each path.
int32_t IDMLStyleWriter::writeTableStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->tableStyleGroup : nullptr;
  if (group == nullptr || style == nullptr) return 0;
  const VKBinaryDict *styles = VKFamilyStyles(group);
  const VKBinaryDict *attributes = style->record.attributes.get();
  const int32_t id = style->record.Self;
  const bool noStyle = style->record.isRoot != 0;
  const int32_t level = depth;
  // The document's basic table style keeps its built-in name; any other
  // style is named by its own reference name, also without a dictionary,
  // so that several such styles keep apart.
  const bool basicTable = !noStyle && id == VKStyleFamily(group)->record.normalStyleID;
  std::string self =
      basicTable ? "$ID/[Basic Table]" : valueWriter.styleReferenceName(styles, id, kVKEscapeSet17);
  // Name has its own escape set, so it can't be copied from Self. Only the basic table style has
  // the same text in both.
  std::string name =
      basicTable ? "$ID/[Basic Table]" : valueWriter.styleReferenceName(styles, id, kVKEscapeSet67);
  // The root style loses whatever name the lookup gave. For other styles the test looks at Self
  // alone, and both strings are replaced together so that they keep naming the same style. The
  // basic table style can't end up here, as it is not the root and its text is not empty.
  if (noStyle || self.empty()) self = name = "$ID/[No table style]";
  indent(level);
  beginElement("TableStyle");
  writeAttribute("Self", "TableStyle/" + self);
  writeCellInsets(this, attributes);
  // A fixed value that does not depend on the style's own shortcut, which goes out further down as
  // KeyboardShortcut.
  if (!noStyle && targetVersion >= vkInDesignVersion::kVersion15)
    writeAttribute("ExtendedKeyboardShortcut", "0 0 0");
  writeNameAttribute("Name", name.c_str());
  writeRows(this, attributes, kTableRows);
  // The loop variable has to be a reference: the body region is recognised by its address, and a
  // copy would not match it.
  for (const AttributeRow &row : kRegionRows) {
    // Index 4 is the last of the five region rows. Adding or moving a row means adjusting this
    // index, otherwise the "[None]" fallback goes to the wrong region.
    writeRegionCellStyle(this, attributes, row, &row == &kRegionRows[4]);
  }
  if (!noStyle) writeAttribute("KeyboardShortcut", keyboardShortcut(style));
  if (noStyle) {
    closeTag(true);
    return 0;
  }
  closeTag(false);
  depth = level;
  // The root name passed here has to fit the one given to the root table style above, "$ID/[No
  // table style]".
  writeBasedOnProperties(this, group, style, "TableStyle", "[No table style]");
  indent(level);
  endElement("TableStyle");
  return 0;
}
