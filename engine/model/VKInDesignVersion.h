#pragma once

// The InDesign version that a written package claims: the DOM version and
// the product version texts and the version code the writer targets, chosen
// from the document's InDesign version and release level.

#include <cstdint>

struct VKDocumentDataRec;

// The version of a new document (20.0).
constexpr double kVKDefaultInDesignVersion = 5120;

// Sets domVersion, productVersion and outputVersion (with its two companion
// values) from inDesignVersion and inDesignVersionMinor; an inDesignVersion
// of 0 becomes kVKDefaultInDesignVersion first.
void VKSetInDesignVersionStrings(VKDocumentDataRec *rec);
