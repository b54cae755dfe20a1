/*
 * Turns an opened InDesign document into one JSON string for inspection. The file manager supplies
 * the header, counters, tag records and container errors, while the document supplies the version,
 * the root objects and its own error list. Every tag record is read back as an object, so the cost
 * grows with the number of records. The text is built by appending, so the order of the statements
 * is the order of the members.
 */
#include "engine/readers/indesign/InDesignStructureDump.h"

#include <cstdio>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKJSONQuote.h"
#include "engine/model/VKDocumentError.h"
#include "engine/readers/indesign/InDesignDocument.h"

namespace vkReader {

namespace {

std::string quoted(const std::string &text) { return VKJSONQuoted(text); }

// Spells the code as four characters, high byte first: 0x41424344 gives "ABCD". The bytes may be
// unprintable, so the caller passes the result through quoted.
std::string kindText(uint32_t kind) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(kind >> shift & 0xFF);
  return text;
}

// A missing object becomes the bare JSON null, not a string.
std::string objectSummary(IDMarkerPacket *object) {
  if (object == nullptr) return "null";
  return "{\"key\":" + std::to_string(object->objectId()) +
         ",\"status\":" + std::to_string(object->readStatus()) +
         ",\"packets\":" + std::to_string(object->count()) + "}";
}

}  // namespace

// Returns valid JSON in the early exits too. Each member after the header brings its own leading
// comma, so a new one has to do the same.
std::string InDesignStructureJSON(InDesignDocument *document) {
  if (document == nullptr) return "null";
  InDesignFileMgr *manager = document->fileMgr();
  std::string json = "{";
  if (manager == nullptr) return "{\"opened\":false}";

  json += "\"header\":{\"signatureMatched\":" +
          std::string(manager->signatureMatched() ? "true" : "false") +
          ",\"kind\":" + quoted(kindText(manager->fileKind())) +
          ",\"starredKind\":" + (manager->starredDocumentKind() ? "true" : "false") +
          ",\"sequence\":" + std::to_string(manager->sequenceNumber()) +
          ",\"metadataPage\":" + std::to_string(manager->filePageCount()) +
          ",\"firstRoot\":" + std::to_string(manager->firstRoot()) +
          ",\"currentRoot\":" + std::to_string(manager->currentRoot()) +
          ",\"recovering\":" + (manager->recovering() ? "true" : "false") + "}";
  json += ",\"byteOrder\":" +
          quoted(document->objectByteOrder() == kVKByteOrderLittleEndian ? "II" : "MM");
  json += ",\"versionCode\":" + std::to_string(document->versionCode());
  json += ",\"minorCode\":" + std::to_string(document->minorCode());
  // The high part is the major number and the upper four bits of the low byte the minor one:
  // 0x0750 gives "7.5", and so does 0x0753.
  json += ",\"version\":" + quoted(std::to_string(document->versionCode() >> 8) + "." +
                                   std::to_string((document->versionCode() & 0xFF) >> 4));
  // The order must follow the indices of classCounter. If kIDClassCounterCount grows, a name has
  // to be added, or the loop would build a string from a null pointer.
  static const char *const kCounterNames[kIDClassCounterCount] = {
      "masterSpreads", "spreads", "pages", "stories", "firstItems", "secondItems"};
  json += ",\"classCounters\":{";
  for (int index = 0; index < kIDClassCounterCount; ++index) {
    if (index > 0) json += ",";
    json += quoted(kCounterNames[index]) + ":" + std::to_string(manager->classCounter(index));
  }
  json += "}";
  json += ",\"pageMapSlots\":" + std::to_string(manager->pageMap().size());
  json += ",\"tagRecords\":" + std::to_string(manager->tagRecords().size());
  json += ",\"rootObjects\":{\"document\":" + objectSummary(document->objects().documentObject()) +
          ",\"resources\":" + objectSummary(document->objects().resourcesObject()) + "}";

  json += ",\"objects\":[";
  bool first = true;
  // Copied: reading an object never changes the records, but the loop must
  // not depend on that.
  const std::vector<IDTagRecord> records = manager->tagRecords();
  for (const IDTagRecord &record : records) {
    auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(record.objectId, false));
    json += first ? "" : ",";
    first = false;
    // An object that could not be read still gets an entry, with status null and 0 packets, so the
    // array matches the tag records one to one.
    json += "{\"id\":" + std::to_string(record.objectId) +
            ",\"class\":" + std::to_string(record.classCode) +
            ",\"status\":" + (object ? std::to_string(object->readStatus()) : std::string("null")) +
            ",\"packets\":" + std::to_string(object ? object->count() : 0) + "}";
  }
  json += "]";

  json += ",\"containerErrors\":[";
  // Reset for each array; otherwise its first entry would start with a comma.
  first = true;
  for (const IDContainerError &error : manager->containerErrors()) {
    json += first ? "" : ",";
    first = false;
    json += "{\"page\":" + std::to_string(error.page) + ",\"text\":" + quoted(error.text) + "}";
  }
  json += "]";

  json += ",\"errors\":[";
  first = true;
  if (const VKArray *errors = document->dataRec != nullptr ? document->dataRec->errors : nullptr) {
    for (int64_t index = 0; index < errors->count(); ++index) {
      const auto *error = static_cast<const VKDocumentError *>(errors->objectAtIndex(index));
      // Skipped before the comma is written, so a null entry leaves no gap in the array.
      if (error == nullptr) continue;
      json += first ? "" : ",";
      first = false;
      json += "{\"type\":" + std::to_string(error->type) +
              ",\"level\":" + std::to_string(error->level) +
              ",\"id\":" + std::to_string(error->errorID) +
              ",\"text\":" + quoted(error->parameters) + "}";
    }
  }
  // Closes the errors array and the outermost object.
  json += "]}";
  return json;
}

}  // namespace vkReader
