#pragma once

// The content interpreter's side of a page record: its reading record and
// graphics state, and the lists the interpreter makes for it.

#include <cstdint>

#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/file/document/VKPDFPage.h"

struct VKPDFContext;

// Starts the page's reading, prepares its graphics state from its rotation
// and trim box, copies the page and initial matrices into the context, and
// gives the parameters, colours and text state their start values.
void VKPDFInitPageState(VKPDFContext *context, VKPDFPage *page);
// Gives the page a reading record when it has none (the start of reading
// its content) and returns it.
VKPDFPageReading *VKPDFPageStartReading(VKPDFPage *page);
// Releases the page's reading record and every list it holds.
void VKPDFPageEndReading(VKPDFPage *page);
// Copies a page record: the boxes, rotation and number, and new references
// to the lists it holds (each list is shared, retained once more).
void VKPDFPageCopy(VKPDFPage *destination, const VKPDFPage *source);
// Releases the page's references to its resources, annotations, contents and
// thumbnails.
void VKPDFPageReleaseReferences(VKPDFPage *page);
// Releases every list the page holds; the record keeps its boxes. This is
// the page record's release (VKPDFPageRelease); the annotation list of the
// reconstruction is freed with the reconstruction.
void VKPDFPageReleaseObjects(VKPDFPage *page);
