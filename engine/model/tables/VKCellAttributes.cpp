/*
 * Moves cell attributes between attribute dictionaries and the flat VKCellAttributes record, and
 * measures cells with their insets and strokes. Reading goes by numeric id through three tables,
 * for fills, strokes and single fields; writing goes by name, in the order of the IDML schema.
 * Reading stores only what a dictionary contains, so a record is first given its defaults and then
 * overlaid, with later reads winning over earlier ones. Applying a style is a series of such reads
 * along its chain of parent styles.
 */
#include "engine/model/tables/VKCellAttributes.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKAttributeConversion.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKTable.h"

namespace {

constexpr double kDefaultInset = 4.0;
constexpr double kFullPercent = 100.0;
// Marks a tint that was not given. Reading turns it into 100, but a fill's default tint keeps it
// as it is.
constexpr double kUnsetTint = -1;

// How an attribute's value reaches its field.
enum class Width {
  integer,         // the 32-bit value into an int32 field
  shortInteger,    // the 16-bit value into an int16 field
  shortToInteger,  // the 16-bit value, sign-extended, into an int32 field
  real,
  word,      // the 64-bit value word
  tint,      // a double whose -1 is stored as 100
  switch16,  // an int16 field: 1 when the 16-bit value is not 0
  clipBit,   // one bit of the clip flags
  cellType,  // 1 when the value is the text cell type
  boolean,   // a uint8 field: 1 when the boolean is true
};

using FieldOf = void *(*)(VKCellAttributes &);

// Ties one attribute id to one field of the record. The bit is used only by clipBit rows, where
// two ids share the clipFlags byte.
struct FieldRow {
  int32_t id;
  Width width;
  FieldOf field;
  uint8_t bit = 0;
};

// The lambda captures nothing, so it converts to a plain FieldOf pointer. The void pointer drops
// the member's type, so the compiler cannot check a row's width against its field.
#define FIELD(member) [](VKCellAttributes &record) -> void * { return &record.member; }

// Each width must match the declared type of its member, because storeField writes through a cast
// pointer: integer on an int16 field would overwrite the bytes after it. Neighbouring rows can
// differ, as StartRowFillCount takes a shortInteger and EndRowFillCount a shortToInteger. The
// first row with an id is the one used, and ids found in the fill or stroke tables do not get this
// far.
const FieldRow kFieldRows[] = {
    {46641, Width::cellType, FIELD(cellTypeIsText)},
    {46640, Width::integer, FIELD(cellTypeValue)},
    {46604, Width::real, FIELD(readerDoubles[0])},
    {46605, Width::real, FIELD(readerDoubles[1])},
    {46636, Width::real, FIELD(TopInset)},
    {46635, Width::real, FIELD(LeftInset)},
    {46638, Width::real, FIELD(BottomInset)},
    {46637, Width::real, FIELD(RightInset)},
    {66673, Width::real, FIELD(GraphicTopInset)},
    {66672, Width::real, FIELD(GraphicLeftInset)},
    {66675, Width::real, FIELD(GraphicBottomInset)},
    {66674, Width::real, FIELD(GraphicRightInset)},
    {46814, Width::clipBit, FIELD(clipFlags), kVKClipContentToCell},
    {66680, Width::clipBit, FIELD(clipFlags), kVKClipContentToGraphicCell},
    {46723, Width::integer, FIELD(ColumnFillsPriority)},
    {kAttributeCellOverprintFill, Width::boolean, FIELD(OverprintFill)},
    {46741, Width::integer, FIELD(SkipFirstAlternatingFillRows)},
    {46742, Width::integer, FIELD(SkipLastAlternatingFillRows)},
    {46717, Width::shortInteger, FIELD(StartRowFillCount)},
    {46718, Width::shortToInteger, FIELD(EndRowFillCount)},
    {46743, Width::integer, FIELD(SkipFirstAlternatingFillColumns)},
    {46744, Width::integer, FIELD(SkipLastAlternatingFillColumns)},
    {46721, Width::shortInteger, FIELD(StartColumnFillCount)},
    {46722, Width::shortInteger, FIELD(EndColumnFillCount)},
    {46797, Width::word, FIELD(fillReaderWord)},
    {46818, Width::integer, FIELD(SkipFirstAlternatingStrokeRows)},
    {46819, Width::integer, FIELD(SkipLastAlternatingStrokeRows)},
    {46726, Width::shortInteger, FIELD(StartRowStrokeCount)},
    {46727, Width::shortInteger, FIELD(EndRowStrokeCount)},
    {46820, Width::integer, FIELD(SkipFirstAlternatingStrokeColumns)},
    {46821, Width::integer, FIELD(SkipLastAlternatingStrokeColumns)},
    {46732, Width::shortInteger, FIELD(StartColumnStrokeCount)},
    {46733, Width::shortInteger, FIELD(EndColumnStrokeCount)},
    {66574, Width::integer, FIELD(StrokeOrder)},
    {46841, Width::integer, FIELD(LeftEdgeStrokePriority)},
    {46842, Width::integer, FIELD(RightEdgeStrokePriority)},
    {46843, Width::integer, FIELD(TopEdgeStrokePriority)},
    {46844, Width::integer, FIELD(BottomEdgeStrokePriority)},
    {46798, Width::word, FIELD(strokeReaderWord)},
    {46805, Width::shortInteger, FIELD(TopLeftDiagonalLine)},
    {46806, Width::shortInteger, FIELD(TopRightDiagonalLine)},
    {46807, Width::shortInteger, FIELD(DiagonalLineInFront)},
    {46808, Width::real, FIELD(DiagonalLineStrokeWeight)},
    {46809, Width::integer, FIELD(DiagonalLineStrokeType)},
    {46810, Width::integer, FIELD(DiagonalLineStrokeColor)},
    {46811, Width::tint, FIELD(DiagonalLineStrokeTint)},
    {66642, Width::integer, FIELD(BodyRegionCellStyle)},
    {66643, Width::integer, FIELD(LeftColumnRegionCellStyle)},
    {66644, Width::integer, FIELD(RightColumnRegionCellStyle)},
    {66649, Width::shortInteger, FIELD(LeftColumnRegionSameAsBodyRegion)},
    {66650, Width::shortInteger, FIELD(RightColumnRegionSameAsBodyRegion)},
    {66640, Width::integer, FIELD(HeaderRegionCellStyle)},
    {66647, Width::shortInteger, FIELD(HeaderRegionSameAsBodyRegion)},
    {66641, Width::integer, FIELD(FooterRegionCellStyle)},
    {66648, Width::shortInteger, FIELD(FooterRegionSameAsBodyRegion)},
    {66567, Width::switch16, FIELD(StartRow)},
    {66568, Width::integer, FIELD(BreakHeaders)},
    {66569, Width::integer, FIELD(BreakFooters)},
    {66570, Width::switch16, FIELD(SkipFirstHeader)},
    {66571, Width::switch16, FIELD(SkipLastFooter)},
    {46690, Width::real, FIELD(SpaceBefore)},
    {46691, Width::real, FIELD(SpaceAfter)},
    {46702, Width::real, FIELD(MinimumHeight)},
    {46703, Width::real, FIELD(MaximumHeight)},
    {46709, Width::real, FIELD(RotationAngle)},
    {46710, Width::integer, FIELD(FirstBaselineOffset)},
    {46802, Width::real, FIELD(MinimumFirstBaselineOffset)},
    {46711, Width::integer, FIELD(VerticalJustification)},
    {46712, Width::real, FIELD(ParagraphSpacingLimit)},
    {46751, Width::integer, FIELD(AutoGrow)},
    {46753, Width::integer, FIELD(KeepWithNextRow)},
    {66659, Width::integer, FIELD(AppliedParagraphStyle)},
};

using FillOf = VKCellFill &(*)(VKCellAttributes &);
using StrokeOf = VKCellStroke &(*)(VKCellAttributes &);

// The result type is deduced from the member, so unlike FIELD a fill block in a stroke row, or the
// reverse, does not compile.
#define BLOCK(member) \
  [](VKCellAttributes & record) -> auto & { return record.member; }

// The two attribute ids that feed one fill block. The block's percent and readerValues have no id
// here and keep what the record already held.
struct FillRow {
  int32_t colorID;
  int32_t tintID;
  FillOf block;
};

const FillRow kFillRows[] = {
    {46653, 46654, BLOCK(fill)},          {46715, 46768, BLOCK(startRowFill)},
    {46716, 46769, BLOCK(endRowFill)},    {46719, 46770, BLOCK(startColumnFill)},
    {46720, 46771, BLOCK(endColumnFill)},
};

// The four attribute ids that feed one stroke block. Overprint and the gap members are not read
// through these rows, so they keep the values from initStroke or from whoever filled the record.
struct StrokeRow {
  int32_t colorID;
  int32_t tintID;
  int32_t weightID;
  int32_t typeID;
  StrokeOf block;
};

// VKInitCellAttribs walks this table too, so a row added here gets both its defaults and its
// reading. A stroke block left out would get neither.
const StrokeRow kStrokeRows[] = {
    {46645, 46776, 46644, 46687, BLOCK(defaultRowStroke)},
    {46648, 46777, 46647, 46688, BLOCK(defaultColumnStroke)},
    {46666, 46762, 46663, 46671, BLOCK(topEdgeStroke)},
    {46665, 46760, 46661, 46669, BLOCK(leftEdgeStroke)},
    {46668, 46763, 46664, 46672, BLOCK(bottomEdgeStroke)},
    {46667, 46761, 46662, 46670, BLOCK(rightEdgeStroke)},
    {46724, 46772, 46736, 46728, BLOCK(startRowStroke)},
    {46725, 46773, 46737, 46729, BLOCK(endRowStroke)},
    {46730, 46774, 46738, 46734, BLOCK(startColumnStroke)},
    {46731, 46775, 46739, 46735, BLOCK(endColumnStroke)},
    {46830, 46833, 46831, 46832, BLOCK(innerColumnStroke)},
    {46825, 46828, 46826, 46827, BLOCK(innerRowStroke)},
    {46682, 46766, 46681, 46683, BLOCK(topBorderStroke)},
    {46676, 46764, 46675, 46677, BLOCK(leftBorderStroke)},
    {46685, 46767, 46684, 46686, BLOCK(bottomBorderStroke)},
    {46679, 46765, 46678, 46680, BLOCK(rightBorderStroke)},
};

#undef BLOCK
#undef FIELD

// Only exactly -1 is replaced: -1 gives 100, while 0 stays 0 and 35 stays 35.
double tintValue(const VKAttributeValue &attribute) {
  return attribute.value.real == kUnsetTint ? kFullPercent : attribute.value.real;
}

// The field pointer must come from the same row, since the row's width alone decides how many
// bytes are written and which member of the value is read.
void storeField(const FieldRow &row, const VKAttributeValue &attribute, void *field) {
  switch (row.width) {
    case Width::integer:
      *static_cast<int32_t *>(field) = attribute.value.int32;
      break;
    case Width::shortInteger:
      *static_cast<int16_t *>(field) = attribute.value.int16;
      break;
    // The 16-bit value is widened with its sign, so -1 stays -1 in the 32-bit field.
    case Width::shortToInteger:
      *static_cast<int32_t *>(field) = attribute.value.int16;
      break;
    case Width::real:
      *static_cast<double *>(field) = attribute.value.real;
      break;
    case Width::word:
      *static_cast<uint64_t *>(field) = attribute.value.bits;
      break;
    case Width::tint:
      *static_cast<double *>(field) = tintValue(attribute);
      break;
    case Width::switch16:
      *static_cast<int16_t *>(field) = attribute.value.int16 != 0 ? 1 : 0;
      break;
    // Both clip attributes land in one byte, so just the row's bit is changed and the other
    // attribute's setting survives.
    case Width::clipBit:
      VKSetFlagBit(static_cast<uint8_t *>(field), row.bit, attribute.value.int16 != 0);
      break;
    case Width::cellType:
      *static_cast<int32_t *>(field) = attribute.value.int32 == kTextCellType ? 1 : 0;
      break;
    // Only a byte of exactly 1 counts as true; any other value stores 0.
    case Width::boolean:
      *static_cast<uint8_t *>(field) = attribute.value.byte == 1 ? 1 : 0;
      break;
  }
}

// Stores one attribute; false when no field carries its id.
bool storeBlockField(const VKAttributeValue &attribute, VKCellAttributes *record) {
  const int32_t id = attribute.attributeId;
  // An id is compared with the fill rows first and then with the stroke rows, and the first match
  // ends the search. For example, 46768 is the tint of startRowFill, so a value of -1 under it
  // stores 100 there.
  for (const FillRow &row : kFillRows) {
    if (id == row.colorID) {
      row.block(*record).color = attribute.value.int32;
      return true;
    }
    if (id == row.tintID) {
      row.block(*record).tint = tintValue(attribute);
      return true;
    }
  }
  for (const StrokeRow &row : kStrokeRows) {
    VKCellStroke &stroke = row.block(*record);
    if (id == row.colorID) {
      stroke.color = attribute.value.int32;
    } else if (id == row.tintID) {
      stroke.tint = tintValue(attribute);
    } else if (id == row.weightID) {
      stroke.weight = attribute.value.real;
    } else if (id == row.typeID) {
      stroke.type = attribute.value.int32;
    } else {
      // No id of this row matched, so the search goes on; the return below is reached only after a
      // member was stored.
      continue;
    }
    return true;
  }
  return false;
}

// The tint starts as -1 and not as 100, unlike a stroke's. A fill whose tint no attribute sets
// therefore still holds -1 when it is written out.
void initFill(VKCellFill *fill, int32_t noneSwatch) {
  fill->color = noneSwatch;
  fill->tint = kUnsetTint;
  fill->percent = kFullPercent;
  fill->readerValues[0] = 0;
  fill->readerValues[1] = 0;
}

// Resets the whole block first, so members not named below, such as the overprint ones, do not
// keep values from an earlier use of the record.
void initStroke(VKCellStroke *stroke, int32_t blackSwatch, int32_t paperSwatch) {
  *stroke = VKCellStroke{};
  stroke->color = blackSwatch;
  stroke->tint = kFullPercent;
  stroke->weight = 1.0;
  stroke->type = kVKSolidStrokeType;
  stroke->percent = kFullPercent;
  stroke->gapColor = paperSwatch;
  stroke->gapTint = kFullPercent;
  stroke->gapPercent = kFullPercent;
}

// Named values to store, walked in the order of an element's list.
struct NamedValue {
  std::string name;
  // Points into the caller's record and is not a copy, so the record must stay alive and unchanged
  // until writeNamedValues has run. The pointer carries no type; the name alone tells what lies
  // behind it.
  const void *value;
};

// Builds each schema name from the prefix and a suffix: "LeftEdgeStroke" and "Weight" give
// "LeftEdgeStrokeWeight". The stroke must be part of a lasting record, not a temporary, because
// the addresses of its members are kept.
void addStroke(std::vector<NamedValue> *values, const std::string &prefix,
               const VKCellStroke &stroke) {
  values->push_back({prefix + "Weight", &stroke.weight});
  values->push_back({prefix + "Type", &stroke.type});
  values->push_back({prefix + "Color", &stroke.color});
  values->push_back({prefix + "Tint", &stroke.tint});
  values->push_back({prefix + "Overprint", &stroke.overprint});
  values->push_back({prefix + "GapColor", &stroke.gapColor});
  values->push_back({prefix + "GapTint", &stroke.gapTint});
  values->push_back({prefix + "GapOverprint", &stroke.gapOverprint});
}

void addInsetsAndFill(std::vector<NamedValue> *values, const VKCellAttributes &record) {
  values->push_back({"TopInset", &record.TopInset});
  values->push_back({"LeftInset", &record.LeftInset});
  values->push_back({"BottomInset", &record.BottomInset});
  values->push_back({"RightInset", &record.RightInset});
  values->push_back({"FillColor", &record.fill.color});
  values->push_back({"FillTint", &record.fill.tint});
}

// Stores the values in a new dictionary in the order of the element's schema list, whatever order
// they were collected in. A name that the list lacks is left out without notice, and an element
// kind without a list gives back the dictionary as prepared.
VKBinaryDict *writeNamedValues(int32_t kind, const std::vector<NamedValue> &values) {
  VKBinaryDict *dictionary = nullptr;
  VKPrepareAttributeDictionary(&dictionary);
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
  if (list == nullptr) return dictionary;
  // The first value given under each name, found by name for each of the
  // element's many entries.
  std::unordered_map<std::string_view, const void *> byName;
  byName.reserve(values.size());
  // The keys are views of the strings in the vector, so the vector must not change while the map
  // is in use.
  for (const NamedValue &named : values) byName.emplace(named.name, named.value);
  // The list has no stored length; an entry with index -1 ends it.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    const auto found = byName.find(std::string_view(entry->name));
    if (found != byName.end()) VKSetAttributeByName(dictionary, list, entry->name, found->second);
  }
  return dictionary;
}

