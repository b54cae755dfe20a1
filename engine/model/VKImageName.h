#pragma once

// Generated names of placed images: the word "Image" in the current
// language, the document's running image counter and the page number.

#include <cstdint>

struct VKDocumentDataRec;

// Raises the document's image-name counter and writes the next name into
// buffer (kVKCStringBufferSize bytes): the word, the counter with at least
// two digits and, for a page number above 0, "-p" and the page number with
// at least two digits ("Image01", "Image02-p03").
void VKMakeImageName(VKDocumentDataRec *rec, char *buffer, int32_t pageNumber);
