/*
 * Ignores its arguments, so calling it changes no case marks.
 */
#include "engine/pdf/content/text/VKPDFLetterCaseStandIn.h"

void VKPDFNoteLetterCase(VKPDFContext *, VKPDFPage *, uint16_t) {}