// How far a cell reaches beyond its bounds on one side: the inset or half the stroke weight,
// whichever is larger. With an inset of 4, a stroke of weight 1 gives 4 and one of weight 10 gives
// 5.
double outerExtent(double inset, double strokeWeight) { return std::max(inset, strokeWeight / 2); }

}  // namespace

// Gives a record its starting values, to be overlaid by styles and attributes afterwards; calling
// it later would undo them. The document supplies the swatch ids for none, black and paper, and
// without a document the record is left untouched. Fields not assigned here, such as MinimumHeight
// and StartRow, keep what they held.
void VKInitCellAttribs(const VKDocumentDataRec *document, VKCellAttributes *record) {
  if (document == nullptr || record == nullptr) return;
  record->TopInset = record->LeftInset = record->BottomInset = record->RightInset = kDefaultInset;
  record->GraphicTopInset = record->GraphicLeftInset = 0;
  record->GraphicBottomInset = record->GraphicRightInset = 0;
  record->clipFlags = 0;
  for (VKCellFill *fill : {&record->fill, &record->startRowFill, &record->endRowFill,
                           &record->startColumnFill, &record->endColumnFill}) {
    initFill(fill, document->noneSwatchID);
  }
  record->StartRowFillCount = 0;
  record->EndRowFillCount = 0;
  record->StartColumnFillCount = 0;
  record->EndColumnFillCount = 0;
  record->StartRowStrokeCount = 0;
  record->EndRowStrokeCount = 0;
  record->StartColumnStrokeCount = 0;
  record->EndColumnStrokeCount = 0;
  record->SkipFirstAlternatingFillRows = record->SkipLastAlternatingFillRows = 0;
  record->SkipFirstAlternatingFillColumns = record->SkipLastAlternatingFillColumns = 0;
  record->SkipFirstAlternatingStrokeRows = record->SkipLastAlternatingStrokeRows = 0;
  record->SkipFirstAlternatingStrokeColumns = record->SkipLastAlternatingStrokeColumns = 0;
  // Covers every stroke block through the table: solid, weight 1, black at full tint, with a paper
  // gap colour.
  for (const StrokeRow &row : kStrokeRows) {
    initStroke(&row.block(*record), document->blackSwatchID, document->paperSwatchID);
  }
  record->StrokeOrder = 0;
  record->LeftEdgeStrokePriority = record->RightEdgeStrokePriority = 1;
  record->TopEdgeStrokePriority = record->BottomEdgeStrokePriority = 1;
  record->SpaceBefore = kDefaultInset;
  record->SpaceAfter = -kDefaultInset;
  record->RotationAngle = 0;
  record->VerticalJustification = 0;
  record->FirstBaselineOffset = 1;
  record->MinimumFirstBaselineOffset = 0;
  record->ParagraphSpacingLimit = 0;
  record->AutoGrow = 1;
  record->BodyRegionCellStyle = record->LeftColumnRegionCellStyle = 0;
  record->RightColumnRegionCellStyle = record->HeaderRegionCellStyle = 0;
  record->FooterRegionCellStyle = 0;
  // The region style ids start at 0 and these switches at 1, so the side columns, headers and
  // footers start out marked as the same as the body.
  record->LeftColumnRegionSameAsBodyRegion = record->RightColumnRegionSameAsBodyRegion = 1;
  record->HeaderRegionSameAsBodyRegion = record->FooterRegionSameAsBodyRegion = 1;
}

