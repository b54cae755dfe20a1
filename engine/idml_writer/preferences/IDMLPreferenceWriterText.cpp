// The XML, web export, text, dictionary, anchored object and footnote
// elements of Preferences.xml.

#include <string>

#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/preferences/IDMLWriterAttributeRows.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKTextPreferenceAttributeTables.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

// Bit 0 is the lowest. The number has to stay below 32, since a wider shift of a 32-bit value is
// undefined.
bool bit(uint32_t flags, int number) { return (flags >> number) & 1u; }

// The cast is unchecked, so the caller must pass a styles group or null. The result is null for a
// missing group and for a group without styles; otherwise it is a borrowed pointer that the group
// keeps.
const VKBinaryDict *stylesOf(VKObject *group) {
  const auto *styles = static_cast<const VKStylesGroup *>(group);
  return styles ? styles->record.styles.get() : nullptr;
}

}  // namespace

// Writes the tag names as attributes and the tag colours as child properties. Attributes have to
// be finished before closeTag, and closeTag(false) leaves the element open for the properties, so
// endElement must follow.
int32_t IDMLPreferenceWriter::writeXMLPreference() {
  const VKXMLPreference &xml = documentData->xmlPreference;
  indent(1);
  beginElement("XMLPreference");
  if (targetVersion >= vkInDesignVersion::kVersion13) {
    // The low 16 bits of the field decide the value.
    writeBoolAttribute("DeleteElementOnContentDeletion",
                       static_cast<int16_t>(xml.DeleteElementOnContentDeletion) != 0);
  }
  // A document without its own tag name gets the fallback, so the four attributes are present in
  // any case.
  const struct {
    const char *attribute;
    VKString *name;
    const char *fallback;
  } tags[] = {
      {"DefaultStoryTagName", xml.DefaultStoryTagName, "Story"},
      {"DefaultTableTagName", xml.DefaultTableTagName, "Table"},
      {"DefaultCellTagName", xml.DefaultCellTagName, "Cell"},
      {"DefaultImageTagName", xml.DefaultImageTagName, "Image"},
  };
  for (const auto &tag : tags) {
    // The null test has to come first, as length() is called on the pointer. An empty name counts
    // as missing.
    if (tag.name == nullptr || tag.name->length() == 0) {
      writeAttribute(tag.attribute, tag.fallback);
    } else {
      writeAttribute(tag.attribute, VKEscapeIDMLString(tag.name, kVKEscapeSet1));
    }
  }
  closeTag(false);
  indent(2);
  beginProperties();
  const struct {
    const char *name;
    int32_t color;
  } colors[] = {
      {"DefaultStoryTagColor", xml.DefaultStoryTagColor},
      {"DefaultTableTagColor", xml.DefaultTableTagColor},
      {"DefaultCellTagColor", xml.DefaultCellTagColor},
      {"DefaultImageTagColor", xml.DefaultImageTagColor},
  };
  for (const auto &color : colors) {
    indent(3);
    writeColorProperty(color.name, color.color);
  }
  indent(2);
  endProperties();
  indent(1);
  endElement("XMLPreference");
  return 0;
}

