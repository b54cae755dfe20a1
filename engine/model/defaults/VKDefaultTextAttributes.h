#pragma once

// The document's default character and paragraph formatting: the two
// default records of the document data record, the TextDefault attribute
// dictionary built from them, and the operations with which readers reset,
// copy and release formatting records.

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"

struct VKDocumentDataRec;

// The font id a default character record gets when it has none.
constexpr int32_t kVKDefaultFontID = 62;

// Sets both default records once per document (documentFlags bit 8). A font
// id a reader set before stays.
void VKInitDefaultTextAttribs(VKDocumentDataRec *rec);

// A new TextDefault dictionary (one reference for the caller) holding the
// default records' values; null when it cannot be built whole.
VKBinaryDict *VKCreateDefaultTextAttributes(VKDocumentDataRec *rec);

// Writes into out (kVKCStringBufferSize bytes) the family name of the
// TextDefault AppliedFont when the document knows that family, otherwise the
// script's default family: "Adobe Arabic", "Adobe Hebrew" or "Minion Pro".
void VKDefaultFontFamilyName(const VKDocumentDataRec *rec, char *out);

// Releases the object members of both default records, once they were set.
void VKReleaseDefaultTextAttribs(VKDocumentDataRec *rec);

// Make a record equal to the document default while keeping its own string
// and object members.
void VKResetCharAttribs(VKDocumentDataRec *rec, VKCharAttribs *record);
void VKResetParaAttribs(VKDocumentDataRec *rec, VKParaAttribs *record);

// Copy a whole record; both then hold a reference to each member.
void VKCopyCharAttribs(const VKCharAttribs *source, VKCharAttribs *destination);
void VKCopyParaAttribs(const VKParaAttribs *source, VKParaAttribs *destination);

// Release a record's members and leave them null.
void VKReleaseCharAttribs(VKCharAttribs *record);
void VKReleaseParaAttribs(VKParaAttribs *record);
