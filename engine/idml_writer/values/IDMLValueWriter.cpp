#include "engine/idml_writer/values/IDMLValueWriter.h"

#include <string>
#include <utility>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/enumerations/VKBuiltInStrokeStyles.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/styles/VKStyle.h"

namespace {

struct NumberingFormatName {
  const char *text;
  int32_t formatID;
};

constexpr NumberingFormatName VKNumberingFormatNames[] = {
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

std::string IDMLValueWriter::languageName(int32_t language) {
  return std::string(keptLanguageName(language));
}

std::string_view IDMLValueWriter::keptLanguageName(int32_t language) {
  const VKBinaryDict *languages = documentData ? documentData->languages : nullptr;
  if (languages == nullptr) return {};
  for (int64_t index = 0; index < languages->count(); ++index) {
    const VKLanguage *entry = static_cast<const VKLanguage *>(languages->objectAtIndex(index));
    if (entry == nullptr || entry->record.number != language) continue;
    VKString *stored = entry->record.Name.get();
    if (stored == nullptr || stored->length() == 0) return {};
    if (stored->isEqualToCString("Neutral")) return "[No Language]";
    return languageNames_.name(stored, [](VKString *name) {
      // Stored names spell the colon of a sub-language as "%3a". The name
      // is escaped as attribute text so that an imported name holding
      // markup characters keeps the part well-formed.
      std::u16string escaped = VKStringToUniStr(name);
      VKEscapeIDMLText(&escaped, kVKEscapeSet11);
      std::string text = VKIDMLUniStrToUTF8(escaped);
      size_t colon = text.find("%3a");
      if (colon != std::string::npos) text.replace(colon, 3, ":");
      return text;
    });
  }
  return {};
}

std::string IDMLValueWriter::numberingFormatName(int32_t formatID) {
  for (const NumberingFormatName &row : VKNumberingFormatNames) {
    if (row.formatID == formatID) return row.text;
  }
  return VKNumberingFormatNames[0].text;
}

const char *VKCustomStrokeStyleElement(int32_t kind) {
  switch (kind) {
    case kVKDashedStrokeStyle:
      return "DashedStrokeStyle";
    case kVKDottedStrokeStyle:
      return "DottedStrokeStyle";
    case kVKStripedStrokeStyle:
      return "StripedStrokeStyle";
    default:
      return nullptr;
  }
}

std::string IDMLValueWriter::strokeStyleName(int32_t strokeTypeID, int32_t customStyleID) {
  if (strokeTypeID == kVKCustomStrokeTypeID) {
    // A custom style by its element and name; one the document does not
    // name stands as solid.
    const VKBinaryDict *styles = documentData ? documentData->customStrokeStyles : nullptr;
    const auto *custom =
        styles != nullptr
            ? dynamic_cast<const VKCustomStroke *>(styles->objectForKey(customStyleID))
            : nullptr;
    auto *name =
        custom != nullptr ? dynamic_cast<VKString *>(custom->record.members[0].get()) : nullptr;
    const char *element =
        custom != nullptr ? VKCustomStrokeStyleElement(custom->record.kind) : nullptr;
    if (element != nullptr && name != nullptr && name->length() > 0)
      return std::string(element) + "/" + VKEscapeIDMLString(name, kVKEscapeSet17);
    strokeTypeID = kVKSolidStrokeType;
  }
  for (const VKBuiltInStrokeStyle *row = VKBuiltInStrokeStyles; *row->name != 0; ++row) {
    if (row->strokeTypeID == strokeTypeID) return std::string("StrokeStyle/$ID/") + row->name;
  }
  return "n";
}

// Builds the reference name (buildStyleReferenceName) and guards the
// dictionary in one: no caller needs the unguarded builder, so there is no
// separate one.
std::string IDMLValueWriter::styleReferenceName(const VKBinaryDict *styles, int32_t styleID,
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

VKObject *IDMLValueWriter::styleEntryForID(const VKBinaryDict *styles, int32_t styleID) {
  return styles ? styles->objectForKey(styleID) : nullptr;
}

VKObject *IDMLValueWriter::findStyleByReferenceName(const VKBinaryDict *styles, const char *name,
                                                    uint32_t flags) {
  if (styles == nullptr || name == nullptr) return nullptr;
  for (int64_t index = 0; index < styles->count(); ++index) {
    if (styleReferenceName(styles, styles->keyAtIndex(index), flags) == name)
      return styles->objectAtIndex(index);
  }
  return nullptr;
}

const VKStyle *IDMLValueWriter::styleNamed(const VKBinaryDict *styles, VKString *applied,
                                           const std::string &prefix) {
  if (styles == nullptr || applied == nullptr || applied->length() == 0) return nullptr;
  std::string name = applied->cString();
  if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
  if ((applied->tag() & kVKStringTagBuiltInName) == kVKStringTagBuiltInName &&
      name.compare(0, 4, kVKBuiltInNamePrefix) != 0)
    name.insert(0, kVKBuiltInNamePrefix);
  for (uint32_t flags : {kVKEscapeSet17, 0u}) {
    if (const auto *found =
            dynamic_cast<const VKStyle *>(findStyleByReferenceName(styles, name.c_str(), flags)))
      return found;
  }
  // The innermost name alone, first in storage order: the InDesign reader
  // names a style without its groups, and a package's reader keeps no groups.
  size_t start = 0;
  if (size_t cut = name.rfind("%3a"); cut != std::string::npos) start = cut + 3;
  if (size_t cut = name.rfind(':'); cut != std::string::npos && cut + 1 > start) start = cut + 1;
  const std::string own = name.substr(start);
  for (int64_t index = 0; index < styles->count(); ++index) {
    const auto *style = dynamic_cast<const VKStyle *>(styles->objectAtIndex(index));
    if (style && !isStyleGroup(style) && VKEscapeIDMLName(style->record.Name.get(), 0) == own)
      return style;
  }
  return nullptr;
}
