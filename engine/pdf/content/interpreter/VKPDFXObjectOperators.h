#pragma once

// What the page-object emission asks of the XObject code besides the gs and
// Do operators (VKPDFXObjectOperators, VKPDFOperators.h).

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;

// Emission of a record that carries an image: copies
// the placement and the current object's image record into the record's
// image holder. 1 when a copy was made, 0 when the record carries no image,
// -1 when the copy could not be made (the record is then kind 0 and the
// page-object error code -108).
int32_t VKPDFEmitImageFields(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record);
