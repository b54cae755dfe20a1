#include "engine/pdf/file/security/VKPDFEncryptDictionary.h"

// The security handler is not built yet: the dictionary is not read and the
// document is treated as unencrypted.
int32_t VKPDFReadEncryptDictionary(VKPDFContext *, VKPDFObjectRef *) { return 0; }
