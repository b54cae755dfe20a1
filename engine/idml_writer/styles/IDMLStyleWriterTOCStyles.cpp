/*
 * Writes the table of contents styles and trap presets of a document as IDML elements, and builds
 * the reference strings by which other elements point to a TOC style. A document with no TOC
 * styles or no trap presets gets built-in defaults instead. The first TOC style is tied to the
 * default name by its position in the dictionary, so the writer and the reference builder must
 * both treat index 0 alike. Paragraph and character styles named by a TOC style are looked up in
 * the document's style groups and written under the name those styles are referenced by, not as
 * the model spelled them. Attributes go out in a fixed order that in one place depends on the
 * target version.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/stories/VKIDMLCaretCodes.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKTOCStyle.h"

namespace {

// Used for the Self and Name of the first TOC style and for references to it. The literal line
// below spells the same name out, so the two have to change together.
constexpr const char *kDefaultTOCStyleName = "$ID/DefaultTOCStyleName";
constexpr int32_t kHorizontalStoryDirection = 1;

// Written verbatim, with its own tab and line end, for each target version. It therefore carries
// none of the attributes that writeTOCStyles adds by version.
constexpr const char *kDefaultTOCStyleLine =
    "\t<TOCStyle Self=\"TOCStyle/$ID/DefaultTOCStyleName\" "
    "TitleStyle=\"ParagraphStyle/$ID/[No paragraph style]\" Title=\"Contents\" "
    "Name=\"$ID/DefaultTOCStyleName\" RunIn=\"false\" IncludeHidden=\"false\" "
    "IncludeBookDocuments=\"false\" CreateBookmarks=\"true\" SetStoryDirection=\"Horizontal\" "
    "NumberedParagraphs=\"IncludeFullParagraph\" />\n";

// The default trap presets of a document without its own.
constexpr const char *kDefaultTrapPresetNames[] = {"$ID/k[No Trap Preset]",
                                                   "$ID/kDefaultTrapStyleName"};

// Plain values that let the built-in presets and those of the document share writeTrapPreset. Both
// places that fill it do so by position, so a field added or moved here must be added or moved in
// both lists too.
struct TrapPresetValues {
  double defaultTrapWidth;
  double blackWidth;
  int32_t trapJoin;
  int32_t trapEnd;
  bool objectsToImages;
  bool imagesToImages;
  bool internalImages;
  bool oneBitImages;
  int32_t imagePlacement;
  double stepThreshold;
  double blackColorThreshold;
  double blackDensity;
  double slidingTrapThreshold;
  double colorReduction;
};

// Both default presets get these same values and differ in name only. Read by position: widths
// 0.25 and 0.5, then join and end code 0, the four image switches, placement code 0, and last the
// thresholds, density and reduction.
constexpr TrapPresetValues kDefaultTrapValues = {0.25, 0.5, 0,  0,   true, true, false,
                                                 true, 0,   10, 100, 1.6,  70,   100};

// The name has to arrive escaped, since it is joined to the Self value as it stands. The element
// has no children and closes itself.
void writeTrapPreset(IDMLStyleWriter *writer, const std::string &name,
                     const TrapPresetValues &values) {
  writer->indent(1);
  writer->beginElement("TrapPreset");
  writer->writeAttribute("Self", "TrapPreset/" + name);
  writer->writeNameAttribute("Name", name.c_str());
  writer->writeNumberAttribute("DefaultTrapWidth", values.defaultTrapWidth);
  writer->writeNumberAttribute("BlackWidth", values.blackWidth);
  writer->writeEnumAttribute("TrapJoin", vkIDMLEnumTable::kEndJoin, values.trapJoin);
  writer->writeEnumAttribute("TrapEnd", vkIDMLEnumTable::kTrapEndTypes, values.trapEnd);
  writer->writeBoolAttribute("ObjectsToImages", values.objectsToImages);
  writer->writeBoolAttribute("ImagesToImages", values.imagesToImages);
  writer->writeBoolAttribute("InternalImages", values.internalImages);
  writer->writeBoolAttribute("OneBitImages", values.oneBitImages);
  writer->writeEnumAttribute("ImagePlacement", vkIDMLEnumTable::kTrapImagePlacementTypes,
                             values.imagePlacement);
  writer->writeNumberAttribute("StepThreshold", values.stepThreshold);
  writer->writeNumberAttribute("BlackColorThreshold", values.blackColorThreshold);
  writer->writeNumberAttribute("BlackDensity", values.blackDensity);
  writer->writeNumberAttribute("SlidingTrapThreshold", values.slidingTrapThreshold);
  writer->writeNumberAttribute("ColorReduction", values.colorReduction);
  writer->closeTag(true);
}

}  // namespace

// The style of the family that a reference as the model keeps it names: the
// reference as read ("ParagraphStyle/Name") or a bare name; null when none.
static const VKStyle *styleForReference(IDMLStyleWriter *writer, VKString *reference,
                                        const VKObject *group, const std::string &prefix) {
  // A null result covers both an absent reference and one that names no style; callers then write
  // their fallback.
  if (reference == nullptr || reference->length() == 0) return nullptr;
  std::string name = reference->cString();
  // The lookups by name need the bare form: "ParagraphStyle/Body" becomes "Body", while "Body"
  // stays as it is.
  if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
  const VKBinaryDict *styles = VKFamilyStyles(group);
  // Tried in order: the name as given, then its escaped form, since a reference may hold the name
  // either escaped or plain.
  VKObject *found = writer->valueWriter.findStyleByReferenceName(styles, name.c_str(), 0);
  if (found == nullptr) {
    VKRef<VKString> bare = VKRef<VKString>::adopt(new VKString(name.c_str()));
    found = writer->valueWriter.findStyleByReferenceName(
        styles, VKEscapeIDMLName(bare.get(), 0).c_str(), 0);
  }
  // A built-in style the reader keeps by its tagged name ("[Basic
  // Paragraph]"), or one inside a group: as a table's style is found.
  if (found == nullptr) return writer->valueWriter.styleNamed(styles, reference, prefix);
  // An object of another type found under the name counts as no style.
  return dynamic_cast<const VKStyle *>(found);
}

// A style property of a TOC entry: an object property for a style of the
// family, the family's style without formatting as a string, else the
// fallback for an absent reference.
static void writeTOCEntryStyle(IDMLStyleWriter *writer, const char *property, VKString *reference,
                               const VKObject *group, const char *family, const char *absentText) {
  // Four levels deep: the property sits inside Properties, which sits inside a TOCStyleEntry.
  writer->indent(4);
  const std::string prefix = std::string(family) + "/";
  const VKStyle *style = styleForReference(writer, reference, group, prefix);
  const VKBinaryDict *styles = VKFamilyStyles(group);
  if (style == nullptr) {
    writer->writeStringProperty(property, absentText, true);
    return;
  }
  // Built from the found style's id rather than from the reference text, so different spellings of
  // one reference give the same output.
  std::string name =
      writer->valueWriter.styleReferenceName(styles, style->record.Self, kVKEscapeSet17);
  // For the family "ParagraphStyle" and a style "Body" this gives "ParagraphStyle/Body"; the root
  // style is written by its name alone, without the family prefix.
  if (style->record.isRoot == 0) {
    writer->writeObjectProperty(property, (prefix + name).c_str());
  } else {
    writer->writeStringProperty(property, name.c_str(), false);
  }
}

// Finds the TOC style by its id and returns the same text that writeTOCStyles puts in Self. A key
// of 0, a document without TOC styles and an id that matches none all give "n".
std::string IDMLStyleWriter::writeTOCStyleReference(int32_t tocStyleKey) {
  const VKBinaryDict *tocStyles = documentData ? documentData->tocStyles : nullptr;
  if (tocStyleKey == 0 || tocStyles == nullptr) return "n";
  for (int64_t index = 0; index < tocStyles->count(); ++index) {
    const VKTOCStyle *style = dynamic_cast<const VKTOCStyle *>(tocStyles->objectAtIndex(index));
    if (style == nullptr || style->record.Self != tocStyleKey) continue;
    // The first TOC style is written as the default one; references to it
    // name it so.
    if (index == 0) return std::string("TOCStyle/") + kDefaultTOCStyleName;
    // The escape set has to be the one used for Self in writeTOCStyles, or the reference would not
    // match for names with escaped characters.
    return "TOCStyle/" + VKEscapeIDMLString(style->record.Name.get(), kVKEscapeSet17);
  }
  return "n";
}

// Writes one TOCStyle element for each TOC style in dictionary order, with its entries nested
// inside. All attributes must be written before closeTag, as it ends the start tag.
int32_t IDMLStyleWriter::writeTOCStyles() {
  const VKBinaryDict *tocStyles = documentData ? documentData->tocStyles : nullptr;
  if (tocStyles == nullptr || tocStyles->count() == 0) {
    writeString(kDefaultTOCStyleLine);
    // The literal line does not go through indent, so the depth is set by hand to the level of its
    // single tab.
    depth = 1;
    return 0;
  }
  // documentData cannot be null from here on: tocStyles would have been null as well and the
  // method would have returned.
  const VKObject *paragraphs = documentData->paragraphStyleGroup;
  const VKObject *characters = documentData->characterStyleGroup;
  for (int64_t index = 0; index < tocStyles->count(); ++index) {
    const VKTOCStyle *style = dynamic_cast<const VKTOCStyle *>(tocStyles->objectAtIndex(index));
    if (style == nullptr) continue;
    const VKTOCStyleRec &record = style->record;
    // Taken from the dictionary position, not from the number of styles written so far, just as
    // writeTOCStyleReference does.
    const bool first = index == 0;
    indent(1);
    beginElement("TOCStyle");
    writeAttribute("Self", std::string("TOCStyle/") +
                               (first ? kDefaultTOCStyleName
                                      : VKEscapeIDMLString(record.Name.get(), kVKEscapeSet17)));
    // The title style as the model keeps it, written as the Self of the
    // style it names so that the reference resolves.
    const VKStyle *titleStyle =
        styleForReference(this, record.TitleStyle.get(), paragraphs, "ParagraphStyle/");
    std::string titleName;
    if (titleStyle != nullptr) {
      titleName = valueWriter.styleReferenceName(VKFamilyStyles(paragraphs),
                                                 titleStyle->record.Self, kVKEscapeSet17);
    }
    // Reached when the title reference is absent, when it names no style, or when the style yields
    // an empty reference name.
    if (titleName.empty()) titleName = "$ID/[No paragraph style]";
    writeAttribute("TitleStyle", "ParagraphStyle/" + titleName);
    writeEscapedAttribute("Title", record.Title.get(), kVKEscapeSet11);
    if (first) {
      writeAttribute("Name", kDefaultTOCStyleName);
    } else {
      writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
    }
    writeBoolAttribute("RunIn", record.switches & kVKTOCRunIn);
    writeBoolAttribute("IncludeHidden", record.switches & kVKTOCIncludeHidden);
    writeBoolAttribute("IncludeBookDocuments", record.switches & kVKTOCIncludeBookDocuments);
    writeBoolAttribute("CreateBookmarks", record.switches & kVKTOCCreateBookmarks);
    // A direction of 0 is one that no source gave (a QuarkXPress list has
    // none, and "Unknown" says as much): it is written as the horizontal
    // stories that a new InDesign TOC style makes.
    writeEnumAttribute(
        "SetStoryDirection", vkIDMLEnumTable::kStoryHorizontalOrVertical,
        record.StoryDirection != 0 ? record.StoryDirection : kHorizontalStoryDirection);
    // A source that sets only the switch means numbers only.
    const int32_t numbered = record.NumberedParagraphs != 0 ? record.NumberedParagraphs
                             : (record.switches & kVKTOCNumberedParagraphs) != 0 ? 1
                                                                                 : 0;
    // An explicit option wins over the switch: 2 stays 2 whether or not the switch is set, 0 with
    // the switch gives 1, and 0 without it gives 0.
    writeEnumAttribute("NumberedParagraphs", vkIDMLEnumTable::kNumberedParagraphsOptions, numbered);
    const bool removeBreaks = targetVersion >= vkInDesignVersion::kVersion13;
    const bool makeAnchor = targetVersion >= vkInDesignVersion::kVersion9;
    // The two lambdas keep the version test with each attribute, so the branches below decide the
    // order alone.
    auto writeRemoveForcedLineBreak = [&] {
      if (removeBreaks)
        writeBoolAttribute("RemoveForcedLineBreak", record.switches & kVKTOCRemoveForcedLineBreak);
    };
    auto writeMakeAnchor = [&] {
      if (makeAnchor) writeBoolAttribute("MakeAnchor", record.switches & kVKTOCMakeAnchor);
    };
    // Below 9.0 neither attribute is written, from 9.0 MakeAnchor alone, and from 13.0 both. In
    // 13.0 RemoveForcedLineBreak comes first; from 13.1 on MakeAnchor does.
    if (targetVersion >= vkInDesignVersion::kVersion13_1) {
      writeMakeAnchor();
      writeRemoveForcedLineBreak();
    } else {
      writeRemoveForcedLineBreak();
      writeMakeAnchor();
    }
    const VKArray *entries = record.entries.get();
    // Without an entry array the element closes itself. An empty array still gets a start tag and
    // a separate end tag.
    if (entries == nullptr) {
      closeTag(true);
      continue;
    }
    closeTag(false);
    for (int64_t entryIndex = 0; entryIndex < entries->count(); ++entryIndex) {
      const VKTOCStyleEntry *entry =
          dynamic_cast<const VKTOCStyleEntry *>(entries->objectAtIndex(entryIndex));
      if (entry == nullptr) break;
      const VKTOCStyleEntryRec &values = entry->record;
      indent(2);
      beginElement("TOCStyleEntry");
      // The style's id plus the entry's index in hexadecimal keeps the entries apart, both within
      // a style and between styles of different ids.
      writeAttribute("Self", makeObjectRef(record.Self, "u") + "TOCStyleEntry" +
                                 VKIDMLFormatHex(static_cast<int32_t>(entryIndex)));
      std::string name = VKEscapeIDMLString(values.Name.get(), kVKEscapeSet67);
      // Reference names of built-in styles carry "$ID/" themselves.
      const VKBinaryDict *paragraphStyles = VKFamilyStyles(paragraphs);
      // The lookup serves only to learn whether the name belongs to a built-in style; a name that
      // is not found is still written. The second try adds the prefix, for styles listed under
      // their "$ID/" name.
      const VKObject *found =
          valueWriter.findStyleByReferenceName(paragraphStyles, name.c_str(), kVKEscapeSet67);
      if (found == nullptr) {
        found = valueWriter.findStyleByReferenceName(
            paragraphStyles, (kVKBuiltInNamePrefix + name).c_str(), kVKEscapeSet67);
      }
      const VKStyle *named = dynamic_cast<const VKStyle *>(found);
      // Two names count as built in even if the document has no such style; otherwise the style
      // found has to be the root or the normal one.
      bool builtIn = name == "TOC title" || name == "[No paragraph style]" ||
                     (named && (named->record.isRoot || named->record.isNormal));
      // Keeps the prefix from being doubled: "TOC title" becomes "$ID/TOC title", but a name that
      // already starts with "$ID/" is written unchanged.
      if (name.compare(0, 4, kVKBuiltInNamePrefix) == 0) builtIn = false;
      if (name.empty()) name = "$ID/[No paragraph style]";
      writeAttribute("Name", (builtIn ? kVKBuiltInNamePrefix : "") + name);
      writeIntAttribute("Level", values.Level);
      writeEnumAttribute("PageNumberPosition", vkIDMLEnumTable::kPageNumberPosition,
                         values.PageNumberPosition);
      std::string separator = VKEncodeCaretCodes(values.Separator.get());
      // Unlike the name, the separator gets the prefix unconditionally.
      writeAttribute("Separator", kVKBuiltInNamePrefix + separator);
      writeBoolAttribute("SortAlphabet", values.SortAlphabet);
      closeTag(false);
      indent(3);
      beginProperties();
      // The format style is looked up among the paragraph styles, the other two among the
      // character styles, and each family has its own text for an absent reference.
      writeTOCEntryStyle(this, "FormatStyle", values.FormatStyle.get(), paragraphs,
                         "ParagraphStyle", "kSameStyleWithBracket");
      writeTOCEntryStyle(this, "PageNumberStyle", values.PageNumberStyle.get(), characters,
                         "CharacterStyle", "[Same Style]");
      writeTOCEntryStyle(this, "SeparatorStyle", values.SeparatorStyle.get(), characters,
                         "CharacterStyle", "[Same Style]");
      indent(3);
      endProperties();
      indent(2);
      endElement("TOCStyleEntry");
    }
    indent(1);
    endElement("TOCStyle");
  }
  return 0;
}

// Writes the document's trap presets, or the two built-in ones if it has none. The choice rests on
// the count alone; objects of another type are skipped in the loop.
int32_t IDMLStyleWriter::writeTrapPresets() {
  const VKBinaryDict *presets = documentData ? documentData->trapPresets : nullptr;
  if (presets == nullptr || presets->count() == 0) {
    for (const char *name : kDefaultTrapPresetNames)
      writeTrapPreset(this, name, kDefaultTrapValues);
    return 0;
  }
  for (int64_t index = 0; index < presets->count(); ++index) {
    const VKTrapPreset *preset = dynamic_cast<const VKTrapPreset *>(presets->objectAtIndex(index));
    if (preset == nullptr) continue;
    const VKTrapPresetRec &record = preset->record;
    // The flag tests need "!= 0" because a braced list does not allow the narrowing from an
    // integer to bool.
    const TrapPresetValues values = {
        record.DefaultTrapWidth,
        record.BlackWidth,
        record.TrapJoin,
        record.TrapEnd,
        (record.flags & kVKTrapPresetObjectsToImages) != 0,
        (record.flags & kVKTrapPresetImagesToImages) != 0,
        (record.flags & kVKTrapPresetInternalImages) != 0,
        (record.flags & kVKTrapPresetOneBitImages) != 0,
        record.ImagePlacement,
        record.StepThreshold,
        record.BlackColorThreshold,
        record.BlackDensity,
        record.SlidingTrapThreshold,
        record.ColorReduction,
    };
    // Escaped here because writeTrapPreset joins the name to Self unchanged; the built-in names
    // are passed as they are.
    writeTrapPreset(this, VKEscapeIDMLName(record.Name.get(), kVKEscapeSet11), values);
  }
  return 0;
}
