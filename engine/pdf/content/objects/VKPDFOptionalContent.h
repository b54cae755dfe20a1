#pragma once

// The optional-content configuration of the catalog's /OCProperties: the
// groups its default configuration turns on and off.

struct VKPDFContext;
struct VKPDFObjectRef;

// Reads the /OCProperties dictionary into the context's ON and OFF lists.
void VKPDFReadOCProperties(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Reads one optional-content group; data: a VKPDFProperties whose group
// name is filled, or null.
void VKPDFReadOCG(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Reads one configuration dictionary; only the default one fills the lists.
void VKPDFReadOCConfig(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Passes an /Intent value over: a name, an array or a reference.
void VKPDFReadOCIntent(VKPDFContext *context);
