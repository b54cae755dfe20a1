/*
 * Both functions ignore their arguments, change no state and return 0.
 */
#include "engine/pdf/content/interpreter/VKPDFInterpreterStandIn.h"

int32_t VKPDFInterpretContentStream(VKPDFContext *, VKPDFPage *, int32_t) { return 0; }

int32_t VKPDFEmitPageObject(VKPDFContext *, VKPDFPage *) { return 0; }
