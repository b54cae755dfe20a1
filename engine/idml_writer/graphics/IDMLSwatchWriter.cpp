/*
 * Turns the swatches of a document into the Graphic element of an IDML package: colours, tints,
 * gradients, pasted shades and the None swatch. Each writer walks the same swatch dictionary and
 * picks its entries mainly by the prefix of the reference name computed for the swatch's id, such
 * as "Color/", "Tint/" or "Gradient/". Documents that came from neither InDesign nor IDML first
 * have swatches named Cyan, Magenta or Yellow split, which changes the dictionary, so the
 * reference names are prepared after that step. The black colour, the None swatch and one pasted
 * shade are written even when the document supplies none, because other parts of a package refer
 * to them or expect them.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"

namespace {

// Space value that keeps a swatch out of writeTints even though it has a base colour.
constexpr int32_t kMixedInkSpace = 3;
constexpr int32_t kConvertToHsbVersion = 4096;
// Slot handed to builtInObjectID for the Self of the default shade when the document has no shade
// of its own.
constexpr int kSmoothShadeSlot = 21;
constexpr const char *kBlackReference = "Color/Black";

// The rest of a PastedSmoothShade element whose start, up to the id inside Self, the caller has
// already written. That is why the text begins with the closing quote of Self.
constexpr const char *kDefaultSmoothShadeEnd =
    "\" ContentsVersion=\"0\" ContentsType=\"ConstantShade\" SpotColorList=\"\" "
    "ContentsEncoding=\"Ascii64Encoding\" ContentsMatrix=\"1 0 0 1 0 0\" Name=\"$ID/\" "
    "ColorEditable=\"true\" ColorRemovable=\"true\" Visible=\"false\" SwatchCreatorID=\"7937\">\n"
    "\t\t<Properties>\n"
    "\t\t\t<Contents><![CDATA[AAAAAUBv4AAAAAAAAAAAAAAAAAAAAAAAAAAAAA==]]></Contents>\n"
    "\t\t</Properties>\n"
    "\t</PastedSmoothShade>\n";

// A null name and an empty name both count as no name.
bool hasName(const VKColorData *color) {
  return color->record.Name && color->record.Name->length() > 0;
}

// A text shorter than the prefix does not match: compare then sees only the characters there are,
// so "Col" fails against "Color/".
bool startsWith(const std::string &text, const char *prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The attribute only when the table names the value.
void writeKnownEnumAttribute(IDMLSwatchWriter *writer, const char *name, int32_t table,
                             int32_t value) {
  // The result is read without a null check, so the lookup has to hand back a string, empty for a
  // value it has no name for. In that case the attribute is left out altogether.
  const char *valueName = VKEnumValueName(table, value);
  if (valueName[0] != '\0') writer->writeAttribute(name, valueName);
}

void writeSwatchFlags(IDMLSwatchWriter *writer, uint32_t flags) {
  writer->writeBoolAttribute("ColorEditable", (flags & kVKColorRecordColorEditable) != 0);
  writer->writeBoolAttribute("ColorRemovable", (flags & kVKColorRecordColorRemovable) != 0);
  writer->writeBoolAttribute("Visible", (flags & kVKColorRecordVisible) != 0);
}

// Limits how many entries are read from a colour's value arrays, whatever count the record
// carries: -1 gives 0 and 9 gives 4.
int32_t boundedCount(int32_t count) { return std::clamp(count, 0, 4); }

// The swatch name for Name attributes, with the Paper rule; "$ID/" for a
// colour without name.
std::string displayName(IDMLSwatchWriter *writer, const VKColorData *color) {
  if (!hasName(color)) return "$ID/";
  return writer->colorName(color->record.colorID, kVKEscapeSet11);
}

// Whether the reader's list of swatches in use holds the id; true without a
// list, since then every swatch counts as used.
bool listedAsUsed(const VKData *used, int32_t colorID) { return VKIntListContains(used, colorID); }

// Whether another swatch is built on the colour (a tint of it, a gradient
// stop in it), a colour group lists it or a text default names it.
bool namedElsewhere(const VKDocumentDataRec *data, int32_t colorID) {
  // Scans swatches, then groups, then text defaults, and stops at the first match. The whole scan
  // runs for a colour nothing names, which is why unusedUnnamedColor calls it last.
  const VKBinaryDict *swatches = data->swatches;
  for (int64_t index = 0; swatches != nullptr && index < swatches->count(); ++index) {
    const auto *other = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (other == nullptr) continue;
    // A swatch without a base has baseColorID 0, so an id of 0 would match here and count as
    // named.
    if (other->record.baseColorID == colorID) return true;
    const VKArray *stops = other->record.gradientStops.get();
    for (int64_t stop = 0; stops != nullptr && stop < stops->count(); ++stop) {
      const auto *entry = static_cast<const VKGradientStop *>(stops->objectAtIndex(stop));
      if (entry != nullptr && entry->record.colorID == colorID) return true;
    }
  }
  const VKBinaryDict *groups = data->colorGroups;
  for (int64_t index = 0; groups != nullptr && index < groups->count(); ++index) {
    const auto *group = static_cast<const VKColorGroup *>(groups->objectAtIndex(index));
    const VKArray *items = group != nullptr ? group->record.swatchItems.get() : nullptr;
    for (int64_t item = 0; items != nullptr && item < items->count(); ++item) {
      const auto *member = static_cast<const VKColorData *>(items->objectAtIndex(item));
      if (member != nullptr && member->record.colorID == colorID) return true;
    }
  }
  const VKBinaryDict *defaults = data->textDefaults;
  for (int64_t index = 0; defaults != nullptr && index < defaults->count(); ++index) {
    // The key of the default is not looked at: an int32 default equal to the id keeps the colour,
    // whatever that default is for. A chance match therefore costs an extra element, not a missing
    // reference.
    const VKAttribute *attribute = VKAttributeCast(defaults->objectAtIndex(index));
    if (attribute != nullptr && attribute->attributeValue.type == kVKAttributeTypeInt32 &&
        attribute->attributeValue.value.int32 == colorID)
      return true;
  }
  return false;
}

// A colour without a name that nothing uses: the reader listed the swatches
// in use without it, and no swatch, colour group or text default names it.
// InDesign's own export leaves such colours (colour-picker leftovers, pasted
// shades) out of the package.
bool unusedUnnamedColor(const VKDocumentDataRec *data, const VKColorData *color) {
  // Without a list of used swatches the answer is false, so the colour is written. The cheap tests
  // come first and the full scan runs only for an unnamed, unlisted colour.
  return data != nullptr && data->usedSwatchIDs != nullptr && !hasName(color) &&
         !listedAsUsed(data->usedSwatchIDs, color->record.colorID) &&
         !namedElsewhere(data, color->record.colorID);
}

// Moves X's name and owned objects to a new swatch and renames X, so every
// reference to X's id now names the process swatch.
void splitColor(VKDocumentDataRec *data, VKColorData *color, const char *newName) {
  // The copy takes the whole record, old name included, before X is changed below. Filling it
  // later would lose the name and the objects that X gives up.
  VKRef<VKColorData> copy = VKRef<VKColorData>::adopt(new VKColorData());
  copy->record = color->record;
  // The copy gets the fresh id and X keeps its own. Existing references hold X's id, so they need
  // no rewriting.
  copy->record.colorID = VKNextObjectID(data);

  // A reference into X, not another copy: the assignments from here on change X and leave the new
  // swatch as it was.
  VKColorDataRec &record = color->record;
  record.Name = VKRef<VKString>::adopt(new VKString(newName));
  // Adds the three flags and leaves the others as they were, so the process swatch is visible,
  // editable and removable whatever the old one was.
  record.flags |=
      kVKColorRecordVisible | kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
  record.ColorOverride = 0;
  record.Self = VKRef<VKString>();
  record.mixedInks = VKRef<VKArray>();
  record.inkList = VKRef<VKArray>();
  record.nativeData = VKRef<VKData>();
  record.gradientStops = VKRef<VKArray>();
  record.spotColorKey = VKRef<VKString>();
  // The label belongs to the colour the copy carries on.
  record.label = VKRef<VKArray>();
  // These two strings stay on both swatches, so X gets its own duplicates instead of sharing
  // objects with the copy.
  if (record.tintName) record.tintName = VKRef<VKString>::adopt(record.tintName->copy());
  if (record.BaseColor) record.BaseColor = VKRef<VKString>::adopt(record.BaseColor->copy());

  // Stored under its new id, as lookups by id expect. The local reference ends with this function,
  // so from then on the swatch lives through the dictionary.
  data->swatches->setObjectForKey(copy.get(), copy->record.colorID, 0, 0);
}

}  // namespace

namespace {

// The position of a pair here is also its index in the present array of colorsToSplit, so both
// need the same length.
constexpr struct {
  const char *oldName;
  const char *processName;
} kProcessSwatches[] = {
    {"Cyan", "C=100 M=0 Y=0 K=0"},
    {"Magenta", "C=0 M=100 Y=0 K=0"},
    {"Yellow", "C=0 M=0 Y=100 K=0"},
};

// The colours addDefaultProcessColors renames, with the process name each
// is given: those named Cyan, Magenta or Yellow while the document has no
// swatch of the process name.
std::vector<std::pair<VKColorData *, const char *>> colorsToSplit(const VKBinaryDict *swatches) {
  // Works in two passes, since a process name may stand after the old name in the dictionary. With
  // "Cyan" and "C=100 M=0 Y=0 K=0" both present, Cyan is left alone, while a "Magenta" without its
  // process swatch is still collected. After a split the process name exists, so a second call
  // finds nothing more to do.
  std::vector<std::pair<VKColorData *, const char *>> found;
  if (swatches == nullptr) return found;
  const int64_t count = swatches->count();
  bool present[3] = {};
  for (int64_t index = 0; index < count; ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (color == nullptr || !hasName(color)) continue;
    for (int kind = 0; kind < 3; ++kind) {
      if (color->record.Name->isEqualToCString(kProcessSwatches[kind].processName)) {
        present[kind] = true;
      }
    }
  }
  // Going by kind first puts the Cyan matches before Magenta and Yellow in the result, and new ids
  // are drawn in that order. Two swatches of the same old name are both collected.
  for (int kind = 0; kind < 3; ++kind) {
    if (present[kind]) continue;
    for (int64_t index = 0; index < count; ++index) {
      auto *color = static_cast<VKColorData *>(swatches->objectAtIndex(index));
      if (color != nullptr && hasName(color) &&
          color->record.Name->isEqualToCString(kProcessSwatches[kind].oldName)) {
        found.emplace_back(color, kProcessSwatches[kind].processName);
      }
    }
  }
  return found;
}

// Swatches read from InDesign or IDML files keep their names. The split applies to the other
// document types, and not at all without document data.
bool addsProcessColors(const VKDocumentDataRec *data) {
  return data != nullptr && data->documentType != kVKDocumentTypeInDesign &&
         data->documentType != kVKDocumentTypeIDML;
}

}  // namespace

// The calls below fix the order of the elements inside Graphic. The result is 0 whatever the
// individual writers return.
int32_t IDMLSwatchWriter::writeGraphicXML() {
  writeXMLDeclaration();
  beginPackageElement("Graphic");
  // Has to come before the reference names are prepared, because it adds swatches and renames
  // existing ones.
  if (addsProcessColors(documentData)) addDefaultProcessColors();
  prepareColorReferenceNames();
  writeColors();
  writeInks();
  writeMixedInkGroups();
  writeMixedInks();
  const int32_t firstShade = smoothShadeID(0);
  const int32_t secondShade = smoothShadeID(1);
  // Runs even for an id of 0, which gives the default shade, so Graphic holds at least one
  // PastedSmoothShade. The second is skipped when it repeats the first, as that would write the
  // same Self twice.
  writePastedSmoothShade(firstShade);
  // An id of 0 names no second shade.
  if (secondShade != 0 && secondShade != firstShade) writePastedSmoothShade(secondShade);
  writeTints();
  writeNoneSwatch();
  writeGradients();
  writeStrokeStyles();
  endPackageElement("Graphic");
  return 0;
}

void IDMLSwatchWriter::addDefaultProcessColors() {
  VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  if (swatches == nullptr) return;
  // The list is complete before the first split, so adding to the dictionary inside the loop does
  // not disturb the search.
  for (const auto &[color, processName] : colorsToSplit(swatches)) {
    splitColor(documentData, color, processName);
  }
  // Names computed earlier no longer match the renamed and added swatches, so clearing the flag
  // marks them as not ready.
  colorReferenceNamesReady = false;
}

// Answers whether writeGraphicXML would split a colour, without changing the document. Ask before
// writing: once the split is done the process names exist and the answer is false.
bool IDMLSwatchWriter::renamesProcessColors() {
  return addsProcessColors(documentData) && !colorsToSplit(documentData->swatches).empty();
}

int32_t IDMLSwatchWriter::writeColors() {
  const VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  bool blackWritten = false;
  for (int64_t index = 0; swatches != nullptr && index < swatches->count(); ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (color == nullptr) continue;
    const VKColorDataRec &record = color->record;
    // Every colour referenced as "Color/..." is written here, whoever made
    // it; tints, gradients, mixed inks and the None swatch have their own
    // elements.
    const std::string self = colorReferenceName(record.colorID);
    if (!startsWith(self, "Color/") || (record.flags & kVKColorRecordNoColor) != 0 ||
        isPastedSmoothShade(color) || unusedUnnamedColor(documentData, color)) {
      continue;
    }
    // Compared by reference, not by display name, because the reference is what other elements use
    // and what must not be defined twice.
    if (self == kBlackReference) blackWritten = true;
    indent(1);
    beginElement("Color");
    writeAttribute("Self", self);
    writeKnownEnumAttribute(this, "Model", vkIDMLEnumTable::kColorModel, record.Model);
    writeKnownEnumAttribute(this, "Space", vkIDMLEnumTable::kColorSpace, record.Space);
    writeNumberListAttribute("ColorValue", record.ColorValue, boundedCount(record.colorValueCount));
    writeKnownEnumAttribute(this, "ColorOverride", vkIDMLEnumTable::kColorOverride,
                            record.ColorOverride);
    if (targetVersion >= kConvertToHsbVersion) {
      writeBoolAttribute("ConvertToHsb", (record.flags & kVKColorRecordConvertToHsb) != 0);
    }
    // Present only when the flag is set, and then with "n" for no reference. Without the flag the
    // attribute is omitted.
    if ((record.flags & kVKColorRecordSpotInkAlias) != 0) {
      writeAttribute("SpotInkAliasSpotColorReference", "n");
    }
    writeKnownEnumAttribute(this, "AlternateSpace", vkIDMLEnumTable::kColorSpace,
                            record.AlternateSpace);
    writeNumberListAttribute("AlternateColorValue", record.AlternateColorValue,
                             boundedCount(record.alternateColorValueCount));
    writeAttribute("Name", displayName(this, color));
    writeSwatchFlags(this, record.flags);
    writeIntAttribute("SwatchCreatorID", record.SwatchCreatorID);
    if (targetVersion >= kSwatchGroupVersion) writeSwatchColorGroupReference(color);
    closeSwatchElement("Color", record.label.get());
  }
  // Styles and page items name "Color/Black" without a colour of the
  // document behind it: the process black stands in when none has it.
  if (!blackWritten) {
    indent(1);
    // Left open without a closing bracket, because ConvertToHsb and the group reference depend on
    // the target version. closeTag ends the element once they are in place.
    writeString(
        "<Color Self=\"Color/Black\" Model=\"Process\" Space=\"CMYK\" "
        "ColorValue=\"0 0 0 100\" ColorOverride=\"Specialblack\"");
    if (targetVersion >= kConvertToHsbVersion) writeAttribute("ConvertToHsb", "false");
    writeString(
        " AlternateSpace=\"NoAlternateColor\" AlternateColorValue=\"\" Name=\"Black\" "
        "ColorEditable=\"false\" ColorRemovable=\"false\" Visible=\"true\" "
        "SwatchCreatorID=\"7937\"");
    if (targetVersion >= kSwatchGroupVersion) writeAttribute("SwatchColorGroupReference", "n");
    closeTag(true);
  }
  return 0;
}

int32_t IDMLSwatchWriter::writeTints() {
  const VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  if (swatches == nullptr) return 0;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *tint = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    // A base colour is what makes a swatch a candidate here. The reference prefix is checked
    // further down, after the base has been found.
    if (tint == nullptr || tint->record.baseColorID == 0 || tint->record.Space == kMixedInkSpace) {
      continue;
    }
    const VKColorData *base = findColor(tint->record.baseColorID);
    // A tint whose base is not in the document is skipped, since its BaseColor would point at
    // nothing.
    if (base == nullptr) continue;
    const std::string self = colorReferenceName(tint->record.colorID);
    if (!startsWith(self, "Tint/")) continue;
    // The tint's own name: its reference without "Tint/" and "%25".
    const std::string reference = tintReferenceName(tint);
    // Drops the 5 characters of "Tint/" and the 3 of "%25", so both have to be there. "Tint/Red
    // 50%25" has 14 characters: 6 are taken from position 5, giving "Red 50", and Name becomes
    // "Red 50%".
    const std::string label = reference.substr(5, reference.size() - 8);
    indent(1);
    beginElement("Tint");
    writeAttribute("Self", self);
    writeNumberAttribute("TintValue", tint->record.tint);
    // Looked up by id through the same function that gives the base colour its Self, so the two
    // strings agree.
    writeAttribute("BaseColor", colorReferenceName(base->record.colorID));
    writeAttribute("Name", label + "%");
    writeAttribute("ColorOverride", "Normal");
    if (targetVersion >= kConvertToHsbVersion) {
      writeBoolAttribute("ConvertToHsb", (tint->record.flags & kVKColorRecordConvertToHsb) != 0);
    }
    // The alternate space and values are taken from the base colour, not from the tint's own
    // record.
    writeKnownEnumAttribute(this, "AlternateSpace", vkIDMLEnumTable::kColorSpace,
                            base->record.AlternateSpace);
    writeNumberListAttribute("AlternateColorValue", base->record.AlternateColorValue,
                             boundedCount(base->record.alternateColorValueCount));
    // Fixed values: the editable, removable and visible flags of the tint's record are not
    // consulted.
    writeAttribute("ColorEditable", "true");
    writeAttribute("ColorRemovable", "true");
    writeAttribute("Visible", "true");
    writeAttribute("SwatchCreatorID", "7937");
    if (targetVersion >= kSwatchGroupVersion) writeSwatchColorGroupReference(tint);
    closeSwatchElement("Tint", tint->record.label.get());
  }
  return 0;
}

// Ends a swatch element whose start tag is still open, so the last attribute must be written
// before this call. Without a label the element closes itself; with one it gets content and an end
// tag, for which the element name is needed.
void IDMLSwatchWriter::closeSwatchElement(const char *element, const VKArray *label) {
  // A swatch with a label holds it in its properties.
  if (label == nullptr || label->count() == 0) {
    closeTag(true);
    return;
  }
  closeTag(false);
  // The swatch sits one level below Graphic, the same level as the indent(1) calls around it. The
  // depth is set to it before the label is written.
  depth = 1;
  writeLabel(label, true);
  indent(1);
  endElement(element);
}

int32_t IDMLSwatchWriter::writeNoneSwatch() {
  // Styles and page items refer to "Swatch/None" with or without colours in
  // the document, so the swatch is always there.
  indent(1);
  beginElement("Swatch");
  writeAttribute("Self", "Swatch/None");
  writeAttribute("Name", "None");
  writeAttribute("ColorEditable", "false");
  writeAttribute("ColorRemovable", "false");
  writeAttribute("Visible", "true");
  writeAttribute("SwatchCreatorID", "7937");
  const VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  // The group comes from the first swatch flagged as no colour, and the break keeps the attribute
  // from being written twice. If no swatch has the flag, the attribute is left out.
  if (targetVersion >= kSwatchGroupVersion && swatches != nullptr) {
    for (int64_t index = 0; index < swatches->count(); ++index) {
      const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
      if (color != nullptr && (color->record.flags & kVKColorRecordNoColor) != 0) {
        writeSwatchColorGroupReference(color);
        break;
      }
    }
  }
  closeTag(true);
  return 0;
}

int32_t IDMLSwatchWriter::writeGradients() {
  const VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  if (swatches == nullptr) return 0;
  const VKData *used = documentData->usedSwatchIDs;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *gradient = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (gradient == nullptr) continue;
    const VKColorDataRec &record = gradient->record;
    const std::string self = colorReferenceName(record.colorID);
    if (!startsWith(self, "Gradient/")) continue;
    const int32_t override = record.ColorOverride;
    const bool ordinaryOverride = override == 0 || override == 1 || override == 4 || override == 5;
    // A gradient is dropped only when both tests fail: override 2 and not listed as used. Listed,
    // or with override 0, 1, 4 or 5, it is written. Without a list every swatch counts as used, so
    // nothing is dropped here.
    if (!listedAsUsed(used, record.colorID) && !ordinaryOverride) continue;
    indent(1);
    beginElement("Gradient");
    writeAttribute("Self", self);
    // The record counts types from 1 and the table from 0: 1 becomes 0 and 2 becomes 1. A type of
    // 0 would give -1 and is raised to 0.
    writeKnownEnumAttribute(this, "Type", vkIDMLEnumTable::kGradientType,
                            std::max(record.Type - 1, 0));
    writeAttribute("Name", displayName(this, gradient));
    writeSwatchFlags(this, record.flags);
    writeAttribute("SwatchCreatorID", "7937");
    if (targetVersion >= kSwatchGroupVersion) writeSwatchColorGroupReference(gradient);
    closeTag(false);
    const VKArray *stops = record.gradientStops.get();
    for (int64_t stopIndex = 0; stops != nullptr && stopIndex < stops->count(); ++stopIndex) {
      const auto *stop = static_cast<const VKGradientStop *>(stops->objectAtIndex(stopIndex));
      // A skipped stop still uses up its index, so the stops after it keep the Self that matches
      // their position in the array.
      if (stop == nullptr) continue;
      // A stop names its colour as the colour's element is written; the name
      // read with the stop stands only for a colour the document lacks.
      std::string stopColor;
      // The stored name is used only if the id finds no colour and the name is not empty.
      // Otherwise the reference comes from the id, so it follows a colour that was renamed.
      if (findColor(stop->record.colorID) == nullptr && stop->record.StopColor &&
          stop->record.StopColor->length() > 0) {
        stopColor = "Color/" + VKEscapeIDMLString(stop->record.StopColor.get(), kVKEscapeSet17);
      } else {
        stopColor = colorReferenceName(stop->record.colorID);
      }
      indent(2);
      beginElement("GradientStop");
      // Built from the gradient's id and the stop's position in hexadecimal, which keeps the stops
      // of one gradient apart even when they share a colour.
      writeAttribute("Self", makeObjectRef(record.colorID, "u") + "GradientStop" +
                                 VKIDMLFormatHex(static_cast<int32_t>(stopIndex)));
      writeAttribute("StopColor", stopColor);
      // Stored as a fraction and written as a percentage: 0.25 becomes 25.
      writeNumberAttribute("Location", 100 * stop->record.Location);
      // A midpoint lies between a stop and the one before it, so the first stop has none. The
      // percentage is held between 13 and 87: 0.5 gives 50, while 0.05 gives 5 and is raised to
      // 13.
      if (stopIndex > 0) {
        writeNumberAttribute("Midpoint", std::clamp(100 * stop->record.Midpoint, 13.0, 87.0));
      }
      closeTag(true);
    }
    indent(1);
    endElement("Gradient");
  }
  return 0;
}

// The index is not checked, and callers pass 0 or 1. Without a document the result is 0, which
// callers treat as no shade.
int32_t IDMLSwatchWriter::smoothShadeID(int which) const {
  return documentData != nullptr ? documentData->swatchReferenceValues[which] : 0;
}

bool IDMLSwatchWriter::isPastedSmoothShade(const VKColorData *color) const {
  const VKColorDataRec &record = color->record;
  // Stored contents settle it, whatever the document type, name or id.
  if (record.nativeData && record.nativeData->length() > 0) return true;
  // A shade whose contents were not kept is known by its id: only the
  // InDesign and IDML readers read shades, and they start them without a
  // name, colour values or creator.
  const bool readShades =
      documentData != nullptr && (documentData->documentType == kVKDocumentTypeInDesign ||
                                  documentData->documentType == kVKDocumentTypeIDML);
  // The id alone is not enough: a swatch with a name, colour values, a creator or the gradient
  // flag remains an ordinary one. A match here keeps the swatch out of writeColors and lets
  // writePastedSmoothShade write it under its own id.
  return readShades && record.colorID != 0 &&
         (record.colorID == smoothShadeID(0) || record.colorID == smoothShadeID(1)) &&
         !hasName(color) && record.colorValueCount == 0 && record.SwatchCreatorID == 0 &&
         (record.flags & kVKColorRecordGradient) == 0;
}

int32_t IDMLSwatchWriter::writePastedSmoothShade(int32_t colorID) {
  VKColorData *found = colorID != 0 ? findColor(colorID) : nullptr;
  // An id that leads to an ordinary colour is treated like no shade, so that colour is not written
  // a second time as a PastedSmoothShade.
  const VKColorData *shade = found != nullptr && isPastedSmoothShade(found) ? found : nullptr;
  const VKData *contents = shade ? shade->record.nativeData.get() : nullptr;
  indent(1);
  if (contents == nullptr || contents->length() == 0) {
    // A shade of the document without its contents keeps its id, so that
    // what refers to it finds it.
    writeString("<PastedSmoothShade Self=\"PastedSmoothShade/" +
                makeObjectRef(shade ? colorID : builtInObjectID(kSmoothShadeSlot), "u"));
    // Continues inside the Self value just written; nothing may be output between the two calls.
    writeString(kDefaultSmoothShadeEnd);
    return 0;
  }
  // The kind follows from which of the two ids was passed, not from the contents: the first is the
  // constant shade, another one the axial shade.
  const bool constant = colorID == smoothShadeID(0);
  beginElement("PastedSmoothShade");
  writeAttribute("Self", "PastedSmoothShade/" + makeObjectRef(colorID, "u"));
  writeAttribute("ContentsVersion", "0");
  writeAttribute("ContentsType", constant ? "ConstantShade" : "AxialShade");
  writeAttribute("SpotColorList", "");
  writeAttribute("ContentsEncoding", "Ascii64Encoding");
  // The constant shade uses the identity. The axial one flips the vertical axis and moves it back
  // up, so y = 0 maps to 523.00390625 and y = 523.00390625 maps to 0.
  VKMatrix matrix = constant ? VKMatrix{1, 0, 0, 1, 0, 0} : VKMatrix{1, 0, 0, -1, 0, 523.00390625};
  writeTransformAttribute("ContentsMatrix", &matrix);
  writeAttribute("Name", "$ID/");
  writeAttribute("ColorEditable", "true");
  writeAttribute("ColorRemovable", "true");
  writeAttribute("Visible", "false");
  writeAttribute("SwatchCreatorID", "7937");
  if (targetVersion >= kSwatchGroupVersion) writeAttribute("SwatchColorGroupReference", "n");
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  writeBase64Data("Contents", contents->bytes(), contents->length(), true);
  indent(2);
  endProperties();
  indent(1);
  endElement("PastedSmoothShade");
  return 0;
}

std::string IDMLSwatchWriter::colorGroupSwatchSelf(int32_t groupID, int32_t index) {
  // A negative index becomes 0, so -1 gives the same string as the first entry. References and the
  // Self they point to must be built the same way, or they stop matching.
  return makeObjectRef(groupID, "u") + "ColorGroupSwatch" + VKIDMLFormatHex(std::max(index, 0));
}

int32_t IDMLSwatchWriter::writeSwatchColorGroupReference(const VKColorData *color) {
  // The colour's group id and its index within the group (-1 counts as the
  // first), in the form of the group's ColorGroupSwatch Self.
  if (color == nullptr || color->record.SwatchColorGroupReference <= 0) {
    // No colour, or a group id of 0 or below, means no group, which is written as "n" instead of
    // leaving the attribute out.
    return writeAttribute("SwatchColorGroupReference", "n");
  }
  // Here auxID serves as the position of the swatch within its group.
  return writeAttribute(
      "SwatchColorGroupReference",
      colorGroupSwatchSelf(color->record.SwatchColorGroupReference, color->record.auxID));
}
