#pragma once

// The reader of Illustrator and Photoshop private data (/Private of a piece
// dictionary) belongs to the Illustrator reader, which is not built yet.

struct VKPDFContext;
struct VKPDFObjectRef;

// Reads the private-data dictionary ref names into the piece information.
// Stand-in: reads nothing.
void VKPDFReadAIPrivateData(VKPDFContext *context, VKPDFObjectRef *ref, void *unused);