// ImportToSelected and ImportStyle change place with the target version: from kVersion13_1 they
// lead the attributes, before that they follow RemoveUnmatchedExisting. Their values come from the
// same fields either way.
int32_t IDMLPreferenceWriter::writeXMLImportPreference() {
  const VKXMLImportPreference &import = documentData->xmlImportPreference;
  const uint32_t flags = import.flags;
  // Any stored value other than 0 is written as entry 1, so an unexpected number cannot reach past
  // the two entries used here.
  auto importStyle = [&] {
    writeEnumAttribute("ImportStyle", vkIDMLEnumTable::kXMLImportStyles,
                       import.ImportStyle != 0 ? 1 : 0);
  };
  indent(1);
  beginElement("XMLImportPreference");
  const bool laterOrder = targetVersion >= vkInDesignVersion::kVersion13_1;
  if (laterOrder) {
    writeBoolAttribute("ImportToSelected", bit(flags, 6));
    importStyle();
  }
  writeBoolAttribute("CreateLinkToXML", bit(flags, 0));
  writeBoolAttribute("RepeatTextElements", bit(flags, 1));
  writeBoolAttribute("IgnoreUnmatchedIncoming", bit(flags, 2));
  writeBoolAttribute("ImportTextIntoTables", bit(flags, 3));
  writeBoolAttribute("IgnoreWhitespace", bit(flags, 4));
  writeBoolAttribute("RemoveUnmatchedExisting", bit(flags, 5));
  // This is the opposite of the test above, so the pair is written exactly once for every target.
  if (!laterOrder) {
    writeBoolAttribute("ImportToSelected", bit(flags, 6));
    importStyle();
  }
  writeBoolAttribute("AllowTransform", bit(flags, 7));
  writeBoolAttribute("ImportCALSTables", bit(flags, 8));
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  const std::string transform = VKEscapeIDMLString(import.TransformFilename, kVKEscapeSet523);
  // The property changes its type with the content: a file name is written as a file, an empty one
  // as entry 0 of the enumeration.
  if (!transform.empty()) {
    writeFileProperty("TransformFilename", transform.c_str());
  } else {
    writeEnumProperty("TransformFilename", vkIDMLEnumTable::kXMLTransformFile, 0);
  }
  indent(3);
  // The enclosing element is written even when there is no parameter, and is then empty.
  writeString("<TransformParameters>\n");
  // The record holds a single key and value. A null key drops the pair, but an empty key is still
  // written.
  if (import.TransformParameterKey != nullptr) {
    indent(4);
    writeString("<KeyValuePair");
    writeAttribute("Key", VKEscapeIDMLString(import.TransformParameterKey, kVKEscapeSet1));
    // The number needs no escaping, unlike the key above.
    writeAttribute("Value", std::to_string(import.TransformParameterValue));
    writeString(" />\n");
  }
  indent(3);
  writeString("</TransformParameters>\n");
  indent(2);
  endProperties();
  indent(1);
  endElement("XMLImportPreference");
  return 0;
}

// The flags are spread over two words whose bit numbers both start at 0, so a bit number means
// nothing without its word. Bit 2, for example, is Ruby in the first and AllowTransform in the
// second.
int32_t IDMLPreferenceWriter::writeXMLExportPreference() {
  const VKXMLExportPreference &xml = documentData->xmlExportPreference;
  const uint32_t first = xml.flags;
  const uint32_t second = xml.moreFlags;
  indent(1);
  beginElement("XMLExportPreference");
  writeBoolAttribute("ViewAfterExport", bit(first, 0));
  writeBoolAttribute("ExportFromSelected", bit(first, 1));
  writeEnumAttribute("FileEncoding", vkIDMLEnumTable::kXMLFileEncoding, xml.FileEncoding);
  writeBoolAttribute("Ruby", bit(first, 2));
  writeBoolAttribute("ExcludeDtd", bit(first, 3));
  writeBoolAttribute("CopyOriginalImages", bit(first, 4));
  // This option has a field of its own and takes no bit in either word.
  writeBoolAttribute("CopyOptimizedImages", static_cast<int16_t>(xml.CopyOptimizedImages) != 0);
  writeBoolAttribute("CopyFormattedImages", bit(second, 0));
  writeEnumAttribute("ImageConversion", vkIDMLEnumTable::kImageConversion, xml.ImageConversion);
  writeEnumAttribute("GIFOptionsPalette", vkIDMLEnumTable::kGIFOptionsPalette,
                     xml.GIFOptionsPalette);
  writeBoolAttribute("GIFOptionsInterlaced", bit(second, 1));
  writeEnumAttribute("JPEGOptionsQuality", vkIDMLEnumTable::kJPEGOptionsQuality,
                     xml.JPEGOptionsQuality);
  writeEnumAttribute("JPEGOptionsFormat", vkIDMLEnumTable::kJPEGOptionsFormat,
                     xml.JPEGOptionsFormat);
  writeBoolAttribute("AllowTransform", bit(second, 2));
  writeBoolAttribute("CharacterReferences", xml.CharacterReferences != 0);
  writeEnumAttribute("ExportUntaggedTablesFormat", vkIDMLEnumTable::kXMLExportUntaggedTablesFormat,
                     xml.ExportUntaggedTablesFormat);
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  const std::string browser = VKEscapeIDMLString(xml.PreferredBrowser, kVKEscapeSet523);
  // Without a browser the property becomes entry 0 of a different enumeration from the one used
  // for the missing transform file below.
  if (!browser.empty()) {
    writeFileProperty("PreferredBrowser", browser.c_str());
  } else {
    writeEnumProperty("PreferredBrowser", vkIDMLEnumTable::kNothing, 0);
  }
  indent(3);
  const std::string transform = VKEscapeIDMLString(xml.TransformFilename, kVKEscapeSet523);
  if (!transform.empty()) {
    writeFileProperty("TransformFilename", transform.c_str());
  } else {
    writeEnumProperty("TransformFilename", vkIDMLEnumTable::kXMLTransformFile, 0);
  }
  indent(2);
  endProperties();
  indent(1);
  endElement("XMLExportPreference");
  return 0;
}

