/*
 * Writes the colour settings attributes of an element that the caller has begun, then the
 * ColorGroup elements with the swatches each holds. Both writers read the document's data record
 * and write nothing without it. The settings are normalised first, so that a stored number outside
 * its table still gives a valid entry. A group's members serve only as ids: each is looked up
 * among the document's swatches, and the record found there supplies the names.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

constexpr int32_t kLastRenderingIntent = 4;
constexpr int32_t kMathMLVersion = 5120;

}  // namespace

// Adds attributes only, so it has to run while the element's start tag is still open.
int32_t IDMLSwatchWriter::writeColorSettingsAttributes() {
  if (documentData == nullptr) return 0;
  const VKDocumentDataRec &data = *documentData;
  // A name that escapes to nothing is written as the bare built-in prefix, so the attribute is
  // never empty.
  auto profile = [](VKString *name) {
    std::string text = VKEscapeIDMLName(name, kVKEscapeSet11);
    return text.empty() ? std::string(kVKBuiltInNamePrefix) : text;
  };
  writeAttribute("CMYKProfile", profile(data.CMYKProfile));
  writeAttribute("RGBProfile", profile(data.RGBProfile));
  // InDesign and IDML sources keep InDesign's numbering of the intents;
  // every other source keeps the table's.
  const bool inDesignNumbering =
      data.documentType == kVKDocumentTypeInDesign || data.documentType == kVKDocumentTypeIDML;
  // Outside InDesign's numbering a stored 4 stays 4, while 5 or -1 becomes 0, the first entry of
  // the table.
  auto intent = [inDesignNumbering](int32_t stored) {
    if (inDesignNumbering) return VKRenderingIntentIndex(stored);
    return stored >= 0 && stored <= kLastRenderingIntent ? stored : 0;
  };
  writeEnumAttribute("SolidColorIntent", vkIDMLEnumTable::kRenderingIntent,
                     intent(data.SolidColorIntent));
  writeEnumAttribute("AfterBlendingIntent", vkIDMLEnumTable::kRenderingIntent,
                     intent(data.AfterBlendingIntent));
  writeEnumAttribute("DefaultImageIntent", vkIDMLEnumTable::kRenderingIntent,
                     intent(data.DefaultImageIntent));
  writeEnumAttribute("RGBPolicy", vkIDMLEnumTable::kColorSettingsPolicy,
                     VKNormalizeColorPolicy(static_cast<int32_t>(data.RGBPolicy)));
  writeEnumAttribute("CMYKPolicy", vkIDMLEnumTable::kColorSettingsPolicy,
                     VKNormalizeColorPolicy(static_cast<int32_t>(data.CMYKPolicy)));
  // The record keeps the flag that LAB spots are not shown accurately.
  writeBoolAttribute("AccurateLABSpots", data.AccurateLABSpots == 0);
  if (targetVersion >= kMathMLVersion) {
    writeNumberAttribute("AppliedMathMLFontSize", data.AppliedMathMLFontSize);
    writeNumberListAttribute("AppliedMathMLRgbColor", data.AppliedMathMLRgbColor, 3);
    writeNumberAttribute("TintValue", data.TintValue);
  }
  return 0;
}

int32_t IDMLSwatchWriter::writeColorGroups() {
  const VKBinaryDict *groups = documentData ? documentData->colorGroups : nullptr;
  // The lowest target version gets no colour groups at all.
  if (groups == nullptr || targetVersion <= kIDMLVersionLowest) return 0;
  const VKBinaryDict *swatches = documentData->swatches;
  for (int64_t index = 0; index < groups->count(); ++index) {
    const auto *group = static_cast<const VKColorGroup *>(groups->objectAtIndex(index));
    if (group == nullptr) continue;
    const VKColorGroupRec &record = group->record;
    const std::string reference = makeObjectRef(record.Self, "u");
    const std::string name = VKEscapeIDMLString(record.Name.get(), kVKEscapeSet1);
    // Self depends on the target: before kSwatchGroupVersion it is the id reference, afterwards
    // the fixed root name or the group's own name. A nameless group that is not the root keeps its
    // id reference in either case.
    std::string self = reference;
    if (targetVersion >= kSwatchGroupVersion) {
      if (record.IsRootColorGroup) {
        self = "ColorGroup/[Root Color Group]";
      } else if (!name.empty()) {
        self = "ColorGroup/" + name;
      }
    }
    indent(1);
    beginElement("ColorGroup");
    writeAttribute("Self", self);
    writeAttribute("Name", name);
    writeBoolAttribute("IsRootColorGroup", record.IsRootColorGroup);
    // The group's members are its swatches' colour records.
    const VKArray *members = record.swatchItems.get();
    // Only a missing list gives an empty element; a list with no entries still gets a start and an
    // end tag.
    if (members == nullptr) {
      closeTag(true);
      continue;
    }
    closeTag(false);
    for (int64_t memberIndex = 0; memberIndex < members->count(); ++memberIndex) {
      const auto *member = static_cast<const VKColorData *>(members->objectAtIndex(memberIndex));
      // The dictionary's record is used instead of the member's own. A member whose id the
      // dictionary lacks gives no element, so no reference is left pointing at nothing.
      const VKColorData *color =
          member && swatches
              ? static_cast<const VKColorData *>(swatches->objectForKey(member->record.colorID))
              : nullptr;
      if (color == nullptr) continue;
      indent(2);
      beginElement("ColorGroupSwatch");
      writeAttribute("Self", colorGroupSwatchSelf(record.Self, color->record.auxID));
      // Goes through colorReferenceName so that a name made unique by prepareColorReferenceNames
      // is the one written here.
      writeAttribute("SwatchItemRef", colorReferenceName(color->record.colorID));
      closeTag(true);
    }
    indent(1);
    endElement("ColorGroup");
  }
  return 0;
}

VKData *IDMLSwatchWriter::embeddedProfileData(const VKPicBoxProfileRecord &profile) const {
  // Hands out the record's own pointer, so the caller must not release it.
  return profile.profileData.get();
}
