#include <cstring>

#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/IDMLMarkupWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKDocumentData.h"

namespace {

constexpr const char *kPackagingNamespace = "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging";
constexpr const char *kLowestDOMVersion = "8.1";

}  // namespace

int32_t IDMLMarkupWriter::indent(int32_t level) {
  depth = level;
  // Up to 16 tabs in one write; the first failure is kept.
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int32_t kTabCount = sizeof kTabs - 1;
  int32_t status = 0;
  for (int32_t left = level; left > 0; left -= kTabCount) {
    const int32_t written =
        output.writeText(kTabs, static_cast<size_t>(left < kTabCount ? left : kTabCount));
    if (status == 0) status = written;
  }
  return status;
}

int32_t IDMLMarkupWriter::beginElement(const char *name) {
  // XML structure elements keep their Self values in a name space of their
  // own.
  context.inXMLStructureElement =
      name != nullptr &&
      (std::strcmp(name, "XMLElement") == 0 || std::strcmp(name, "XMLAttribute") == 0 ||
       std::strcmp(name, "XMLComment") == 0 || std::strcmp(name, "XMLInstruction") == 0);
  writeChar('<');
  writeString(name);
  return 0;
}

int32_t IDMLMarkupWriter::closeTag(bool selfClosing) {
  if (selfClosing) {
    writeSpaceBeforeSelfClose();
    writeChar('/');
  }
  writeString(">\n");
  return 0;
}

int32_t IDMLMarkupWriter::writeSpaceBeforeSelfClose() {
  if (targetVersion >= kIDMLVersionLowest) writeChar(' ');
  return 0;
}

int32_t IDMLMarkupWriter::endElement(const char *name) {
  writeString("</");
  writeString(name);
  writeString(">\n");
  return 0;
}

int32_t IDMLMarkupWriter::beginProperties() {
  writeString("<Properties>\n");
  return 0;
}

int32_t IDMLMarkupWriter::endProperties() {
  writeString("</Properties>\n");
  return 0;
}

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
