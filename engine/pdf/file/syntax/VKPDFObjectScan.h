#pragma once

// Finding objects in a damaged file: one scan over the whole file records
// every object header ("number generation obj") it passes; every later
// lookup that the cross-reference data cannot answer uses that table. A
// damaged file often misses many objects, and scanning it again for each one
// would read the whole file once per miss. An object defined more than once
// is taken at its last definition, the one an incremental update appended
// to replace the earlier ones.

#include <cstdint>

struct VKPDFContext;

// Reads three tokens: true when they are number, generation and "obj".
bool VKPDFMatchObjectHeader(VKPDFContext *context, int32_t number, int32_t generation);
// Moves the lexer after the header of the object (the last one in the file
// when it is defined more than once); false when the file holds none. The
// first call scans the file.
bool VKPDFFindScannedObject(VKPDFContext *context, int32_t number, int32_t generation);
// Scans the file for object headers once; the lexer's state is kept.
void VKPDFScanObjectHeaders(VKPDFContext *context);
