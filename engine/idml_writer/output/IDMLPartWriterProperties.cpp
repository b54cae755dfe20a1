/*
 * Writes typed property elements: a start tag with a type attribute, the content, and an end tag
 * with a line break. Single values share one set of helpers; lists, records and labels nest the
 * same pieces and take their indentation from the depth found on entry. The property methods
 * return 0 whatever the writes gave, as a failure stays in the output's status and shows at the
 * next flush. Text is written as given, except in tab stops and labels, which escape it
 * themselves.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/idml_writer/output/IDMLPartWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// A 16-bit colour component as 0 ... 255.
constexpr double kComponentScale = 257.0;

// The start tag of a typed property: "<name type="type">".
void beginTypedProperty(IDMLPartWriter *writer, const char *name, const char *type) {
  // The element is begun without its closing '>' so that the type attribute can still be added.
  writer->beginElement(name);
  writer->writeAttribute("type", type);
  writer->writeChar('>');
}

void endTypedProperty(IDMLPartWriter *writer, const char *name) {
  writer->writeString("</");
  writer->writeString(name);
  writer->writeString(">\n");
}

// The content is not escaped here; a caller whose text may hold markup characters must escape it
// first, as the tab list does.
void writeTypedProperty(IDMLPartWriter *writer, const char *name, const char *type,
                        const char *content) {
  beginTypedProperty(writer, name, type);
  writer->writeString(content);
  endTypedProperty(writer, name);
}

}  // namespace

int32_t IDMLPartWriter::writeLongProperty(const char *name, int32_t value) {
  char text[kVKNumberTextBufferSize];
  VKFormatInt(value, text);
  writeTypedProperty(this, name, "long", text);
  return 0;
}

int32_t IDMLPartWriter::writeEnumProperty(const char *name, int32_t table, int32_t value) {
  writeTypedProperty(this, name, "enumeration", VKEnumValueName(table, value));
  return 0;
}

int32_t IDMLPartWriter::writeFileProperty(const char *name, const char *text) {
  writeTypedProperty(this, name, "file", text);
  return 0;
}

int32_t IDMLPartWriter::writeObjectProperty(const char *name, const char *text) {
  writeTypedProperty(this, name, "object", text);
  return 0;
}

// With builtIn set, the text follows a "$ID/" prefix inside the element, so "None" becomes
// "$ID/None".
int32_t IDMLPartWriter::writeStringProperty(const char *name, const char *text, bool builtIn) {
  beginTypedProperty(this, name, "string");
  if (builtIn) writeString("$ID/");
  writeString(text);
  endTypedProperty(this, name);
  return 0;
}

int32_t IDMLPartWriter::writeUnitProperty(const char *name, double value) {
  beginTypedProperty(this, name, "unit");
  writeNumber(value);
  endTypedProperty(this, name);
  return 0;
}

// Indents its own start tag, unlike the single-value properties, whose caller indents. The items
// follow in the order top, left, bottom, right, one level deeper; bounds must not be null.
int32_t IDMLPartWriter::writeUnitListProperty(const char *name, const VKRect *bounds) {
  const double numbers[4] = {bounds->top, bounds->left, bounds->bottom, bounds->right};
  int32_t level = depth;
  indent(level);
  beginTypedProperty(this, name, "list");
  writeChar('\n');
  for (double number : numbers) {
    indent(level + 1);
    writeUnitProperty("ListItem", number);
  }
  indent(level);
  endTypedProperty(this, name);
  return 0;
}

// The object must be a non-null VKStockColor, as the cast is unchecked. The start tag is not
// indented, so this can stand wherever an enumeration property could.
int32_t IDMLPartWriter::writeColorList(const char *name, const VKObject *stockColor) {
  const VKStockColor *color = static_cast<const VKStockColor *>(stockColor);
  int32_t level = depth;
  beginTypedProperty(this, name, "list");
  writeChar('\n');
  for (uint16_t component : color->rgb) {
    indent(level + 1);
    beginTypedProperty(this, "ListItem", "double");
    // Dividing by 257 maps the full 16-bit range exactly: 65535 gives 255 and 32896 gives 128.
    writeNumber(component / kComponentScale);
    endTypedProperty(this, "ListItem");
  }
  indent(level);
  endTypedProperty(this, name);
  return 0;
}

// Tries a negative ID as "nothing" first, then the named colours, then the document's added
// colours.
int32_t IDMLPartWriter::writeColorProperty(const char *name, int32_t colorID) {
  if (colorID < 0) {
    writeEnumProperty(name, vkIDMLEnumTable::kNothing, 0);
    return 0;
  }
  int32_t firstStockID = kVKFirstStockColorID;
  if (documentData && documentData->uiColorBase > 0) firstStockID = documentData->uiColorBase;
  // An ID below the base is already an index; others count from it. With a base of 1000, both 3
  // and 1003 give index 3.
  int32_t index = colorID < firstStockID ? colorID : colorID - firstStockID;
  if (index < kVKStockColorCount) {
    writeEnumProperty(name, vkIDMLEnumTable::kUIColors, index);
    return 0;
  }
  VKArray *stockColors = documentData ? documentData->stockColors : nullptr;
  int64_t count = stockColors ? stockColors->count() : 0;
  // The search starts behind the named colours and compares the whole ID, not the reduced index;
  // null slots are skipped.
  for (int64_t position = kVKStockColorCount; position < count; ++position) {
    const VKStockColor *color =
        static_cast<const VKStockColor *>(stockColors->objectAtIndex(position));
    if (color && color->stockID == colorID) return writeColorList(name, color);
  }
  // An ID that matches no added colour, or a document without any, falls back to the first named
  // colour.
  writeEnumProperty(name, vkIDMLEnumTable::kUIColors, 0);
  return 0;
}

int32_t IDMLPartWriter::writeTabListProperty(const VKData *tabs) {
  const int32_t level = depth;
  indent(level);
  beginTypedProperty(this, "TabList", "list");
  writeChar('\n');
  // Elements of another size than VKTabStopRec cannot be read as records, so such data gives an
  // empty list, as null does.
  const bool readable = tabs != nullptr && tabs->bytes() != nullptr &&
                        tabs->elementSize() == static_cast<int64_t>(sizeof(VKTabStopRec));
  const int64_t count = readable ? tabs->count() : 0;
  for (int64_t index = 0; index < count; ++index) {
    VKTabStopRec tab;
    // Copying into a local record spares the stored bytes from having to be aligned for it.
    std::memcpy(&tab, tabs->bytes() + index * tabs->elementSize(), sizeof tab);
    std::u16string alignmentCharacter;
    // Only a value that fits one UTF-16 unit is taken; zero, negative or larger values leave the
    // element empty.
    if (tab.alignmentCharacter > 0 && tab.alignmentCharacter <= 0xFFFF)
      alignmentCharacter.push_back(static_cast<char16_t>(tab.alignmentCharacter));
    // The clamp keeps the loop inside the leader array whatever count was stored, and a zero unit
    // ends the text earlier: a count of 5 over '.', 0 gives just ".".
    const int32_t leaderCount = std::clamp(tab.leaderCount, 0, kVKTabStopLeaderCapacity);
    std::u16string leader;
    for (int32_t unit = 0; unit < leaderCount && tab.leader[unit] != 0; ++unit)
      leader.push_back(static_cast<char16_t>(tab.leader[unit]));
    // Escaping must come before the conversion to UTF-8 below, since the string properties write
    // their content unescaped.
    VKEscapeIDMLText(&alignmentCharacter, kVKEscapeSet11);
    VKEscapeIDMLText(&leader, kVKEscapeSet11);

    indent(level + 1);
    beginTypedProperty(this, "ListItem", "record");
    writeChar('\n');
    indent(level + 2);
    writeEnumProperty("Alignment", vkIDMLEnumTable::kTabStopAlignment, tab.alignment);
    indent(level + 2);
    writeTypedProperty(this, "AlignmentCharacter", "string",
                       VKIDMLUniStrToUTF8(alignmentCharacter).c_str());
    indent(level + 2);
    writeTypedProperty(this, "Leader", "string", VKIDMLUniStrToUTF8(leader).c_str());
    indent(level + 2);
    writeUnitProperty("Position", tab.position);
    indent(level + 1);
    endTypedProperty(this, "ListItem");
  }
  indent(level);
  endTypedProperty(this, "TabList");
  return 0;
}

// At depth 2 a wrapped label puts Properties at level 3, Label at 4 and its pairs at 5; unwrapped,
// Label is at 3 and the pairs at 4. Null entries are skipped, so a list holding nothing else still
// writes an empty Label.
int32_t IDMLPartWriter::writeLabel(const VKArray *keyValues, bool wrapped) {
  if (keyValues == nullptr || keyValues->count() == 0) return 0;
  const int32_t level = depth;
  int32_t labelLevel = level + 1;
  if (wrapped) {
    indent(level + 1);
    beginProperties();
    labelLevel = level + 2;
  }
  indent(labelLevel);
  writeString("<Label>\n");
  for (int64_t index = 0; index < keyValues->count(); ++index) {
    const auto *entry = static_cast<const VKKeyValue *>(keyValues->objectAtIndex(index));
    if (entry == nullptr) continue;
    indent(labelLevel + 1);
    beginElement("KeyValuePair");
    writeEscapedAttribute("Key", entry->record.Key.get(), kVKEscapeSet1);
    writeEscapedAttribute("Value", entry->record.Value.get(), kVKEscapeSet1);
    closeTag(true);
  }
  indent(labelLevel);
  endElement("Label");
  if (wrapped) {
    indent(level + 1);
    endProperties();
  }
  // Leaves the depth as it was on entry, whatever the nested elements did to it, so the caller's
  // next indentation is unaffected.
  depth = level;
  return 0;
}
