#pragma once

// Document layers made while a PDF is converted: the layer that full-page
// scans under recognised text go on.

struct VKPDFContext;

// Makes the "OCR Images" layer (in the interface language) once per
// document and keeps its id in the context: a plain new layer when onTop is
// set, else a layer with a spread layer on every spread made so far.
void VKPDFMakeOCRLayer(VKPDFContext *context, bool onTop);
