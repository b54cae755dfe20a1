#pragma once

// A JSON description of an opened InDesign container, for the model dump
// tool and the tests: header, byte order, version, class counters, the two
// root objects, the read status of every object and the errors met.

#include <string>

namespace vkReader {

class InDesignDocument;

// One JSON object (UTF-8 text). Works on an opened document whether or not
// it was read; reading every object takes time in proportion to the file.
// Keys: "header" {"signatureMatched", "kind", "sequence", "metadataPage",
// "firstRoot", "currentRoot", "recovering"}, "byteOrder" ("II" or "MM"),
// "versionCode", "minorCode", "version" (major.minor text), "classCounters"
// {"masterSpreads", "spreads", "pages", "stories", "firstItems",
// "secondItems"}, "pageMapSlots", "tagRecords", "rootObjects" {"document",
// "resources"} (each null or {"key", "status", "packets"}), "objects" (one
// {"id", "class", "status", "packets"} per tag record, "status" null for an
// object without data), "containerErrors" [{"page", "text"}] and "errors"
// [{"type", "level", "id", "text"}] (the document's error list).
std::string InDesignStructureJSON(InDesignDocument *document);

}  // namespace vkReader
