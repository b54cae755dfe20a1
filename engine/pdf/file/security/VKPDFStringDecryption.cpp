#include "engine/pdf/file/security/VKPDFStringDecryption.h"

// Encrypted documents are not unlocked yet, so no string is ever decrypted:
// both leave the bytes as they are.

void VKPDFDecryptTokenString(VKPDFContext *) {}

void VKPDFDecryptStringData(VKPDFContext *, VKData *) {}
