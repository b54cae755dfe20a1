#pragma once

// Recognition of an InDesign document by its database header.

#include <cstdint>

class VKInputStream;

// The version code of an InDesign document (major x 256, plus minor x 16 for
// major 7), or -1: the signature 06 06 ED F5 in either byte order and
// "DOCUMENT" at byte 16. With wantedCode 0 any code from 512 to 5120 is
// accepted, otherwise only wantedCode. Moves the stream's position but leaves
// its byte order as it was: the recognisers asked after this one read the
// file in the order they expect, and the InDesign file manager takes the
// order from byte 24 of the header itself.
int32_t VKRecognizeInDesign(VKInputStream *stream, int32_t wantedCode);
