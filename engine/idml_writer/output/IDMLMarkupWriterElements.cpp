/*
 * Writes the tags around the attributes, and the fixed opening of a package part. beginElement
 * leaves its tag unfinished so that attributes can follow, closeTag finishes it, and endElement is
 * needed only after closeTag(false). Of these methods only indent changes depth, so nesting is up
 * to the caller. targetVersion decides the space in self-closing tags and which DOMVersion is
 * written.
 */
#include <cstring>
#include <string_view>

#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/IDMLMarkupWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKDocumentData.h"

namespace {

constexpr const char *kPackagingNamespace = "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging";
// Written when the target is not above kIDMLVersionLowest or the document has no version text of
// its own.
constexpr const char *kLowestDOMVersion = "8.1";

}  // namespace

int32_t IDMLMarkupWriter::indent(int32_t level) {
  // Set before the tabs are written, so depth holds the new level even when that write fails.
  depth = level;
  return output.writeTabs(level);
}

namespace {

// XML structure elements keep their Self values in a name space of their
// own.
bool isXMLStructureElement(const char *name) {
  // Stops at the first byte that differs, so a name shorter than three letters is not read past
  // its end.
  if (name == nullptr || name[0] != 'X' || name[1] != 'M' || name[2] != 'L') return false;
  const char *rest = name + 3;
  return std::strcmp(rest, "Element") == 0 || std::strcmp(rest, "Attribute") == 0 ||
         std::strcmp(rest, "Comment") == 0 || std::strcmp(rest, "Instruction") == 0;
}

std::string_view nameText(const char *name) {
  return name != nullptr ? std::string_view(name) : std::string_view();
}

}  // namespace

int32_t IDMLMarkupWriter::beginElement(const char *name) {
  // The flag stays until the next beginElement; an element's Self therefore has to be written
  // before its first child begins.
  context.inXMLStructureElement = isXMLStructureElement(name);
  output.writeNamed("<", nameText(name), {});
  return 0;
}

int32_t IDMLMarkupWriter::closeTag(bool selfClosing) {
  if (!selfClosing) {
    output.writeMarkup(">\n");
  } else if (targetVersion >= kIDMLVersionLowest) {
    // writeSpaceBeforeSelfClose's space.
    output.writeMarkup(" />\n");
  } else {
    output.writeMarkup("/>\n");
  }
  return 0;
}

int32_t IDMLMarkupWriter::writeSpaceBeforeSelfClose() {
  if (targetVersion >= kIDMLVersionLowest) writeChar(' ');
  return 0;
}

int32_t IDMLMarkupWriter::endElement(const char *name) {
  output.writeNamed("</", nameText(name), ">\n");
  return 0;
}

int32_t IDMLMarkupWriter::beginProperties() {
  output.writeMarkup("<Properties>\n");
  return 0;
}

int32_t IDMLMarkupWriter::endProperties() {
  output.writeMarkup("</Properties>\n");
  return 0;
}

// Finishes the tag as well, through writePackageNamespace, so neither attributes nor closeTag may
// follow.
int32_t IDMLMarkupWriter::beginPackageElement(const char *name) {
  writeString("<idPkg:");
  writeString(name);
  writeChar(' ');
  writePackageNamespace();
  return 0;
}

int32_t IDMLMarkupWriter::endPackageElement(const char *name) {
  writeString("</idPkg:");
  writeString(name);
  writeChar('>');
  return 0;
}

int32_t IDMLMarkupWriter::writeACEInstruction(int32_t code) {
  char text[kVKNumberTextBufferSize];
  // 15 gives "15" and 24 gives "18"; a negative code takes the hexadecimal way as its unsigned
  // bits, so -1 gives "ffffffff".
  if (code >= 0 && code < 16) {
    VKFormatInt(code, text);
  } else {
    VKFormatHex(static_cast<uint32_t>(code), text);
  }
  writeString("<?ACE ");
  writeString(text);
  writeString("?>");
  return 0;
}

int32_t IDMLMarkupWriter::writeXMLDeclaration() {
  writeString("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
  return 0;
}

int32_t IDMLMarkupWriter::writePackageNamespace() {
  writeNamespaceAndDOMVersion();
  writeString(">\n");
  return 0;
}

int32_t IDMLMarkupWriter::writeNamespaceAndDOMVersion() {
  // No space goes in front, so the caller must have written one; DOMVersion brings its own.
  writeString("xmlns:idPkg=\"");
  writeString(kPackagingNamespace);
  writeChar('"');
  if (targetVersion > kIDMLVersionLowest && documentData && documentData->domVersion &&
      documentData->domVersion->length() > 0) {
    writeEscapedAttribute("DOMVersion", documentData->domVersion, kVKEscapeSet11);
  } else {
    writeAttribute("DOMVersion", kLowestDOMVersion);
  }
  return 0;
}
