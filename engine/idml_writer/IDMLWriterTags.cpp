/*
 * Writes the package's tags part, a single Root XMLTag whose TagColor is the document's
 * uiColorBase when that is positive and 24 otherwise, also when there is no document; output
 * follows call order, so begin and end calls must pair.
 */
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/model/VKDocumentData.h"

int32_t IDMLWriter::writeTagsXML() {
  writeXMLDeclaration();
  beginPackageElement("Tags");
  writeXMLTagElements();
  endPackageElement("Tags");
  return 0;
}

int32_t IDMLWriter::writeXMLTagElements() {
  // The root tag, coloured with the first user-interface colour.
  int32_t firstStockID =
      documentData && documentData->uiColorBase > 0 ? documentData->uiColorBase : 24;
  indent(1);
  beginElement("XMLTag");
  writeAttribute("Self", "XMLTag/Root");
  writeAttribute("Name", "Root");
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  writeColorProperty("TagColor", firstStockID);
  indent(2);
  endProperties();
  indent(1);
  endElement("XMLTag");
  return 0;
}
