#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

int32_t VKPDFReadObjectStream(VKPDFContext *, VKPDFObjectRef *) { return 0; }
