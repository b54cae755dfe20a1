/*
 * Wipes the remembered passwords and the file key; keyLength goes to 0 with them, so that the next
 * matching password stores its key again.
 */
#include "engine/pdf/file/security/VKPDFEncryption.h"

#include <mbedtls/platform_util.h>

void VKPDFEncryptionClearSecrets(VKPDFEncryption *encryption) {
  mbedtls_platform_zeroize(encryption->rememberedPassword, sizeof encryption->rememberedPassword);
  mbedtls_platform_zeroize(encryption->rememberedOwnerPassword,
                           sizeof encryption->rememberedOwnerPassword);
  mbedtls_platform_zeroize(encryption->fileKey, sizeof encryption->fileKey);
  encryption->keyLength = 0;
}
