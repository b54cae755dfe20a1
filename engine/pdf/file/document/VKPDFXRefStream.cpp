#include "engine/pdf/file/document/VKPDFXRefStream.h"

void VKPDFReadXRefStream(VKPDFContext *) {}
