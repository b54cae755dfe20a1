#pragma once

// Stand-ins for page reconstruction until it exists: pages are handed over
// and nothing is built.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFProperties;

// Converts the page's objects into the model.
void VKPDFConvertPage(VKPDFContext *context, VKPDFPage *page);
// Page size, standard swatches and sections of the document. 0.
int32_t VKPDFSetUpDocument(VKPDFContext *context);
// Asked before the pages are read when a range may be chosen. 0.
int32_t VKPDFPageRangeHook();
// The index of the standard page size of that width and height. 0.
int32_t VKMatchStandardPageSize(double width, double height);
// Finds or makes the document layer of an optional-content property list
// and stores its id in the list; the stand-in takes the list's object
// number as the layer id.
void VKPDFLayerForProperties(VKPDFContext *context, VKPDFProperties *properties);
