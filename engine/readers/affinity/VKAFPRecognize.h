#pragma once

#include <cstdint>

class VKData;
class VKInputStream;

// The probe of Affinity Publisher files: the file mark, "#Inf" and the kind
// Prsn or Clip in the header, a "#FT3" (version 1.7) or "#FT4" file table,
// "#Fil" at 72 and the first part of the document data, whose format
// number, Majr, Minr and Prod (which must name Affinity Publisher) give the
// version code major x 256 + minor; -1 when the file is not one, or its code
// lies outside 263 ... 767. The stream is at 0 afterwards.
int32_t VKRecognizeAffinityPublisher(VKInputStream *stream, int32_t requestedVersion);

// From the data's read position, the next known tag, with the position on
// it; false at the end of the data.
bool VKAFPNextTag(VKData *block);