// Several attributes share their names with the XML export element but not their storage.
// CopyOriginalImages is bit 2 here and bit 4 of the first word there, so the bit numbers cannot be
// copied from one method to the other.
int32_t IDMLPreferenceWriter::writeExportForWebPreference() {
  const VKExportForWebPreference &web = documentData->exportForWebPreference;
  indent(1);
  beginElement("ExportForWebPreference");
  writeBoolAttribute("CopyFormattedImages", bit(web.flags, 0));
  writeBoolAttribute("CopyOptimizedImages", bit(web.flags, 1));
  writeBoolAttribute("CopyOriginalImages", bit(web.flags, 2));
  writeEnumAttribute("ImageConversion", vkIDMLEnumTable::kImageConversion, web.ImageConversion);
  writeEnumAttribute("GIFOptionsPalette", vkIDMLEnumTable::kGIFOptionsPalette,
                     web.GIFOptionsPalette);
  writeBoolAttribute("GIFOptionsInterlaced", bit(web.flags, 3));
  writeEnumAttribute("JPEGOptionsQuality", vkIDMLEnumTable::kJPEGOptionsQuality,
                     web.JPEGOptionsQuality);
  writeEnumAttribute("JPEGOptionsFormat", vkIDMLEnumTable::kJPEGOptionsFormat,
                     web.JPEGOptionsFormat);
  // The element has no properties, so closeTag(true) ends it and no endElement follows.
  closeTag(true);
  return 0;
}

// The attribute table supplies the order and the set of attributes for the target version. Two
// rows need more than their stored field and are handled in the loop; the others go through the
// general row writer.
int32_t IDMLPreferenceWriter::writeTextPreference() {
  const VKTextPreference &text = documentData->textPreference;
  const VKIDMLAttributeTable &table = kVKTextPreferenceAttributes;
  const VKIDMLAttribute *shaping =
      VKIDMLAttributeNamed(table, "ShapeIndicAndLatinWithHarbuzz", kVKIDMLAttributeWrite);
  const VKIDMLAttribute *addPages = VKIDMLAttributeNamed(table, "AddPages", kVKIDMLAttributeWrite);
  // Either of the two document flags is enough.
  const bool rightToLeft =
      (documentData->documentFlags & (kVKDocumentFlagArabic | kVKDocumentFlagHebrew)) != 0;
  // Kept in a variable so that the rows outlive the loop that walks them.
  const IDMLWriterTableRows rows(table, targetVersion);
  indent(1);
  beginElement("TextPreference");
  for (const VKIDMLAttribute *row : rows.inTableOrder()) {
    // Rows are compared by address, which works because the lookups above and the loop use the
    // same table. A row left out for this target simply never matches.
    if (row == shaping) {
      // A document flagged as Arabic or Hebrew gets true even when the option's own bit is clear.
      writeBoolAttribute(row->name, VKIDMLBitSet(*row, text.flags) || rightToLeft);
    } else if (row == addPages) {
      // The stored reflow value counts only while its flag is set. With the flag clear, a stored 2
      // is still written as entry 0.
      writeEnumAttribute(
          row->name, row->table,
          (text.flags & VKTextPreference::kSmartTextReflow) != 0 ? text.smartTextReflow : 0);
    } else {
      IDMLWriteAttributeRow(this, *row, &text);
    }
  }
  closeTag(true);
  return 0;
}

int32_t IDMLPreferenceWriter::writeDictionaryPreference() {
  indent(1);
  beginElement("DictionaryPreference");
  // The temporary row set lives until the end of this call, so the rows stay usable while they are
  // written.
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKDictionaryPreferenceAttributes, targetVersion).inTableOrder(),
      &documentData->dictionaryPreference);
  closeTag(true);
  return 0;
}

