#pragma once

// The reader of Photoshop private data (the references that a Photoshop
// /Private dictionary names) belongs to the Photoshop reader's PDF side,
// which is not built yet.

struct VKPDFContext;

// Reads the Photoshop data the piece information names. Stand-in: reads
// nothing.
void VKPDFReadPhotoshopPrivateData(VKPDFContext *context);
