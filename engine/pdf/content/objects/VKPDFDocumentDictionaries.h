#pragma once

// The catalog's mark information, output intents and viewer preferences,
// into the document information record and the document flag word. Each
// reads the dictionary ref names, or, for a null ref, the direct dictionary
// whose "<<" is the current token.

struct VKPDFContext;
struct VKPDFObjectRef;

void VKPDFReadMarkInfo(VKPDFContext *context, VKPDFObjectRef *ref);
// One output intent, or an array or chain of them: the last one read wins
// each member. With a null ref the current token may also be the "[" of a
// direct array.
void VKPDFReadOutputIntents(VKPDFContext *context, VKPDFObjectRef *ref);
void VKPDFReadViewerPreferences(VKPDFContext *context, VKPDFObjectRef *ref);