// The table covers the plain attributes; the two style references are added after it because they
// have to be looked up in the document's style groups.
int32_t IDMLPreferenceWriter::writeAnchoredObjectDefault() {
  const VKAnchoredObjectDefault &anchored = documentData->anchoredObjectDefault;
  // Gives the style's name without its kind prefix, or an empty string when the id is 0 or the
  // group has no styles. The callers turn the empty string into their own fallback.
  auto reference = [&](VKObject *group, int32_t styleID) -> std::string {
    const VKBinaryDict *styles = stylesOf(group);
    if (styleID == 0 || styles == nullptr) return {};
    return valueWriter.styleReferenceName(styles, styleID, kVKEscapeSet17);
  };
  indent(1);
  beginElement("AnchoredObjectDefault");
  IDMLWriteAttributeRows(
      this, IDMLWriterTableRows(kVKAnchoredObjectDefaultAttributes, targetVersion).inTableOrder(),
      &anchored);
  const std::string paragraph =
      reference(documentData->paragraphStyleGroup, anchored.AnchoredParagraphStyle);
  // The prefix is added here, so a missing style has to be caught first or the reference would end
  // after the slash.
  writeAttribute("AnchoredParagraphStyle",
                 paragraph.empty() ? std::string("ParagraphStyle/$ID/[No paragraph style]")
                                   : "ParagraphStyle/" + paragraph);
  const std::string object =
      reference(documentData->objectStyleGroup, anchored.AnchoredObjectStyle);
  writeAttribute("AnchoredObjectStyle",
                 object.empty() ? std::string("ObjectStyle/$ID/[None]") : "ObjectStyle/" + object);
  closeTag(true);
  return 0;
}

