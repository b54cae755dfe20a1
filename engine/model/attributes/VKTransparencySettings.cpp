/*
 * Moves transparency settings between attribute dictionaries and their structs. Reading walks the
 * dictionary once: findField turns an attribute id into a row of kFieldRows and a group index, the
 * row's function finds the field in that group, and storeField converts the value according to the
 * row's Width. Writing covers the drop shadow alone and goes by the schema's entry list instead of
 * the id table. The only shared state is the id index inside findField, built once and then only
 * read.
 */
#include "engine/model/attributes/VKTransparencySettings.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKAttributeConversion.h"

namespace {

// The same limit as the writer's row for the inner shadow size, so a size read here already fits
// what would be written.
constexpr double kInnerShadowSizeLimit = 144;

// How an attribute's value reaches its field.
enum class Width {
  integer,       // the value word's first 32 bits
  // A stored 0xFFFF becomes -1, and the whole 32-bit field is replaced.
  shortInteger,  // its first 16 bits, sign-extended, into a 32-bit field
  real,
  innerShadowSize,  // a double capped at 144
  // Needs FieldRow::bit to name the flag; the neighbouring flags of the byte are kept.
  bit,              // bit 0 of the first 16 bits into one bit of a flag byte
  // Stored 1 becomes 0 and 2 becomes 1; a stored 0 would give -1 and is held at 0.
  gradientType,     // the value minus 1, never below 0
  point,            // x in the value word, y in the second word
  gradientStops,
};

using FieldOf = void *(*)(VKTransparencyGroup &);

// One field of a group together with the four attribute ids that carry it, one for each group. The
// type behind field must agree with width, because storeField casts the pointer without a check.
struct FieldRow {
  // The column is the group index. The ids have to be listed one by one because the distance
  // between columns varies: the fill ids, for instance, reach 67839 at the inner glow's blend mode
  // and go on at 125696 with its opacity.
  int32_t ids[kVKTransparencyGroupCount];  // object, stroke, fill, content
  Width width;
  FieldOf field;
  // Mask of the flag within the byte; used by Width::bit rows alone and left 0 in the others.
  uint8_t bit = 0;
};

// The field a row stands for, within one group.
#define FIELD(member) [](VKTransparencyGroup &group) -> void * { return &group.member; }

// To add a field, add a row with its four ids; the index in findField picks it up by itself. For
// example, id 67729 stands in the second column of the blending.opacity row, so it sets the
// opacity of the stroke group.
const FieldRow kFieldRows[] = {
    {{67607, 67730, 67801, 125737}, Width::integer, FIELD(blending.blendMode)},
    {{67606, 67729, 67800, 125736}, Width::real, FIELD(blending.opacity)},
    {{67608, 67731, 67802, 125738}, Width::bit, FIELD(blending.flags), kVKBlendingKnockoutGroup},
    {{67609, 67732, 67803, 125739}, Width::bit, FIELD(blending.flags), kVKBlendingIsolateBlending},

    {{67610, 67733, 67804, 125740}, Width::integer, FIELD(dropShadow.mode)},
    {{67615, 67737, 67808, 125744}, Width::integer, FIELD(dropShadow.blendMode)},
    {{67614, 67736, 67807, 125743}, Width::real, FIELD(dropShadow.opacity)},
    {{67611, 67734, 67805, 125741}, Width::real, FIELD(dropShadow.xOffset)},
    {{67612, 67735, 67806, 125742}, Width::real, FIELD(dropShadow.yOffset)},
    {{67616, 67738, 67809, 125745}, Width::real, FIELD(dropShadow.size)},
    {{67639, 67741, 67812, 125748}, Width::integer, FIELD(dropShadow.effectColor)},
    {{67659, 67740, 67811, 125747}, Width::real, FIELD(dropShadow.noise)},
    {{67658, 67739, 67810, 125746}, Width::real, FIELD(dropShadow.spread)},
    {{67728, 67742, 67813, 125749},
     Width::bit,
     FIELD(dropShadow.flags),
     kVKDropShadowUseGlobalLight},
    {{125807, 125808, 125809, 125810},
     Width::bit,
     FIELD(dropShadow.flags),
     kVKDropShadowKnockedOut},
    {{125899, 125900, 125901, 125902},
     Width::bit,
     FIELD(dropShadow.flags),
     kVKDropShadowHonorOtherEffects},

    {{67617, 67743, 67814, 125750}, Width::integer, FIELD(feather.mode)},
    {{67621, 67747, 67818, 125754}, Width::integer, FIELD(feather.cornerType)},
    {{67618, 67744, 67815, 125751}, Width::real, FIELD(feather.width)},
    {{67660, 67748, 67819, 125755}, Width::real, FIELD(feather.noise)},
    {{125875, 125876, 125877, 125878}, Width::real, FIELD(feather.chokeAmount)},

    {{67661, 67749, 67820, 125756}, Width::shortInteger, FIELD(innerShadow.applied)},
    {{67662, 67750, 67821, 125757}, Width::integer, FIELD(innerShadow.effectColor)},
    {{67663, 67751, 67822, 125758}, Width::integer, FIELD(innerShadow.blendMode)},
    {{67664, 67752, 67823, 125759}, Width::real, FIELD(innerShadow.opacity)},
    {{67665, 67753, 67824, 125760}, Width::real, FIELD(innerShadow.angle)},
    {{67666, 67754, 67825, 125761}, Width::real, FIELD(innerShadow.distance)},
    {{67667, 67755, 67826, 125762}, Width::shortInteger, FIELD(innerShadow.useGlobalLight)},
    {{67668, 67756, 67827, 125763}, Width::real, FIELD(innerShadow.chokeAmount)},
    {{67669, 67757, 67828, 125764}, Width::innerShadowSize, FIELD(innerShadow.size)},
    {{67670, 67758, 67829, 125765}, Width::real, FIELD(innerShadow.noise)},

    {{67671, 67759, 67830, 125766}, Width::shortInteger, FIELD(outerGlow.applied)},
    {{67672, 67760, 67831, 125767}, Width::integer, FIELD(outerGlow.blendMode)},
    {{67673, 67761, 67832, 125768}, Width::real, FIELD(outerGlow.opacity)},
    {{67674, 67762, 67833, 125769}, Width::real, FIELD(outerGlow.noise)},
    {{67675, 67763, 67834, 125770}, Width::integer, FIELD(outerGlow.effectColor)},
    {{67676, 67764, 67835, 125771}, Width::integer, FIELD(outerGlow.technique)},
    {{67677, 67765, 67836, 125772}, Width::real, FIELD(outerGlow.spread)},
    {{67678, 67766, 67837, 125773}, Width::real, FIELD(outerGlow.size)},

    {{67679, 67767, 67838, 125774}, Width::shortInteger, FIELD(innerGlow.applied)},
    {{67680, 67768, 67839, 125775}, Width::integer, FIELD(innerGlow.blendMode)},
    {{67681, 67769, 125696, 125776}, Width::real, FIELD(innerGlow.opacity)},
    {{67682, 67770, 125697, 125777}, Width::real, FIELD(innerGlow.noise)},
    {{67683, 67771, 125698, 125778}, Width::integer, FIELD(innerGlow.effectColor)},
    {{67684, 67772, 125699, 125779}, Width::integer, FIELD(innerGlow.technique)},
    {{67685, 67773, 125700, 125780}, Width::real, FIELD(innerGlow.spread)},
    {{67686, 67774, 125701, 125781}, Width::real, FIELD(innerGlow.size)},
    {{67687, 67775, 125702, 125782}, Width::integer, FIELD(innerGlow.source)},

    {{67688, 67776, 125703, 125783}, Width::shortInteger, FIELD(bevelAndEmboss.applied)},
    {{67689, 67777, 125704, 125784}, Width::integer, FIELD(bevelAndEmboss.style)},
    {{67690, 67778, 125705, 125785}, Width::integer, FIELD(bevelAndEmboss.technique)},
    {{67691, 67779, 125706, 125786}, Width::real, FIELD(bevelAndEmboss.depth)},
    {{67692, 67780, 125707, 125787}, Width::integer, FIELD(bevelAndEmboss.direction)},
    {{67693, 67781, 125708, 125788}, Width::real, FIELD(bevelAndEmboss.size)},
    {{67694, 67782, 125709, 125789}, Width::real, FIELD(bevelAndEmboss.soften)},
    {{67695, 67783, 125710, 125790}, Width::real, FIELD(bevelAndEmboss.angle)},
    {{67696, 67784, 125711, 125791}, Width::real, FIELD(bevelAndEmboss.altitude)},
    {{67697, 67785, 125712, 125792}, Width::shortInteger, FIELD(bevelAndEmboss.useGlobalLight)},
    {{67698, 67786, 125713, 125793}, Width::integer, FIELD(bevelAndEmboss.highlightColor)},
    {{67699, 67787, 125714, 125794}, Width::integer, FIELD(bevelAndEmboss.highlightBlendMode)},
    {{67700, 67788, 125715, 125795}, Width::real, FIELD(bevelAndEmboss.highlightOpacity)},
    {{67701, 67789, 125716, 125796}, Width::integer, FIELD(bevelAndEmboss.shadowColor)},
    {{67702, 67790, 125717, 125797}, Width::integer, FIELD(bevelAndEmboss.shadowBlendMode)},
    {{67703, 67791, 125718, 125798}, Width::real, FIELD(bevelAndEmboss.shadowOpacity)},

    {{67704, 67792, 125719, 125799}, Width::shortInteger, FIELD(satin.applied)},
    {{67705, 67793, 125720, 125800}, Width::integer, FIELD(satin.effectColor)},
    {{67706, 67794, 125721, 125801}, Width::integer, FIELD(satin.blendMode)},
    {{67707, 67795, 125722, 125802}, Width::real, FIELD(satin.opacity)},
    {{67708, 67796, 125723, 125803}, Width::real, FIELD(satin.angle)},
    {{67709, 67797, 125724, 125804}, Width::real, FIELD(satin.distance)},
    {{67710, 67798, 125725, 125805}, Width::real, FIELD(satin.size)},
    {{67711, 67799, 125726, 125806}, Width::shortInteger, FIELD(satin.invertEffect)},

    {{125812, 125817, 125822, 125827}, Width::shortInteger, FIELD(directionalFeather.applied)},
    {{125879, 125883, 125887, 125891}, Width::real, FIELD(directionalFeather.leftWidth)},
    {{125880, 125884, 125888, 125892}, Width::real, FIELD(directionalFeather.rightWidth)},
    {{125881, 125885, 125889, 125893}, Width::real, FIELD(directionalFeather.topWidth)},
    {{125882, 125886, 125890, 125894}, Width::real, FIELD(directionalFeather.bottomWidth)},
    {{125895, 125896, 125897, 125898}, Width::real, FIELD(directionalFeather.chokeAmount)},
    {{125814, 125819, 125824, 125829}, Width::real, FIELD(directionalFeather.angle)},
    {{125815, 125820, 125825, 125830}, Width::integer, FIELD(directionalFeather.followShapeMode)},
    {{125816, 125821, 125826, 125831}, Width::real, FIELD(directionalFeather.noise)},

    {{125834, 125843, 125852, 125861}, Width::shortInteger, FIELD(gradientFeather.applied)},
    {{125835, 125844, 125853, 125862}, Width::gradientType, FIELD(gradientFeather.type)},
    {{125837, 125846, 125855, 125864}, Width::real, FIELD(gradientFeather.angle)},
    {{125838, 125847, 125856, 125865}, Width::real, FIELD(gradientFeather.length)},
    {{125839, 125848, 125857, 125866}, Width::point, FIELD(gradientFeather.gradientStart)},
    {{125841, 125850, 125859, 125868}, Width::real, FIELD(gradientFeather.hiliteAngle)},
    {{125842, 125851, 125860, 125869}, Width::real, FIELD(gradientFeather.hiliteLength)},
    {{125836, 125845, 125854, 125863}, Width::gradientStops, FIELD(gradientFeather.gradientStops)},
};

#undef FIELD

// The row and group of an attribute id; false for an id no field carries.
// Looked up in an index of the table made on first use (the first row and
// group naming an id keep it): every attribute of every item is looked up.
bool findField(int32_t attributeId, const FieldRow **row, int32_t *group) {
  // Maps an id to its row and its column. The row pointers stay valid because kFieldRows is a
  // static array that never moves.
  struct FieldIndex {
    std::unordered_map<int32_t, std::pair<const FieldRow *, int32_t>> rows;
    // The range of the ids, which most other attributes of an item lie
    // outside of.
    int32_t lowest = INT32_MAX;
    // Both bounds start at the opposite extreme, so the first id replaces them. With the present
    // table they end up at 67606 and 125902.
    int32_t highest = INT32_MIN;
  };
  // A local static is initialised once even when several threads arrive together, and it is const
  // afterwards, so lookups need no lock.
  static const FieldIndex index = [] {
    FieldIndex made;
    for (const FieldRow &candidate : kFieldRows) {
      for (int32_t target = 0; target < kVKTransparencyGroupCount; ++target) {
        // emplace leaves an existing key alone, which is what lets the first row and column win
        // when an id is repeated.
        made.rows.emplace(candidate.ids[target], std::make_pair(&candidate, target));
        made.lowest = std::min(made.lowest, candidate.ids[target]);
        made.highest = std::max(made.highest, candidate.ids[target]);
      }
    }
    return made;
  }();
  // Two comparisons spare the hash lookup for ids outside the table's range.
  if (attributeId < index.lowest || attributeId > index.highest) return false;
  const auto found = index.rows.find(attributeId);
  // Being in range is not enough, as the ids have gaps: 67613 passes the range test but belongs to
  // no row. On either false return, row and group are left as the caller set them.
  if (found == index.rows.end()) return false;
  *row = found->second.first;
  *group = found->second.second;
  return true;
}

// Chooses the conversion by the row's width. The field pointer must come from the same row's field
// function, since each case casts it to the type that its width implies.
void storeField(const FieldRow &row, const VKAttributeValue &attribute, void *field) {
  switch (row.width) {
    case Width::integer:
      *static_cast<int32_t *>(field) = attribute.value.int32;
      break;
    case Width::shortInteger:
      *static_cast<int32_t *>(field) = attribute.value.int16;
      break;
    case Width::real:
      *static_cast<double *>(field) = attribute.value.real;
      break;
    case Width::innerShadowSize: {
      // Only the upper end is limited: 200 is stored as 144, while 20 or a negative size is stored
      // as it is.
      const double size = attribute.value.real;
      *static_cast<double *>(field) = size > kInnerShadowSizeLimit ? kInnerShadowSizeLimit : size;
      break;
    }
    case Width::bit:
      // Only the lowest bit counts, so 3 sets the flag and 2 clears it. Knockout and isolate share
      // one byte, as do the three drop shadow flags, and their attributes may come in any order,
      // so a case that stored the whole byte would lose the flags read before.
      VKSetFlagBit(static_cast<uint8_t *>(field), row.bit, (attribute.value.int16 & 1) != 0);
      break;
    case Width::gradientType: {
      const int32_t type = attribute.value.int32 - 1;
      *static_cast<int32_t *>(field) = type < 0 ? 0 : type;
      break;
    }
    case Width::point: {
      auto *point = static_cast<double *>(field);
      // This is the one width that also uses the attribute's second value word.
      point[0] = attribute.value.real;
      point[1] = attribute.second.real;
      break;
    }
    case Width::gradientStops: {
      // Only an attribute that holds an object carries a pointer; any other
      // value word is not one.
      VKData *stops = nullptr;
      // The type test must come before the cast, because dynamic_cast reads the object and would
      // follow a number as if it were an address. An object of another class leaves stops null.
      // The assignment below replaces the field in either case, so stops from an earlier attribute
      // do not remain.
      if (attribute.type == kVKAttributeTypeObject)
        stops = dynamic_cast<VKData *>(attribute.value.object);
      *static_cast<VKRef<VKData> *>(field) = VKRef<VKData>::retain(stops);
      break;
    }
  }
}

}  // namespace

