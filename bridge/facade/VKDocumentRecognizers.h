#pragma once

// Signature probes, one per source format. Each takes an open stream and a
// requested version code (0: any supported version), seeks where it needs and
// answers -1 when the file is not of its format, else a non-negative version
// code. A probe that cannot read as many bytes as it compares answers -1.

#include <cstdint>
#include <string>

#include "engine/readers/indesign/VKRecognizeInDesign.h"
#include "engine/readers/quark/VKQuarkHeader.h"
#include "engine/readers/idml/VKRecognizeIDML.h"
#include "engine/images/PhotoshopVersion.h"
#include "engine/readers/affinity/VKAFPRecognize.h"

class VKInputStream;

int32_t VKRecognizePDF(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeIllustrator(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeTIFF(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizePNG(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizePublisher(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeJPEG(VKInputStream *stream, int32_t requestedVersion);
// JPEG 2000: a JP2 or JPX file (its signature box) or a bare codestream.
int32_t VKRecognizeJPEG2000(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeGIF(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeBMP(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizePhotoshop(VKInputStream *stream, int32_t requestedVersion);
// The version of a Photoshop file: the one its version resource names, or an
// estimate from the highest resource ids it holds; at least 1.
int32_t VKPhotoshopFileVersion(VKInputStream *stream);