// Overlays the record with the dictionary's attributes and leaves every other field alone. If an
// id occurs twice, the later entry wins.
void VKReadCellAttributes(const VKBinaryDict *dictionary, VKCellAttributes *record) {
  if (dictionary == nullptr || record == nullptr) return;
  const int64_t count = dictionary->count();
  for (int64_t index = 0; index < count; ++index) {
    const auto *attribute = VKAttributeCast(dictionary->objectAtIndex(index));
    if (attribute == nullptr) continue;
    const VKAttributeValue &value = attribute->attributeValue;
    // Texts and objects carry a pointer, never a number.
    if (value.type == kVKAttributeTypeNone || value.type == kVKAttributeTypeString ||
        value.type == kVKAttributeTypeObject) {
      continue;
    }
    // A fill or stroke id is finished here. Other ids go through the field table, and an id found
    // in neither is ignored.
    if (storeBlockField(value, record)) continue;
    for (const FieldRow &row : kFieldRows) {
      if (row.id != value.attributeId) continue;
      storeField(row, value, row.field(*record));
      break;
    }
  }
}

// Overlays the record with a style and the styles it is based on. Returns 1 when the style was
// found; with no group, an id of 0 or below, or an unknown id, it returns 0 and the record is
// unchanged.
int32_t VKApplyCellStyle(const VKStylesGroup *group, int32_t id, VKCellAttributes *record) {
  if (group == nullptr || record == nullptr || id <= 0) return 0;
  const VKBinaryDict *styles = group->record.styles.get();
  const VKStyle *style = VKStyleByID(styles, id);
  if (style == nullptr) return 0;
  const std::vector<VKStyle *> chain = VKBasedOnChain(styles, style);
  // The chain is read from its last entry to its first, and the style itself comes last, because
  // each read overwrites the one before. If a parent sets TopInset to 6 and the style sets it to
  // 2, the record ends with 2; an inset set only by the parent stays.
  for (auto parent = chain.rbegin(); parent != chain.rend(); ++parent) {
    VKReadCellAttributes((*parent)->record.attributes.get(), record);
  }
  VKReadCellAttributes(style->record.attributes.get(), record);
  return 1;
}

