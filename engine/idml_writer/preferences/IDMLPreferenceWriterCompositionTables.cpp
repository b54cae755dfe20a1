/*
 * Writes the document's kinsoku tables, mojikumi tables, numbering lists and named grids, walking
 * each dictionary in index order and giving one element per usable entry. Without their dictionary
 * the two table writers write nothing, while the numbering lists and named grids fall back to a
 * built-in default element. The "$ID/" prefix marks a built-in name, and a table's Self and Name
 * are built from one prefixed string. Named grids hand their nesting level to
 * writeGridDataInformation through the depth member, so depth has to be set before that call.
 */
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"

namespace {

// Counted by position in the dictionary: indexes 0 to 4 get the "$ID/" prefix whatever their
// name's tag, and from index 5 on the tag decides.
constexpr int kAlwaysBuiltInKinsokuTables = 5;
// The last of the named mojikumi sets a table is based on.
constexpr int32_t kLastMojikumiSet = 16;

// Both bits of the mask have to be set: a tag of 0x203 passes, 0x200 alone does not. A null name
// counts as not built in.
bool isBuiltInName(const VKString *name) {
  constexpr int16_t kBuiltInTag = 0x201;
  return name != nullptr && (name->tag() & kBuiltInTag) == kBuiltInTag;
}

}  // namespace

// The dictionary's order matters here, because the prefix depends on the index as well as on the
// name.
int32_t IDMLPreferenceWriter::writeKinsokuTables() {
  const VKBinaryDict *tables = documentData ? documentData->kinsokuTables : nullptr;
  if (tables == nullptr) return 0;
  for (int64_t index = 0; index < tables->count(); ++index) {
    const auto *table = static_cast<const VKKinsoku *>(tables->objectAtIndex(index));
    // Self and Name are both made from the name, so an entry without one cannot be written. The
    // index still advances, so a skipped entry does not move a later table into the first five.
    if (table == nullptr || !table->record.Name) continue;
    const VKKinsokuRec &record = table->record;
    // The model holds plain text: it is escaped here, so a bare "&" or "<"
    // cannot break the part.
    const std::string prefix =
        index < kAlwaysBuiltInKinsokuTables || isBuiltInName(record.Name.get()) ? "$ID/" : "";
    // The prefix is added after escaping, so it reaches the file unchanged. A plain name X at
    // index 2 gives Name "$ID/X" and Self "KinsokuTable/$ID/X".
    const std::string name = prefix + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11);
    indent(1);
    beginElement("KinsokuTable");
    writeAttribute("Self", "KinsokuTable/" + name);
    writeAttribute("Name", name);
    // The rows fix the order in which the character attributes are written.
    const struct {
      const char *attribute;
      VKString *text;
    } characters[] = {
        {"CantBeginLineChars", record.CantBeginLineChars.get()},
        {"CantEndLineChars", record.CantEndLineChars.get()},
        {"HangingPunctuationChars", record.HangingPunctuationChars.get()},
        {"CantBeSeparatedChars", record.CantBeSeparatedChars.get()},
    };
    for (const auto &entry : characters) {
      // A null text leaves its attribute out; a text that is present but empty is still handed to
      // the writer.
      if (entry.text != nullptr) {
        writeEscapedAttribute(entry.attribute, entry.text, kVKEscapeSet11);
      }
    }
    closeTag(true);
  }
  return 0;
}

