/*
 * Answers 0 from the blend recogniser and both path converters without touching their arguments,
 * so no path object is converted.
 */
#include "engine/pdf/reconstruct/VKPDFPathConvertersStandIn.h"

#include "engine/pdf/file/document/VKPDFDocument.h"

int32_t VKPDFRecognizeBlend(VKPDFContext *, VKPDFPageObject *, int32_t) { return 0; }

namespace vkReader {

int32_t VKPDFDocument::convertMultiPathObject(VKPDFPageObject *) { return 0; }

int32_t VKPDFDocument::convertPathObject(VKPDFPageObject *) { return 0; }

}  // namespace vkReader