// Collects the addresses of the cell's own attributes and has them stored under the schema's cell
// element. Apart from the fill's overprint, values are handed over even when they equal the
// defaults. A null cell gives null, not an empty dictionary.
VKBinaryDict *VKWriteCellAttributes(const VKDocumentDataRec * /*document*/,
                                    const VKTableCellRec *cell) {
  if (cell == nullptr) return nullptr;
  const VKCellAttributes &record = cell->attributes;
  std::vector<NamedValue> values;
  addInsetsAndFill(&values, record);
  // Only an overprinting fill says so: a cell without the attribute does
  // not overprint, as in IDML.
  if (record.OverprintFill != 0) values.push_back({"OverprintFill", &record.OverprintFill});
  values.push_back({"FirstBaselineOffset", &record.FirstBaselineOffset});
  values.push_back({"VerticalJustification", &record.VerticalJustification});
  values.push_back({"MinimumFirstBaselineOffset", &record.MinimumFirstBaselineOffset});
  values.push_back({"RotationAngle", &record.RotationAngle});
  addStroke(&values, "LeftEdgeStroke", record.leftEdgeStroke);
  addStroke(&values, "TopEdgeStroke", record.topEdgeStroke);
  addStroke(&values, "RightEdgeStroke", record.rightEdgeStroke);
  addStroke(&values, "BottomEdgeStroke", record.bottomEdgeStroke);
  return writeNamedValues(vkIDMLKind::kCell, values);
}

