/*
 * Two process-wide buffers carry passwords from one encryption record to the next. Remembering
 * copies from a record into them and recalling copies the other way, through one helper that skips
 * empty sources, so an empty password leaves the stored one in place. Every access holds the
 * mutex.
 */
#include "engine/pdf/file/security/VKPDFRememberedPasswords.h"

#include <cstring>
#include <mutex>

#include <mbedtls/platform_util.h>

#include "engine/pdf/file/security/VKPDFEncryption.h"

namespace {

std::mutex gPasswordsMutex;
char VKPDFRememberedPassword[kVKPDFPasswordSize] = {};
char VKPDFRememberedOwnerPassword[kVKPDFPasswordSize] = {};

// Copies the full fixed size, so both arrays must hold kVKPDFPasswordSize bytes; the last byte is
// then forced to zero.
void copyWhenSet(char *destination, const char *source) {
  if (source[0] == 0) return;
  memcpy(destination, source, kVKPDFPasswordSize);
  destination[kVKPDFPasswordSize - 1] = 0;
}

}  // namespace

void VKPDFRecallPasswords(VKPDFEncryption *encryption) {
  std::lock_guard<std::mutex> lock(gPasswordsMutex);
  copyWhenSet(encryption->rememberedPassword, VKPDFRememberedPassword);
  copyWhenSet(encryption->rememberedOwnerPassword, VKPDFRememberedOwnerPassword);
}

void VKPDFRememberPasswords(const VKPDFEncryption *encryption) {
  std::lock_guard<std::mutex> lock(gPasswordsMutex);
  copyWhenSet(VKPDFRememberedPassword, encryption->rememberedPassword);
  copyWhenSet(VKPDFRememberedOwnerPassword, encryption->rememberedOwnerPassword);
}

void VKPDFForgetPasswords() {
  std::lock_guard<std::mutex> lock(gPasswordsMutex);
  mbedtls_platform_zeroize(VKPDFRememberedPassword, sizeof VKPDFRememberedPassword);
  mbedtls_platform_zeroize(VKPDFRememberedOwnerPassword, sizeof VKPDFRememberedOwnerPassword);
}
