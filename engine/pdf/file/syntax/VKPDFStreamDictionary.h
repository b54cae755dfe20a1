#pragma once

// Reading the filters and decode parameters of a stream dictionary into a
// stream record. Each reader is called with its key just read.

#include <cstdint>

struct VKPDFContext;
struct VKPDFStream;

// Reads a /Filter value: a name, an array of names, or a reference to
// either. Known names add their kinds in order; other names are skipped.
void VKPDFReadFilterNames(VKPDFContext *context, VKPDFStream *stream);

// Reads a /DecodeParms value: a dictionary, an array of dictionaries (null
// entries allowed), or references to them. Every dictionary writes into the
// same record; later values replace earlier ones.
void VKPDFReadDecodeParms(VKPDFContext *context, VKPDFStream *stream);

// With a key in the token buffer: reads its value into the record when the
// key is a decode parameter and answers 1; 0 for any other key (left for the
// caller).
int32_t VKPDFReadDecodeParm(VKPDFContext *context, VKPDFStream *stream);