// Writes the footnote options in two parts, attributes first and then properties. The switches are
// bits 0 to 8 of one flags word, and EnableStraddling is the one whose place and presence depend
// on the target version.
int32_t IDMLPreferenceWriter::writeFootnoteOption() {
  const VKFootnoteOption &footnote = documentData->footnoteOption;
  const uint32_t flags = footnote.flags;
  auto flag = [&](const char *name, int number) { writeBoolAttribute(name, bit(flags, number)); };
  // The options keep style names only; a name is written when the document
  // has styles of that kind.
  auto styleName = [&](VKObject *group, VKString *name, const char *kind, const char *fallback) {
    // The name itself is not searched for among the styles; a name the group does not contain is
    // written all the same. The fallback already carries its $ID/ prefix and is not escaped.
    if (stylesOf(group) != nullptr && name != nullptr && name->length() > 0) {
      return std::string(kind) + VKEscapeIDMLName(name, kVKEscapeSet1);
    }
    return std::string(kind) + fallback;
  };
  // Targets below kVersion12 get no EnableStraddling. From there up to kVersion13_1 it is the last
  // attribute, and from kVersion13_1 on it is the first. The two conditions exclude each other, so
  // it cannot appear twice.
  const bool straddling = targetVersion >= vkInDesignVersion::kVersion12;
  const bool laterOrder = targetVersion >= vkInDesignVersion::kVersion13_1;
  indent(1);
  beginElement("FootnoteOption");
  if (straddling && laterOrder) flag("EnableStraddling", 8);
  writeIntAttribute("StartAt", footnote.StartAt);
  writeAttribute("Prefix", VKEscapeIDMLString(footnote.Prefix, kVKEscapeSet11));
  writeAttribute("Suffix", VKEscapeIDMLString(footnote.Suffix, kVKEscapeSet11));
  writeAttribute("FootnoteTextStyle",
                 styleName(documentData->paragraphStyleGroup, footnote.FootnoteTextStyle,
                           "ParagraphStyle/", "$ID/NormalParagraphStyle"));
  writeAttribute("FootnoteMarkerStyle",
                 styleName(documentData->characterStyleGroup, footnote.FootnoteMarkerStyle,
                           "CharacterStyle/", "$ID/[No character style]"));
  writeAttribute("SeparatorText", VKEscapeIDMLString(footnote.separatorText, kVKEscapeSet11));
  writeNumberAttribute("SpaceBetween", footnote.SpaceBetween);
  writeNumberAttribute("Spacer", footnote.Spacer);
  writeEnumAttribute("FootnoteFirstBaselineOffset", vkIDMLEnumTable::kFirstBaseline,
                     static_cast<int32_t>(footnote.FootnoteFirstBaselineOffset));
  writeNumberAttribute("FootnoteMinimumFirstBaselineOffset",
                       footnote.FootnoteMinimumFirstBaselineOffset);
  flag("EosPlacement", 0);
  flag("NoSplitting", 1);
  flag("RuleOn", 2);
  writeNumberAttribute("RuleLineWeight", footnote.RuleLineWeight);
  writeNumberAttribute("RuleTint", footnote.RuleTint);
  writeNumberAttribute("RuleGapTint", footnote.RuleGapTint);
  // For this rule the gap overprint is the lower bit, 3, and the overprint is 4.
  flag("RuleGapOverprint", 3);
  flag("RuleOverprint", 4);
  writeNumberAttribute("RuleLeftIndent", footnote.RuleLeftIndent);
  writeNumberAttribute("RuleWidth", footnote.RuleWidth);
  writeNumberAttribute("RuleOffset", footnote.RuleOffset);
  flag("ContinuingRuleOn", 5);
  writeNumberAttribute("ContinuingRuleLineWeight", footnote.ContinuingRuleLineWeight);
  writeNumberAttribute("ContinuingRuleTint", footnote.ContinuingRuleTint);
  writeNumberAttribute("ContinuingRuleGapTint", footnote.ContinuingRuleGapTint);
  // The bits run the other way round here than for the first rule: overprint is 6 and gap
  // overprint is 7.
  flag("ContinuingRuleOverprint", 6);
  flag("ContinuingRuleGapOverprint", 7);
  writeNumberAttribute("ContinuingRuleLeftIndent", footnote.ContinuingRuleLeftIndent);
  writeNumberAttribute("ContinuingRuleWidth", footnote.ContinuingRuleWidth);
  writeNumberAttribute("ContinuingRuleOffset", footnote.ContinuingRuleOffset);
  if (straddling && !laterOrder) flag("EnableStraddling", 8);
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  // The numbering style is normalized before it selects an entry, whereas RestartNumbering and
  // ShowPrefixSuffix are passed on as stored.
  writeEnumProperty("FootnoteNumberingStyle", vkIDMLEnumTable::kFootnoteNumberingStyle,
                    VKNormalizeNumberingStyle(footnote.FootnoteNumberingStyle));
  indent(3);
  writeEnumProperty("RestartNumbering", vkIDMLEnumTable::kFootnoteRestarting,
                    footnote.RestartNumbering);
  indent(3);
  writeEnumProperty("ShowPrefixSuffix", vkIDMLEnumTable::kFootnotePrefixSuffix,
                    footnote.ShowPrefixSuffix);
  // Three separate fields are reduced to one enumeration entry, and the first that is set wins.
  // With both markerPosition and rubyMarker set the result is 1; with none set it stays 0.
  int32_t marker = 0;
  if (footnote.markerPosition != 0) {
    marker = 1;
  } else if (footnote.subscriptMarker != 0) {
    marker = 2;
  } else if (footnote.rubyMarker != 0) {
    marker = 3;
  }
  indent(3);
  writeEnumProperty("MarkerPositioning", vkIDMLEnumTable::kFootnoteMarkerPositioning, marker);
  // The options keep each rule's stroke type but no custom stroke style id,
  // so a rule of a custom style is written as the solid style.
  indent(3);
  // The name is a temporary string that lasts until the end of the statement, so the pointer is
  // valid during the call only. The same holds for the references below.
  writeObjectProperty("RuleType", valueWriter.strokeStyleName(footnote.RuleType, 0).c_str());
  indent(3);
  writeObjectProperty("RuleColor", swatchWriter.colorReferenceName(footnote.RuleColor).c_str());
  indent(3);
  writeObjectProperty("RuleGapColor",
                      swatchWriter.colorReferenceName(footnote.RuleGapColor).c_str());
  indent(3);
  // The 0 stands for the missing custom style id here too, as for RuleType.
  writeObjectProperty("ContinuingRuleType",
                      valueWriter.strokeStyleName(footnote.ContinuingRuleType, 0).c_str());
  indent(3);
  writeObjectProperty("ContinuingRuleColor",
                      swatchWriter.colorReferenceName(footnote.ContinuingRuleColor).c_str());
  indent(3);
  writeObjectProperty("ContinuingRuleGapColor",
                      swatchWriter.colorReferenceName(footnote.ContinuingRuleGapColor).c_str());
  indent(2);
  endProperties();
  indent(1);
  // The name has to match the one given to beginElement, and the indents before both are the same
  // so that the tags line up.
  endElement("FootnoteOption");
  return 0;
}
