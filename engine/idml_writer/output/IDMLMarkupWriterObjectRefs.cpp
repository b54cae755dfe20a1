/*
 * Builds hex reference text for object IDs and draws missing IDs from the document. Built-in IDs
 * are stored in the document by slot, so repeated calls for a slot agree.
 */
#include "engine/idml_writer/output/IDMLMarkupWriter.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"

std::string IDMLMarkupWriter::makeObjectRef(int32_t objectID, const char *prefix) {
  std::string reference = prefix ? prefix : "";
  // Without a prefix or a document, 0 stays 0 and is formatted as such.
  if (objectID == 0 && !reference.empty() && documentData) objectID = VKNextObjectID(documentData);
  return reference + VKIDMLFormatHex(objectID);
}

int32_t IDMLMarkupWriter::writeObjectRef(int32_t objectID) {
  writeString(makeObjectRef(objectID, "u"));
  return 0;
}

int32_t IDMLMarkupWriter::builtInObjectID(int slot) {
  if (documentData == nullptr || slot < 0 || slot >= kVKBuiltInIDCount) return 0;
  int32_t &id = documentData->builtInIDs[slot];
  if (id == 0) id = VKNextObjectID(documentData);
  return id;
}