// Overwrites only the fields whose attributes are present, so settings should hold its defaults
// before the call. If an id occurs twice, the later attribute wins. The third parameter is not
// used.
void VKReadTransparencyAttributes(const VKBinaryDict *dictionary, VKTransparencySettings *settings,
                                  int32_t /*retain*/) {
  if (dictionary == nullptr || settings == nullptr) return;
  const int64_t count = dictionary->count();
  for (int64_t index = 0; index < count; ++index) {
    const VKAttribute *attribute = VKAttributeCast(dictionary->objectAtIndex(index));
    // Entries that are not attributes are passed over, and so are ids without a row below; neither
    // ends the walk.
    if (attribute == nullptr) continue;
    const FieldRow *row = nullptr;
    int32_t group = 0;
    if (!findField(attribute->attributeValue.attributeId, &row, &group)) continue;
    // The group index selects the record set and the row selects the field in it: id 67733 has
    // column 1, so it sets dropShadow.mode of groups[1].
    storeField(*row, attribute->attributeValue, row->field(settings->groups[group]));
  }
}

// Stores twelve drop shadow attributes under the names the schema gives them. The distance and
// angle of the shadow are not among them.
void VKWriteDropShadowToDictionary(VKBinaryDict **dictionary, const VKDropShadowSetting *shadow) {
  // *dictionary is used below only after VKPrepareAttributeDictionary has succeeded, so keep this
  // check ahead of the loop.
  if (shadow == nullptr || !VKPrepareAttributeDictionary(dictionary)) return;
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(vkIDMLKind::kDropShadowSetting);
  if (list == nullptr) return;
  // The values are passed by address and a single bit has none, so each flag is spread into an
  // integer of 0 or 1. The array must outlive the loop that uses it.
  const int32_t flags[] = {(shadow->flags & kVKDropShadowUseGlobalLight) != 0 ? 1 : 0,
                           (shadow->flags & kVKDropShadowKnockedOut) != 0 ? 1 : 0,
                           (shadow->flags & kVKDropShadowHonorOtherEffects) != 0 ? 1 : 0};
  // The order is the contract here: the element at position p belongs to the schema entry with
  // index p + 3. The pointers are untyped and mix integers with doubles, so swapping two of them
  // still compiles but stores the wrong data.
  const void *values[] = {&shadow->mode,
                          &shadow->blendMode,
                          &shadow->opacity,
                          &shadow->xOffset,
                          &shadow->yOffset,
                          &shadow->size,
                          &shadow->effectColor,
                          &shadow->noise,
                          &shadow->spread,
                          &flags[0],
                          &flags[1],
                          &flags[2]};
  // Entries 3 to 14 of the list hold the fields in the order of values.
  constexpr int32_t kFirstWrittenIndex = 3;
  // Must equal the number of elements in values, nine fields and three flags, because it bounds
  // the access in the loop.
  constexpr int32_t kWrittenCount = 12;
  // The list has no length of its own; an entry with index -1 ends it.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    // Goes by the entry's own index and not by its place in the list. Index 3 gives position 0,
    // the mode; index 12 gives 9, the global light flag; index 14 gives 11, the last value.
    const int32_t position = entry->index - kFirstWrittenIndex;
    // Indexes 0 to 2 give negative positions and 15 upwards give 12 or more. Both are skipped,
    // which keeps the access to values in bounds.
    if (position < 0 || position >= kWrittenCount) continue;
    VKSetAttributeByName(*dictionary, list, entry->name, values[position]);
  }
}
