#pragma once

// The transparency-group dictionary (/Group) of a form XObject: its flags
// and the colour model of its /CS go into the form's XObject record.

struct VKPDFContext;
struct VKPDFObjectRef;

// Reads one group dictionary (null ref: inline at the current "<<"); data:
// the VKPDFXObject. The callback form of VKPDFForEachReference.
void VKPDFReadTransparencyGroup(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
