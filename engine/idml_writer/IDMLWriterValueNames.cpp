#include "engine/foundation/VKBinaryDict.h"
#include "engine/foundation/VKData.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/VKBuiltInStrokeStyles.h"
#include "engine/idml_writer/VKIDMLEscaping.h"
#include "engine/model/styles/VKStyle.h"

namespace {

struct NumberingFormatName {
  const char *text;
  int32_t formatID;
};

constexpr NumberingFormatName kNumberingFormatNames[] = {
    {"1, 2, 3, 4...", 107639},  {"I, II, III, IV...", 107640}, {"i, ii, iii, iv...", 107641},
    {"A, B, C, D...", 107642},  {"a, b, c, d...", 107643},     {"01,02,03...", 107671},
    {"001,002,003...", 107635}, {"0001,0002,0003...", 107636},
};

bool isStyleGroup(const VKStyle *style) {
  return style->record.objectTypeCode == kVKStyleGroupObjectType || style->record.childList.ids;
}

// The group that holds an entry: a member style's link, a group's owner.
int32_t containingGroupID(const VKStyle *style) { return style->record.parentLink.ownerID; }

}  // namespace

std::string IDMLWriter::numberingFormatName(int32_t formatID) {
  for (const NumberingFormatName &row : kNumberingFormatNames) {
    if (row.formatID == formatID) return row.text;
  }
  return kNumberingFormatNames[0].text;
}

std::string IDMLWriter::strokeStyleName(int32_t strokeTypeID, int32_t) {
  // Custom stroke styles are not kept by the model yet; they stand as solid.
  if (strokeTypeID == kVKCustomStrokeTypeID) strokeTypeID = kVKSolidStrokeTypeID;
  for (const VKBuiltInStrokeStyle *row = VKBuiltInStrokeStyles; *row->name != 0; ++row) {
    if (row->strokeTypeID == strokeTypeID) return std::string("StrokeStyle/$ID/") + row->name;
  }
  return "n";
}

std::string IDMLWriter::styleReferenceName(const VKBinaryDict *styles, int32_t styleID,
                                           uint32_t flags) {
  if (styles == nullptr || styleID <= 0) return {};
  const VKStyle *entry = VKStyleByID(styles, styleID);
  if (entry == nullptr) return {};

  std::string name;
  const char *separator = flags != 0 ? "%3a" : ":";
  if (isStyleGroup(entry)) {
    name = kVKBuiltInNamePrefix + VKEscapeIDMLString(entry->record.Name.get(), flags);
  } else {
    name = VKEscapeIDMLName(entry->record.Name.get(), flags);
  }
  // Enclosing groups in front, innermost last. A group without a name (the
  // family's root) ends the walk, as does a missing entry or a cycle.
  const VKStyle *group = VKStyleByID(styles, containingGroupID(entry));
  for (int64_t steps = styles->count(); group && isStyleGroup(group) && steps > 0; --steps) {
    if (!group->record.Name || group->record.Name->length() == 0 || group == entry) break;
    name = VKEscapeIDMLName(group->record.Name.get(), flags) + separator + name;
    group = VKStyleByID(styles, containingGroupID(group));
  }
  return name;
}
