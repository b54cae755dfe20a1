#pragma once

// Skipping dictionaries, arrays, strings and stream data, and the walk over
// a dictionary or an array of references.

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;

// To the "<<"'s matching ">>" ("endobj" also ends it); readNext: read the
// "<<" first. A reference instead of "<<" is read and not followed.
void VKPDFSkipDictionary(VKPDFContext *context, int32_t readNext);
// To the "["'s matching "]".
void VKPDFSkipArray(VKPDFContext *context, int32_t readNext);
// A literal or hex string starting at the next byte; nothing otherwise.
void VKPDFSkipString(VKPDFContext *context);
// Takes byteCount bytes, then tokens up to "endstream"; keeps the error code.
void VKPDFSkipToEndStream(VKPDFContext *context, int64_t byteCount);
