#pragma once

// Stand-ins for the annotation, outline and form readers until they exist.

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;
struct VKPDFPage;

// Reads one annotation of the page.
void VKPDFReadAnnotation(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFPage *page);
// Reads the outlines and the name dictionaries.
void VKPDFReadOutlinesAndNames(VKPDFContext *context);
// Reads the interactive form.
void VKPDFReadAcroForms(VKPDFContext *context);