// Here the name's tag alone decides the prefix, unlike the kinsoku tables. A table is written
// either as an empty element or with its base set and a list of overrides.
int32_t IDMLPreferenceWriter::writeMojikumiTables() {
  const VKBinaryDict *tables = documentData ? documentData->mojikumiTables : nullptr;
  if (tables == nullptr) return 0;
  for (int64_t index = 0; index < tables->count(); ++index) {
    // Not const, because an out-of-range base set is corrected in the model further down.
    auto *table = static_cast<VKMojikumi *>(tables->objectAtIndex(index));
    if (table == nullptr || !table->record.Name) continue;
    const std::string name = (isBuiltInName(table->record.Name.get()) ? "$ID/" : "") +
                             VKEscapeIDMLString(table->record.Name.get(), kVKEscapeSet17);
    indent(1);
    beginElement("MojikumiTable");
    writeAttribute("Self", "MojikumiTable/" + name);
    writeAttribute("Name", name);
    VKData *overrides = table->record.overrides.get();
    // Base set and overrides are written together or not at all: a base set of 0, or no override
    // data, closes the element here and moves on to the next table.
    if (table->record.basedOnSet == 0 || overrides == nullptr) {
      closeTag(true);
      continue;
    }
    // A set outside the named sets is written, and kept, as the first.
    int32_t &basedOn = table->record.basedOnSet;
    // Zero was dealt with above, so 1 to 16 pass unchanged, while -3 or 17 becomes 1. The variable
    // is a reference into the record, so later readers of the table see the corrected value too.
    if (basedOn < 0 || basedOn > kLastMojikumiSet) basedOn = 1;
    writeEnumAttribute("BasedOnMojikumiSet", vkIDMLEnumTable::kMojikumiTableDefaults, basedOn);
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    beginElement("OverrideMojikumiAkiList");
    closeTag(false);
    // The data is a raw array of records. If its element size differs from the structure's, the
    // loop does not run and the list is written empty, since copying would mix up the fields.
    const bool readable =
        overrides->elementSize() == static_cast<int64_t>(sizeof(VKMojikumiOverride));
    for (int64_t entryIndex = 0; readable && entryIndex < overrides->count(); ++entryIndex) {
      VKMojikumiOverride entry;
      // Copying the bytes into a local avoids relying on the buffer's alignment. Entry n starts at
      // n times the element size.
      std::memcpy(&entry, overrides->bytes() + entryIndex * overrides->elementSize(), sizeof entry);
      indent(4);
      beginElement("OverrideMojikumiAkiType");
      writeIntAttribute("TargetMojikumiClass", entry.targetClass);
      writeIntAttribute("SideMojikumiClass", entry.sideClass);
      writeBoolAttribute("SideIsAfterTarget", entry.sideIsAfterTarget != 0);
      writeNumberAttribute("Minimum", entry.minimum);
      writeNumberAttribute("Desired", entry.desired);
      writeNumberAttribute("Maximum", entry.maximum);
      writeIntAttribute("CompressionPriority", entry.compressionPriority);
      writeBoolAttribute("AkiDoesNotFloat", entry.akiDoesNotFloat != 0);
      closeTag(true);
    }
    indent(3);
    endElement("OverrideMojikumiAkiList");
    indent(2);
    endProperties();
    indent(1);
    endElement("MojikumiTable");
  }
  return 0;
}

// A document without a list dictionary still gets the default list, written as literal text with
// both continuation settings false.
int32_t IDMLPreferenceWriter::writeNumberingLists() {
  const VKBinaryDict *lists = documentData ? documentData->numberingLists : nullptr;
  if (lists == nullptr) {
    indent(1);
    beginElement("NumberingList");
    writeString(
        " Self=\"NumberingList/$ID/[Default]\" Name=\"$ID/[Default]\" "
        "ContinueNumbersAcrossStories=\"false\" ContinueNumbersAcrossDocuments=\"false\"");
    closeTag(true);
    return 0;
  }
  for (int64_t index = 0; index < lists->count(); ++index) {
    const auto *list = static_cast<const VKNumberingList *>(lists->objectAtIndex(index));
    if (list == nullptr) continue;
    indent(1);
    beginElement("NumberingList");
    // The entry at index 0 is the default list and takes the fixed built-in name, whatever name it
    // stores; its continuation settings still come from the record.
    if (index == 0) {
      writeAttribute("Self", "NumberingList/$ID/[Default]");
      writeAttribute("Name", "$ID/[Default]");
    } else {
      // Self uses escape set 17 and Name uses set 11, so one escaped string should not be shared
      // between the two.
      writeAttribute(
          "Self", "NumberingList/" + VKEscapeIDMLString(list->record.Name.get(), kVKEscapeSet17));
      writeEscapedAttribute("Name", list->record.Name.get(), kVKEscapeSet11);
    }
    writeBoolAttribute("ContinueNumbersAcrossStories", list->record.ContinueNumbersAcrossStories);
    writeBoolAttribute("ContinueNumbersAcrossDocuments",
                       list->record.ContinueNumbersAcrossDocuments);
    closeTag(true);
  }
  return 0;
}