VKBinaryDict *VKWriteTableAttributes(const VKDocumentDataRec * /*document*/,
                                     const VKTableRec *table) {
  if (table == nullptr) return nullptr;
  // A table keeps its borders, insets and fill in the same record type as a cell, which lets both
  // writers share the helpers. Here the border strokes are taken, where the cell writer takes the
  // edge strokes.
  const VKCellAttributes &record = table->defaults;
  std::vector<NamedValue> values;
  addStroke(&values, "TopBorderStroke", record.topBorderStroke);
  addStroke(&values, "LeftBorderStroke", record.leftBorderStroke);
  addStroke(&values, "BottomBorderStroke", record.bottomBorderStroke);
  addStroke(&values, "RightBorderStroke", record.rightBorderStroke);
  addInsetsAndFill(&values, record);
  return writeNamedValues(vkIDMLKind::kTable, values);
}

// Adds the left and right extents to the width of the bounds. With bounds from 10 to 110, insets
// of 4 and stroke weights of 1 and 12, the result is 100 + 4 + 6 = 110.
double VKCellOuterWidth(const VKTableCellRec *cell) {
  if (cell == nullptr) return 0;
  const VKCellAttributes &record = cell->attributes;
  return (cell->bounds.right - cell->bounds.left) +
         outerExtent(record.LeftInset, record.leftEdgeStroke.weight) +
         outerExtent(record.RightInset, record.rightEdgeStroke.weight);
}

// The same sum for the vertical direction, with the top and bottom insets and edge strokes; a null
// cell measures 0.
double VKCellOuterHeight(const VKTableCellRec *cell) {
  if (cell == nullptr) return 0;
  const VKCellAttributes &record = cell->attributes;
  return (cell->bounds.bottom - cell->bounds.top) +
         outerExtent(record.TopInset, record.topEdgeStroke.weight) +
         outerExtent(record.BottomInset, record.bottomEdgeStroke.weight);
}
