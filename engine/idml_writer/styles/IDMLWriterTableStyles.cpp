/*
 * Writes the CellStyle, TableStyle and ObjectStyle elements, each from one style record and the
 * group of its family in documentData. The three methods run alike: work out Self and Name from
 * the family's dictionary, open the element, put BasedOn into Properties and end the element. A
 * style marked isRoot gets no BasedOn. The writer's depth is shared state, so each method saves it
 * on entry and sets it again before calling a helper that indents from it. The result is 0 in all
 * cases, also when a missing group or style means that nothing is written.
 */
#include <string>

#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"

// Cell and table styles by their names and inheritance; their formatting
// attributes are not written yet.

namespace {

// The lowest targetVersion for which writeTableStyle adds ExtendedKeyboardShortcut.
constexpr int32_t kVersion15 = 3840;

// Properties holding BasedOn: the based-on style of the family as an object,
// else the fallback name as a string.
void writeBasedOnProperties(IDMLWriter *writer, const VKObject *group, const VKStyle *style,
                            const char *family, const char *fallback) {
  // The callers set depth to the level of the style element just before the call; Properties goes
  // one level deeper and BasedOn two.
  const int32_t level = writer->depth;
  writer->indent(level + 1);
  writer->beginProperties();
  writer->indent(level + 2);
  // The object form is kept for a style that exists, has a non-zero id and is not the root;
  // anything else is written as the plain fallback string.
  if (VKResolvedStyle(group, style->record.BasedOn)) {
    writer->writeObjectProperty(
        "BasedOn", (std::string(family) + "/" +
                    writer->styleReferenceName(VKFamilyStyles(group), style->record.BasedOn,
                                               kVKEscapeSet17))
                       .c_str());
  } else {
    writer->writeStringProperty("BasedOn", fallback, true);
  }
  writer->indent(level + 1);
  writer->endProperties();
}

}  // namespace

int32_t IDMLWriter::writeCellStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->cellStyleGroup : nullptr;
  if (group == nullptr || style == nullptr) return 0;
  const VKBinaryDict *styles = VKFamilyStyles(group);
  const int32_t id = style->record.Self;
  const int32_t level = depth;
  // Self uses the same escape set as the reference in writeBasedOnProperties. The two must stay
  // equal, or a BasedOn would no longer match the Self it points to.
  std::string self = styleReferenceName(styles, id, kVKEscapeSet17);
  // The fallback also covers an empty look-up, so Self does not end right after "CellStyle/".
  if (id == 0 || self.empty()) self = "$ID/[None]";
  std::string name = id == 0 ? std::string("$ID/[None]") : styleReferenceName(styles, id, 0);
  indent(level);
  beginElement("CellStyle");
  writeAttribute("Self", "CellStyle/" + self);
  writeNameAttribute("Name", name.c_str());
  // A root style has nothing to inherit, so its tag is closed at once and there is no end tag to
  // write.
  if (style->record.isRoot) {
    closeTag(true);
    return 0;
  }
  closeTag(false);
  // Whatever the calls above left in depth, the helper has to start from the element's own level.
  depth = level;
  writeBasedOnProperties(this, group, style, "CellStyle", "[None]");
  indent(level);
  endElement("CellStyle");
  return 0;
}

int32_t IDMLWriter::writeTableStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->tableStyleGroup : nullptr;
  if (group == nullptr || style == nullptr) return 0;
  const VKBinaryDict *styles = VKFamilyStyles(group);
  const int32_t id = style->record.Self;
  const int32_t level = depth;
  indent(level);
  beginElement("TableStyle");
  // The root is settled before any name look-up, with fixed text for both Self and Name.
  if (style->record.isRoot) {
    writeAttribute("Self", "TableStyle/$ID/[No table style]");
    writeNameAttribute("Name", "$ID/[No table style]");
    closeTag(true);
    return 0;
  }
  // The document's basic table style keeps its built-in name; any other
  // style is named by its own reference name.
  const bool basicTable = id == VKStyleFamily(group)->record.normalStyleID;
  std::string self = basicTable ? "$ID/[Basic Table]" : styleReferenceName(styles, id, kVKEscapeSet17);
  std::string name = basicTable ? "$ID/[Basic Table]" : styleReferenceName(styles, id, kVKEscapeSet67);
  // Both strings change together, so the element cannot carry the Self of one style and the Name
  // of another.
  if (self.empty()) self = name = "$ID/[No table style]";
  writeAttribute("Self", "TableStyle/" + self);
  if (targetVersion >= kVersion15) writeAttribute("ExtendedKeyboardShortcut", "0 0 0");
  writeNameAttribute("Name", name.c_str());
  writeAttribute("KeyboardShortcut", "0 0");
  closeTag(false);
  depth = level;
  writeBasedOnProperties(this, group, style, "TableStyle", "[No table style]");
  indent(level);
  endElement("TableStyle");
  return 0;
}

int32_t IDMLWriter::writeObjectStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->objectStyleGroup : nullptr;
  if (group == nullptr || style == nullptr) return 0;
  const VKBinaryDict *styles = VKFamilyStyles(group);
  const int32_t id = style->record.Self;
  const int32_t level = depth;
  std::string self = styleReferenceName(styles, id, kVKEscapeSet17);
  std::string name = styleReferenceName(styles, id, kVKEscapeSet67);
  if (id == 0 || self.empty()) self = name = "$ID/[None]";
  indent(level);
  beginElement("ObjectStyle");
  writeAttribute("Self", "ObjectStyle/" + self);
  writeNameAttribute("Name", name.c_str());
  closeTag(false);
  depth = level;
  // Unlike the cell and table roots, an object style root stays an open element, because the
  // export tag map below is called for it too; only BasedOn is left out.
  if (!style->record.isRoot) writeBasedOnProperties(this, group, style, "ObjectStyle", "[None]");
  // The export tag map is called one level down. The end tag takes its indent from the saved
  // level, not from depth.
  depth = level + 1;
  writeObjectStyleExportTagMap(style);
  indent(level);
  endElement("ObjectStyle");
  return 0;
}