// The document's layout grid serves twice as fallback: for the page grid when there are no named
// grids, and for a named grid without data of its own.
int32_t IDMLPreferenceWriter::writeNamedGrids() {
  const VKBinaryDict *grids = documentData ? documentData->namedGrids : nullptr;
  const VKGridDataInformationRec *fallback =
      documentData != nullptr ? &documentData->layoutGridDataInformation : nullptr;
  auto writeGrid = [&](const std::string &name, const VKGridDataInformationRec *grid) {
    indent(1);
    beginElement("NamedGrid");
    writeAttribute("Self", "NamedGrid/" + name);
    writeAttribute("Name", name);
    closeTag(false);
    // The nested writer takes its level from depth: with 2 its element sits at level 2, its
    // properties at 3 and the applied font at 4.
    depth = 2;
    if (grid != nullptr) writeGridDataInformation(grid);
    indent(1);
    endElement("NamedGrid");
  };
  // Without grids of its own the document has the page grid, on the
  // document's layout grid.
  if (grids == nullptr || grids->count() == 0) {
    writeGrid("$ID/[Page Grid]", fallback);
    return 0;
  }
  for (int64_t index = 0; index < grids->count(); ++index) {
    // The cast gives null for a null entry and for an object of another class, and both are
    // skipped.
    const auto *grid = dynamic_cast<const VKNamedGrid *>(grids->objectAtIndex(index));
    if (grid == nullptr) continue;
    const VKGridDataInformation *own = grid->record.gridDataInformation.get();
    writeGrid(VKEscapeIDMLName(grid->record.Name.get(), kVKEscapeSet11),
              own != nullptr ? &own->record : fallback);
  }
  return 0;
}

// Writes at the level found in depth on entry and puts that value back at the end, so the caller's
// level survives. The grid must not be null; writeNamedGrids tests it before calling.
int32_t IDMLPreferenceWriter::writeGridDataInformation(const VKGridDataInformationRec *grid) {
  const int32_t level = depth;
  indent(level);
  beginElement("GridDataInformation");
  const std::string fontStyle = VKEscapeIDMLName(grid->FontStyle.get(), kVKEscapeSet1);
  writeAttribute("FontStyle", fontStyle.empty() ? "$ID/Regular" : fontStyle);
  writeNumberAttribute("PointSize", grid->PointSize);
  writeNumberAttribute("CharacterAki", grid->CharacterAki);
  writeNumberAttribute("LineAki", grid->LineAki);
  // The model holds scales as fractions and the element holds percentages: 0.5 is written as 50.
  writeNumberAttribute("HorizontalScale", 100 * grid->HorizontalScale);
  writeNumberAttribute("VerticalScale", 100 * grid->VerticalScale);
  writeEnumAttribute("LineAlignment", vkIDMLEnumTable::kLineAlignment, grid->LineAlignment);
  writeEnumAttribute("GridAlignment", vkIDMLEnumTable::kGridAlignment, grid->GridAlignment);
  writeEnumAttribute("CharacterAlignment", vkIDMLEnumTable::kCharacterAlignment,
                     grid->CharacterAlignment);
  closeTag(false);
  indent(level + 1);
  beginProperties();
  indent(level + 2);
  // The grid's font name; else the family of its font id (kept beside the
  // name by readers that give an id); else the document's default family.
  std::string font = VKEscapeIDMLName(grid->AppliedFont.get(), kVKEscapeSet1);
  if (font.empty() && grid->secondValue != 0)
    font = fontWriter.fontFamilyName(grid->secondValue, nullptr);
  // Also reached when the font id is set but its look-up gives an empty name.
  if (font.empty()) font = fontWriter.defaultFontFamilyName();
  writeStringProperty("AppliedFont", font.c_str(), false);
  indent(level + 1);
  endProperties();
  indent(level);
  endElement("GridDataInformation");
  depth = level;
  return 0;
}
