/*
 * Writes the Ink, MixedInkGroup, MixedInk and stroke style elements straight to the output, each
 * begun, given its attributes and closed before the next. Plain inks come from the ink dictionary;
 * mixed inks are swatches whose entries point into it. writeMixedInkGroups writes the groups and
 * then their members, writeMixedInks those without a base colour, and both leave the element
 * itself to writeMixedInk. Names made unique by prepareColorReferenceNames are used only if it has
 * run before.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/enumerations/VKBuiltInStrokeStyles.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"

namespace {

constexpr int32_t kMixedInkModel = 3;
constexpr int32_t kMixedInkSpace = 3;
// A colour with this flag is a mixed-ink group; its members name it as
// their base colour.
constexpr uint32_t kMixedInkGroupFlag = 1u << 16;
// Escapes of ink names inside lists: spaces as "%20".
constexpr uint32_t kEscapeSet521 = 0x209;
constexpr uint32_t kEscapeSet897 = 0x381;
// Stands in for an ink that cannot be found, so that a list keeps one entry for each ink of the
// mix.
constexpr const char *kProcessBlackName = "$ID/Process Black";

// Used only when the document has no ink dictionary; an empty dictionary writes no inks at all.
constexpr const char *kProcessInks =
    "\t<Ink Self=\"Ink/$ID/Process Cyan\" Name=\"$ID/Process Cyan\" Angle=\"71.5651\" "
    "ConvertToProcess=\"false\" Frequency=\"190\" NeutralDensity=\"0.61\" PrintInk=\"true\" "
    "TrapOrder=\"1\" InkType=\"Normal\" />\n"
    "\t<Ink Self=\"Ink/$ID/Process Magenta\" Name=\"$ID/Process Magenta\" Angle=\"18.4349\" "
    "ConvertToProcess=\"false\" Frequency=\"190\" NeutralDensity=\"0.76\" PrintInk=\"true\" "
    "TrapOrder=\"2\" InkType=\"Normal\" />\n"
    "\t<Ink Self=\"Ink/$ID/Process Yellow\" Name=\"$ID/Process Yellow\" Angle=\"0\" "
    "ConvertToProcess=\"false\" Frequency=\"200\" NeutralDensity=\"0.16\" PrintInk=\"true\" "
    "TrapOrder=\"3\" InkType=\"Normal\" />\n"
    "\t<Ink Self=\"Ink/$ID/Process Black\" Name=\"$ID/Process Black\" Angle=\"45\" "
    "ConvertToProcess=\"false\" Frequency=\"212\" NeutralDensity=\"1.7\" PrintInk=\"true\" "
    "TrapOrder=\"4\" InkType=\"Normal\" />\n";

// Lets a missing list count as one with no entries.
int64_t countOf(const VKArray *list) { return list ? list->count() : 0; }

// Texts joined by single spaces.
std::string joined(const std::string &list, const std::string &entry) {
  // The first entry gets no leading space: "a" joined to an empty list is "a", then "b" makes "a
  // b".
  return list.empty() ? entry : list + " " + entry;
}

}  // namespace

int32_t IDMLSwatchWriter::writeInks() {
  const VKBinaryDict *inks = documentData ? documentData->inks : nullptr;
  if (inks == nullptr) {
    writeString(kProcessInks);
    return 0;
  }
  for (int64_t index = 0; index < inks->count(); ++index) {
    const auto *ink = static_cast<const VKInk *>(inks->objectAtIndex(index));
    if (ink == nullptr) continue;
    const VKInkRec &record = ink->record;
    // The prefix follows the record's builtIn flag, as in inkName, so that references to a
    // built-in ink match this Self.
    const std::string prefix = record.builtIn ? "$ID/" : "";
    indent(1);
    beginElement("Ink");
    writeAttribute("Self", "Ink/" + prefix + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet17));
    writeAttribute("Name", prefix + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11));
    // An alias is written only if its ink exists and has a name; otherwise the attribute is left
    // out rather than written empty.
    if (record.aliasInkID != 0) {
      if (const VKInk *alias = findInk(record.aliasInkID)) {
        const std::string aliasName = VKEscapeIDMLString(alias->record.Name.get(), kVKEscapeSet1);
        if (!aliasName.empty()) writeAttribute("AliasInkName", aliasName);
      }
    }
    writeNumberAttribute("Angle", record.Angle);
    writeBoolAttribute("ConvertToProcess", record.ConvertToProcess);
    writeNumberAttribute("Frequency", record.Frequency);
    writeNumberAttribute("NeutralDensity", record.NeutralDensity);
    writeBoolAttribute("PrintInk", record.PrintInk);
    writeIntAttribute("TrapOrder", record.TrapOrder);
    writeEnumAttribute("InkType", vkIDMLEnumTable::kInkTypes, record.InkType);
    // An ink with a label holds it in its properties.
    const auto *label = dynamic_cast<const VKArray *>(record.attachment.get());
    // The cast gives null for an attachment that is missing or not an array, and such an ink is
    // written as an empty element.
    if (label == nullptr || label->count() == 0) {
      closeTag(true);
      continue;
    }
    closeTag(false);
    // Puts the shared depth at the level of the Ink element before its label is written inside it.
    depth = 1;
    writeLabel(label, true);
    indent(1);
    endElement("Ink");
  }
  return 0;
}

// The ink lists come from the inks passed in, the percentages from the colour's own record: a
// member of a group passes the group's inks and keeps its own tints. The colour must not be null;
// a null ink list writes nothing.
int32_t IDMLSwatchWriter::writeMixedInk(const VKColorData *color, const VKArray *inks, bool group) {
  if (inks == nullptr) return 0;
  const VKColorDataRec &record = color->record;
  const char *element = group ? "MixedInkGroup" : "MixedInk";
  std::string inkList;
  std::string inkNameList;
  std::string spotNames;
  std::string spotColors;
  for (int64_t index = 0; index < inks->count(); ++index) {
    const auto *entry = static_cast<const VKMixedInkInfo *>(inks->objectAtIndex(index));
    if (entry == nullptr) continue;
    const VKInk *ink = findInk(entry->record.inkID);
    // Ids 0 and -1 end up here as well as unknown ones. Black is a process ink, so nothing is
    // added to the spot lists.
    if (ink == nullptr) {
      inkList = joined(inkList, std::string("Ink/") + kProcessBlackName);
      inkNameList = joined(inkNameList, kProcessBlackName);
      continue;
    }
    // inkName looks the ink up again by its Self, so Self has to equal the key the ink is stored
    // under. The two lists use different escape sets.
    inkList = joined(inkList, "Ink/" + inkName(ink->record.Self, kEscapeSet897));
    inkNameList = joined(inkNameList, inkName(ink->record.Self, kEscapeSet521));
    // Inks that are not built in are the spots, and each is also referred to as a colour of the
    // same name.
    if (!ink->record.builtIn) {
      spotNames = joined(spotNames, inkName(ink->record.Self, kEscapeSet521));
      spotColors = joined(spotColors, "Color/" + inkName(ink->record.Self, kEscapeSet897));
    }
  }

  indent(1);
  beginElement(element);
  // A mixed ink's Self is its colour reference rather than its name alone:
  // swatches, tints and page items refer to it by that reference, which the
  // reference table keeps unique, so that a mixed ink sharing its name with
  // another colour is still the one they reach.
  writeAttribute("Self", group ? std::string(element) + "/" +
                                     VKEscapeIDMLString(record.Name.get(), kVKEscapeSet17)
                               : colorReferenceName(record.colorID));
  writeEnumAttribute("Model", vkIDMLEnumTable::kColorModel, kMixedInkModel);
  if (!group) writeEnumAttribute("Space", vkIDMLEnumTable::kColorSpace, kMixedInkSpace);
  writeAttribute("InkList", inkList);
  // Tints are stored as fractions: 0.25 is written as 25. The percentages stand in the order of
  // the record's own entries, which has to agree with that of InkList.
  if (!group && record.mixedInks) {
    std::string percentages;
    for (int64_t index = 0; index < record.mixedInks->count(); ++index) {
      const auto *entry =
          static_cast<const VKMixedInkInfo *>(record.mixedInks->objectAtIndex(index));
      if (entry != nullptr)
        percentages =
            joined(percentages, VKFormatIDMLNumber(kVKIDMLNumberDigits, 100 * entry->record.tint));
    }
    writeAttribute("InkPercentages", percentages);
    const VKColorData *base = record.baseColorID != 0 ? findColor(record.baseColorID) : nullptr;
    // Built exactly as the Self of a group above, so that the two match; a colour with no base, or
    // one that is not found, gets "n".
    writeAttribute(
        "BaseColor",
        base ? "MixedInkGroup/" + VKEscapeIDMLString(base->record.Name.get(), kVKEscapeSet17)
             : std::string("n"));
  }
  writeAttribute("InkNameList", inkNameList);
  writeAttribute("MixedInkSpotColorNameList", spotNames);
  writeAttribute("MixedInkSpotColorList", spotColors);
  writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
  writeBoolAttribute("ColorEditable", (record.flags & kVKColorRecordColorEditable) != 0);
  writeBoolAttribute("ColorRemovable", (record.flags & kVKColorRecordColorRemovable) != 0);
  writeBoolAttribute("Visible", (record.flags & kVKColorRecordVisible) != 0);
  writeIntAttribute("SwatchCreatorID", record.SwatchCreatorID);
  // Targets before this version get no reference from the swatch to its colour group.
  if (targetVersion >= kSwatchGroupVersion) writeSwatchColorGroupReference(color);
  closeTag(true);
  return 0;
}

// Needs both swatches and inks, and goes through the swatches twice: first every group, then the
// members of each, so that a group stands ahead of the mixed inks that name it as BaseColor.
int32_t IDMLSwatchWriter::writeMixedInkGroups() {
  const VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  if (swatches == nullptr || documentData->inks == nullptr) return 0;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *group = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (group != nullptr && (group->record.flags & kMixedInkGroupFlag) != 0) {
      writeMixedInk(group, group->record.mixedInks.get(), true);
    }
  }
  // A group with fewer than two inks may have been written above, but its members are passed over
  // here.
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *group = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (group == nullptr || (group->record.flags & kMixedInkGroupFlag) == 0 ||
        countOf(group->record.mixedInks.get()) < 2) {
      continue;
    }
    // Groups hold no list of their members, so all swatches are searched for those whose base is
    // this group's id.
    for (int64_t memberIndex = 0; memberIndex < swatches->count(); ++memberIndex) {
      const auto *member = static_cast<const VKColorData *>(swatches->objectAtIndex(memberIndex));
      if (member != nullptr && member->record.Space == kMixedInkSpace &&
          member->record.baseColorID == group->record.colorID) {
        // The group's inks are passed so that every member lists the same inks in the same order.
        writeMixedInk(member, group->record.mixedInks.get(), false);
      }
    }
  }
  return 0;
}

int32_t IDMLSwatchWriter::writeMixedInks() {
  const VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  if (swatches == nullptr || documentData->inks == nullptr) return 0;
  // Takes the mixed inks that stand alone. Groups and colours with a base are left to
  // writeMixedInkGroups, which keeps a member from being written twice, and a mix needs at least
  // two inks.
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (color == nullptr || color->record.Space != kMixedInkSpace ||
        (color->record.flags & kMixedInkGroupFlag) != 0 || color->record.baseColorID != 0 ||
        countOf(color->record.mixedInks.get()) < 2) {
      continue;
    }
    writeMixedInk(color, color->record.mixedInks.get(), false);
  }
  return 0;
}

int32_t IDMLSwatchWriter::writeStrokeStyles() {
  // Row 0 is the solid stroke every document has without an element.
  for (const VKBuiltInStrokeStyle *row = &VKBuiltInStrokeStyles[1]; row->name[0] != '\0'; ++row) {
    indent(1);
    beginElement("StrokeStyle");
    writeAttribute("Self", std::string("StrokeStyle/$ID/") + row->name);
    writeBuiltinNameAttribute("Name", row->name);
    closeTag(true);
  }
  const VKBinaryDict *styles = documentData ? documentData->customStrokeStyles : nullptr;
  for (int64_t index = 0; styles != nullptr && index < styles->count(); ++index) {
    // Entries of any other class are skipped, as are null ones.
    const auto *style = dynamic_cast<const VKCustomStroke *>(styles->objectAtIndex(index));
    if (style == nullptr) continue;
    const VKCustomStrokeRec &record = style->record;
    // The first member holds the name and the second the pattern's bytes; a style lacking either,
    // or of a kind that has no element name, is left out.
    auto *name = dynamic_cast<VKString *>(record.members[0].get());
    const auto *pattern = dynamic_cast<const VKData *>(record.members[1].get());
    const char *element = VKCustomStrokeStyleElement(record.kind);
    if (element == nullptr || name == nullptr || name->length() == 0 || pattern == nullptr)
      continue;
    indent(1);
    beginElement(element);
    writeAttribute("Self", std::string(element) + "/" + VKEscapeIDMLString(name, kVKEscapeSet17));
    // The bytes are read in place as doubles, and the count is a whole-number division: 24 bytes
    // give 3 values, and a remainder shorter than a double is ignored.
    const auto *values = reinterpret_cast<const double *>(pattern->bytes());
    const auto count =
        static_cast<int32_t>(pattern->length() / static_cast<int64_t>(sizeof(double)));
    switch (record.kind) {
      case kVKDashedStrokeStyle:
        writeNumberListAttribute("DashArray", values, count);
        writeEnumAttribute("StrokeCornerAdjustment", vkIDMLEnumTable::kStrokeCornerAdjustment,
                           record.StrokeCornerAdjustment);
        writeEnumAttribute("EndCap", vkIDMLEnumTable::kEndCap, record.EndCap);
        break;
      case kVKDottedStrokeStyle:
        writeNumberListAttribute("DotArray", values, count);
        writeEnumAttribute("StrokeCornerAdjustment", vkIDMLEnumTable::kStrokeCornerAdjustment,
                           record.StrokeCornerAdjustment);
        break;
      // Every other kind that has an element name is written as stripes, without corner or cap
      // attributes.
      default:
        writeNumberListAttribute("StripeArray", values, count);
        break;
    }
    // Name keeps its own escape set, so its text can differ from the name part of Self.
    writeEscapedAttribute("Name", name, kVKEscapeSet11);
    closeTag(true);
  }
  return 0;
}
